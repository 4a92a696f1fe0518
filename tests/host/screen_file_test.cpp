// Recognition of raw and Hobeta-wrapped screens from their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/forms/screen_format.h"
#include "core/screen_image.h"

namespace {

constexpr uint32_t kHobetaFileBytes = kHobetaHeaderBytes + kScreenBytes;

std::vector<uint8_t> HobetaFile(uint8_t b11, uint8_t b12, uint8_t b13, uint8_t b14) {
  std::vector<uint8_t> f(kHobetaFileBytes, 0xAA);
  f[11] = b11, f[12] = b12, f[13] = b13, f[14] = b14;
  for (uint32_t i = 0; i < kScreenBytes; ++i) f[kHobetaHeaderBytes + i] = uint8_t(i * 7);
  return f;
}

TEST(ScreenFile, FormIsDecidedBySizeAlone) {
  // Rewritten for the registry of forms: the same sizes, asked of the one
  // identification routine. Zero bytes everywhere: no header proves anything.
  struct Case {
    uint32_t size;
    bool standard;
    uint32_t offset;
  } cases[] = {{0, false, 0},    {6911, false, 0}, {6912, true, 0},  {6913, false, 0},
               {6930, false, 0}, {6928, false, 0}, {24694, false, 0}};
  std::vector<uint8_t> zeros(kHobetaFileBytes + 20000, 0);
  for (const Case& c : cases) {
    IdentifiedScreen screen{};
    const bool known = IdentifyScreenBytes(zeros.data(), c.size, "x.scr", &screen);
    EXPECT_EQ(c.standard, known && screen.format == &kStandardScreen) << c.size;
    if (c.standard) {
      EXPECT_EQ(c.offset, screen.bodyOffset);
    }
  }
  std::vector<uint8_t> hobeta = HobetaFile(0x00, 0x1B, 0x00, 0x1B);
  IdentifiedScreen screen{};
  ASSERT_TRUE(IdentifyScreenBytes(hobeta.data(), hobeta.size(), "x.$c", &screen));
  EXPECT_EQ(&kStandardScreen, screen.format);
  EXPECT_EQ(ScreenWrapper::kHobeta, screen.wrapper);
  EXPECT_EQ(17u, screen.bodyOffset);
}

TEST(ScreenFile, HobetaHeaderMustNameTheScreenLengthTwice) {
  struct Case {
    uint8_t b[4];
    bool ok;
  } cases[] = {
      {{0x00, 0x1B, 0x00, 0x1B}, true},   // 6912, 6912
      {{0x1B, 0x00, 0x1B, 0x00}, false},  // big-endian lengths
      {{0x00, 0x1B, 0x00, 0x00}, false},  // second length missing
      {{0x00, 0x00, 0x00, 0x1B}, false}, {{0x01, 0x1B, 0x00, 0x1B}, false},  // 6913
      {{0x00, 0x1B, 0x00, 0x1C}, false}, {{0x00, 0x00, 0x00, 0x00}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = HobetaFile(c.b[0], c.b[1], c.b[2], c.b[3]);
    ScreenData out{};
    EXPECT_EQ(c.ok, ExtractScreenBytes(f.data(), f.size(), &out))
        << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]) << " " << int(c.b[3]);
    if (c.ok) {
      // The 17 header bytes are not part of the picture.
      EXPECT_EQ(0, std::memcmp(out.bytes, f.data() + 17, kScreenBytes));
    }
  }
}

TEST(ScreenFile, RawScreenOfAnyContentIsTakenWhole) {
  std::vector<uint8_t> f(kScreenBytes);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t("notes, not a picture\n"[i % 21]);
  ScreenData out{};
  ASSERT_TRUE(ExtractScreenBytes(f.data(), f.size(), &out));
  EXPECT_EQ(0, std::memcmp(out.bytes, f.data(), kScreenBytes));
}

TEST(ScreenFile, OtherLengthsAreRefusedWithoutReadingPastThem) {
  std::vector<uint8_t> big(kHobetaFileBytes + 1, 0);
  for (size_t size :
       {size_t(0), size_t(1), size_t(6911), size_t(6913), size_t(6928), size_t(6930)}) {
    ScreenData out{};
    EXPECT_FALSE(ExtractScreenBytes(big.data(), size, &out)) << size;
  }
}

}  // namespace
