// The two-frame gallery forms, character cells, and the ZX Evolution and Next
// pictures: identified by header, size and extension as their layouts say, and
// decoded pixel for pixel as the reference rules give; damaged headers are no
// screen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/forms/screen_format.h"
#include "core/screen_file.h"
#include "tests/support/reference_forms.h"
#include "tests/support/reference_gallery_forms_b.h"

namespace {

using galleryb::Bytes;
using ref::Rgb;

// The reference colour of pixel (x, y) in a palette, flash phase and frame.
using Reference = std::function<Rgb(int palette, int phase, int frame, int x, int y)>;

// Yields "none" when no form takes the file, so the damaged-file cases can be compared with plain
// text too. The result is a std::string, which makes EXPECT_EQ compare characters with a const
// char* and not addresses.
std::string FormOf(const Bytes& file, const char* name) {
  IdentifiedScreen screen{};
  if (!IdentifyScreenBytes(file.data(), file.size(), name, &screen)) return "none";
  return screen.format->name;
}

// Finds a form by its exact name. ADD_FAILURE marks the test as failed but does not stop it, so a
// valid form still has to be returned for the caller's reference to bind to.
const ScreenFormat& FormNamed(const std::string& name) {
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (name == forms[i]->name) return *forms[i];
  ADD_FAILURE() << "no form " << name;
  return kStandardScreen;
}

// Pixels whose colour is not the reference's, and a note of the first.
int CountWrong(const Picture& p, int width, int height, const Reference& want, int palette,
               int phase, int frame, std::string* first) {
  // The size is settled before any pixel is read, so the loops never ask for a pixel outside the
  // picture. A wrong size counts as every pixel wrong: 64000 for a wanted 320 x 200.
  if (p.width != width || p.height != height) {
    *first = "size " + std::to_string(p.width) + " x " + std::to_string(p.height);
    return width * height;
  }
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int index = PictureIndexAt(p, x, y);
      const Rgb w = want(palette, phase, frame, x, y);
      // ::Rgb is the picture's own colour type and plain Rgb is the reference's, so they are
      // compared channel by channel.
      const ::Rgb g = p.palette[index];
      // An index at or past p.colours is wrong even if the palette entry there happens to hold the
      // right colour.
      if (index < p.colours && w.r == g.r && w.g == g.g && w.b == g.b) continue;
      if (wrong++ == 0)
        *first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " index " +
                 std::to_string(index);
    }
  }
  return wrong;
}

// One picture with the answers expected of it: the form it must be identified as, its size in
// pixels, and the rule that gives each pixel's colour.
struct FormCase {
  std::string name;  // a file name as collections have them
  const char* form;
  Bytes file;
  int width, height;
  Reference reference;
};

