// Every screen form and the first screen of every tape, disk and snapshot, in
// the real window: paged to, opened and dropped, shown pixel for pixel in each
// palette and zoom, saved and copied. A container that lies about its contents
// before its screen leaves the picture on show alone.
#include "tests/shell/viewer_fixture.h"

#include <commdlg.h>

#include <algorithm>
#include <memory>

#include "core/palettes.h"
#include "viewer/save_name.h"
#include "core/screen_image.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/viewer_forms_reference.h"

namespace {

using vref::Form;

// ---- The file dialogs, answered without a dialog --------------------------

std::string gDialogAnswer;
int gDialogsAsked;

BOOL WINAPI AnswerDialog(OPENFILENAMEW* dialog) {
  ++gDialogsAsked;
  return shelltest::AnswerDialog(dialog, gDialogAnswer);
}

BOOL WINAPI AnswerSaveAsBmp(OPENFILENAMEW* dialog) {
  dialog->nFilterIndex = kSaveAsBmp;
  return AnswerDialog(dialog);
}

struct DialogHooks {
  DialogHooks() { SetFileDialogsForTests(AnswerDialog, AnswerSaveAsBmp); }
  ~DialogHooks() { SetFileDialogsForTests(nullptr, nullptr); }
  DialogHooks(const DialogHooks&) = delete;
  DialogHooks& operator=(const DialogHooks&) = delete;
};

// ---- Files -----------------------------------------------------------------

Bytes Cut(Bytes bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

std::vector<Bytes> Blocks(std::vector<Bytes> first, const std::vector<Bytes>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// A tape as a game saves it: loader, a CODE header of the screen, the screen,
// then the game's code.
Bytes TapeWithScreen(const char* loader, uint8_t seed) {
  return MakeTap(Blocks(MakeLoader(loader), {MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                                             MakeScreenBlock(seed), MakeFillerBlock(3000, seed)}));
}

// A TZX whose screen is a headerless turbo block with a flag of its loader's own.
Bytes TzxWithScreen(uint8_t seed) {
  std::vector<Bytes> blocks;
  for (const Bytes& b : MakeLoader("loader")) blocks.push_back(MakeTzxStandard(b));
  blocks.push_back(MakeTzxTurbo(MakeScreenBlock(seed, 0x42)));
  blocks.push_back(MakeTzxTurbo(MakeFillerBlock(2000, seed)));
  return MakeTzx(blocks);
}

DiskFileFixture DiskFile(const char* name, uint8_t type, const Bytes& data) {
  return DiskFileFixture{name, type, 16384, data};
}

Bytes TrdWithScreen(uint8_t seed) {
  return MakeTrd(
      {DiskFile("boot", 'B', MakeFileBytes(700, seed)), DiskFile("title", 'C', MakeScreen(seed))});
}

Bytes SclWithScreen(uint8_t seed) {
  return MakeScl(
      {DiskFile("boot", 'B', MakeFileBytes(500, seed)), DiskFile("title", 'C', MakeScreen(seed))});
}

// A 48K version 3 snapshot whose first page claims more bytes than follow.
Bytes Z80PageRunningPastTheEnd() {
  Bytes z80 = MakeZ80Paged(54, 0, 0, {}, true);
  AppendBytes(z80, {0x00, 0x40, 0x04});
  AppendBytes(z80, Bytes(100, 0));
  return z80;
}

// A 128K SNA of the length of a bank paged apart whose port pages bank 5.
Bytes SnaLengthNotFittingItsPort() {
  Bytes sna = MakeSna128(Make128KBanks(90), 0x00);
  sna[27 + 49152 + 2] = 0x05;
  return sna;
}

struct NamedFile {
  std::string name;
  Bytes bytes;
};

// Containers whose screen cannot be reached: what they say of themselves does
// not fit the file before the screen, or they hold none.
std::vector<NamedFile> ContainersWithoutAScreen() {
  Bytes lyingTrd = TrdWithScreen(91);
  lyingTrd[16 + 15] = 200;  // the screen's track, far outside the image
  const Bytes scl = SclWithScreen(92);
  return {
      {"Exolon (1987)(Hewson)[a].tap",
       Cut(MakeTap(Blocks(MakeLoader("Exolon"),
                          {MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(93)})),
           2 + 19 + 2 + 42 + 2 + 19 + 2 + 3000)},
      {"Nebulus (1987)(Hewson).tzx",
       Cut(TzxWithScreen(94), TzxWithScreen(94).size() - 2000 - 2 - 6914 + 100)},
      {"Knight Lore (1984)(Ultimate).trd", lyingTrd},
      {"Gauntlet (1986)(U.S. Gold)[a].scl", Cut(scl, scl.size() - 4 - 256 * 27 + 3000)},
      {"Saboteur (1985)(Durell).sna", SnaLengthNotFittingItsPort()},
      {"Zynaps (1987)(Hewson).z80", Z80PageRunningPastTheEnd()},
      // Sound, but with nothing of 6912 bytes in them.
      {"Deathchase (1983)(Micromega).tap", MakeTap(MakeLoader("Deathchase"))},
      {"Quazatron (1986)(Hewson).TZX", MakeTzx({MakeTzxStandard(MakeLoader("Quazatron")[0])})},
      {"Wheelie (1983)(Microsphere).trd", MakeTrd({DiskFile("boot", 'B', MakeFileBytes(900, 3))})},
      {"Xeno (1986)(A'n'F).scl", MakeScl({DiskFile("code", 'C', MakeFileBytes(1000, 4))})},
  };
}

// ---- Looking at the window -------------------------------------------------

std::vector<uint32_t> Display(Form form) {
  return shelltest::BitmapPixels(gShell.display, vref::ShownWidth(form), vref::ShownHeight(form));
}

int WrongStandard(const Bytes& screen, int palette) {
  return shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen,
                                     palette);
}

SIZE ClientSize() {
  RECT r;
  GetClientRect(gShell.window, &r);
  return SIZE{r.right, r.bottom};
}

// What the window shows on the screen against the form's picture at a zoom:
// read again, with the loop step between, until it is right or time is up, as
// painting takes its time.
int WrongOnScreen(Form form, const Bytes& body, int palette, int zoom) {
  int wrong = -1;
  for (int attempt = 0; attempt < 50 && wrong != 0; ++attempt) {
    if (attempt) Sleep(20);
    shelltest::Pump();
    SIZE size{};
    const std::vector<uint32_t> pixels = shelltest::ScreenPixelsOfClient(gShell.window, &size);
    wrong = vref::CountWrongShown(pixels, size.cx, size.cy, form, body, palette, 0, zoom);
  }
  return wrong;
}

std::vector<uint32_t> ClipboardPixels(int width, int height) {
  std::vector<uint32_t> pixels;
  if (!OpenClipboard(nullptr)) return pixels;
  if (HBITMAP b = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)))
    pixels = shelltest::BitmapPixels(b, width, height);
  CloseClipboard();
  return pixels;
}

