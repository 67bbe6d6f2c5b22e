// Text operators.
//
//   [inputs]            the text inputs (other families left out)
//   [TextAdd]           concatenation
//   [TextBlend]         rolling character codes
//   [TextFromFloat]     format check and formatting
//   [TextSub]           substring
//   [TextSubLine]       regular-expression split (bounded, signal/regex_guard.h)
//   [TextLineScroller]  line history with resets
//
// Every update: return when clean, otherwise mark clean first and recompute.
#include "signal/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/convert.h"
#include "base/memory_account.h"
#include "signal/regex_guard.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [inputs]

std::vector<StringOperator*> TextOperator::textInputs() const {
  std::vector<StringOperator*> texts;
  for (size_t i = 0; i < inputs.size(); ++i)
    if (StringOperator* in = inputAs<StringOperator>(this, i)) texts.push_back(in);
  return texts;
}

// ---------------------------------------------------------------------------
// [TextAdd]

void TextAdd::update() {
  if (!beginUpdate()) return;
  const std::vector<StringOperator*> in = textInputs();
  std::string s;
  if (in.size() >= 2) {
    // The join is charged while it is built (the text itself is charged
    // again when it is kept): past the memory budget the text is empty.
    size_t total = 0;
    for (StringOperator* t : in) total += std::strlen(t->getText());
    MemoryCharge building;
    if (!building.set(uint64_t(total) + 1, "text", this)) {
      text_ = SimpleString("");
      return;
    }
    s.reserve(total);
    for (StringOperator* t : in) s += t->getText();
  }
  text_ = SimpleString(s.c_str());
}

// ---------------------------------------------------------------------------
// [TextBlend]

void TextBlend::update() {
  if (!beginUpdate()) return;
  const std::vector<StringOperator*> in = textInputs();
  const size_t n = in.size();
  if (n == 0) {
    text_ = SimpleString("");
    return;
  }
  if (n == 1) {
    text_ = SimpleString(in[0]->getText());
    return;
  }
  const float position = getFloat(kPosition), speed = getFloat(kSpeed);
  const int32_t g = truncToInt32(position);
  const float f = position - float(g);
  if (g <= -1) {
    text_ = SimpleString(in[0]->getText());
    return;
  }
  if (int64_t(g) >= int64_t(n) - 1) {
    text_ = SimpleString(in[n - 1]->getText());
    return;
  }
  const std::string A = in[size_t(g)]->getText(), B = in[size_t(g) + 1]->getText();
  const size_t L = std::max(A.size(), B.size());
  std::string out(L, ' ');
  for (size_t i = 0; i < L; ++i) {
    // Signed 8-bit codes; a space where a text is shorter.
    const int32_t a = i < A.size() ? int32_t(static_cast<signed char>(A[i])) : ' ';
    const int32_t b = i < B.size() ? int32_t(static_cast<signed char>(B[i])) : ' ';
    const int32_t v = truncToInt32(float(b >= a ? 1 : -1) * speed * f + float(a));
    out[i] = char(std::clamp(v, std::min(a, b), std::max(a, b)));
  }
  text_ = SimpleString(out.c_str());
}

// ---------------------------------------------------------------------------
// [TextFromFloat]

