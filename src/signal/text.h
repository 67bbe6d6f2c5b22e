// Text operators: strings derived from other strings and floats.
//
//   TextOperator      - base: embedded parameters and input links only
//   TextAdd           - concatenation of the inputs
//   TextBlend         - per-character roll from one input's text to the next
//   TextFromFloat     - one float through a checked printf format
//   TextSub           - substring
//   TextSubLine       - one token of a text split by a regular expression
//   TextLineScroller  - a scrolling history of the input's texts
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "base/memory_account.h"
#include "graph/params.h"
#include "signal/text_params.h"

namespace pelmar {

class TextOperator : public StringOperator {
 public:
  // No string record of their own: their record is their parameters.
  void load(Reader& reader) override { loadParamsOnly(reader); }
  void resolveLinks(LinkTable& table) override { resolveParamsOnly(table); }

 protected:
  // The inputs that give text, in order. An input of another family is left
  // out, so it behaves as a missing one: it neither counts nor reads as "".
  std::vector<StringOperator*> textInputs() const;
  int32_t getInt(ParamKey<ParamKind::Int> key) const { return param(key)->getValue(); }
  float getFloat(ParamKey<ParamKind::Float> key) const { return param(key)->getValue(); }
  const char* getString(ParamKey<ParamKind::String> key) const { return param(key)->getText(); }
};

class TextAdd : public TextOperator {
  PELMAR_OPERATOR(TextAdd)
 public:
  void update() override;
};

class TextBlend : public TextOperator {
  PELMAR_OPERATOR(TextBlend)
 public:
  TextBlend() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kPosition = paramKey<kParams_TextBlend, "position">();
  static constexpr auto kSpeed = paramKey<kParams_TextBlend, "speed">();
};

class TextFromFloat : public TextOperator {
  PELMAR_OPERATOR(TextFromFloat)
 public:
  TextFromFloat() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kFormat = paramKey<kParams_TextFromFloat, "format">();
};

// Longest text TextFromFloat produces.
inline constexpr size_t kMaxFormattedLength = 983;

// Whether a format holds exactly one floating-point conversion (flags,
// width and precision of at most three digits each, no length modifier, no
// '*'), besides literal text and "%%".
bool isSingleFloatFormat(const char* format);

class TextSub : public TextOperator {
  PELMAR_OPERATOR(TextSub)
 public:
  TextSub() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kStart = paramKey<kParams_TextSub, "start">();
  static constexpr auto kLength = paramKey<kParams_TextSub, "length">();
};

class TextSubLine : public TextOperator {
  PELMAR_OPERATOR(TextSubLine)
 public:
  TextSubLine() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kSeparator = paramKey<kParams_TextSubLine, "separator">();
  static constexpr auto kIndex = paramKey<kParams_TextSubLine, "index">();
};

class TextLineScroller : public TextOperator {
  PELMAR_OPERATOR(TextLineScroller)
 public:
  TextLineScroller() { initParams(kParams); }
  void update() override;
  // The kept entries, read in place: a frame that adds a line costs the line,
  // not a copy of the whole history. A text given with setText shows until
  // the next reset or new line, as it would in text_.
  const char* getText() override;
  uint64_t heldBytes() const override { return StringOperator::heldBytes() + historyCharge_.bytes(); }
  void setText(const SimpleString& s) override;

 private:
  static constexpr auto kResetTrigger = paramKey<kParams_TextLineScroller, "resetTrigger">();
  static constexpr auto kBlankLines = paramKey<kParams_TextLineScroller, "blankLines">();
  static constexpr auto kMaxLines = paramKey<kParams_TextLineScroller, "maxLines">();
  void reset();

  std::string lastInput_;
  int32_t lastTrigger_ = 0;
  // The kept entries, oldest first, end to end in history_ from head_ on,
  // and each one's length: a new entry is appended and the oldest dropped
  // by moving head_, so an update costs the new entry, not the history.
  std::string history_;
  MemoryCharge historyCharge_;  // the history and the kept input, by size
  size_t head_ = 0;
  std::deque<size_t> lengths_;
  bool showsSetText_ = false;  // setText's text shows instead of the entries
};

// Blank lines a reset adds at most.
inline constexpr int32_t kMaxBlankLines = 4096;

}  // namespace pelmar