// The 24,694-byte image the viewer makes of a standard screen in a palette.
Bytes StandardImage(const Bytes& screen, int palette) {
  auto image = std::make_unique<ScreenImage>();
  DecodeScreenInto(reinterpret_cast<const ScreenData*>(screen.data()), image.get());
  ApplyPaletteTo(image.get(), palette);
  return Bytes(image->bytes, image->bytes + kImageBytes);
}

std::string Title(const std::string& name) {
  return std::string(kTitlePrefix) + name;
}

class FormsContainersTest : public shelltest::ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // Near the corner, so that the largest window (hi-res at zoom 2) is
    // wholly on the screen and can be read back from it.
    ViewerSettings s = kDefaultSettings;
    s.X = 4, s.Y = 4;
    shelltest::StoreSettings(s);
  }

  void Settle() {
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
  }

  void Drop(const std::string& path) {
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({path})), 0);
    Settle();
  }

  void OpenThroughDialog(const std::string& path) {
    gDialogAnswer = path;
    Command(IDM_OPEN);
  }

  Bytes SaveThroughDialog(const std::string& path) {
    gDialogAnswer = path;
    Command(IDM_SAVE);
    return wintest::ReadBytes(path);
  }

  // A key as the loop step gets it: the accelerators turn Space and Backspace
  // into Next and Prev.
  void Key(WORD key) {
    PostMessageA(gShell.window, WM_KEYDOWN, key, 1);
    PostMessageA(gShell.window, WM_KEYUP, key, 0xC0000001);
    Settle();
  }
};

