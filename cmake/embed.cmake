# Turns one text file into a header holding it as a raw string constant.
file(READ ${IN} content)
file(WRITE ${OUT} "#pragma once\ninline constexpr const char ${NAME}[] = R\"pelmar_glsl(${content})pelmar_glsl\";\n")
