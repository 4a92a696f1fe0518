// The preview handler as Explorer's preview pane meets it, under Wine: made
// from its registered class, handed a file's stream and a real window,
// told to show the file, resized, paged with Space and Backspace through a
// message loop like the pane's, and unloaded; the pane's pixels read back and
// compared exactly with what the page must look like.
#include <windows.h>
#include <ole2.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pages/file_pages.h"
#include "core/screen_file.h"
#include "core/win32/win32_io.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_thumbnail.h"
#include "tests/support/viewer_forms_reference.h"
#include "tests/support/zip_fixtures.h"
#include "tests/thumbs/handler_harness.h"
#include "tests/thumbs/test_stream.h"
#include "tests/win/win_test_support.h"
#include "thumbs/class_id.h"
#include "thumbs/thumbnail_picture.h"

namespace {

using namespace handlertest;
using thumbtest::TestStream;
using vref::Form;

constexpr wchar_t kHostClass[] = L"MirnTestPreviewHost";
// The host's own colour, where no pane draws.
constexpr COLORREF kHostColour = RGB(0xF0, 0xE0, 0xD0);

uint32_t Packed(COLORREF colour) {
  return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// Messages as the preview pane's loop handles them: the handler is offered
// each key first, and what it leaves goes to the window it was sent to.
void PumpMessages(IPreviewHandler* handler) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (handler && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
        handler->TranslateAccelerator(&message) == S_OK)
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key pressed and released where the focus is, as the keyboard sends it.
void PressKey(IPreviewHandler* handler, WPARAM key) {
  HWND focus = GetFocus();
  ASSERT_NE(nullptr, focus);
  const UINT scan = MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC);
  PostMessageW(focus, WM_KEYDOWN, key, LPARAM(1 | scan << 16));
  PostMessageW(focus, WM_KEYUP, key, LPARAM(1 | scan << 16 | 3u << 30));
  PumpMessages(handler);
}

// What the pane must show: its background, and the page drawn at a zoom (each
// picture pixel a square) or reduced to a size, from left and top.
struct Expected {
  int width, height;
  COLORREF background;
  int left, top;
  int zoom;  // 0: reduced
  int drawnWidth, drawnHeight;
};

std::vector<uint32_t> ExpectedPane(const Expected& e, const tref::PixelAt& picture) {
  std::vector<uint32_t> pixels(size_t(e.width) * size_t(e.height), Packed(e.background));
  const int zoom = e.zoom > 0 ? e.zoom : 1;
  for (int y = 0; y < e.drawnHeight; ++y)
    for (int x = 0; x < e.drawnWidth; ++x)
      pixels[size_t(e.top + y) * size_t(e.width) + size_t(e.left + x)] =
          picture(x / zoom, y / zoom);
  return pixels;
}

// The page as core renders it, at zoom 1 or reduced by the thumbnail's area
// average: what the handler draws with GDI's whole-factor repeat over it.
tref::PixelAt CoreRender(const Bytes& file, const char* name, int palette, int reducedWidth = 0,
                         int reducedHeight = 0) {
  std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen = {};
  MemoryBytes memory = {file.data(), file.size()};
  EXPECT_EQ(0u, ReadFilePage(MemorySource(&memory), name, 0, false, nullptr, body.data(), &screen,
                             nullptr, CompareMemberNames));
  Picture scratch, shown;
  RenderShownPicture(body.data(), screen, palette, &scratch, &shown);
  const ThumbnailSize size = reducedWidth ? ThumbnailSize{reducedWidth, reducedHeight}
                                          : ThumbnailSize{shown.width, shown.height};
  auto pixels = std::make_shared<std::vector<uint32_t>>(size_t(size.width) * size_t(size.height));
  EXPECT_TRUE(DrawThumbnail(shown, size, pixels->data()));
  return [pixels, size](int x, int y) {
    return (*pixels)[size_t(y) * size_t(size.width) + size_t(x)] & 0xFFFFFF;
  };
}

// A site whose frame counts the keys the handler hands it.
class CountingFrame final : public IPreviewHandlerFrame {
 public:
  std::vector<WPARAM> keys;
  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IPreviewHandlerFrame))) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override { return ULONG(++references); }
  IFACEMETHODIMP_(ULONG) Release() override { return ULONG(--references); }
  IFACEMETHODIMP GetWindowContext(PREVIEWHANDLERFRAMEINFO* info) override {
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  IFACEMETHODIMP TranslateAccelerator(MSG* message) override {
    if (message->message == WM_KEYDOWN) keys.push_back(message->wParam);
    return S_OK;
  }
  LONG references = 1;
};