// Builds the list afresh for each test. The reference lambdas capture the file bytes by value, so
// they stay valid after the locals here are gone.
std::vector<FormCase> Cases() {
  using namespace galleryb;
  std::vector<FormCase> cases;
  const Bytes hlr = MakeHlr(1);
  cases.push_back({"Sunset (1997)(Fatality & Co).hlr", "attr gigascreen", hlr, 256, 192,
                   [hlr](int p, int, int f, int x, int y) { return HlrRgb(hlr, p, f, x, y); }});
  const Bytes hrg = RandomBytes(kHrg, 2);
  cases.push_back({"Timex [hi-res] giga.v2.hrg", "Timex hi-res giga", hrg, 512, 192,
                   [hrg](int p, int, int f, int x, int y) { return HrgRgb(hrg, p, f, x, y); }});
  // The cell height picks the name, the seed and the extension together: height 4 gives kNames[4],
  // seed 14 and a name ending in .mg4. The empty names stand at heights the loop does not use.
  for (int height : {8, 4, 2, 1}) {
    const Bytes mg = MakeMg(height, uint32_t(10 + height));
    static const char* const kNames[] = {
        "", "MultiArtist 8x1", "MultiArtist 8x2", "", "MultiArtist 8x4", "", "",
        "", "MultiArtist 8x8"};
    cases.push_back(
        {"Girl & Cat (2003).v2.mg" + std::to_string(height), kNames[height], mg, 256, 192,
         [mg, height](int p, int, int f, int x, int y) { return MgRgb(mg, height, p, f, x, y); }});
  }
  const Bytes stl = RandomBytes(kStl, 3);
  cases.push_back({"Dragon [stellar].v1.STL", "Stellar", stl, 256, 192,
                   [stl](int p, int, int f, int x, int y) { return StlRgb(stl, p, f, x, y); }});
  // 256 x 360, as real files are, and a narrow one in upper case.
  const Bytes chr = MakeChr(32, 45, 9, 4);
  cases.push_back(
      {"Tall Story (2011)[32x45].chr$", "chr$ cells", chr, 256, 360,
       [chr](int p, int ph, int f, int x, int y) { return ChrRgb(chr, p, ph, f, x, y); }});
  // Sizes are given in cells of 8 x 8 pixels, so 3 by 2 cells make 24 x 16. The last argument
  // spells the signature in capitals, which must be accepted as well.
  const Bytes chrUpper = MakeChr(3, 2, 9, 5, "CHR$");
  cases.push_back(
      {"LOGO.CH$", "chr$ cells", chrUpper, 24, 16, [chrUpper](int p, int ph, int f, int x, int y) {
         return ChrRgb(chrUpper, p, ph, f, x, y);
       }});
  // 18 bytes a cell instead of 9 make this the two-frame form; 40 by 30 cells give 320 x 240.
  const Bytes chr18 = MakeChr(40, 30, 18, 6, "Chr$");
  cases.push_back(
      {"Giga & Logo (2001).chr$", "chr$ gigascreen", chr18, 320, 240,
       [chr18](int p, int ph, int f, int x, int y) { return ChrRgb(chr18, p, ph, f, x, y); }});
  const Bytes sxg16 = MakeSxg(1, 320, 200, 16, 7);
  cases.push_back({"Evo (2012) [16c].sxg", "ZX Evolution 16", sxg16, 320, 200,
                   [sxg16](int, int, int, int x, int y) { return SxgRgb(sxg16, x, y); }});
  // An odd width, a short palette after a gap: indices past it are black.
  const Bytes sxgOdd = MakeSxg(1, 37, 5, 9, 8, 6);
  // At two pixels a byte, 37 pixels take 18 bytes and a half, so this row does not end on a byte
  // boundary.
  cases.push_back({"odd.sxg", "ZX Evolution 16", sxgOdd, 37, 5,
                   [sxgOdd](int, int, int, int x, int y) { return SxgRgb(sxgOdd, x, y); }});
  const Bytes sxg256 = MakeSxg(2, 320, 200, 256, 9);
  cases.push_back({"Evo (2012) [256c].v1.1.sxg", "ZX Evolution 256", sxg256, 320, 200,
                   [sxg256](int, int, int, int x, int y) { return SxgRgb(sxg256, x, y); }});
  // Paired with NextCases() by position alone. A case added or moved there needs the same change
  // here, and an eleventh case would read past the end of this table.
  static const char* const kNextNames[] = {
      "Next image",        "Next image",       "Next image+palette", "Layer 2+palette",
      "Layer 2+9-bit pal", "Layer 2 320x256",  "Layer 2 320+pal",    "Layer 2 320+9-bit",
      "Layer 2 640x256",   "Layer 2 640+9-bit"};
  uint32_t seed = 20;
  size_t i = 0;
  for (const NextCase& c : NextCases()) {
    const Bytes next = RandomBytes(size_t(c.bytes), seed++);
    cases.push_back(
        {"Next & Co (2020)[" + std::to_string(c.bytes) + "]." + c.extension, kNextNames[i++], next,
         c.width, c.height,
         [c, next](int, int, int, int x, int y) { return NextPixelRgb(c, next, x, y); }});
  }
  return cases;
}

// MayHoldScreen sees only the name and the size, never the bytes, so it must let through whatever
// the full identification would accept.
TEST(GalleryFormsB, EachFormIsToldByItsHeaderSizeOrExtension) {
  for (const FormCase& c : Cases()) {
    EXPECT_EQ(c.form, FormOf(c.file, c.name.c_str())) << c.name;
    EXPECT_TRUE(MayHoldScreen(c.name.c_str(), c.file.size())) << c.name;
  }
}

// Frame -1 goes to the reference where options.frame is left at its default. The ZX Evolution and
// Next references ignore the palette number, so those forms must give the same colours in all
// three palettes.
TEST(GalleryFormsB, EachFormDecodesAsTheReferenceInEveryPalette) {
  for (const FormCase& c : Cases()) {
    const ScreenFormat& form = FormNamed(c.form);
    for (int palette : {1, 2, 3}) {
      Picture p;
      RenderOptions options;
      options.palette = palette;
      form.render(c.file.data(), c.file.size(), options, &p);
      std::string first;
      EXPECT_EQ(0, CountWrong(p, c.width, c.height, c.reference, palette, 0, -1, &first))
          << c.name << " palette " << palette << ": " << first;
    }
  }
}