// ---- A folder of containers mixed with screens and other files ----------------

TEST_F(FormsContainersTest, SpaceAndBackspacePageEveryScreenOfAFolderOfContainersAndPassOthersBy) {
  wintest::TempFolder dir;
  const Bytes plain = ref::RandomScreen(19), hobeta = ref::RandomScreen(15);
  const std::vector<Bytes> banks = Make128KBanks(30);
  struct Shown {
    std::string name;
    Bytes file;
    Bytes screen;
  };
  // In the order of their names; every one shows a screen of its own.
  const std::vector<Shown> shown = {
      {"Atic Atac (1983)(Ultimate).tap", TapeWithScreen("AticAtac", 11), MakeScreen(11)},
      {"Cobra (1986)(Ocean).tzx", TzxWithScreen(12), MakeScreen(12)},
      {"Fairlight (1985)(The Edge).TRD", TrdWithScreen(13), MakeScreen(13)},
      {"Head over Heels (1987)(Ocean).$c", wintest::Hobeta(hobeta), hobeta},
      {"Jet Set Willy & Co.v2.sna", MakeSna48(16), MakeScreen(16)},
      {"Lords of Midnight (1984)(Beyond).z80", MakeZ80Version1(17, true), MakeScreen(17)},
      // Cut short after its screen: the screen was whole, so it shows.
      {"Manic Miner (1983)(Bug-Byte).tap",
       Cut(TapeWithScreen("Manic", 18), TapeWithScreen("Manic", 18).size() - 1500), MakeScreen(18)},
      {"Pyjamarama (1984)(Mikro-Gen).scl", SclWithScreen(14), MakeScreen(14)},
      {"R-Type (1988)(Activision)[t +2].z80",
       MakeZ80Paged(54, 4, 0x00, MakeZ80Pages128K(banks), true), MakeScreen(30 + 5)},
      {"Uridium (1986)(Hewson).scr", plain, plain},
  };
  for (const Shown& s : shown) ASSERT_TRUE(wintest::WriteBytes(dir / s.name, s.file)) << s.name;
  for (const NamedFile& f : ContainersWithoutAScreen())
    ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.bytes)) << f.name;
  ASSERT_TRUE(wintest::WriteBytes(dir / "readme.txt", Bytes(100, 'r')));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Batty (1987)(Hit-Pak).pok", Bytes(300, 'p')));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Sabre Wulf (1984)(Ultimate).txt", Bytes(6000, 't')));

  wintest::TempFolder other;
  wintest::CurrentDirectory elsewhere(other.path());
  Start(dir / shown[0].name);
  ASSERT_EQ(Title(shown[0].name), WindowTitle());
  ASSERT_EQ(0, WrongStandard(shown[0].screen, 1));

  for (size_t i = 1; i < shown.size(); ++i) {
    Key(VK_SPACE);
    EXPECT_EQ(Title(shown[i].name), WindowTitle()) << "Space after " << shown[i - 1].name;
    EXPECT_EQ(0, WrongStandard(shown[i].screen, 1)) << shown[i].name;
  }
  Key(VK_SPACE);
  EXPECT_EQ(Title(shown.back().name), WindowTitle()) << "the last screen stays";
  // Back the same way, in another palette.
  Command(IDM_PALETTE_3);
  for (size_t i = shown.size() - 1; i-- > 0;) {
    Key(VK_BACK);
    EXPECT_EQ(Title(shown[i].name), WindowTitle()) << "Backspace before " << shown[i + 1].name;
    EXPECT_EQ(0, WrongStandard(shown[i].screen, 3)) << shown[i].name;
  }
  Key(VK_BACK);
  EXPECT_EQ(Title(shown[0].name), WindowTitle()) << "the first screen stays";
}

// ---- Open, drop, Save and Copy of each container kind -------------------------

struct ContainerCase {
  std::string name;
  Bytes file;
  Bytes screen;
};

