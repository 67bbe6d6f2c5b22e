// Splitting a text by a regular expression that comes from the show, bounded
// so that no pattern can stall or crash the player.
//
// A backtracking matcher takes time exponential in the text for patterns
// such as "(a+)+b", and Boost Xpressive recurses several frames deep for
// every character a complex repeat such as "(a|bc)*" takes, and once per
// nesting level of the pattern when compiling it. The split is therefore
// bounded three ways; past any bound it fails, as a pattern that does not
// compile does:
//   - the pattern is at most kMaxRegexPatternLength characters;
//   - the whole split reads or moves the text cursor at most kMaxRegexSteps
//     times (a few per character for ordinary separators). Counting steps
//     rather than time gives the same answer on every machine and run;
//   - the matcher's recursion stays within kMaxRegexStackBytes of stack
//     below the split's own frame, checked at every step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmar {

inline constexpr size_t kMaxRegexPatternLength = 256;
inline constexpr uint64_t kMaxRegexSteps = 1000000;
inline constexpr size_t kMaxRegexStackBytes = size_t(1) << 20;

enum class RegexSplitStatus { Ok, BadPattern, PatternTooLong, TooManySteps, TooDeep };

// The first `maxTokens` pieces of `text` between matches of `pattern`
// (ECMAScript syntax), in order, as a token iterator over the non-matching
// parts yields them. On any status but Ok, `tokens` is empty.
RegexSplitStatus splitByRegex(const std::string& text, const std::string& pattern, size_t maxTokens,
                              std::vector<std::string>& tokens, uint64_t stepBudget = kMaxRegexSteps);

}  // namespace pelmar
