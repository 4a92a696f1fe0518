// Recognition of raw and Hobeta-wrapped screens from their bytes, and the one
// answer both tools give for a file: a container first, then its size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/byte_source.h"
#include "core/forms/screen_format.h"
#include "core/screen_file.h"
#include "core/screen_image.h"
#include "tests/support/container_fixtures.h"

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

// ---- Hobeta bodies in whole sectors -------------------------------------------

namespace {

// A Hobeta file as a disk tool writes it: the body padded to whole sectors, the
// space word counting them, and the header's checksum (the sum of its first 15
// bytes times 257, plus 105) at 15.
std::vector<uint8_t> SectorHobeta(const std::vector<uint8_t>& body, bool sealed = true) {
  const size_t sectors = (body.size() + 255) / 256;
  std::vector<uint8_t> f = {'p', 'a', 'l', 'e', 't', 't', 'e', ' ', 'C', 0x00, 0x40};
  f.push_back(uint8_t(body.size())), f.push_back(uint8_t(body.size() >> 8));
  f.push_back(0), f.push_back(uint8_t(sectors));
  uint32_t sum = 0;
  for (uint8_t b : f) sum += b;
  const uint16_t checksum = uint16_t(sum * 257 + 105 + (sealed ? 0 : 1));
  f.push_back(uint8_t(checksum)), f.push_back(uint8_t(checksum >> 8));
  f.insert(f.end(), body.begin(), body.end());
  f.resize(17 + sectors * 256, 0xE5);  // what the disk's sector held after the body
  return f;
}

std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> body(bytes);
  for (size_t i = 0; i < bytes; ++i) body[i] = uint8_t(seed + i * 13 + i / 251);
  return body;
}

}  // namespace

TEST(ScreenFile, AHobetaBodyInWholeSectorsIsTheFormOfItsLengthWhenTheChecksumHoldsIt) {
  const std::vector<uint8_t> ulaPlus = Pattern(6976, 1), hiRes = Pattern(12289, 2);
  std::vector<uint8_t> wrongSpace = SectorHobeta(ulaPlus);
  wrongSpace[14] = 27;
  std::vector<uint8_t> resealedWrongSpace = wrongSpace;
  uint32_t sum = 0;
  for (int i = 0; i < 15; ++i) sum += resealedWrongSpace[size_t(i)];
  resealedWrongSpace[15] = uint8_t(sum * 257 + 105),
  resealedWrongSpace[16] = uint8_t((sum * 257 + 105) >> 8);
  std::vector<uint8_t> shortOfSectors = SectorHobeta(ulaPlus);
  shortOfSectors.pop_back();
  std::vector<uint8_t> screenInSectors = SectorHobeta(Pattern(6912, 3));
  screenInSectors[15] ^= 0x40;  // a body that fills the file needs no checksum
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* form;  // null: no screen
    size_t bodyBytes;
  } cases[] = {
      {"a ULAplus screen in 28 sectors (7185 bytes)", SectorHobeta(ulaPlus), "ULAplus", 6976},
      {"the same with its checksum off by one", SectorHobeta(ulaPlus, false), nullptr, 0},
      {"the same counting 27 sectors", wrongSpace, nullptr, 0},
      {"the same counting 27 sectors, resealed", resealedWrongSpace, nullptr, 0},
      {"the same a byte short of its sectors", shortOfSectors, nullptr, 0},
      {"a Timex hi-res screen in 49 sectors", SectorHobeta(hiRes), "Timex hi-res", 12289},
      {"a standard screen in 27 sectors, checksum wrong", screenInSectors, "standard", 6912},
  };
  for (const auto& c : cases) {
    IdentifiedScreen screen{};
    const bool known =
        IdentifyScreenBytes(c.file.data(), c.file.size(), "Lyra II & co. [v1.2].$c", &screen);
    EXPECT_EQ(known, c.form != nullptr) << c.what;
    if (!known || !c.form) continue;
    EXPECT_STREQ(screen.format->name, c.form) << c.what;
    EXPECT_EQ(screen.wrapper, ScreenWrapper::kHobeta) << c.what;
    EXPECT_EQ(screen.bodyOffset, 17u) << c.what;
    EXPECT_EQ(screen.bodyBytes, c.bodyBytes) << c.what;
    EXPECT_TRUE(MayHoldScreen("Lyra II & co. [v1.2].$c", c.file.size())) << c.what;
    // The body read is the body, not the rest of its last sector.
    MemoryBytes memory = {c.file.data(), c.file.size()};
    std::vector<uint8_t> body(kLargestScreenBody, 0);
    FileScreen read{};
    ASSERT_TRUE(
        ReadFirstScreen(MemorySource(&memory), "Lyra II & co. [v1.2].$c", body.data(), &read))
        << c.what;
    EXPECT_EQ(read.bodyBytes, c.bodyBytes) << c.what;
    EXPECT_EQ(0, std::memcmp(body.data(), c.file.data() + 17, c.bodyBytes)) << c.what;
  }
}

