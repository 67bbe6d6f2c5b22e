// Bounded regular-expression split: the matcher runs over an iterator that
// counts every read and move, and measures how far the stack has grown below
// the split's frame, and throws once either budget is spent; the exception
// unwinds out of Boost Xpressive's backtracking at any depth.
#include "signal/regex_guard.h"

#include <boost/xpressive/xpressive.hpp>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace pelmar {
namespace {

struct BudgetSpent : std::runtime_error {
  explicit BudgetSpent(RegexSplitStatus s) : std::runtime_error("regular expression budget spent"), status(s) {}
  RegexSplitStatus status;
};

uintptr_t stackPosition() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// A bidirectional iterator over a character range that charges one step to
// a shared counter for every dereference, increment and decrement.
class CountingIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  struct Budget {
    uint64_t used = 0;
    uint64_t limit = 0;
    uintptr_t stackTop = 0;  // the split's own frame; the stack grows down from it
  };

  CountingIterator() = default;
  CountingIterator(const char* p, Budget* budget) : p_(p), budget_(budget) {}

  reference operator*() const {
    charge();
    return *p_;
  }
  CountingIterator& operator++() {
    charge();
    ++p_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  CountingIterator& operator--() {
    charge();
    --p_;
    return *this;
  }
  CountingIterator operator--(int) {
    CountingIterator before = *this;
    --*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }
  bool operator!=(const CountingIterator& other) const { return p_ != other.p_; }

 private:
  void charge() const {
    if (!budget_) return;
    if (++budget_->used > budget_->limit) throw BudgetSpent(RegexSplitStatus::TooManySteps);
    if (budget_->stackTop - stackPosition() > kMaxRegexStackBytes) throw BudgetSpent(RegexSplitStatus::TooDeep);
  }

  const char* p_ = nullptr;
  Budget* budget_ = nullptr;
};

// Whether the pattern holds a modifier group ("(?i)", "(?-m:...)") or a
// comment group ("(?#...)"), outside escapes and bracket expressions.
// ECMAScript has neither; Xpressive reads them as extensions, computing flag
// values outside its enumeration's range for modifiers (undefined
// behaviour) and never getting past a '?', '*' or '+' inside a comment (it
// loops for ever), so both are refused as a bad pattern.
bool hasModifierGroup(const std::string& pattern) {
  bool inBrackets = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
    } else if (inBrackets) {
      if (c == ']') inBrackets = false;
    } else if (c == '[') {
      inBrackets = true;
    } else if (c == '(' && i + 2 < pattern.size() && pattern[i + 1] == '?' &&
               std::string_view("imsx-#").find(pattern[i + 2]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Whether the pattern ends in the opening of a class name ("[:" or "[:^")
// with an unescaped '['. No such pattern is valid (a bracket expression is
// left open), but Xpressive's bracket parser reads the class name on past the
// end of the pattern before it notices, so these are refused unread.
bool endsInOpenClassName(const std::string& pattern) {
  size_t open = pattern.size();
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "[:") == 0) {
    open = pattern.size() - 2;
  } else if (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "[:^") == 0) {
    open = pattern.size() - 3;
  } else {
    return false;
  }
  size_t backslashes = 0;
  while (backslashes < open && pattern[open - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

}  // namespace

RegexSplitStatus splitByRegex(const std::string& text, const std::string& pattern, size_t maxTokens,
                              std::vector<std::string>& tokens, uint64_t stepBudget) {
  namespace xp = boost::xpressive;
  using Regex = xp::basic_regex<CountingIterator>;
  using TokenIterator = xp::regex_token_iterator<CountingIterator>;
  tokens.clear();
  if (pattern.size() > kMaxRegexPatternLength) return RegexSplitStatus::PatternTooLong;
  if (hasModifierGroup(pattern) || endsInOpenClassName(pattern)) return RegexSplitStatus::BadPattern;
  CountingIterator::Budget budget{0, stepBudget, stackPosition()};
  try {
    const Regex re = Regex::compile(pattern);
    const CountingIterator begin(text.data(), &budget), end(text.data() + text.size(), &budget);
    if (maxTokens > 0) {
      // Stops at the last token wanted, before searching for the next match.
      for (TokenIterator it(begin, end, re, -1), last; it != last; ++it) {
        tokens.push_back(it->str());
        if (tokens.size() == maxTokens) break;
      }
    }
  } catch (const BudgetSpent& spent) {
    tokens.clear();
    return spent.status;
  } catch (const std::exception&) {
    // The library reports a bad expression (and any failure while
    // matching) by throwing.
    tokens.clear();
    return RegexSplitStatus::BadPattern;
  }
  return RegexSplitStatus::Ok;
}

}  // namespace pelmar