// --giga flicker and the viewer's frames: each frame alone is its own picture
// in the Spectrum's 16 colours.
TEST(GalleryFormsB, EachFrameOfATwoFrameFormIsItsOwnPicture) {
  // Counts the cases that were really tested. Without it, a form that stopped declaring two frames
  // would be skipped below and the test would still pass.
  int twoFrameForms = 0;
  for (const FormCase& c : Cases()) {
    const ScreenFormat& form = FormNamed(c.form);
    if (form.frames != 2) continue;
    ++twoFrameForms;
    for (int frame : {0, 1}) {
      Picture p;
      RenderOptions options;
      options.palette = 2;
      options.frame = frame;
      form.render(c.file.data(), c.file.size(), options, &p);
      EXPECT_LE(p.colours, 16) << c.name;
      std::string first;
      EXPECT_EQ(0, CountWrong(p, c.width, c.height, c.reference, 2, 0, frame, &first))
          << c.name << " frame " << frame << ": " << first;
    }
  }
  // The hlr, the hrg, four MultiArtist heights, the Stellar picture and the 18-byte chr$.
  EXPECT_EQ(8, twoFrameForms);
}

// The outer 8 columns either side of a MultiArtist 8x1 picture keep 8 x 8
// cells in tables of their own; the middle 16 have a row per line.
TEST(GalleryFormsB, MultiArtistOneLineCellsCoverTheMiddleSixteenColumnsOnly) {
  Bytes mg = galleryb::MakeMg(1, 0);
  // Clears 12288 bytes, from 256 up to 12544, where the attributes begin. With no ink pixel left,
  // each pixel shows the paper of its attribute and so tells which table it was read from.
  std::fill(mg.begin() + 256, mg.begin() + 256 + 2 * 6144, 0);  // all paper
  std::fill(mg.begin() + 12544, mg.end(), 0);
  for (int y = 0; y < 192; ++y)
    for (int c = 0; c < 16; ++c) mg[size_t(12544 + y * 16 + c)] = uint8_t((y % 2 ? 1 : 2) << 3);
  for (int row = 0; row < 24; ++row) {
    // The 16 slots of a row are the 8 left columns followed by the 8 right ones: slots 0 to 7 get
    // paper 4, slots 8 to 15 paper 6.
    for (int slot = 0; slot < 16; ++slot)
      mg[size_t(18688 + row * 16 + slot)] = uint8_t(slot < 8 ? 4 << 3 : 6 << 3);
  }
  RenderOptions options;
  // A single frame is asked for so that the picture index is the plain colour number compared
  // below.
  options.frame = 0;
  Picture p;
  FormNamed("MultiArtist 8x1").render(mg.data(), mg.size(), options, &p);
  // The points sit on both sides of each border: x 63 and 64 are columns 7 and 8, x 191 and 192
  // are columns 23 and 24.
  struct Case {
    int x, y, colour;
  } cases[] = {{0, 0, 4},   {63, 5, 4},  {64, 0, 2},  {64, 1, 1},
               {191, 2, 2}, {191, 3, 1}, {192, 0, 6}, {255, 191, 6}};
  for (const Case& c : cases) EXPECT_EQ(c.colour, PictureIndexAt(p, c.x, c.y)) << c.x << "," << c.y;
}

