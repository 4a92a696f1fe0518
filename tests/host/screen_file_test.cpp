// Recognition of raw and Hobeta-wrapped screens from their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/screen_file.h"

namespace {

std::vector<uint8_t> HobetaFile(uint8_t b11, uint8_t b12, uint8_t b13, uint8_t b14) {
  std::vector<uint8_t> f(kHobetaFileBytes, 0xAA);
  f[11] = b11, f[12] = b12, f[13] = b13, f[14] = b14;
  for (uint32_t i = 0; i < kScreenBytes; ++i) f[kHobetaHeaderBytes + i] = uint8_t(i * 7);
  return f;
}

TEST(ScreenFile, FormIsDecidedBySizeAlone) {
  struct Case {
    uint32_t size;
    ScreenForm form;
  } cases[] = {{0, ScreenForm::kNone},    {6911, ScreenForm::kNone},   {6912, ScreenForm::kRaw},
               {6913, ScreenForm::kNone}, {6929, ScreenForm::kHobeta}, {6930, ScreenForm::kNone},
               {6928, ScreenForm::kNone}, {24694, ScreenForm::kNone}};
  for (const Case& c : cases) EXPECT_EQ(c.form, ScreenFormOfSize(c.size)) << c.size;
  EXPECT_EQ(0u, ScreenBodyOffset(ScreenForm::kRaw));
  EXPECT_EQ(17u, ScreenBodyOffset(ScreenForm::kHobeta));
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
