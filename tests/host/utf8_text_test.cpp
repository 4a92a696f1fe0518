// UTF-8's edges: the last and first value of each length, the surrogates' and
// Unicode's ends, overlong forms and sequences cut short; and wide characters
// written as UTF-8 across them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archives/utf8_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Utf8Text, EachSequenceIsMeasuredAtTheEdgesOfItsForms) {
  struct Case {
    const char* label;
    Bytes bytes;
    size_t length;  // 0: no UTF-8
  };
  const Case cases[] = {
      {"U+007F", {0x7F}, 1},
      {"U+0080", {0xC2, 0x80}, 2},
      {"U+07FF", {0xDF, 0xBF}, 2},
      {"U+0800", {0xE0, 0xA0, 0x80}, 3},
      {"U+D7FF", {0xED, 0x9F, 0xBF}, 3},
      {"U+D800, a surrogate", {0xED, 0xA0, 0x80}, 0},
      {"U+DFFF, a surrogate", {0xED, 0xBF, 0xBF}, 0},
      {"U+E000", {0xEE, 0x80, 0x80}, 3},
      {"U+FFFF", {0xEF, 0xBF, 0xBF}, 3},
      {"U+10000", {0xF0, 0x90, 0x80, 0x80}, 4},
      {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, 4},
      {"U+110000", {0xF4, 0x90, 0x80, 0x80}, 0},
      {"a lead past U+10FFFF's", {0xF5, 0x80, 0x80, 0x80}, 0},
      {"U+0000 in two bytes, overlong", {0xC0, 0x80}, 0},
      {"U+007F in two bytes, overlong", {0xC1, 0xBF}, 0},
      {"U+07FF in three bytes, overlong", {0xE0, 0x9F, 0xBF}, 0},
      {"U+FFFF in four bytes, overlong", {0xF0, 0x8F, 0xBF, 0xBF}, 0},
      {"a continuation first", {0x80}, 0},
      {"cut short", {0xE2, 0x82}, 0},
      {"a second lead where a continuation goes", {0xC3, 0xC3}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.length, Utf8SequenceLength(c.bytes.data(), c.bytes.size())) << c.label;
    EXPECT_EQ(c.length == c.bytes.size(), IsUtf8Text(c.bytes.data(), c.bytes.size())) << c.label;
  }
  const Bytes text = {'P', 0xC3, 0xA9, 'k', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x9A, 0x80};
  EXPECT_TRUE(IsUtf8Text(text.data(), text.size()));
  EXPECT_FALSE(IsUtf8Text(text.data(), text.size() - 1));
  EXPECT_TRUE(IsUtf8Text(nullptr, 0));
}

TEST(Utf8Text, WideCharactersAreWrittenAtEachLengthOfSequence) {
  const std::vector<wchar_t> wide = {
      0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, wchar_t(0x10000), wchar_t(0x10FFFF)};
  char out[32];
  EXPECT_EQ(19u, WriteWideAsUtf8(wide.data(), wide.size(), out, sizeof out));
  EXPECT_EQ(std::string("\x7F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"), out);
}

}  // namespace
