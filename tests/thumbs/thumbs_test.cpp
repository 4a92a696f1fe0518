// The thumbnail handler as Explorer meets it, under Wine: registered by
// regsvr32 for the current user, loaded from the path registered, asked
// through its class factory for thumbnails of real files and of streams, and
// unregistered.
#include <windows.h>
#include <ole2.h>
#include <propsys.h>
#include <shlwapi.h>
#include <thumbcache.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_thumbnail.h"
#include "tests/support/zip_fixtures.h"
#include "tests/support/viewer_forms_reference.h"
#include "tests/thumbs/handler_harness.h"
#include "tests/thumbs/test_stream.h"
#include "tests/win/win_test_support.h"
#include "thumbs/class_id.h"

namespace {

using thumbtest::TestStream;
using namespace handlertest;

using vref::Form;

// ---------------------------------------------------------------- the handler

struct Thumbnail {
  HRESULT result = E_FAIL;
  int width = 0, height = 0;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  std::vector<uint32_t> pixels;  // top-down, as the DIB holds them
};

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(WINAPI*)();

// The DLL registered, and loaded from the path the registration names, as
// Explorer's COM would load it.
class ThumbnailHandler : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(0u, RunRegsvr32(false));
    const std::optional<std::wstring> server =
        ReadText(ClassKey(kThumbnailHandlerClass) + L"\\InprocServer32");
    ASSERT_TRUE(server.has_value());
    module_ = LoadLibraryW(server->c_str());
    ASSERT_NE(nullptr, module_);
    getClassObject_ = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<CanUnloadNowFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, getClassObject_);
    ASSERT_NE(nullptr, canUnloadNow_);
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    RunRegsvr32(true);
    CoUninitialize();
  }

  static IClassFactory* Factory() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, getClassObject_(kThumbnailHandlerClass, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)));
    return factory;
  }

  // A new provider, as IInitializeWithStream.
  static IInitializeWithStream* NewProvider() {
    IClassFactory* factory = Factory();
    if (!factory) return nullptr;
    IInitializeWithStream* provider = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, __uuidof(IInitializeWithStream),
                                            reinterpret_cast<void**>(&provider)));
    factory->Release();
    return provider;
  }

  // One provider initialised with the stream and asked at a side; the pixels
  // are read back from the 32-bit DIB section it returns.
  static Thumbnail AskThumbnail(IStream* stream, UINT side) {
    Thumbnail out;
    IInitializeWithStream* init = NewProvider();
    if (!init) return out;
    IThumbnailProvider* provider = nullptr;
    EXPECT_EQ(S_OK, init->QueryInterface(__uuidof(IThumbnailProvider),
                                         reinterpret_cast<void**>(&provider)));
    EXPECT_EQ(S_OK, init->Initialize(stream, STGM_READ));
    init->Release();
    if (!provider) return out;
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    out.result = provider->GetThumbnail(side, &bitmap, &out.alpha);
    provider->Release();
    if (FAILED(out.result)) {
      EXPECT_EQ(nullptr, bitmap) << "a failure hands out no bitmap";
      return out;
    }
    // As GDI draws it, whichever way the DIB holds its rows.
    DIBSECTION dib = {};
    EXPECT_EQ(int(sizeof dib), GetObjectW(bitmap, sizeof dib, &dib));
    EXPECT_EQ(32, dib.dsBm.bmBitsPixel);
    out.width = dib.dsBm.bmWidth;
    out.height = dib.dsBm.bmHeight;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    BITMAPINFO info = wintest::TopDown32(out.width, out.height);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(out.height,
              GetDIBits(dc, bitmap, 0, UINT(out.height), out.pixels.data(), &info, DIB_RGB_COLORS));
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    return out;
  }

  static Thumbnail AskFile(const std::string& path, UINT side) {
    IStream* stream = nullptr;
    if (FAILED(SHCreateStreamOnFileEx(Wide(path).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0,
                                      FALSE, nullptr, &stream)))
      return Thumbnail{};
    Thumbnail out = AskThumbnail(stream, side);
    stream->Release();
    return out;
  }

  static HMODULE module_;
  static GetClassObjectFunction getClassObject_;
  static CanUnloadNowFunction canUnloadNow_;
};

HMODULE ThumbnailHandler::module_ = nullptr;
GetClassObjectFunction ThumbnailHandler::getClassObject_ = nullptr;
CanUnloadNowFunction ThumbnailHandler::canUnloadNow_ = nullptr;

