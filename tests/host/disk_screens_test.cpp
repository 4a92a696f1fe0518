// The disk rule, on TR-DOS (TRD, SCL) and +3 disks alike: a disk's screens are
// its standard screens, and a file of another form's length only when its own
// header proves the form or its name has the form's extension. Disks shaped as
// real ones are: data files of every form's length around one screen, a game
// of gigascreen-length data files and no screen, named pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_screen.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/container_listing.h"
#include "tests/support/more_container_fixtures.h"

namespace {

// One file of a disk, whichever kind of disk: a TR-DOS name of 8 letters and a
// type, or (on a +3 disk) the name as NAME.TYP.
struct DiskFile {
  std::string name;
  uint8_t type;  // TR-DOS's; a +3 disk has none
  Bytes bytes;
  bool plus3Header = false;  // on a +3 disk, saved behind a +3DOS header
};

enum class Disk { kTrd, kScl, kPlus3 };

const char* DiskName(Disk disk) {
  switch (disk) {
    case Disk::kTrd:
      return "Game Disk #3 (1996)(Copper Feet) & tools.trd";
    case Disk::kScl:
      return "Game Disk #3 v1.2 [a].scl";
    case Disk::kPlus3:
      return "Game Disk (1988)(Ocean) side A.dsk";
  }
  return "";
}

Bytes MakeDisk(Disk disk, const std::vector<DiskFile>& files) {
  if (disk == Disk::kPlus3) {
    std::vector<Plus3File> plus3;
    for (const DiskFile& f : files)
      plus3.push_back({f.name, f.plus3Header ? WithPlus3DosHeader(f.bytes) : f.bytes});
    return MakePlus3Dsk(plus3);
  }
  std::vector<DiskFileFixture> trdos;
  for (const DiskFile& f : files) trdos.push_back({f.name, f.type, 32768, f.bytes});
  return disk == Disk::kTrd ? MakeTrd(trdos) : MakeScl(trdos);
}

// Every length of a form known by size, other than the standard screen's, and
// of the forms that a header proves at one size, that a disk's file can have.
std::vector<size_t> OtherFormLengths(size_t longest) {
  std::set<size_t> lengths;
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (forms[i]->bytes != 0 && forms[i]->bytes != kScreenBytes && forms[i]->bytes <= longest)
      lengths.insert(forms[i]->bytes);
  return std::vector<size_t>(lengths.begin(), lengths.end());
}

// A MultiArtist 8x8 picture: its header proves it, whatever its name.
Bytes MakeMultiArtist(uint8_t seed) {
  Bytes bytes = MakeFileBytes(14080, seed);
  std::memcpy(bytes.data(), "MGH", 3);
  bytes[4] = 8;
  return bytes;
}

struct Shape {
  const char* what;
  std::vector<DiskFile> files;
  std::vector<std::string> screens;  // names, in the order handed out
};

// TR-DOS names are 8 letters: "data1234"; +3 names 8.3.
std::string DataName(size_t length) {
  return "d" + std::to_string(length);
}

std::vector<Shape> MakeShapes(Disk disk) {
  // A +3 disk of the fixtures' geometry holds about 170 KiB; a TR-DOS file at
  // most 255 sectors.
  const size_t room = disk == Disk::kPlus3 ? 150000 : 640000;
  const size_t longest = disk == Disk::kPlus3 ? 50000 : 65280;
  const bool plus3 = disk == Disk::kPlus3;
  std::vector<Shape> shapes;
  // Data files of every form's length, CODE files all, on both sides of one
  // screen, spread over as many disks as they need.
  std::vector<DiskFile> data;
  for (size_t length : OtherFormLengths(longest))
    data.push_back({DataName(length), 'C', MakeFileBytes(length, uint8_t(length)), plus3});
  size_t start = 0;
  while (start < data.size()) {
    Shape shape = {"data files of every form's length around one screen", {}, {"screen"}};
    size_t used = kScreenBytes;
    size_t end = start;
    while (end < data.size() && used + data[end].bytes.size() < room)
      used += data[end++].bytes.size();
    const size_t middle = start + (end - start) / 2;
    for (size_t i = start; i < middle; ++i) shape.files.push_back(data[i]);
    shape.files.push_back({"screen", 'C', MakeScreen(50)});
    for (size_t i = middle; i < end; ++i) shape.files.push_back(data[i]);
    shapes.push_back(shape);
    start = end;
  }
  // A game of gigascreen-length data files and no screen.
  Shape game = {"a game of fourteen 13,824-byte data files", {}, {}};
  for (int i = 0; i < (plus3 ? 10 : 14); ++i)
    game.files.push_back(
        {"level" + std::to_string(i), 'C', MakeFileBytes(13824, uint8_t(i)), plus3 && i % 2 == 0});
  shapes.push_back(game);
  // Two standard screens and data of other forms' lengths before them.
  shapes.push_back({"two screens after data of other forms' lengths",
                    {{"boot", 'B', MakeFileBytes(1200, 1)},
                     {"font", 'C', MakeFileBytes(768, 2)},
                     {"music", 'C', MakeFileBytes(6976, 3)},
                     {"title", 'C', MakeScreen(51), plus3},
                     {"gfx", 'C', MakeFileBytes(6913, 4)},
                     {"end", 'C', MakeScreen(52)}},
                    {"title", "end"}});
  // Named pictures count; the same lengths unnamed do not; a header proves its
  // form whatever the name. TR-DOS hands out its CODE files first.
  const std::string bitmap = plus3 ? "BITMAP.SCR" : "bmp.scr";
  const std::string giga = plus3 ? "GIGA.IMG" : "giga.img";
  const std::string parrot = plus3 ? "PARROT.3" : "parrot.3";
  const std::string bitmapData = plus3 ? "BITMAP.DAT" : "bitmap";
  shapes.push_back({"pictures named with their form's extension",
                    {{bitmapData, 'C', MakeFileBytes(6144, 5)},
                     {bitmap, 'D', MakeFileBytes(6144, 6), plus3},
                     {giga, 'C', MakeFileBytes(13824, 7)},
                     {"artwork", '#', MakeMultiArtist(8), plus3},
                     {parrot, 'C', MakeFileBytes(18432, 9)},
                     {"ula", 'C', MakeFileBytes(6976, 10)},
                     {"screen", 'D', MakeScreen(53)}},
                    plus3 ? std::vector<std::string>{bitmap, giga, "artwork", parrot, "screen"}
                          : std::vector<std::string>{giga, parrot, bitmap, "artwork", "screen"}});
  return shapes;
}

TEST(DiskScreens, ADisksScreensAreItsStandardScreensAndFilesNamedOrProvenAsAForm) {
  for (Disk disk : {Disk::kTrd, Disk::kScl, Disk::kPlus3}) {
    const ContainerFormat* format = ContainerForName(DiskName(disk));
    ASSERT_NE(format, nullptr);
    for (const Shape& shape : MakeShapes(disk)) {
      SCOPED_TRACE(std::string(DiskName(disk)) + ": " + shape.what);
      const Bytes image = MakeDisk(disk, shape.files);
      const ContainerListing listing = ListContainerScreens(*format, image);
      EXPECT_EQ(listing.result, ContainerResult::kDone) << listing.reason;
      const std::vector<std::string>& expected = shape.screens;
      EXPECT_EQ(listing.names, expected);
      // Each one handed out is a screen of some form, and the first is the probe's.
      for (size_t i = 0; i < listing.screens.size(); ++i) {
        IdentifiedScreen identified;
        EXPECT_TRUE(IdentifyScreenBytes(listing.screens[i].data(), listing.screens[i].size(),
                                        listing.names[i].c_str(), &identified))
            << listing.names[i];
      }
      MemoryBytes memory = {image.data(), image.size()};
      static uint8_t body[kLargestScreenBody];
      IdentifiedScreen first;
      EXPECT_EQ(FindFirstContainerScreen(*format, MemorySource(&memory), body, &first, nullptr),
                expected.empty() ? ContainerResult::kNoScreen : ContainerResult::kDone);
    }
  }
}

// The standard screens, as the disk rule keeps them, and what each of its
// sizes is taken for by name alone.
TEST(DiskScreens, ALengthMakesAFileADisksScreenOnlyWithItsFormsExtension) {
  struct Case {
    const char* name;
    uint64_t bytes;
    bool screen;
  };
  const Case cases[] = {
      {"screen", 6912, true},     {"data", 6144, false},       {"bmp.scr", 6144, true},
      {"music", 6976, false},     {"ULA.SCR", 6976, true},     {"gfx", 6913, false},
      {"level3", 13824, false},   {"giga.img", 13824, true},   {"parrot", 18432, false},
      {"parrot.3", 18432, true},  {"PARROT.RGB", 18432, true}, {"font", 768, false},
      {"font.atr", 768, true},    {"hi.mc", 12288, true},      {"hi.scr", 12288, true},
      {"game.z80", 12288, false}, {"pic.bsp", 20000, false},   {"x.img", 13825, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDiskScreenByName(c.name, c.bytes), c.screen) << c.name;
}

}  // namespace