std::vector<ContainerCase> EveryContainerKind() {
  const std::vector<Bytes> banks48 = Make128KBanks(40), banks128 = Make128KBanks(50);
  return {
      {"Atic Atac (1983)(Ultimate).tap", TapeWithScreen("AticAtac", 21), MakeScreen(21)},
      {"Exolon (1987)(Hewson)[a].tzx", TzxWithScreen(22), MakeScreen(22)},
      {"Fairlight (1985)(The Edge).trd", TrdWithScreen(23), MakeScreen(23)},
      {"Gauntlet (1986)(U.S. Gold).SCL", SclWithScreen(24), MakeScreen(24)},
      {"Jet Set Willy & Co.v2.sna", MakeSna48(25), MakeScreen(25)},
      {"Saboteur II (1987)(Durell).Sna", MakeSna128(banks48, 0x08), MakeScreen(40 + 7)},
      {"Lords of Midnight (1984)(Beyond).Z80", MakeZ80Version1(26, true), MakeScreen(26)},
      {"R-Type (1988)(Activision)[t +2].z80",
       MakeZ80Paged(54, 4, 0x0F, MakeZ80Pages128K(banks128), true), MakeScreen(50 + 7)},
  };
}

TEST_F(FormsContainersTest, EachContainerKindOpenedOrDroppedShowsItsScreenAndSavesAndCopiesIt) {
  wintest::TempFolder dir, saves;
  const std::vector<ContainerCase> cases = EveryContainerKind();
  for (const ContainerCase& c : cases) ASSERT_TRUE(wintest::WriteBytes(dir / c.name, c.file));
  const Bytes card = shelltest::TestCard();
  Start(shelltest::TestCardPath());
  DialogHooks hooks;
  gDialogsAsked = 0;
  int n = 0;
  for (const ContainerCase& c : cases) {
    const int palette = 1 + n % 3;
    Command(IDM_PALETTE_1 + palette - 1);

    OpenThroughDialog(dir / c.name);
    EXPECT_EQ(Title(c.name), WindowTitle()) << "opened " << c.name;
    EXPECT_EQ(0, WrongStandard(c.screen, palette)) << "opened " << c.name;
    EXPECT_EQ(256, ClientSize().cx) << c.name;
    EXPECT_EQ(192, ClientSize().cy) << c.name;

    const std::string target = saves / ("saved " + std::to_string(++n) + ".bmp");
    const Bytes saved = SaveThroughDialog(target);
    EXPECT_EQ(StandardImage(c.screen, palette), saved) << "saved " << c.name;
    const vref::ReadBmp read = vref::ReadBmpFile(saved);
    ASSERT_TRUE(read.ok) << c.name;
    EXPECT_EQ(4, read.bits) << c.name;
    EXPECT_EQ(uint32_t(kImageBytes), read.fileBytes) << c.name;
    EXPECT_EQ(0, vref::CountWrongShown(read.pixels, read.width, read.height, Form::kStandard,
                                       c.screen, palette))
        << "saved " << c.name;

    Command(IDM_COPY);
    EXPECT_EQ(0, shelltest::CountWrongPixels(ClipboardPixels(256, 192), c.screen, palette))
        << "copied " << c.name;

    // A drop after another picture.
    Drop(shelltest::TestCardPath());
    ASSERT_EQ(0, WrongStandard(card, palette));
    Drop(dir / c.name);
    EXPECT_EQ(Title(c.name), WindowTitle()) << "dropped " << c.name;
    EXPECT_EQ(0, WrongStandard(c.screen, palette)) << "dropped " << c.name;
  }
  EXPECT_EQ(2 * int(cases.size()), gDialogsAsked)
      << "each case asked for one Open and one Save dialog";
}

// ---- Lying containers -------------------------------------------------------------