// ---- Containers first ---------------------------------------------------------

namespace {

struct ReadCase {
  const char* name;
  Bytes file;
  const char* form;       // null: no screen
  const char* container;  // null: read as a screen file
  Bytes body;             // what the screen's body is
};

Bytes ResizeTo(Bytes bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

Bytes MakeTzxOfSize(size_t size, uint8_t seed) {
  const std::vector<Bytes> blocks = {
      MakeTzxStandard(MakeTapeHeader(kTapeCode, "loading", kScreenBytes, kScreenAddress)),
      MakeTzxStandard(MakeScreenBlock(seed))};
  const size_t filler = size - MakeTzx(blocks).size() - 5 - 2;
  std::vector<Bytes> all = blocks;
  all.push_back(MakeTzxStandard(MakeFillerBlock(filler, 7)));
  return MakeTzx(all);
}

}  // namespace

TEST(ScreenFile, AFileNamedAsAContainerIsReadAsOneFirst) {
  const Bytes z80 = ResizeTo(MakeZ80Version1(60, true), 12288);
  const Bytes tzx = MakeTzxOfSize(13824, 61);
  ASSERT_EQ(tzx.size(), 13824u);
  // Cut inside its first page, before page 8 and the screen.
  const Bytes cutZ80 = ResizeTo(MakeZ80Paged(54, 0, 0, MakeZ80Pages48K(62), false), 12288);
  const Bytes giga = ResizeTo(MakeFileBytes(13824, 63), 13824);
  const Bytes timex(cutZ80.begin(), cutZ80.end());
  const ReadCase cases[] = {
      {"Knight Lore (1984)(Ultimate) [packed].z80", z80, "standard", "Z80", MakeScreen(60)},
      {"Cybernoid II (1988)(Hewson) & Co..tzx", tzx, "standard", "TZX", MakeScreen(61)},
      // A container that gives no screen leaves the file to its size.
      {"Jet Set Willy (1984)(Software Projects) [cut].z80", cutZ80, "Timex hi-colour", nullptr,
       timex},
      {"Not a tape (1999).tzx", giga, "gigascreen", nullptr, giga},
      {"Title screen [a].sna", MakeScreen(64), "standard", nullptr, MakeScreen(64)},
      {"Nothing at all.z80", Bytes(100, 0x11), nullptr, nullptr, {}},
      // The names of screen files are as they were.
      {"Knight Lore (1984)(Ultimate).scr", z80, "Timex hi-colour", nullptr, z80},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBytes memory = {c.file.data(), c.file.size()};
    const ByteSource source = MemorySource(&memory);
    std::vector<uint8_t> body(kLargestScreenBody, 0);
    FileScreen screen{};
    const char* reason = nullptr;
    const bool read = ReadFirstScreen(source, c.name, body.data(), &screen, &reason);
    ASSERT_EQ(read, c.form != nullptr) << (reason ? reason : "");
    IdentifiedScreen identified{};
    const bool bySize = IdentifyScreenFile(source, c.name, &identified);
    EXPECT_EQ(bySize, c.form != nullptr && c.container == nullptr);
    if (!read) {
      EXPECT_NE(reason, nullptr);
      continue;
    }
    EXPECT_STREQ(screen.format->name, c.form);
    EXPECT_STREQ(screen.container ? screen.container->name : nullptr, c.container);
    ASSERT_EQ(screen.bodyBytes, c.body.size());
    EXPECT_TRUE(Bytes(body.begin(), body.begin() + long(c.body.size())) == c.body);
    if (bySize) {
      EXPECT_EQ(identified.format, screen.format);
    }
  }
}

TEST(ScreenFile, ListingsPassByContainersLargerThanAnyRealOne) {
  const struct {
    const char* name;
    uint64_t size;
    bool may;
  } cases[] = {
      {"x.tap", uint64_t(2) << 30, false},
      {"Exolon (1987)(Hewson)[a].tap", uint64_t(4) << 20, true},
      {"Exolon (1987)(Hewson)[a].tap", (uint64_t(4) << 20) + 1, false},
      {"Zeros & Ones [16 MB].tzx", uint64_t(16) << 20, true},
      {"Zeros & Ones [16 MB].tzx", (uint64_t(16) << 20) + 1, false},
      {"Big.Disk.v2 (1995).trd", 655360, true},
      {"Big.Disk.v2 (1995).trd", 655361, false},
      {"Dizzy [128K].sna", 147487, true},
      {"Dizzy [128K].sna", 147488, false},
      {"screen.tap", 6912, true},
      {"Lyra II & co. [v1.2].$c", 17 + 28 * 256, true},
      {"Lyra II & co. [v1.2].$c", 17 + 28 * 256 + 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.may, MayHoldScreen(c.name, c.size)) << c.name << " " << c.size;
}
