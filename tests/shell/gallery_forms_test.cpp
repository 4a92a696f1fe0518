// The gallery's border, multicolour, tricolour and BSP forms in the real window:
// shown at their own size at zoom 1 and 2 in the selected palette, on the
// screen as in the window's bitmap, saved and copied at zoom 1, flashing where
// their cells flash, and paged to with Next and Prev.
#include "tests/shell/viewer_fixture.h"

#include <commdlg.h>

#include <random>

#include "viewer/save_name.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/support/reference_gallery_forms.h"
#include "tests/support/viewer_forms_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ref::Gallery;

std::string gAnswer;

BOOL WINAPI AnswerSaveAsBmp(OPENFILENAMEW* dialog) {
  dialog->nFilterIndex = kSaveAsBmp;
  return shelltest::AnswerDialog(dialog, gAnswer);
}

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(count);
  for (uint8_t& x : b) x = uint8_t(rng());
  return b;
}

Bytes MakeBothBsp(uint32_t seed) {
  Bytes file = {'b', 's', 'p', 0xC0, 0, 0};
  file.resize(70, ' ');
  Bytes rest = RandomBytes(2 + 2 * 6912 + 1200 + 800, seed);
  const uint32_t second = 13896 + 1200;
  rest[0] = uint8_t(second), rest[1] = uint8_t(second >> 8);
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

struct GalleryFile {
  const char* name;  // sorted as the folder lists them
  Gallery gallery;
  Bytes body;
  bool flashes;
  int bits;  // of the saved BMP
};

std::vector<GalleryFile> GalleryFiles() {
  return {
      {"Aurora & Bands (2013) [bsc].bsc", Gallery::kBsc, RandomBytes(11136, 1), true, 4},
      {"Giga Border (2015) [v1.1].bsp", Gallery::kBsp, MakeBothBsp(2), false, 8},
      {"Lyra II (1995)(Raww Arse) [8x4].mc4", Gallery::kMc4, RandomBytes(7680, 3), true, 4},
      {"Parrot (2009).final.rgb", Gallery::kTricolour, RandomBytes(18432, 4), false, 4},
  };
}

uint32_t Packed(const ref::Rgb& c) {
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// Pixels of a top-down picture against the reference at a zoom; -1 when its
// size is not the reference's at that zoom.
int CountWrong(const std::vector<uint32_t>& pixels, int width, int height,
               const ref::RgbPicture& want, int zoom) {
  if (width != want.width * zoom || height != want.height * zoom ||
      pixels.size() != size_t(width) * size_t(height))
    return -1;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      wrong += pixels[size_t(y) * size_t(width) + size_t(x)] != Packed(want.At(x / zoom, y / zoom));
  return wrong;
}

class GalleryViewerTest : public shelltest::ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // Near the corner, so that a border form at zoom 2 is wholly on the screen.
    ViewerSettings s = kDefaultSettings;
    s.X = 4, s.Y = 4;
    shelltest::StoreSettings(s);
    SetFileDialogsForTests(AnswerSaveAsBmp, AnswerSaveAsBmp);
  }
  void TearDown() override {
    SetFileDialogsForTests(nullptr, nullptr);
    ViewerTest::TearDown();
  }

  void Settle() {
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
  }

  void Drop(const std::string& path) {
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({path})), 0);
    Settle();
  }

  void Key(WORD key) {
    PostMessageA(gShell.window, WM_KEYDOWN, key, 1);
    PostMessageA(gShell.window, WM_KEYUP, key, 0xC0000001);
    Settle();
  }

  SIZE ClientSize() {
    RECT r;
    GetClientRect(gShell.window, &r);
    return SIZE{r.right, r.bottom};
  }

  // What the window shows on the screen, read again with the loop step between
  // until it is right or time is up, as painting takes its time.
  int WrongOnScreen(const ref::RgbPicture& want, int zoom) {
    int wrong = -1;
    for (int attempt = 0; attempt < 50 && wrong != 0; ++attempt) {
      if (attempt) Sleep(20);
      shelltest::Pump();
      SIZE size{};
      const std::vector<uint32_t> pixels = shelltest::ScreenPixelsOfClient(gShell.window, &size);
      wrong = CountWrong(pixels, size.cx, size.cy, want, zoom);
    }
    return wrong;
  }
};