class PreviewPane : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(0u, RunRegsvr32(false));
    const std::wstring server = ClassKey(kPreviewHandlerClass) + L"\\InprocServer32";
    ASSERT_EQ(std::optional<std::wstring>(L"Apartment"), ReadText(server, L"ThreadingModel"));
    const std::optional<std::wstring> path = ReadText(server);
    ASSERT_TRUE(path.has_value());
    module_ = LoadLibraryW(path->c_str());
    ASSERT_NE(nullptr, module_);
    getClassObject_ = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllGetClassObject")));
    ASSERT_NE(nullptr, getClassObject_);
    WNDCLASSW host = {};
    host.lpfnWndProc = DefWindowProcW;
    host.hInstance = GetModuleHandleW(nullptr);
    host.hbrBackground = CreateSolidBrush(kHostColour);
    host.lpszClassName = kHostClass;
    RegisterClassW(&host);
  }
  static void TearDownTestSuite() {
    UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
    if (module_) FreeLibrary(module_);
    RunRegsvr32(true);
    CoUninitialize();
  }
  void SetUp() override {
    host_ = CreateWindowExW(0, kHostClass, L"Preview pane", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                            0, 0, 900, 700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, host_);
    PumpMessages(nullptr);
  }
  void TearDown() override {
    Close();
    DestroyWindow(host_);
    PumpMessages(nullptr);
  }

  // The registered class made as COM makes it: its server loaded from the
  // path registered, and asked through its class factory. Windows' COM reads
  // the user's classes over the machine's; Wine's reads the machine's alone,
  // so CoCreateInstance finds no class registered for the user.
  static IPreviewHandler* NewHandler() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, getClassObject_(kPreviewHandlerClass, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)));
    if (!factory) return nullptr;
    IPreviewHandler* handler = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, __uuidof(IPreviewHandler),
                                            reinterpret_cast<void**>(&handler)));
    factory->Release();
    return handler;
  }

  // A new handler handed the stream and the host window over rect, told the
  // background (unless 0, the system's window colour), then told to show it.
  HRESULT Show(IStream* stream, const RECT& rect, COLORREF background = CLR_INVALID) {
    handler_ = NewHandler();
    if (!handler_) return E_FAIL;
    IInitializeWithStream* init = nullptr;
    EXPECT_EQ(S_OK, handler_->QueryInterface(__uuidof(IInitializeWithStream),
                                             reinterpret_cast<void**>(&init)));
    if (!init) return E_FAIL;
    EXPECT_EQ(S_OK, init->Initialize(stream, STGM_READ));
    init->Release();
    EXPECT_EQ(S_OK, handler_->SetWindow(host_, &rect));
    if (background != CLR_INVALID) {
      IPreviewHandlerVisuals* visuals = nullptr;
      EXPECT_EQ(S_OK, handler_->QueryInterface(__uuidof(IPreviewHandlerVisuals),
                                               reinterpret_cast<void**>(&visuals)));
      if (visuals) {
        EXPECT_EQ(S_OK, visuals->SetBackgroundColor(background));
        visuals->Release();
      }
    }
    const HRESULT shown = handler_->DoPreview();
    PumpMessages(handler_);
    return shown;
  }

  HRESULT ShowFile(const std::string& path, const RECT& rect, COLORREF background = CLR_INVALID) {
    IStream* stream = nullptr;
    if (FAILED(SHCreateStreamOnFileEx(wintest::Wide(path).c_str(),
                                      STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr,
                                      &stream)))
      return E_FAIL;
    const HRESULT shown = Show(stream, rect, background);
    stream->Release();
    return shown;
  }

  // Unload and release, as the pane does when it moves on from the file.
  void Close() {
    if (!handler_) return;
    EXPECT_EQ(S_OK, handler_->Unload());
    handler_->Release();
    handler_ = nullptr;
  }

  void Resize(const RECT& rect) {
    EXPECT_EQ(S_OK, handler_->SetRect(&rect));
    PumpMessages(handler_);
  }

  // The host's pixels over rect, as 0x00RRGGBB rows from the top, once every
  // window in it has painted.
  std::vector<uint32_t> Capture(const RECT& rect) {
    PumpMessages(handler_);
    for (HWND child = GetWindow(host_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      UpdateWindow(child);
    UpdateWindow(host_);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    HDC dc = GetDC(host_);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = wintest::TopDown32(width, height);
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, copy);
    EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY));
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * 4);
    SelectObject(memory, old);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(host_, dc);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }

  // How many of the pane's pixels differ from what it must show.
  int CountWrong(const RECT& rect, const Expected& expected, const tref::PixelAt& picture) {
    const std::vector<uint32_t> got = Capture(rect);
    const std::vector<uint32_t> want = ExpectedPane(expected, picture);
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != want[i];
    return wrong;
  }

  using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  static HMODULE module_;
  static GetClassObjectFunction getClassObject_;
  HWND host_ = nullptr;
  IPreviewHandler* handler_ = nullptr;
};