TEST_F(FormsContainersTest, ALyingOrEmptyContainerDroppedOrOpenedKeepsThePictureAndTitle) {
  wintest::TempFolder dir;
  for (const NamedFile& f : ContainersWithoutAScreen())
    ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.bytes));
  const Bytes plain = ref::RandomScreen(77);
  const Bytes hiRes = ref::RandomBody(ref::Kind::kHiRes, 78);
  wintest::WriteBytes(dir / "Uridium (1986)(Hewson).scr", plain);
  wintest::WriteBytes(dir / "Elite (1985)(Firebird).scr", hiRes);
  DialogHooks hooks;
  // Over a standard screen, and over a picture of another size, which must keep
  // its window size too.
  const struct {
    std::string shown;
    Form form;
    const Bytes* body;
  } pictures[] = {
      {"Uridium (1986)(Hewson).scr", Form::kStandard, &plain},
      {"Elite (1985)(Firebird).scr", Form::kHiRes, &hiRes},
  };
  Start(dir / pictures[0].shown);
  for (const auto& p : pictures) {
    Drop(dir / p.shown);
    ASSERT_EQ(Title(p.shown), WindowTitle());
    const std::string path = gViewer.currentPath;
    for (const NamedFile& f : ContainersWithoutAScreen()) {
      for (bool opened : {false, true}) {
        const char* how = opened ? "opened " : "dropped ";
        if (opened)
          OpenThroughDialog(dir / f.name);
        else
          Drop(dir / f.name);
        EXPECT_EQ(Title(p.shown), WindowTitle()) << how << f.name;
        EXPECT_EQ(path, gViewer.currentPath) << how << f.name;
        EXPECT_EQ(0, vref::CountWrongShown(Display(p.form), vref::ShownWidth(p.form),
                                           vref::ShownHeight(p.form), p.form, *p.body, 1))
            << how << f.name << " over " << p.shown;
        EXPECT_EQ(vref::ShownWidth(p.form), ClientSize().cx) << how << f.name;
        EXPECT_EQ(vref::ShownHeight(p.form), ClientSize().cy) << how << f.name;
      }
    }
  }
}

// ---- Every form ----------------------------------------------------------------------

struct FormFile {
  Form form;
  std::string name;
  Bytes body;  // what the reference reads
  Bytes file;  // what is written
};

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(count);
  for (uint8_t& x : b) x = uint8_t(rng());
  return b;
}

// One file of every form, names in sorted order.
std::vector<FormFile> EveryForm() {
  std::vector<FormFile> files;
  auto add = [&files](Form form, const char* name, const Bytes& body, const Bytes& file) {
    files.push_back(FormFile{form, name, body, file});
  };
  const Bytes ulaPlus = ref::RandomBody(ref::Kind::kUlaPlus, 101);
  const Bytes hiColour = ref::RandomBody(ref::Kind::kHiColour, 102);
  const Bytes hiRes = ref::RandomBody(ref::Kind::kHiRes, 103);
  const Bytes giga = ref::RandomBody(ref::Kind::kGiga, 104);
  const Bytes mlt = RandomBytes(12288, 105);
  const Bytes bitmap = ref::RandomBody(ref::Kind::kBitmapOnly, 106);
  const Bytes plus3 = ref::RandomScreen(107);
  add(Form::kUlaPlus, "Cybernoid (1988)(Hewson).scr", ulaPlus, ulaPlus);
  add(Form::kHiColour, "Dizzy (1987)(Codemasters).scr", hiColour, hiColour);
  add(Form::kHiRes, "Elite (1985)(Firebird).scr", hiRes, hiRes);
  add(Form::kGiga, "Fist II (1986)(Melbourne House).scr", giga, giga);
  add(Form::kMlt, "Glider Rider (1986)(Quicksilva).mlt", mlt, mlt);
  add(Form::kBitmapOnly, "Highway Encounter (1985)(Vortex).scr", bitmap, bitmap);
  add(Form::kStandard, "Ikari Warriors (1988)(Elite)[+3].scr", plus3, ref::Plus3Dos(plus3));
  return files;
}

bool HasFlash(Form form) {
  return form == Form::kStandard || form == Form::kHiColour || form == Form::kMlt;
}