TEST(GalleryFormsB, DamagedHeadersAreNoScreen) {
  using namespace galleryb;
  struct Case {
    const char* what;
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  // 7 header bytes and 12 cells of 9 bytes make 115, and the size must match exactly: 116 and 114
  // are both refused.
  Bytes chr = MakeChr(4, 3, 9, 1);
  Bytes longer = chr, shorter = chr;
  longer.push_back(0);
  shorter.pop_back();
  cases.push_back({"a chr$ one byte longer than its cells", "a.chr$", longer});
  cases.push_back({"a chr$ one byte shorter", "a.chr$", shorter});
  Bytes eleven = chr;
  // Byte 6 holds the bytes per cell; 9 and 18 are the values the two chr$ forms use.
  eleven[6] = 11;
  cases.push_back({"a chr$ of 11 bytes a cell", "a.chr$", eleven});
  Bytes empty = MakeChr(0, 3, 9, 1);
  cases.push_back({"a chr$ of no columns", "a.chr$", empty});
  Bytes hlr = MakeHlr(2);
  hlr[6] = 0x59;
  cases.push_back({"an hlr whose routine does not start as it should", "a.hlr", hlr});
  Bytes hlrLonger = MakeHlr(2);
  hlrLonger.push_back(0);
  cases.push_back({"an hlr one byte longer", "a.hlr", hlrLonger});
  // 4 is a proper height for another MultiArtist file, but this one is built as 8x8, so the header
  // has to agree with the rest of the file.
  for (int mode : {0, 3, 4, 16}) {
    Bytes mg = MakeMg(8, 3);
    mg[4] = uint8_t(mode);
    cases.push_back({"an 8x8 MultiArtist file whose header gives another height", "a.mg8", mg});
  }
  Bytes mgh = MakeMg(2, 3);
  mgh[2] = 'X';
  cases.push_back({"a MultiArtist file without MGH", "a.mg2", mgh});
  Bytes sxg = MakeSxg(2, 320, 200, 256, 4);
  Bytes cut = sxg;
  cut.pop_back();
  cases.push_back({"an sxg a byte short of its pixels", "a.sxg", cut});
  Bytes packed = sxg;
  packed[6] = 1;
  cases.push_back({"a packed sxg", "a.sxg", packed});
  Bytes kind = sxg;
  kind[7] = 3;
  cases.push_back({"an sxg of an unknown kind", "a.sxg", kind});
  Bytes noWidth = MakeSxg(1, 0, 10, 16, 4);
  cases.push_back({"an sxg of no width", "a.sxg", noWidth});
  Bytes backwards = sxg;
  backwards[12] = 0xFF, backwards[13] = 0x7F;
  cases.push_back({"an sxg whose palette lies after its pixels", "a.sxg", backwards});
  // 49152 bytes are 256 x 192 at one byte a pixel, and 81920 are 320 x 256; these two files miss
  // by one byte each way.
  cases.push_back({"an nxi a byte short", "a.nxi", RandomBytes(49151, 5)});
  cases.push_back({"an sl2 a byte long", "a.sl2", RandomBytes(81921, 5)});
  cases.push_back(
      {"an nxi of the sl2's size with a palette after", "a.nxi", RandomBytes(49408, 5)});
  // The right size is not enough for these last two: without their own extension they must not be
  // claimed.
  cases.push_back({"a Next image not named as one", "a.scr", RandomBytes(49152, 5)});
  cases.push_back({"a Stellar picture not named as one", "Dragon.scr", RandomBytes(3072, 5)});
  for (const Case& c : cases) EXPECT_EQ("none", FormOf(c.file, c.name)) << c.what;
}

// Behind a Hobeta or +3DOS header the forms proved by their header are still
// themselves; the ones chosen by extension take the wrapper's name.
TEST(GalleryFormsB, HeaderFormsAreReadBehindAWrapper) {
  using namespace galleryb;
  // The outer names say nothing of the form inside. The hrg body is random bytes with no
  // signature, so it is recognised by its size.
  struct Case {
    Bytes body;
    const char* form;
  } cases[] = {{MakeHlr(3), "attr gigascreen"},
               {RandomBytes(kHrg, 3), "Timex hi-res giga"},
               {MakeMg(4, 3), "MultiArtist 8x4"},
               {MakeChr(10, 10, 18, 3), "chr$ gigascreen"},
               {MakeSxg(1, 64, 48, 16, 3), "ZX Evolution 16"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.form, FormOf(ref::Hobeta(c.body), "Picture & Co.$c")) << c.form;
    EXPECT_EQ(c.form, FormOf(ref::Plus3Dos(c.body), "PICTURE.BIN")) << c.form;
  }
  // The largest character-cell picture needs more than Hobeta's 16-bit length.
  const Bytes largest = MakeChr(255, 255, 18, 4);
  EXPECT_EQ("chr$ gigascreen", FormOf(largest, "Mural (2040x2040).chr$"));
  EXPECT_EQ("chr$ gigascreen", FormOf(ref::Plus3Dos(largest), "MURAL.BIN"));
  EXPECT_LE(largest.size() + 128, LargestScreenFile());
}

// A one-frame character-cell picture flashes as a screen does: its flash
// cells, and only they, swap ink and paper.
TEST(GalleryFormsB, CharacterCellsFlashWhereTheirAttributesSaySo) {
  Bytes chr = galleryb::MakeChr(5, 4, 9, 7);
  // The attribute is the last of a cell's 9 bytes and bit 7 is flash. The generated cells may have
  // it set, so all 20 are cleared first to leave only the two set below.
  for (size_t cell = 0; cell < 20; ++cell) chr[7 + cell * 9 + 8] &= 0x7F;
  const ScreenFormat& form = FormNamed("chr$ cells");
  PixelBounds bounds{};
  EXPECT_FALSE(form.findFlash(chr.data(), chr.size(), &bounds));
  chr[7 + 6 * 9 + 8] |= 0x80;   // column 1, row 1
  chr[7 + 13 * 9 + 8] |= 0x80;  // column 3, row 2
  ASSERT_TRUE(form.findFlash(chr.data(), chr.size(), &bounds));
  // The bounds enclose both flashing cells, with right and bottom exclusive: columns 1 to 3 give 8
  // to 32, rows 1 to 2 give 8 to 24.
  EXPECT_EQ(8, bounds.left);
  EXPECT_EQ(8, bounds.top);
  EXPECT_EQ(32, bounds.right);
  EXPECT_EQ(24, bounds.bottom);
  Picture p;
  RenderOptions options;
  options.flashPhase = 1;
  form.render(chr.data(), chr.size(), options, &p);
  std::string first;
  const Reference want = [chr](int pal, int ph, int f, int x, int y) {
    return galleryb::ChrRgb(chr, pal, ph, f, x, y);
  };
  // The whole picture is compared, so a swap in a cell that does not flash is caught as well.
  // Palette 1 is the reference for options.palette left at its default.
  EXPECT_EQ(0, CountWrong(p, 40, 32, want, 1, 1, -1, &first)) << first;
}

// The colours of the Next and the ZX Evolution, level by level.
TEST(GalleryFormsB, OwnColoursSpreadTheirLevelsOverTheFullRange) {
  Bytes sxg = galleryb::MakeSxg(1, 4, 1, 4, 0);
  // With bit 15 clear, levels run from 0 to 24: 24, 12 and 4 become 255, 128 and 43. With it set
  // they run to 31, so 16 becomes 132.
  const uint16_t words[] = {0x0000, uint16_t(24 << 10 | 12 << 5 | 4), 0xFFFF,
                            uint16_t(0x8000 | 31 << 10 | 16 << 5)};
  for (int i = 0; i < 4; ++i)
    sxg[size_t(16 + 2 * i)] = uint8_t(words[i]), sxg[size_t(17 + 2 * i)] = uint8_t(words[i] >> 8);
  // The four palette words fill bytes 16 to 23, so pixels start at 24. The high half of a byte
  // comes first, giving pixels 0 to 3 the entries 0 to 3.
  sxg[24] = 0x01, sxg[25] = 0x23;
  Picture p;
  FormNamed("ZX Evolution 16").render(sxg.data(), sxg.size(), RenderOptions{}, &p);
  struct Case {
    int x, r, g, b;
  } cases[] = {{0, 0, 0, 0}, {1, 255, 128, 43}, {2, 255, 255, 255}, {3, 255, 132, 0}};
  for (const Case& c : cases) {
    const ::Rgb got = p.palette[PictureIndexAt(p, c.x, 0)];
    EXPECT_EQ(c.r, got.r) << c.x;
    EXPECT_EQ(c.g, got.g) << c.x;
    EXPECT_EQ(c.b, got.b) << c.x;
  }
  // Default Next palette: entry i is colour byte i, blue 01 reads as 011.
  Bytes next(49152, 0);
  // A colour byte is three bits of red, three of green and two of blue. 0xE3 is full red and blue,
  // 0x1C full green, and 0x01 is blue level 3 of 7, which comes to 109.
  next[0] = 0xE3, next[1] = 0x01, next[2] = 0x1C;
  FormNamed("Next image").render(next.data(), next.size(), RenderOptions{}, &p);
  const ::Rgb magenta = p.palette[PictureIndexAt(p, 0, 0)];
  const ::Rgb blue = p.palette[PictureIndexAt(p, 1, 0)];
  const ::Rgb green = p.palette[PictureIndexAt(p, 2, 0)];
  EXPECT_EQ(255, magenta.r);
  EXPECT_EQ(255, magenta.b);
  EXPECT_EQ(109, blue.b);
  EXPECT_EQ(255, green.g);
  EXPECT_EQ(0, green.r);
}

}  // namespace