HMODULE PreviewPane::module_ = nullptr;
PreviewPane::GetClassObjectFunction PreviewPane::getClassObject_ = nullptr;

tref::PixelAt ReferencePicture(Form form, const Bytes& body, int palette) {
  return [form, body, palette](int x, int y) {
    return vref::ShownPixel(form, body.data(), palette, 0, x, y);
  };
}

RECT Rect(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

struct PreviewCase {
  const char* name;
  Form form;
  Bytes body;  // the first page's screen
  Bytes file;
};

std::vector<PreviewCase> Collection() {
  const Bytes plain = ref::RandomScreen(401), hiRes = ref::RandomBody(ref::Kind::kHiRes, 402);
  const Bytes zipped = ref::RandomScreen(403);
  std::vector<Bytes> blocks = MakeLoader("Jet Set");
  blocks.push_back(MakeTapeHeader(kTapeCode, "loading", 6912, 16384));
  blocks.push_back(MakeScreenBlock(0x3C));
  blocks.push_back(MakeFillerBlock(32000, 7));
  return {
      {"Manic Miner [v1.1] (1983).final.scr", Form::kStandard, plain, plain},
      {"Elite (1985)(Firebird).v2.scr", Form::kHiRes, hiRes, hiRes},
      {"Jet Set Willy & Co. (1984).v2.tap", Form::kStandard, MakeScreen(0x3C), MakeTap(blocks)},
      // A zip's first page: its first member by name, not the first it lists.
      {"Art Pack (1987) & More.zip", Form::kStandard, zipped,
       MakeZip({{"readme.txt", Bytes(200, 'r')},
                {"zz Last.scr", ref::RandomScreen(404)},
                {"Art/aa First.scr", zipped}})},
  };
}

TEST_F(PreviewPane, FirstPageAtTheLargestWholeZoomCentredAndDrawnAgainAtEachNewSize) {
  wintest::TempFolder folder;
  const std::string games = folder / "Игры (1985) & Demos";
  CreateDirectoryW(wintest::Wide(games).c_str(), nullptr);
  const COLORREF background = RGB(0x20, 0x40, 0x60);
  for (const PreviewCase& c : Collection()) {
    const std::string path = games + "\\" + c.name;
    ASSERT_TRUE(wintest::WriteBytes(path, c.file));
    const bool hiRes = c.form == Form::kHiRes;
    const tref::PixelAt reference = ReferencePicture(c.form, c.body, 1);
    // 600 x 450: a standard screen twice its size; hi-res (512 x 384 as shown) once.
    const RECT first = Rect(10, 20, 600, 450);
    ASSERT_EQ(S_OK, ShowFile(path, first, background)) << c.name;
    const Expected atFirst = hiRes ? Expected{600, 450, background, 44, 33, 1, 512, 384}
                                   : Expected{600, 450, background, 44, 33, 2, 512, 384};
    EXPECT_EQ(0, CountWrong(first, atFirst, reference)) << c.name << " at 600 x 450";
    // 800 x 600 from the host's corner: three times, or still once.
    const RECT second = Rect(0, 0, 800, 600);
    Resize(second);
    const Expected atSecond = hiRes ? Expected{800, 600, background, 144, 108, 1, 512, 384}
                                    : Expected{800, 600, background, 16, 12, 3, 768, 576};
    EXPECT_EQ(0, CountWrong(second, atSecond, reference)) << c.name << " at 800 x 600";
    // 200 x 301, too narrow for zoom 1: reduced to 200 x 150, by core's area
    // average, within a rounding of the reference's, and centred with the odd
    // pixel below.
    const RECT third = Rect(5, 7, 200, 301);
    Resize(third);
    const Expected reduced = {200, 301, background, 0, 75, 0, 200, 150};
    EXPECT_EQ(0, CountWrong(third, reduced, CoreRender(c.file, c.name, 1, 200, 150)))
        << c.name << " at 200 x 301";
    const std::vector<uint32_t> got = Capture(third);
    std::vector<uint32_t> inside;
    for (int y = 75; y < 75 + 150; ++y)
      inside.insert(inside.end(), got.begin() + y * 200, got.begin() + y * 200 + 200);
    const int width = vref::ShownWidth(c.form), height = vref::ShownHeight(c.form);
    EXPECT_LE(tref::LargestDifference(inside, tref::Draw(reference, width, height, {200, 150})), 1)
        << c.name;
    Close();
    EXPECT_EQ(nullptr, GetWindow(host_, GW_CHILD))
        << c.name << ": the pane's window outlived Unload";
  }
}

TEST_F(PreviewPane, BackgroundIsThePanesOrElseTheWindowColourAndPaletteTheStoredOne) {
  wintest::KeptUserSettings kept;
  const PreviewCase plain = Collection()[0];
  const RECT pane = Rect(0, 0, 301, 251);  // odd margins: the odd pixel right and below
  struct Case {
    int palette;  // 0: no stored settings
    COLORREF given;
    COLORREF shown;
  } cases[] = {
      {0, CLR_INVALID, GetSysColor(COLOR_WINDOW)},
      {3, RGB(0, 0, 0), RGB(0, 0, 0)},
      {2, RGB(0xFF, 0xFF, 0xFE), RGB(0xFF, 0xFF, 0xFE)},
  };
  for (const Case& c : cases) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    if (c.palette) {
      ViewerSettings settings = kDefaultSettings;
      settings.Palette = c.palette;
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key));
      RegSetValueExA(key, kSettingsValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&settings),
                     sizeof settings);
      RegCloseKey(key);
    }
    TestStream stream(plain.file, wintest::Wide(plain.name));
    ASSERT_EQ(S_OK, Show(&stream, pane, c.given));
    const Expected expected = {301, 251, c.shown, 22, 29, 1, 256, 192};
    EXPECT_EQ(0,
              CountWrong(pane, expected,
                         ReferencePicture(Form::kStandard, plain.body, c.palette ? c.palette : 1)))
        << "palette " << c.palette;
    Close();
    EXPECT_EQ(1, stream.references) << "the handler let the stream go";
  }
  // A colour given after the page is on show repaints it.
  TestStream stream(plain.file, wintest::Wide(plain.name));
  ASSERT_EQ(S_OK, Show(&stream, pane));
  IPreviewHandlerVisuals* visuals = nullptr;
  ASSERT_EQ(S_OK, handler_->QueryInterface(__uuidof(IPreviewHandlerVisuals),
                                           reinterpret_cast<void**>(&visuals)));
  EXPECT_EQ(S_OK, visuals->SetBackgroundColor(RGB(0x11, 0x22, 0x33)));
  EXPECT_EQ(S_OK, visuals->SetTextColor(RGB(1, 2, 3)));
  visuals->Release();
  const Expected expected = {301, 251, RGB(0x11, 0x22, 0x33), 22, 29, 1, 256, 192};
  EXPECT_EQ(0, CountWrong(pane, expected, ReferencePicture(Form::kStandard, plain.body, 2)));
  Close();
}