TEST_F(GalleryViewerTest, EachFormShowsAtItsSizeInEachPaletteAndZoomAndSavesAndCopies) {
  wintest::TempFolder dir, saves;
  const std::vector<GalleryFile> files = GalleryFiles();
  for (const GalleryFile& f : files) ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.body));
  Start(shelltest::TestCardPath());
  for (const GalleryFile& f : files) {
    Command(IDM_ZOOM_1);
    Drop(dir / f.name);
    ASSERT_EQ(std::string(kTitlePrefix) + f.name, WindowTitle()) << f.name;
    for (int palette : {3, 1}) {
      Command(IDM_PALETTE_1 + palette - 1);
      const ref::RgbPicture want =
          ref::GalleryPicture(f.gallery, f.body.data(), f.body.size(), palette, 0);
      for (int zoom : {1, 2}) {
        Command(IDM_ZOOM_1 + zoom - 1);
        EXPECT_EQ(want.width * zoom, ClientSize().cx) << f.name << " zoom " << zoom;
        EXPECT_EQ(want.height * zoom, ClientSize().cy) << f.name << " zoom " << zoom;
        EXPECT_EQ(0, CountWrong(shelltest::BitmapPixels(gShell.display, want.width, want.height),
                                want.width, want.height, want, 1))
            << f.name << " palette " << palette << " zoom " << zoom;
        EXPECT_EQ(0, WrongOnScreen(want, zoom))
            << f.name << " on the screen, palette " << palette << " zoom " << zoom;
      }
    }

    // Save and Copy at zoom 2 in palette 2 give the picture at zoom 1.
    Command(IDM_PALETTE_2);
    const ref::RgbPicture want = ref::GalleryPicture(f.gallery, f.body.data(), f.body.size(), 2, 0);
    gAnswer = saves / (std::string(f.name) + ".bmp");
    Command(IDM_SAVE);
    const Bytes saved = wintest::ReadBytes(gAnswer);
    const vref::ReadBmp read = vref::ReadBmpFile(saved);
    ASSERT_TRUE(read.ok) << f.name << ": " << saved.size() << " bytes";
    EXPECT_EQ(saved.size(), size_t(read.fileBytes)) << f.name;
    EXPECT_EQ(f.bits, read.bits) << f.name;
    EXPECT_EQ(0, CountWrong(read.pixels, read.width, read.height, want, 1)) << f.name << " saved";
    Command(IDM_COPY);
    std::vector<uint32_t> copied;
    if (OpenClipboard(nullptr)) {
      if (HBITMAP b = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)))
        copied = shelltest::BitmapPixels(b, want.width, want.height);
      CloseClipboard();
    }
    EXPECT_EQ(0, CountWrong(copied, want.width, want.height, want, 1)) << f.name << " copied";

    // Flash on: the swapped picture is ready where the form's cells flash.
    Command(IDM_FLASH);
    ASSERT_TRUE(gViewer.flash);
    if (f.flashes) {
      ASSERT_NE(nullptr, gShell.flashDisplay) << f.name;
      const ref::RgbPicture swapped =
          ref::GalleryPicture(f.gallery, f.body.data(), f.body.size(), 2, 1);
      EXPECT_EQ(0, CountWrong(shelltest::BitmapPixels(gShell.flashDisplay, want.width, want.height),
                              want.width, want.height, swapped, 1))
          << f.name << " swapped";
    } else {
      EXPECT_FALSE(gViewer.hasFlashCells) << f.name << " is shown in turn and never flashes";
    }
    Command(IDM_FLASH);
    ASSERT_FALSE(gViewer.flash);
  }
}

TEST_F(GalleryViewerTest, NextAndPrevPageThroughTheFormsAndPassOtherSizesBy) {
  wintest::TempFolder dir;
  const std::vector<GalleryFile> files = GalleryFiles();
  for (const GalleryFile& f : files) ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.body));
  // Between them: a font of the attributes' size, a near-miss of the border
  // screen's, and a .bsp whose second stream lies outside the file.
  ASSERT_TRUE(wintest::WriteBytes(dir / "Chars & Glyphs (1990).chr", RandomBytes(768, 5)));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Dune (1991) [cut].bsc", RandomBytes(11135, 6)));
  Bytes damaged = MakeBothBsp(7);
  damaged[70] = 0xFF, damaged[71] = 0xFF;
  ASSERT_TRUE(wintest::WriteBytes(dir / "Giga Border (2015) [bad].bsp", damaged));
  Start(dir / files[0].name);
  ASSERT_EQ(std::string(kTitlePrefix) + files[0].name, WindowTitle());
  for (size_t i = 1; i < files.size(); ++i) {
    Key(VK_SPACE);
    EXPECT_EQ(std::string(kTitlePrefix) + files[i].name, WindowTitle()) << "Next " << i;
    const ref::RgbPicture want =
        ref::GalleryPicture(files[i].gallery, files[i].body.data(), files[i].body.size(), 1, 0);
    EXPECT_EQ(want.width, ClientSize().cx) << files[i].name;
    EXPECT_EQ(want.height, ClientSize().cy) << files[i].name;
  }
  for (size_t i = files.size() - 1; i-- > 0;) {
    Key(VK_BACK);
    EXPECT_EQ(std::string(kTitlePrefix) + files[i].name, WindowTitle()) << "Prev " << i;
  }
}

}  // namespace