// What the thumbnail must be: the picture as the viewer shows it, fitted by
// the reference's rules.
std::vector<uint32_t> ExpectedThumbnail(Form form, const Bytes& body, int palette, int side,
                                        tref::Size* size) {
  const int width = vref::ShownWidth(form), height = vref::ShownHeight(form);
  *size = tref::FitSize(width, height, side);
  std::vector<uint32_t> pixels = tref::Draw(
      [&](int x, int y) { return vref::ShownPixel(form, body.data(), palette, 0, x, y); }, width,
      height, *size);
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

// The thumbnail matches the reference: exactly where whole pixels are
// repeated, within a tie's rounding where they are averaged.
void ExpectThumbnailOf(const Thumbnail& got, Form form, const Bytes& body, int palette, int side,
                       const std::string& what) {
  ASSERT_EQ(S_OK, got.result) << what;
  EXPECT_EQ(WTSAT_RGB, got.alpha) << what;
  tref::Size size;
  const std::vector<uint32_t> expected = ExpectedThumbnail(form, body, palette, side, &size);
  ASSERT_EQ(size.width, got.width) << what << " at " << side;
  ASSERT_EQ(size.height, got.height) << what << " at " << side;
  ASSERT_LE(got.width, side);
  ASSERT_LE(got.height, side);
  const int largest = tref::LargestDifference(got.pixels, expected);
  if (size.width >= vref::ShownWidth(form)) {
    EXPECT_EQ(expected, got.pixels) << what << " at " << side;
  } else {
    EXPECT_TRUE(largest >= 0 && largest <= 1) << what << " at " << side << ": off by " << largest;
  }
}

struct FileCase {
  const char* name;
  Form form;
  Bytes body;  // the screen the reference reads
  Bytes file;  // what the file holds
};

// A collection as people keep one; every file's screen differs.
std::vector<FileCase> Collection() {
  const Bytes plain = ref::RandomScreen(301), hobeta = ref::RandomScreen(302);
  const Bytes hiRes = ref::RandomBody(ref::Kind::kHiRes, 303);
  const Bytes zipped = ref::RandomScreen(304);
  std::vector<Bytes> blocks = MakeLoader("Jet Set");
  blocks.push_back(MakeTapeHeader(kTapeCode, "loading", 6912, 16384));
  blocks.push_back(MakeScreenBlock(0x3C));
  blocks.push_back(MakeFillerBlock(32000, 7));  // a 40 KB tape
  return {
      {"Manic Miner [v1.1] (1983).final.scr", Form::kStandard, plain, plain},
      {"Sabre Wulf (Ultimate) 1.$c", Form::kStandard, hobeta, ref::Hobeta(hobeta)},
      {"Elite (1985)(Firebird).v2.scr", Form::kHiRes, hiRes, hiRes},
      {"Jet Set Willy & Co. (1984).v2.tap", Form::kStandard, MakeScreen(0x3C), MakeTap(blocks)},
      // A zip's first page: its first member by name, not the first it lists.
      {"Art Pack (1987) & More.zip", Form::kStandard, zipped,
       MakeZip({{"readme.txt", Bytes(200, 'r')},
                {"zz Last.scr", ref::RandomScreen(305)},
                {"Art/aa First.scr", zipped}})},
  };
}

TEST_F(ThumbnailHandler, RealFilesAtTheirSizeTwiceItAndNinetySix) {
  wintest::TempFolder folder;
  const std::string games = folder / "Games (1985) & Demos";
  CreateDirectoryA(games.c_str(), nullptr);
  for (const FileCase& f : Collection()) {
    const std::string path = games + "\\" + f.name;
    ASSERT_TRUE(wintest::WriteBytes(path, f.file));
    const int longer = std::max(vref::ShownWidth(f.form), vref::ShownHeight(f.form));
    for (int side : {longer, 2 * longer, 96})
      ExpectThumbnailOf(AskFile(path, UINT(side)), f.form, f.body, 1, side, f.name);
  }
}

TEST_F(ThumbnailHandler, MemoryStreamOfAScreenIsKnownByItsSizeAlone) {
  const Bytes screen = ref::RandomScreen(311);
  for (int side : {256, 512, 96, 40}) {
    IStream* stream = SHCreateMemStream(screen.data(), UINT(screen.size()));
    ASSERT_NE(nullptr, stream);
    ExpectThumbnailOf(AskThumbnail(stream, UINT(side)), Form::kStandard, screen, 1, side,
                      "memory stream");
    stream->Release();
  }
}

TEST_F(ThumbnailHandler, FilesWithoutAScreenFailQuicklyWithNoBitmap) {
  wintest::TempFolder folder;
  std::vector<Bytes> lying = MakeLoader("Lies");
  lying.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
  Bytes lyingTape = MakeTap(lying);
  AppendLittleEndian(lyingTape, 6914, 2);  // the screen block's length, and only a little of it
  AppendBytes(lyingTape, Bytes(100, 0x55));
  const char text[] = "Screens of the 1980s & 1990s: see the list below.\r\n";
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"readme (draft).scr", Bytes(text, text + sizeof text - 1)},
      {"Lying Tape [a].tap", lyingTape},
      {"Empty & Null.v1.scr", Bytes()},
      {"Blank Tape (side B).tap", MakeTap(MakeLoader("no screen"))},
  };
  for (const Case& c : cases) {
    const std::string path = folder / c.name;
    ASSERT_TRUE(wintest::WriteBytes(path, c.bytes));
    EXPECT_TRUE(FAILED(AskFile(path, 96).result)) << c.name;
  }
}