TEST_F(PreviewPane, SpaceAndBackspacePageThroughTheFileWhileThePaneHasTheFocus) {
  // A zip of a tape of two screens and a picture, by name: the tape's pages,
  // then the picture's.
  std::vector<Bytes> blocks = MakeLoader("Batty");
  for (uint8_t seed : {0x11, 0x22}) {
    blocks.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
    blocks.push_back(MakeScreenBlock(seed));
  }
  const Bytes picture = ref::RandomScreen(405);
  const Bytes zip = MakeZip({{"zz Moon (1987).scr", picture},
                             {"notes.txt", Bytes(100, 'n')},
                             {"Batty (1987)/Batty.tap", MakeTap(blocks)}});
  const std::vector<Bytes> pages = {MakeScreen(0x11), MakeScreen(0x22), picture};
  TestStream stream(zip, L"Hit Pak (1987) & Co.zip");
  const RECT pane = Rect(40, 30, 520, 400);
  const COLORREF background = RGB(0x30, 0x30, 0x30);
  ASSERT_EQ(S_OK, Show(&stream, pane, background));
  auto expectPage = [&](size_t page, const std::string& when) {
    EXPECT_EQ(0, CountWrong(pane, Expected{520, 400, background, 4, 8, 2, 512, 384},
                            ReferencePicture(Form::kStandard, pages[page], 1)))
        << when << ": page " << page + 1 << " is not on show";
  };
  expectPage(0, "shown");

  CountingFrame frame;
  IObjectWithSite* site = nullptr;
  ASSERT_EQ(S_OK,
            handler_->QueryInterface(__uuidof(IObjectWithSite), reinterpret_cast<void**>(&site)));
  EXPECT_EQ(S_OK, site->SetSite(&frame));
  EXPECT_EQ(S_OK, handler_->SetFocus());
  HWND focus = nullptr;
  EXPECT_EQ(S_OK, handler_->QueryFocus(&focus));
  ASSERT_NE(nullptr, focus);
  EXPECT_EQ(host_, GetParent(focus)) << "the focus is not in the pane";

  const struct {
    WPARAM key;
    size_t page;
  } presses[] = {{VK_SPACE, 1}, {VK_SPACE, 2}, {VK_SPACE, 2}, {VK_BACK, 1},
                 {VK_BACK, 0},  {VK_BACK, 0},  {VK_SPACE, 1}};
  std::string when = "shown";
  for (const auto& press : presses) {
    PressKey(handler_, press.key);
    when += press.key == VK_SPACE ? ", Space" : ", Backspace";
    expectPage(press.page, when);
  }
  EXPECT_TRUE(frame.keys.empty()) << "the pane's own keys went to the frame";
  // Any other key is the frame's, such as its accelerators.
  PressKey(handler_, VK_F5);
  EXPECT_EQ(std::vector<WPARAM>{VK_F5}, frame.keys);
  expectPage(1, when + ", F5");

  // With the focus elsewhere, the keys are not the pane's.
  ::SetFocus(host_);
  PressKey(handler_, VK_SPACE);
  expectPage(1, when + ", Space with the focus on the host");
  EXPECT_EQ(S_OK, site->SetSite(nullptr));
  site->Release();
  EXPECT_EQ(1, frame.references) << "the handler let the site go";
  Close();
  EXPECT_EQ(1, stream.references);
}

