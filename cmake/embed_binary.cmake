# Turns one binary file into a header holding its bytes as an array constant.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "#pragma once\n#include <cstdint>\ninline constexpr uint8_t ${NAME}[] = {\n${bytes}\n};\n")
