// The gallery's larger pictures in the real window: Timex hi-res gigascreen
// with each line shown twice, and pictures too large for the work area at the
// stored zoom shown at the largest zoom that fits, the stored zoom kept; Save
// and Copy give the picture at zoom 1.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "viewer/save_name.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/shell/viewer_fixture.h"
#include "tests/support/reference_gallery_forms_b.h"
#include "tests/support/viewer_forms_reference.h"

namespace {

using galleryb::Bytes;

std::string gAnswer;

BOOL WINAPI Answer(OPENFILENAMEW* dialog) {
  return shelltest::AnswerDialog(dialog, gAnswer);
}

BOOL WINAPI AnswerAsBmp(OPENFILENAMEW* dialog) {
  dialog->nFilterIndex = kSaveAsBmp;
  return Answer(dialog);
}

// The reference picture at zoom 1 as the viewer shows it, top-down 0x00RRGGBB.
using Shown = std::function<ref::Rgb(int x, int y)>;

int CountWrong(const std::vector<uint32_t>& pixels, int width, int height, const Shown& want,
               int zoom = 1) {
  if (pixels.size() != size_t(width) * size_t(height) * size_t(zoom * zoom)) return -1;
  int wrong = 0;
  for (int y = 0; y < height * zoom; ++y) {
    for (int x = 0; x < width * zoom; ++x) {
      const ref::Rgb c = want(x / zoom, y / zoom);
      wrong += pixels[size_t(y) * size_t(width * zoom) + size_t(x)] != vref::Packed(c);
    }
  }
  return wrong;
}

SIZE ClientSize() {
  RECT r;
  GetClientRect(gShell.window, &r);
  return SIZE{r.right, r.bottom};
}

std::vector<uint32_t> ClipboardPixels(int width, int height) {
  std::vector<uint32_t> pixels;
  if (!OpenClipboard(nullptr)) return pixels;
  if (HBITMAP b = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)))
    pixels = shelltest::BitmapPixels(b, width, height);
  CloseClipboard();
  return pixels;
}