TEST_F(ThumbnailHandler, StreamThatFailsMidReadGivesAFailure) {
  const FileCase tape = Collection()[3];
  const std::wstring name = L"Broken Cable & Co (1987).tap";
  // Fails inside the loader, inside the screen's header, inside the screen block.
  for (uint64_t failFrom : {uint64_t(10), uint64_t(70), uint64_t(1000), uint64_t(5000)}) {
    TestStream stream(tape.file, name, failFrom);
    EXPECT_TRUE(FAILED(AskThumbnail(&stream, 96).result)) << "failing from " << failFrom;
    EXPECT_EQ(1, stream.references) << "the provider keeps no reference after its release";
  }
  TestStream whole(tape.file, name);
  ExpectThumbnailOf(AskThumbnail(&whole, 96), Form::kStandard, tape.body, 1, 96, "sound stream");
}

TEST_F(ThumbnailHandler, LargeFileIsReadAtOffsetsNotWhole) {
  std::vector<Bytes> blocks = MakeLoader("Big Demo");
  blocks.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
  blocks.push_back(MakeScreenBlock(0x71));
  for (int i = 0; i < 60; ++i) blocks.push_back(MakeFillerBlock(60000, uint8_t(i)));
  TestStream stream(MakeTap(blocks), L"Big Demo (Mega) [3.6 MB].tap");
  ExpectThumbnailOf(AskThumbnail(&stream, 128), Form::kStandard, MakeScreen(0x71), 1, 128,
                    "large tape");
  EXPECT_LT(stream.bytesRead, 16384u) << "of a tape of 3.6 MB";
}

TEST_F(ThumbnailHandler, StoredPaletteIsTheViewersAndReadingItLeavesTheKeyAlone) {
  wintest::KeptUserSettings kept;
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
  const FileCase plain = Collection()[0];
  TestStream stream(plain.file, Wide(plain.name));
  ExpectThumbnailOf(AskThumbnail(&stream, 256), Form::kStandard, plain.body, 1, 256,
                    "no stored settings");
  HKEY key = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key))
      << "the viewer's key was made";
  for (int palette : {2, 3, 1}) {
    ViewerSettings settings = kDefaultSettings;
    settings.Palette = palette;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key));
    RegSetValueExA(key, kSettingsValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&settings),
                   sizeof settings);
    RegCloseKey(key);
    TestStream again(plain.file, Wide(plain.name));
    ExpectThumbnailOf(AskThumbnail(&again, 512), Form::kStandard, plain.body, palette, 512,
                      "stored palette " + std::to_string(palette));
  }
}

TEST_F(ThumbnailHandler, ObjectsAndLocksDecideWhenTheDllMayUnload) {
  EXPECT_EQ(S_OK, canUnloadNow_());
  IClassFactory* factory = Factory();
  ASSERT_NE(nullptr, factory);
  EXPECT_EQ(S_FALSE, canUnloadNow_()) << "a factory is held";
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  factory->Release();
  EXPECT_EQ(S_FALSE, canUnloadNow_()) << "the server is locked";
  factory = Factory();
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  IInitializeWithStream* init = nullptr;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(reinterpret_cast<IUnknown*>(factory),
                                                           __uuidof(IInitializeWithStream),
                                                           reinterpret_cast<void**>(&init)));
  EXPECT_EQ(nullptr, init);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK,
            factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  factory->Release();
  EXPECT_EQ(S_FALSE, canUnloadNow_()) << "a provider is alive";

  // Every interface of the provider answers for the one object.
  IThumbnailProvider* provider = nullptr;
  ASSERT_EQ(S_OK, unknown->QueryInterface(__uuidof(IThumbnailProvider),
                                          reinterpret_cast<void**>(&provider)));
  IUnknown* again = nullptr;
  ASSERT_EQ(S_OK, provider->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)));
  EXPECT_EQ(unknown, again);
  IClassFactory* notThis = nullptr;
  EXPECT_EQ(E_NOINTERFACE,
            provider->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&notThis)));
  EXPECT_EQ(nullptr, notThis);
  again->Release();

  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  EXPECT_TRUE(FAILED(provider->GetThumbnail(96, &bitmap, &alpha))) << "not yet initialised";
  ASSERT_EQ(S_OK, unknown->QueryInterface(__uuidof(IInitializeWithStream),
                                          reinterpret_cast<void**>(&init)));
  const FileCase plain = Collection()[0];
  TestStream stream(plain.file, Wide(plain.name));
  EXPECT_EQ(S_OK, init->Initialize(&stream, STGM_READ));
  EXPECT_EQ(2, stream.references) << "the provider holds the stream";
  EXPECT_TRUE(FAILED(init->Initialize(&stream, STGM_READ))) << "initialised twice";
  init->Release();
  EXPECT_EQ(S_OK, provider->GetThumbnail(96, &bitmap, &alpha));
  DeleteObject(bitmap);
  provider->Release();
  EXPECT_EQ(S_FALSE, canUnloadNow_());
  unknown->Release();
  EXPECT_EQ(1, stream.references) << "the provider let the stream go";
  EXPECT_EQ(S_OK, canUnloadNow_()) << "nothing is left alive";

  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(IID_IUnknown, IID_IClassFactory, &none));
  EXPECT_EQ(nullptr, none);
}

}  // namespace
