// Zip names from every archive maker, the rule in memory: the UTF-8 flag, Info-ZIP's
// Unicode Path field and the CRC that ties it to the name, names that are UTF-8
// without the flag (Debian's zip), and the OEM code page last, through the
// decoder a front end installs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archives/zip_names.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

constexpr uint16_t kUtf8 = 0x0800;

Bytes Raw(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// "Планета.scr" as a Russian archiver writes it, in code page 866.
const Bytes kPlanetaCp866 = {0x8F, 0xAB, 0xA0, 0xAD, 0xA5, 0xE2, 0xA0, '.', 's', 'c', 'r'};
// The same bytes read as code page 437.
constexpr char kPlanetaAsCp437[] = "Å½á¡ÑΓá.scr";

std::string Decode(uint16_t flags, const Bytes& name, const Bytes& extra, size_t capacity = 1024) {
  std::vector<char> out(capacity, 'z');
  const size_t length = DecodeZipName(flags, name.data(), name.size(), extra.data(), extra.size(),
                                      out.data(), out.size());
  EXPECT_EQ(length, std::strlen(out.data()));
  return out.data();
}

// The extended timestamp field Info-ZIP writes before any other.
Bytes TimestampField() {
  Bytes field;
  AppendLittleEndian(field, 0x5455, 2);
  AppendLittleEndian(field, 5, 2);
  AppendBytes(field, {0x03, 0x10, 0x20, 0x30, 0x40});
  return field;
}

Bytes Joined(Bytes a, const Bytes& b) {
  AppendBytes(a, b);
  return a;
}

TEST(ZipNames, EachFormOfANameIsReadByTheRule) {
  struct Case {
    const char* label;
    uint16_t flags;
    Bytes name, extra;
    std::string expected;
  };
  const std::string ascii = "pics/03 Moon (1987)[a] & co.v1.scr";
  const Bytes cp437 = {'K', 0x8E, 'S', '.', 's', 'c', 'r'};
  const Case cases[] = {
      {"ASCII is itself", 0, Raw(ascii), {}, ascii},
      {"flagged UTF-8", kUtf8, Raw("Экраны/Заставка.scr"), {}, "Экраны/Заставка.scr"},
      {"flagged: a Unicode Path beside the name is not read", kUtf8, Raw("Planeta.scr"),
       UnicodePathField("Планета.scr", "Planeta.scr"), "Planeta.scr"},
      {"Debian's zip: Cyrillic in UTF-8 without the flag",
       0,
       Raw("Планета.scr"),
       {},
       "Планета.scr"},
      {"Debian's zip: Greek", 0, Raw("Ελλάδα/Ήλιος.scr"), {}, "Ελλάδα/Ήλιος.scr"},
      {"Debian's zip: Japanese", 0, Raw("惑星の画面.scr"), {}, "惑星の画面.scr"},
      {"Debian's zip: past the Basic Multilingual Plane",
       0,
       Raw("🚀 Rocket.scr"),
       {},
       "🚀 Rocket.scr"},
      {"no UTF-8: code page 437", 0, cp437, {}, "KÄS.scr"},
      {"code page 866 read as 437 without a decoder", 0, kPlanetaCp866, {}, kPlanetaAsCp437},
      {"an overlong form is no UTF-8", 0, {0xC0, 0xAF, '.', 's', 'c', 'r'}, {}, "└».scr"},
      {"a surrogate in UTF-8's form is no UTF-8", 0, {0xED, 0xA0, 0x80}, {}, "φáÇ"},
      {"a sequence cut short at the end is no UTF-8", 0, {'a', 0xD0}, {}, "a╨"},
      {"a value past U+10FFFF is no UTF-8", 0, {0xF4, 0x90, 0x80, 0x80}, {}, "⌠ÉÇÇ"},
      {"a Unicode Path whose CRC is the name's", 0, kPlanetaCp866,
       UnicodePathField("Планета.scr", Text(kPlanetaCp866)), "Планета.scr"},
      {"a Unicode Path after another field", 0, kPlanetaCp866,
       Joined(TimestampField(), UnicodePathField("Планета.scr", Text(kPlanetaCp866))),
       "Планета.scr"},
      {"a Unicode Path over a name that is UTF-8 itself", 0, Raw("Ελλάδα.scr"),
       UnicodePathField("Планета.scr", "Ελλάδα.scr"), "Планета.scr"},
      {"a Unicode Path of a name renamed since: another's CRC", 0, Raw("Renamed.scr"),
       UnicodePathField("Планета.scr", "Old.scr"), "Renamed.scr"},
      {"a Unicode Path of another version", 0, kPlanetaCp866,
       UnicodePathField("Планета.scr", Text(kPlanetaCp866), 2), kPlanetaAsCp437},
      {"a Unicode Path that is no UTF-8", 0, cp437, UnicodePathField("\xFF.scr", Text(cp437)),
       "KÄS.scr"},
      {"an empty Unicode Path", 0, cp437, UnicodePathField("", Text(cp437)), "KÄS.scr"},
      {"an extra field that runs past its end",
       0,
       cp437,
       {0x75, 0x70, 0x40, 0x00, 0x01, 0x02, 0x03},
       "KÄS.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.expected, Decode(c.flags, c.name, c.extra));
  }
}

// A decoder of code page 866's letters alone: what it cannot read, it refuses.
int gDecoderCalls = 0;

size_t DecodeCp866Letters(const uint8_t* bytes, size_t count, wchar_t* characters) {
  ++gDecoderCalls;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x80)
      characters[i] = wchar_t(b);
    else if (b <= 0xAF)
      characters[i] = wchar_t(0x0410 + (b - 0x80));
    else if (b >= 0xE0 && b <= 0xEF)
      characters[i] = wchar_t(0x0440 + (b - 0xE0));
    else
      return 0;
  }
  return count;
}

