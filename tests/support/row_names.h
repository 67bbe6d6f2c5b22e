// Names for the rows of parameterised tests, so that each row is a ctest
// case of its own that reads well and can be picked with ctest -R:
//
//   INSTANTIATE_TEST_SUITE_P(MathTest, RoundToInt, ::testing::ValuesIn(kRoundCases),
//                            rowNames([](const RoundCase& c) { return rowName(c.x); }));
//
// gives MathTest/RoundToInt.RoundsHalfAwayFromZero/minus2_5 and so on.
// gtest itself refuses a name used twice in one suite, so a table whose
// names collide fails at start-up rather than hiding a row.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelmar::testing {

// `text` as a gtest name: letters and digits kept, a minus before a digit
// spelt "minus", a point between digits "p" (so 0.5 and 05 stay apart), any
// other run of characters one underscore, none at either end; "empty" when
// nothing is left.
inline std::string rowName(std::string_view text) {
  auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  std::string name;
  bool gap = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string_view piece;
    char one[2] = {c, 0};
    if (std::isalnum(static_cast<unsigned char>(c))) {
      piece = one;
    } else if (c == '-' && digit(i + 1)) {
      piece = "minus";
    } else if (c == '.' && i > 0 && digit(i - 1) && digit(i + 1)) {
      piece = "p";
    } else {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += piece;
  }
  return name.empty() ? "empty" : name;
}
// A null text is "null".
inline std::string rowName(const char* text) { return text ? rowName(std::string_view(text)) : "null"; }
inline std::string rowName(const std::string& text) { return rowName(std::string_view(text)); }

// Numbers by their shortest spelling: rowName(-2.5) is "minus2p5", rowName(10.0f)
// "10", rowName(1e30f) "1e_30".
template <class N>
requires std::is_arithmetic_v<N> std::string rowName(N value) {
  if constexpr (std::is_floating_point_v<N>) {
    // The fewest digits that read back as the same value, so that 0.49999997f
    // and 0.5f get different names.
    char text[48];
    if (value == N(std::trunc(value)) && std::fabs(value) < N(1e15)) {
      std::snprintf(text, sizeof text, "%.0f", double(value));  // whole numbers in full
      return rowName(std::string_view(text));
    }
    for (int digits = 1; digits <= 17; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, double(value));
      if (N(std::strtod(text, nullptr)) == value) break;
    }
    return rowName(std::string_view(text));
  } else {
    return rowName(std::string_view(std::to_string(value)));
  }
}

// Several parts joined by underscores: rowName("hello", -5, 100) is
// "hello_minus5_100".
template <class A, class B, class... More>
std::string rowName(const A& a, const B& b, const More&... more) {
  std::string name = rowName(a) + "_" + rowName(b);
  ((name += "_" + rowName(more)), ...);
  return name;
}

// The fourth argument of INSTANTIATE_TEST_SUITE_P: names each row by
// rowName(name(row)).
template <class NameOf>
auto rowNames(NameOf name) {
  return [name](const auto& info) { return rowName(name(info.param)); };
}

}  // namespace pelmar::testing