TEST_F(FormsContainersTest, EveryFormShowsPixelExactInEachPaletteAtZoomOneAndTwoAndSaves) {
  wintest::TempFolder dir, saves;
  const std::vector<FormFile> forms = EveryForm();
  for (const FormFile& f : forms) ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.file));
  Start(shelltest::TestCardPath());
  DialogHooks hooks;
  for (const FormFile& f : forms) {
    const char* what = vref::FormName(f.form);
    const int w = vref::ShownWidth(f.form), h = vref::ShownHeight(f.form);
    Command(IDM_ZOOM_1);
    Drop(dir / f.name);
    ASSERT_EQ(Title(f.name), WindowTitle()) << what;
    for (int palette : {2, 3, 1}) {
      Command(IDM_PALETTE_1 + palette - 1);
      // ULAplus ignores the choice: its own colours in every palette.
      const int expected = vref::UsesPalette(f.form) ? palette : 1;
      for (int zoom : {1, 2}) {
        Command(IDM_ZOOM_1 + zoom - 1);
        EXPECT_EQ(w * zoom, ClientSize().cx) << what << " zoom " << zoom;
        EXPECT_EQ(h * zoom, ClientSize().cy) << what << " zoom " << zoom;
        EXPECT_EQ(w * zoom, gViewer.settings.Width) << what;
        EXPECT_EQ(0, vref::CountWrongShown(Display(f.form), w, h, f.form, f.body, expected))
            << what << " palette " << palette << " zoom " << zoom;
        EXPECT_EQ(0, WrongOnScreen(f.form, f.body, expected, zoom))
            << what << " on the screen, palette " << palette << " zoom " << zoom;
      }
    }

    // Save in palette 2 at zoom 2: the picture at zoom 1, as a BMP of its own.
    Command(IDM_PALETTE_2);
    const int expected = vref::UsesPalette(f.form) ? 2 : 1;
    const Bytes saved = SaveThroughDialog(saves / (std::string(what) + ".bmp"));
    const vref::ReadBmp read = vref::ReadBmpFile(saved);
    ASSERT_TRUE(read.ok) << what << ": " << saved.size() << " bytes";
    EXPECT_EQ(saved.size(), size_t(read.fileBytes)) << what;
    EXPECT_EQ(w, read.width) << what;
    EXPECT_EQ(h, read.height) << what;
    const bool manyColours = f.form == Form::kUlaPlus || f.form == Form::kGiga;
    EXPECT_EQ(manyColours ? 8 : 4, read.bits) << what;
    EXPECT_EQ(0,
              vref::CountWrongShown(read.pixels, read.width, read.height, f.form, f.body, expected))
        << what << " saved";
    if (f.form == Form::kStandard) {
      EXPECT_EQ(StandardImage(f.body, 2), saved) << "a wrapped standard screen saves as one";
    }
    Command(IDM_COPY);
    EXPECT_EQ(0, vref::CountWrongShown(ClipboardPixels(w, h), w, h, f.form, f.body, expected))
        << what << " copied";

    // With Flash on, the swapped picture is ready for the ticks.
    if (HasFlash(f.form)) {
      Command(IDM_FLASH);
      ASSERT_TRUE(gViewer.flash);
      ASSERT_NE(nullptr, gShell.flashDisplay) << what << " has flashing cells";
      EXPECT_EQ(0, vref::CountWrongShown(shelltest::BitmapPixels(gShell.flashDisplay, w, h), w, h,
                                         f.form, f.body, expected, 1))
          << what << " swapped";
      EXPECT_EQ(0, vref::CountWrongShown(Display(f.form), w, h, f.form, f.body, expected, 0))
          << what << " still picture beside the swapped one";
      Command(IDM_FLASH);
      ASSERT_FALSE(gViewer.flash);
    }
  }
}

