# How pelmar is installed on a user's machine, and its Debian package:
#   bin/                              pelmar, pelmar-show
#   share/pelmar/demo/                the bundled show and its music (demo/CMakeLists.txt)
#   share/man/man1/                   pelmar.1.gz, pelmar-show.1.gz made by help2man from --help
#   share/bash-completion/completions pelmar, pelmar-show
#   share/applications/pelmar.desktop starts `pelmar --demo` (setup dialog first)
#   share/icons/hicolor/NxN/apps/     pelmar.png, drawn by pelmar_icon.py
#   share/doc/pelmar/                 README.md, show-format.md, classes.md and the
#                                     tutorial/ and cookbook/ sources it quotes
# `cpack -G DEB` in the build folder (scripts/package) makes
# pelmar_<version>_<arch>.deb of it; the test package_installs unpacks that
# package into a scratch root and runs what it installed.
# Included from the top-level CMakeLists.txt after the programs and demo/.

set(PELMAR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# --demo looks for the bundled show relative to the running program: the
# path from the installed bin folder to the installed demo folder.
file(RELATIVE_PATH PELMAR_DEMO_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/pelmar/demo)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/demo_folder.cpp PROPERTIES
  COMPILE_DEFINITIONS "PELMAR_DEMO_FROM_BIN=\"${PELMAR_DEMO_FROM_BIN}\"")

# Man pages from the programs' own --help and --version, with the sections
# --help leaves out (exit status, files, the show source) from *.h2m.
find_program(PELMAR_HELP2MAN help2man)
find_program(PELMAR_GZIP gzip)
set(PELMAR_MAN_DIR ${CMAKE_BINARY_DIR}/man)
if(PELMAR_HELP2MAN AND PELMAR_GZIP)
  set(PELMAR_MAN_PAGES)
  foreach(program pelmar pelmar-show)
    set(page ${PELMAR_MAN_DIR}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PELMAR_MAN_DIR}
      COMMAND ${PELMAR_HELP2MAN} --no-info --section=1
              --include=${PELMAR_PACKAGING_DIR}/${program}.h2m
              --output=${page} $<TARGET_FILE:${program}>
      # -n: no name or time stamp in the archive, so the same page gives the same bytes
      COMMAND ${PELMAR_GZIP} -9nf ${page}
      DEPENDS ${program} ${PELMAR_PACKAGING_DIR}/${program}.h2m
      COMMENT "Writing the man page ${program}(1)"
      VERBATIM)
    list(APPEND PELMAR_MAN_PAGES ${page}.gz)
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${PELMAR_MAN_PAGES})
  install(FILES ${PELMAR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages; run scripts/install-deps")
endif()

# The application icon at the sizes desktop menus ask for.
find_package(Python3 COMPONENTS Interpreter)
set(PELMAR_ICON_SIZES 48 128 256)
if(Python3_Interpreter_FOUND)
  set(PELMAR_ICONS)
  foreach(size ${PELMAR_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/pelmar.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${Python3_EXECUTABLE} ${PELMAR_PACKAGING_DIR}/pelmar_icon.py ${size} ${icon}
      DEPENDS ${PELMAR_PACKAGING_DIR}/pelmar_icon.py
      COMMENT "Drawing the ${size}x${size} icon"
      VERBATIM)
    list(APPEND PELMAR_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${PELMAR_ICONS})
else()
  message(STATUS "python3 not found: no application icon")
endif()

# Shell completion where bash-completion loads it on demand, under each
# program's name; the one script defines both.
foreach(program pelmar pelmar-show)
  install(FILES ${PELMAR_PACKAGING_DIR}/pelmar.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${PELMAR_PACKAGING_DIR}/pelmar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/show-format.md
              ${CMAKE_SOURCE_DIR}/docs/classes.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmar)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/tutorial ${CMAKE_SOURCE_DIR}/docs/cookbook
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmar)

# The Debian package.
set(CPACK_PACKAGE_NAME pelmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time demo player and its show authoring tool")
set(CPACK_PACKAGE_DESCRIPTION
"pelmar plays a show - an operator graph of bitmap, mesh, scene and render
operators with a timeline of clips - in step with its music, with OpenGL.
pelmar-show compiles a readable JSON show source into the player's data.bin,
turns any data.bin back into source, checks a source and evaluates single
operators. A bundled show with its music is played by `pelmar --demo`.")
set(PELMAR_PACKAGE_CONTACT "pelmar maintainers <maintainers@pelmar.invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PELMAR_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not name: Mesa's EGL and its software rasteriser for
# --headless, the metric-compatible fonts shows ask for by name, and ffmpeg
# for --video.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_GENERATOR DEB)
include(CPack)

# The package as a user gets it: built, unpacked into a scratch root with
# dpkg -x (no root needed) and run from there. Labelled "package": it is not
# one of the "nogl" tests the sanitizer run repeats.
if(PELMAR_BUILD_TESTS)
  add_test(NAME package_installs
           COMMAND ${PELMAR_PACKAGING_DIR}/test-package ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_installs PROPERTIES LABELS package TIMEOUT 600)
endif()