bool isSingleFloatFormat(const char* format) {
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
    if (digits > 3) return false;
    if (*p == '.') {
      ++p;
      digits = 0;
      while (*p >= '0' && *p <= '9') ++p, ++digits;
      if (digits > 3) return false;
    }
    if (!*p || !std::strchr("fFeEgGaA", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

void TextFromFloat::update() {
  if (!beginUpdate()) return;
  // Exactly one float input; an input of another family does not count.
  FloatOperator* number = nullptr;
  size_t numbers = 0;
  for (size_t i = 0; i < inputs.size(); ++i)
    if (FloatOperator* f = inputAs<FloatOperator>(this, i)) number = f, ++numbers;
  if (numbers != 1) {
    // Assigned rather than set: setting would invalidate this operator again.
    text_ = SimpleString("");
    return;
  }
  const char* format = getString(kFormat);
  // The format comes from the show file: anything but one floating-point
  // conversion leaves the text as it was.
  if (!isSingleFloatFormat(format)) return;
  const double value = number->getValue();
  char out[kMaxFormattedLength + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(out, sizeof out, format, value);
#pragma GCC diagnostic pop
  if (n < 0) return;
  text_ = SimpleString(out);
}

// ---------------------------------------------------------------------------
// [TextSub]

void TextSub::update() {
  if (!beginUpdate()) return;
  const std::vector<StringOperator*> texts = textInputs();
  if (texts.size() != 1) {
    text_ = SimpleString("");
    return;
  }
  const int64_t start = getInt(kStart), end = start + int64_t(getInt(kLength));
  const SimpleString in(texts[0]->getText());
  text_ = in.substring(int32_t(start), int32_t(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX)));
}

// ---------------------------------------------------------------------------
// [TextSubLine]

void TextSubLine::update() {
  if (!beginUpdate()) return;
  text_ = SimpleString("");
  const std::vector<StringOperator*> texts = textInputs();
  if (texts.size() != 1) return;
  const std::string input = texts[0]->getText();
  const std::string separator = getString(kSeparator);
  const int32_t index = getInt(kIndex);
  // The separator comes from the show: a pattern that does not compile, or
  // whose split passes the bounds of splitByRegex, fails the split.
  std::vector<std::string> tokens;
  if (splitByRegex(input, separator, index >= 0 ? size_t(index) + 1 : 0, tokens) != RegexSplitStatus::Ok) {
    text_ = SimpleString("failed to split");
    return;
  }
  if (!tokens.empty()) text_ = SimpleString(tokens[size_t(index) % tokens.size()].c_str());
}

// ---------------------------------------------------------------------------
// [TextLineScroller]

void TextLineScroller::reset() {
  const int32_t blank = std::clamp(getInt(kBlankLines), 0, kMaxBlankLines);
  lengths_.assign(size_t(blank), 1);
  history_.assign(size_t(blank), '\n');
  head_ = 0;
  showsSetText_ = false;
  history_.shrink_to_fit();
  // The last input stays: a reset does not make it new again.
  historyCharge_.clear();
  historyCharge_.set(uint64_t(history_.size()) + uint64_t(lastInput_.size()), "text", this);
}

const char* TextLineScroller::getText() {
  update();
  if (showsSetText_) return text_.c_str() ? text_.c_str() : "";
  return history_.c_str() + head_;
}

void TextLineScroller::setText(const SimpleString& s) {
  text_ = s;
  showsSetText_ = true;
  invalidate();
}

void TextLineScroller::update() {
  if (!beginUpdate()) return;
  const std::vector<StringOperator*> texts = textInputs();
  if (texts.size() != 1) {
    reset();
    return;
  }
  const int32_t trigger = getInt(kResetTrigger);
  if (lastTrigger_ == 0 && trigger > 0) {
    reset();
    return;
  }
  lastTrigger_ = trigger;
  const char* s = texts[0]->getText();
  if (lastInput_ == s) return;
  // The history and the kept input are charged before they grow: past the
  // memory budget the scroller starts over with its blank lines.
  const size_t length = std::strlen(s);
  if (!historyCharge_.set(uint64_t(history_.size()) + 2 * uint64_t(length), "text", this)) {
    lastInput_.clear();
    lastInput_.shrink_to_fit();
    reset();
    return;
  }
  lastInput_ = s;
  history_ += lastInput_;
  lengths_.push_back(lastInput_.size());
  const int64_t maxLines = getInt(kMaxLines);
  while (!lengths_.empty() && int64_t(lengths_.size()) > maxLines) {
    head_ += lengths_.front();
    lengths_.pop_front();
  }
  // The dropped entries' bytes go once they are half of the buffer, so it
  // stays within twice the text shown and each byte moves at most once more.
  if (head_ > history_.size() / 2) {
    history_.erase(0, head_);
    head_ = 0;
  }
  historyCharge_.set(uint64_t(history_.size()) + uint64_t(lastInput_.size()));
  showsSetText_ = false;
}

}  // namespace pelmar
