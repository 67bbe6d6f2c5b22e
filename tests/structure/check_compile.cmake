# Compiles compile/param_key_kind.cpp once per case and checks that exactly
# the right-kind case compiles. Run by ctest (see tests/CMakeLists.txt) with
# -DCXX=<compiler> -DSOURCE_DIR=<repository root>.
set(src ${SOURCE_DIR}/tests/structure/compile/param_key_kind.cpp)
# Each refused case must fail for its own reason (GCC's wording), not for
# some other error in the file.
set(reason_WRONG_KIND "cannot convert")
set(reason_WRONG_KEY_TYPE "ParamKey<pelmar::ParamKind::Float>")
set(reason_MISSPELT_NAME "parameterNameNotInTable")
foreach(case RIGHT_KIND WRONG_KIND WRONG_KEY_TYPE MISSPELT_NAME)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR}/src -DCASE_${case} ${src}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(case STREQUAL "RIGHT_KIND")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the right kind must compile:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    message(FATAL_ERROR "case ${case} compiled, but must not")
  else()
    string(FIND "${err}" "${reason_${case}}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "case ${case} was refused, but not for \"${reason_${case}}\":\n${err}")
    endif()
    message(STATUS "${case}: refused, as it must be")
  endif()
endforeach()