TEST_F(FormsContainersTest, PagingAFolderOfEveryFormPassesNonScreensByAndTellsTwelveKByName) {
  wintest::TempFolder dir;
  std::vector<FormFile> shown = EveryForm();
  // 12288 bytes are multicolour only by the .mlt (or .mc) name; .mlc is no
  // form's name, so it shows as Timex hi-colour like any other name.
  const Bytes twelve = RandomBytes(12288, 120);
  shown.push_back({Form::kMlt, "Jack the Nipper (1986)(Gremlin).MLT", twelve, twelve});
  shown.push_back({Form::kHiColour, "Kokotoni Wilf (1984)(Elite).mlc", twelve, twelve});
  shown.push_back({Form::kStandard, "Lunar Jetman (1983)(Ultimate).tap", MakeScreen(121),
                   TapeWithScreen("Jetman", 121)});
  const Bytes hobetaHiRes = ref::RandomBody(ref::Kind::kHiRes, 122);
  shown.push_back(
      {Form::kHiRes, "Mikie (1985)(Imagine).$c", hobetaHiRes, ref::Hobeta(hobetaHiRes)});
  shown.push_back({Form::kHiColour, "Ninja Hamster (1987)(CRL).scr", twelve, twelve});
  for (const FormFile& f : shown) ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.file));
  for (const NamedFile& f : ContainersWithoutAScreen())
    ASSERT_TRUE(wintest::WriteBytes(dir / f.name, f.bytes));
  ASSERT_TRUE(wintest::WriteBytes(dir / "readme.txt", Bytes(100, 'r')));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Batty (1987)(Hit-Pak).pok", Bytes(300, 'p')));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Dizzy II (1988)(Codemasters).scr", Bytes(12287, 1)));

  wintest::TempFolder other;
  wintest::CurrentDirectory elsewhere(other.path());
  Start(dir / shown[0].name);
  auto check = [this](const FormFile& f, int palette, const std::string& step) {
    const int w = vref::ShownWidth(f.form), h = vref::ShownHeight(f.form);
    EXPECT_EQ(Title(f.name), WindowTitle()) << step;
    EXPECT_EQ(w, ClientSize().cx) << step << " " << f.name;
    EXPECT_EQ(h, ClientSize().cy) << step << " " << f.name;
    EXPECT_EQ(0, vref::CountWrongShown(Display(f.form), w, h, f.form, f.body,
                                       vref::UsesPalette(f.form) ? palette : 1))
        << step << " " << f.name;
  };
  check(shown[0], 1, "start");
  for (size_t i = 1; i < shown.size(); ++i) {
    Key(VK_SPACE);
    check(shown[i], 1, "Space after " + shown[i - 1].name);
  }
  Key(VK_SPACE);
  check(shown.back(), 1, "Space at the end");
  Command(IDM_PALETTE_2);
  for (size_t i = shown.size() - 1; i-- > 0;) {
    Key(VK_BACK);
    check(shown[i], 2, "Backspace before " + shown[i + 1].name);
  }
}

// ---- ULAplus and the palette choice ----------------------------------------------

bool Marked(int id) {
  return (GetMenuState(gShell.menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

TEST_F(FormsContainersTest, UlaPlusKeepsThePaletteMarksAndTheStoredChoiceForTheNextStandardScreen) {
  wintest::TempFolder dir;
  const Bytes before = ref::RandomScreen(131), after = ref::RandomScreen(133);
  const Bytes ulaPlus = ref::RandomBody(ref::Kind::kUlaPlus, 132);
  wintest::WriteBytes(dir / "a Batty.scr", before);
  wintest::WriteBytes(dir / "b Cybernoid (1988)(Hewson).scr", ulaPlus);
  wintest::WriteBytes(dir / "c Dizzy.scr", after);
  Start(dir / "a Batty.scr");
  Command(IDM_PALETTE_3);
  ASSERT_EQ(0, WrongStandard(before, 3));
  Key(VK_SPACE);
  ASSERT_EQ(Title("b Cybernoid (1988)(Hewson).scr"), WindowTitle());
  const struct {
    int choose;  // 0: none, just look
    int marked;
  } steps[] = {{0, 3}, {IDM_PALETTE_2, 2}, {IDM_PALETTE_1, 1}, {IDM_PALETTE_2, 2}};
  for (const auto& s : steps) {
    if (s.choose) Command(s.choose);
    for (int p = 1; p <= 3; ++p)
      EXPECT_EQ(p == s.marked, Marked(IDM_PALETTE_1 + p - 1)) << "palette " << p << " marked";
    EXPECT_EQ(s.marked, gViewer.settings.Palette);
    EXPECT_EQ(0,
              vref::CountWrongShown(Display(Form::kUlaPlus), 256, 192, Form::kUlaPlus, ulaPlus, 1))
        << "ULAplus keeps its own colours under palette " << s.marked;
  }
  Key(VK_SPACE);
  ASSERT_EQ(Title("c Dizzy.scr"), WindowTitle());
  EXPECT_EQ(0, WrongStandard(after, 2)) << "the choice made over ULAplus comes back";
  EXPECT_TRUE(Marked(IDM_PALETTE_2));
  Key(VK_BACK);
  Stop();
  const std::vector<uint8_t> stored = shelltest::StoredSettings();
  ASSERT_EQ(sizeof(ViewerSettings), stored.size());
  ViewerSettings s;
  std::memcpy(&s, stored.data(), sizeof s);
  EXPECT_EQ(2, s.Palette);
  EXPECT_EQ(256, s.Width) << "Sets keeps the standard screen's size";
}

}  // namespace