bool ZoomMarked(int zoom) {
  return (GetMenuState(gShell.menu, UINT(IDM_ZOOM_1 + zoom - 1), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

int32_t StoredField(const std::vector<uint8_t>& stored, int index) {
  int32_t v = 0;
  if (stored.size() >= size_t(4 * index + 4)) std::memcpy(&v, stored.data() + 4 * index, 4);
  return v;
}

class GalleryWindowTest : public shelltest::ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    SetFileDialogsForTests(Answer, AnswerAsBmp);
  }
  void TearDown() override {
    SetFileDialogsForTests(nullptr, nullptr);
    ViewerTest::TearDown();
  }

  void StartAtZoom(int zoom, const std::string& path) {
    ViewerSettings s = kDefaultSettings;
    s.X = 0, s.Y = 0, s.Zoom = zoom;
    shelltest::StoreSettings(s);
    Start(path);
  }

  Bytes Save(const std::string& path) {
    gAnswer = path;
    Command(IDM_SAVE);
    return wintest::ReadBytes(path);
  }

  // The room the primary work area leaves the picture, with the frame's share.
  static SIZE Room() {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const SIZE frame = OuterSize(0, 0);
    return SIZE{work.right - work.left - frame.cx, work.bottom - work.top - frame.cy};
  }
};

TEST_F(GalleryWindowTest, TimexHiResGigascreenShowsEachLineTwiceAndSavesSo) {
  wintest::TempFolder dir;
  const Bytes hrg = galleryb::RandomBytes(galleryb::kHrg, 21);
  const std::string path = dir / "Tower [hi-res giga] (1989).v2.hrg";
  ASSERT_TRUE(wintest::WriteBytes(path, hrg));
  StartAtZoom(1, path);
  ASSERT_EQ(LoadState::kLoaded, gViewer.loadState);
  const Shown shown = [&](int x, int y) { return galleryb::HrgRgb(hrg, 2, -1, x, y / 2); };
  for (int zoom : {1, 2}) {
    Command(IDM_PALETTE_2);
    Command(IDM_ZOOM_1 + zoom - 1);
    EXPECT_EQ(512 * zoom, ClientSize().cx) << zoom;
    EXPECT_EQ(384 * zoom, ClientSize().cy) << zoom;
    EXPECT_EQ(0, CountWrong(shelltest::BitmapPixels(gShell.display, 512, 384), 512, 384, shown))
        << "zoom " << zoom;
  }
  const vref::ReadBmp saved = vref::ReadBmpFile(Save(dir / "Tower.bmp"));
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(512, saved.width);
  EXPECT_EQ(384, saved.height);
  EXPECT_EQ(8, saved.bits);
  EXPECT_EQ(0, CountWrong(saved.pixels, 512, 384, shown));
  Command(IDM_COPY);
  EXPECT_EQ(0, CountWrong(ClipboardPixels(512, 384), 512, 384, shown));
}

// Each picture at a stored zoom, and the zoom it is shown at: the largest that
// fits the room, never more than the stored one.
TEST_F(GalleryWindowTest, APictureLargerThanTheWorkAreaIsShownAtTheLargestZoomThatFits) {
  const SIZE room = Room();
  // The cases below mean what they say on a work area of this order.
  ASSERT_GE(room.cx, 1000);
  ASSERT_GE(room.cy, 740);
  ASSERT_LT(room.cx, 1600);
  ASSERT_LT(room.cy, 1600);
  auto fits = [&](int width, int height, int zoom) {
    while (zoom > 1 && (width * zoom > room.cx || height * zoom > room.cy)) --zoom;
    return zoom;
  };
  wintest::TempFolder dir;
  struct Case {
    std::string name;
    Bytes file;
    int width, height, zoom;
    Shown shown;
  };
  std::vector<Case> cases;
  const Bytes mural = galleryb::MakeChr(100, 100, 9, 31);
  cases.push_back({"Mural & Frieze (1995).800x800.chr$", mural, 800, 800, 2,
                   [mural](int x, int y) { return galleryb::ChrRgb(mural, 1, 0, -1, x, y); }});
  const Bytes tall = galleryb::MakeChr(32, 45, 18, 32);
  cases.push_back({"Tall Story [giga].CH$", tall, 256, 360, 3,
                   [tall](int x, int y) { return galleryb::ChrRgb(tall, 1, 0, -1, x, y); }});
  const galleryb::NextCase wide = galleryb::NextCases()[5];
  const Bytes next = galleryb::RandomBytes(size_t(wide.bytes), 33);
  cases.push_back({"Sunrise (2021) [320x256].sl2", next, 320, 256, 3, [wide, next](int x, int y) {
                     return galleryb::NextPixelRgb(wide, next, x, y);
                   }});
  const Bytes largest = galleryb::MakeChr(255, 255, 9, 34);
  cases.push_back({"Whole Wall.2040.chr$", largest, 2040, 2040, 3,
                   [largest](int x, int y) { return galleryb::ChrRgb(largest, 1, 0, -1, x, y); }});

  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_TRUE(wintest::WriteBytes(path, c.file));
    StartAtZoom(c.zoom, path);
    ASSERT_EQ(LoadState::kLoaded, gViewer.loadState) << c.name;
    const int shown = fits(c.width, c.height, c.zoom);
    EXPECT_EQ(c.width * shown, ClientSize().cx) << c.name;
    EXPECT_EQ(c.height * shown, ClientSize().cy) << c.name;
    EXPECT_EQ(c.zoom, gViewer.settings.Zoom) << c.name;
    EXPECT_TRUE(ZoomMarked(c.zoom)) << c.name << ": the menu marks the stored zoom";
    EXPECT_EQ(0, CountWrong(shelltest::BitmapPixels(gShell.display, c.width, c.height), c.width,
                            c.height, c.shown))
        << c.name;
    const vref::ReadBmp saved = vref::ReadBmpFile(Save(dir / (c.name + ".bmp")));
    ASSERT_TRUE(saved.ok) << c.name;
    EXPECT_EQ(c.width, saved.width) << c.name;
    EXPECT_EQ(c.height, saved.height) << c.name;
    EXPECT_EQ(0, CountWrong(saved.pixels, c.width, c.height, c.shown)) << c.name;
    Stop();
    // The registry keeps the stored zoom, with the standard screen's sizes for it.
    const std::vector<uint8_t> stored = shelltest::StoredSettings();
    ASSERT_EQ(28u, stored.size()) << c.name;
    EXPECT_EQ(c.zoom, StoredField(stored, 4)) << c.name;
    EXPECT_EQ(256 * c.zoom, StoredField(stored, 5)) << c.name;
    EXPECT_EQ(192 * c.zoom, StoredField(stored, 6)) << c.name;
  }
}

// Dropping a standard screen after a fitted picture gives it back its own zoom.
TEST_F(GalleryWindowTest, AStandardScreenAfterAFittedPictureIsShownAtTheStoredZoom) {
  wintest::TempFolder dir;
  const std::string mural = dir / "Mural (1995).chr$";
  ASSERT_TRUE(wintest::WriteBytes(mural, galleryb::MakeChr(150, 120, 9, 41)));
  StartAtZoom(3, mural);
  ASSERT_LT(ClientSize().cx, 1200 * 3);
  SendMessageA(gShell.window, WM_DROPFILES,
               WPARAM(shelltest::MakeDrop({shelltest::TestCardPath()})), 0);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_EQ(768, ClientSize().cx);
  EXPECT_EQ(576, ClientSize().cy);
  EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                           shelltest::TestCard(), 1));
}

}  // namespace