// A decoder that gives back what the test sets, as a system's conversion may:
// UTF-16 pairs, lone surrogates, values past Unicode's.
std::vector<wchar_t> gGiven;

size_t GiveCharacters(const uint8_t*, size_t count, wchar_t* characters) {
  if (gGiven.size() > count) return 0;
  std::copy(gGiven.begin(), gGiven.end(), characters);
  return gGiven.size();
}

class ZipNamesDecoder : public ::testing::Test {
 protected:
  void SetUp() override { gDecoderCalls = 0; }
  void TearDown() override { SetZipOemDecoder(nullptr); }
};

TEST_F(ZipNamesDecoder, TheOemStepIsTheInstalledDecoderAndNothingElse) {
  SetZipOemDecoder(DecodeCp866Letters);
  EXPECT_EQ("Планета.scr", Decode(0, kPlanetaCp866, {}));
  EXPECT_EQ(1, gDecoderCalls);
  // A byte it does not read: the whole name is code page 437's.
  EXPECT_EQ("Å½░.scr", Decode(0, {0x8F, 0xAB, 0xB0, '.', 's', 'c', 'r'}, {}));
  EXPECT_EQ(2, gDecoderCalls);
  // UTF-8, flagged or not, a Unicode Path and ASCII never reach it.
  gDecoderCalls = 0;
  EXPECT_EQ("Ελλάδα.scr", Decode(0, Raw("Ελλάδα.scr"), {}));
  EXPECT_EQ("Ελλάδα.scr", Decode(kUtf8, Raw("Ελλάδα.scr"), {}));
  EXPECT_EQ("Солнце.scr",
            Decode(0, kPlanetaCp866, UnicodePathField("Солнце.scr", Text(kPlanetaCp866))));
  EXPECT_EQ("Moon (1987).scr", Decode(0, Raw("Moon (1987).scr"), {}));
  EXPECT_EQ(0, gDecoderCalls);
  SetZipOemDecoder(nullptr);
  EXPECT_EQ(kPlanetaAsCp437, Decode(0, kPlanetaCp866, {}));
  EXPECT_EQ(0, gDecoderCalls);
}

TEST_F(ZipNamesDecoder, ADecodersCharactersAreWrittenAsUtf8AndCutWhole) {
  SetZipOemDecoder(GiveCharacters);
  const Bytes name = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86};
  struct Case {
    const char* label;
    std::vector<wchar_t> given;
    std::string expected;
  };
  const Case cases[] = {
      {"a UTF-16 pair is one character", {0xD83D, 0xDE80, L'.'}, "🚀."},
      {"a lone high surrogate", {0xD800, L'a'}, "\uFFFDa"},
      {"a lone low surrogate", {L'a', 0xDC00}, "a\uFFFD"},
      {"two high surrogates", {0xD800, 0xD800, 0xDC00}, "\uFFFD\U00010000"},
      {"a value past Unicode's", {wchar_t(0x110000), L'b'}, "\uFFFDb"},
      {"past the Basic Multilingual Plane as one value", {wchar_t(0x1F680)}, "🚀"},
      {"more characters than bytes: code page 437", std::vector<wchar_t>(7, L'x'), "üéâäàå"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gGiven = c.given;
    EXPECT_EQ(c.expected, Decode(0, name, {}));
  }
  // "aЖ🚀": 1, 2 and 4 bytes; each cut keeps whole characters and tells the
  // whole length.
  gGiven = {L'a', 0x0416, 0xD83D, 0xDE80};
  struct Cut {
    size_t capacity;
    const char* expected;
  };
  for (const Cut& c :
       {Cut{8, "aЖ🚀"}, Cut{7, "aЖ"}, Cut{4, "aЖ"}, Cut{3, "a"}, Cut{2, "a"}, Cut{1, ""}}) {
    std::vector<char> out(c.capacity, 'z');
    EXPECT_EQ(7u, DecodeZipName(0, name.data(), name.size(), nullptr, 0, out.data(), out.size()));
    EXPECT_STREQ(c.expected, out.data()) << c.capacity;
  }
}

}  // namespace