TEST_F(PreviewPane, AFileThatShowsNoScreenFailsAndThePaneStaysEmpty) {
  wintest::TempFolder folder;
  std::vector<Bytes> lying = MakeLoader("Lies");
  lying.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
  Bytes lyingTape = MakeTap(lying);
  AppendLittleEndian(lyingTape, 6914, 2);  // the screen block's length, and only a little of it
  AppendBytes(lyingTape, Bytes(100, 0x55));
  const char text[] = "Screens of the 1980s & 1990s: see the list below.\r\n";
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"readme (draft).scr", Bytes(text, text + sizeof text - 1)},
      {"Lying Tape [a].tap", lyingTape},
      {"Empty & Null.v1.scr", Bytes()},
      {"Only Notes (1990).zip", MakeZip({{"notes.txt", Bytes(300, 'n')}})},
  };
  const RECT pane = Rect(0, 0, 400, 300);
  for (const auto& c : cases) {
    const std::string path = folder / c.name;
    ASSERT_TRUE(wintest::WriteBytes(path, c.bytes));
    EXPECT_TRUE(FAILED(ShowFile(path, pane, RGB(0, 0, 0)))) << c.name;
    EXPECT_EQ(nullptr, GetWindow(host_, GW_CHILD)) << c.name << " made a window";
    EXPECT_EQ(0, CountWrong(pane, Expected{400, 300, kHostColour, 0, 0, 1, 0, 0}, nullptr))
        << c.name << " drew in the pane";
    Close();
  }
}

TEST_F(PreviewPane, OneObjectBehindEveryInterfaceThatLetsGoOfAllAtUnload) {
  IPreviewHandler* handler = NewHandler();
  ASSERT_NE(nullptr, handler);
  const RECT pane = Rect(0, 0, 300, 200);
  EXPECT_TRUE(FAILED(handler->DoPreview())) << "shown with no stream";
  const IID interfaces[] = {__uuidof(IInitializeWithStream), __uuidof(IObjectWithSite),
                            __uuidof(IOleWindow), __uuidof(IPreviewHandlerVisuals),
                            __uuidof(IPreviewHandler)};
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  for (const IID& iid : interfaces) {
    IUnknown* one = nullptr;
    ASSERT_EQ(S_OK, handler->QueryInterface(iid, reinterpret_cast<void**>(&one)));
    IUnknown* back = nullptr;
    ASSERT_EQ(S_OK, one->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)));
    EXPECT_EQ(unknown, back);
    back->Release();
    one->Release();
  }
  unknown->Release();
  IThumbnailProvider* notThis = nullptr;
  EXPECT_EQ(E_NOINTERFACE, handler->QueryInterface(__uuidof(IThumbnailProvider),
                                                   reinterpret_cast<void**>(&notThis)));

  const PreviewCase plain = Collection()[0];
  TestStream stream(plain.file, wintest::Wide(plain.name));
  IInitializeWithStream* init = nullptr;
  ASSERT_EQ(S_OK, handler->QueryInterface(__uuidof(IInitializeWithStream),
                                          reinterpret_cast<void**>(&init)));
  EXPECT_EQ(S_OK, init->Initialize(&stream, STGM_READ));
  EXPECT_TRUE(FAILED(init->Initialize(&stream, STGM_READ))) << "initialised twice";
  EXPECT_EQ(S_OK, handler->SetWindow(host_, &pane));
  EXPECT_EQ(S_OK, handler->DoPreview());
  EXPECT_EQ(S_OK, handler->DoPreview()) << "shown twice";
  IOleWindow* window = nullptr;
  ASSERT_EQ(S_OK, handler->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&window)));
  HWND got = nullptr;
  EXPECT_EQ(S_OK, window->GetWindow(&got));
  EXPECT_EQ(host_, got);
  window->Release();
  HWND pane1 = GetWindow(host_, GW_CHILD);
  ASSERT_NE(nullptr, pane1);
  EXPECT_EQ(nullptr, GetWindow(pane1, GW_HWNDNEXT)) << "one window for one preview";
  EXPECT_EQ(2, stream.references);

  EXPECT_EQ(S_OK, handler->Unload());
  EXPECT_FALSE(IsWindow(pane1));
  EXPECT_EQ(1, stream.references) << "Unload let the stream go";
  // Initialised again after Unload, as the pane reuses a handler for the next file.
  TestStream next(plain.file, wintest::Wide(plain.name));
  EXPECT_EQ(S_OK, init->Initialize(&next, STGM_READ));
  EXPECT_EQ(S_OK, handler->DoPreview());
  EXPECT_NE(nullptr, GetWindow(host_, GW_CHILD));
  init->Release();
  handler->Release();
  PumpMessages(nullptr);
  EXPECT_EQ(nullptr, GetWindow(host_, GW_CHILD)) << "the last release left the window";
  EXPECT_EQ(1, next.references);
}

}  // namespace
