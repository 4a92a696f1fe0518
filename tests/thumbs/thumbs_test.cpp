// The thumbnail DLL as Explorer meets it, under Wine: registered by regsvr32
// for the current user, loaded from the path registered, asked through its
// class factory for thumbnails of real files and of streams, and unregistered.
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

#include "core/containers/container.h"
#include "core/forms/screen_format.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_thumbnail.h"
#include "tests/support/zip_fixtures.h"
#include "tests/support/viewer_forms_reference.h"
#include "tests/thumbs/test_stream.h"
#include "tests/win/win_test_support.h"
#include "thumbs/class_id.h"

namespace {

using thumbtest::TestStream;

using vref::Form;

// ---------------------------------------------------------------- the DLL

// The DLL under test: the first argument that is not a GoogleTest flag.
std::wstring DllPath() {
  const std::vector<std::string> args = testing::internal::GetArgvs();
  std::string path;
  for (size_t i = 1; i < args.size() && path.empty(); ++i)
    if (args[i].rfind("--", 0) != 0) path = args[i];
  for (char& c : path)
    if (c == '/') c = '\\';
  wchar_t wide[MAX_PATH] = {}, full[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  GetFullPathNameW(wide, MAX_PATH, full, nullptr);
  return full;
}

std::wstring Wide(const std::string& text) {
  wchar_t wide[MAX_PATH * 2] = {};
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH * 2);
  return wide;
}

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Runs Wine's regsvr32 on the DLL, quietly; its exit code.
DWORD RunRegsvr32(bool unregister) {
  std::wstring command = L"regsvr32.exe /s ";
  if (unregister) command += L"/u ";
  command += L"\"" + DllPath() + L"\"";
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &process))
    return DWORD(-1);
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// ---------------------------------------------------------------- the registry

const std::wstring kClasses = L"Software\\Classes\\";

std::wstring ThumbnailKey(const std::string& extension) {
  return kClasses + L"." + Wide(extension) + L"\\ShellEx\\" +
         GuidText(__uuidof(IThumbnailProvider));
}

std::wstring ClassKey() {
  return kClasses + L"CLSID\\" + GuidText(kThumbnailHandlerClass);
}

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// A text value of a key under HKEY_CURRENT_USER; nothing when key or value is missing.
std::optional<std::wstring> ReadText(const std::wstring& path, const wchar_t* name = nullptr) {
  wchar_t text[MAX_PATH + 1] = {};
  DWORD bytes = sizeof text - sizeof(wchar_t), type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const LONG result =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(text);
}

void WriteText(const std::wstring& path, const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Every extension the viewer shows, from core's tables.
std::vector<std::string> ViewerExtensions() {
  std::vector<std::string> all = {"scr", "$c"};
  auto add = [&all](const char* list) {
    const std::string text = list;
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find(';', start), text.size());
      const std::string one = text.substr(start, end - start);
      if (!one.empty() && std::find(all.begin(), all.end(), one) == all.end()) all.push_back(one);
      start = end + 1;
    }
  };
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i) add(forms[i]->extensions);
  const ContainerFormat* const* containers = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i) add(containers[i]->extensions);
  return all;
}

// Another program's thumbnail handler, and a key of another program's own.
const std::wstring kForeignHandler = L"{0D1E2F30-4150-6170-8190-A0B0C0D0E0F0}";
const std::string kForeignExtension = "tzx";
const std::string kOwnedExtension = "sna";
const std::wstring kOwnedValue = L"Emulator.Snapshot";

void RemovePlantedKeys() {
  RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + L"." + Wide(kForeignExtension)).c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + L"." + Wide(kOwnedExtension)).c_str());
}

TEST(ThumbnailRegistration, Regsvr32WritesItsKeysForTheUserAndRemovesOnlyThose) {
  RunRegsvr32(true);
  RemovePlantedKeys();
  WriteText(ThumbnailKey(kForeignExtension), kForeignHandler);
  WriteText(kClasses + L"." + Wide(kOwnedExtension), kOwnedValue);

  ASSERT_EQ(0u, RunRegsvr32(false));
  const std::wstring ours = GuidText(kThumbnailHandlerClass);
  EXPECT_TRUE(ReadText(ClassKey()).has_value());
  const std::optional<std::wstring> server = ReadText(ClassKey() + L"\\InprocServer32");
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(0, _wcsicmp(DllPath().c_str(), server->c_str()));
  EXPECT_EQ(std::optional<std::wstring>(L"Apartment"),
            ReadText(ClassKey() + L"\\InprocServer32", L"ThreadingModel"));
  for (const std::string& extension : ViewerExtensions()) {
    const std::optional<std::wstring> handler = ReadText(ThumbnailKey(extension));
    ASSERT_TRUE(handler.has_value()) << extension;
    if (extension == kForeignExtension) {
      EXPECT_EQ(kForeignHandler, *handler) << "another program's handler was replaced";
    } else {
      EXPECT_EQ(0, _wcsicmp(ours.c_str(), handler->c_str())) << extension;
    }
  }
  EXPECT_EQ(std::optional<std::wstring>(kOwnedValue),
            ReadText(kClasses + L"." + Wide(kOwnedExtension)));

  ASSERT_EQ(0u, RunRegsvr32(true));
  EXPECT_FALSE(KeyExists(ClassKey()));
  for (const std::string& extension : ViewerExtensions()) {
    if (extension == kForeignExtension || extension == kOwnedExtension) continue;
    EXPECT_FALSE(KeyExists(kClasses + L"." + Wide(extension))) << extension << " left behind";
  }
  EXPECT_EQ(std::optional<std::wstring>(kForeignHandler),
            ReadText(ThumbnailKey(kForeignExtension)));
  EXPECT_EQ(std::optional<std::wstring>(kOwnedValue),
            ReadText(kClasses + L"." + Wide(kOwnedExtension)));
  EXPECT_FALSE(KeyExists(ThumbnailKey(kOwnedExtension)));
  // A second removal finds nothing of its own, and still succeeds.
  EXPECT_EQ(0u, RunRegsvr32(true));
  EXPECT_EQ(std::optional<std::wstring>(kForeignHandler),
            ReadText(ThumbnailKey(kForeignExtension)));
  RemovePlantedKeys();
}

// Another program's handler registered for every user of the machine: the
// user's classes are read over the machine's, so a key of ours would hide it.
// Wine lets the user write HKLM; the test takes away what it wrote there.
TEST(ThumbnailRegistration, Regsvr32LeavesAnExtensionAnotherProgramHandlesMachineWide) {
  struct Planted {
    std::string extension;
    bool oursBefore;  // a key of ours from an earlier registration
  };
  const Planted planted[] = {{"z80", false}, {"zip", true}, {"tap", false}};
  std::vector<bool> existed;
  for (const Planted& p : planted) {
    const std::wstring dotted = kClasses + L"." + Wide(p.extension);
    HKEY key = nullptr;
    existed.push_back(RegOpenKeyExW(HKEY_LOCAL_MACHINE, dotted.c_str(), 0, KEY_READ, &key) ==
                      ERROR_SUCCESS);
    if (key) RegCloseKey(key);
    ASSERT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, ThumbnailKey(p.extension).c_str(), 0,
                                           KEY_READ, &key))
        << "the machine already has a handler for ." << p.extension;
  }
  RunRegsvr32(true);
  auto plantMachineWide = [](const std::string& extension) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, ThumbnailKey(extension).c_str(), 0,
                                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kForeignHandler.c_str()),
                   DWORD((kForeignHandler.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  };
  auto removeMachineWide = [&](size_t i) {
    const std::wstring dotted = kClasses + L"." + Wide(planted[i].extension);
    if (existed[i])
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, ThumbnailKey(planted[i].extension).c_str());
    else
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, dotted.c_str());
  };
  const std::wstring ours = GuidText(kThumbnailHandlerClass);
  for (const Planted& p : planted)
    if (p.oursBefore) WriteText(ThumbnailKey(p.extension), ours);
  for (const Planted& p : planted) plantMachineWide(p.extension);

  EXPECT_EQ(0u, RunRegsvr32(false));
  for (const Planted& p : planted)
    EXPECT_FALSE(KeyExists(ThumbnailKey(p.extension))) << p.extension << " hidden for the user";
  for (const std::string& extension : {std::string("scr"), std::string("tzx")}) {
    const std::optional<std::wstring> handler = ReadText(ThumbnailKey(extension));
    ASSERT_TRUE(handler.has_value()) << extension;
    EXPECT_EQ(0, _wcsicmp(ours.c_str(), handler->c_str())) << extension;
  }
  EXPECT_EQ(0u, RunRegsvr32(true));
  // Nothing of the machine's was touched either way.
  for (const Planted& p : planted) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, ThumbnailKey(p.extension).c_str(), 0,
                                           KEY_READ, &key))
        << p.extension;
    if (key) RegCloseKey(key);
  }
  for (size_t i = 0; i < std::size(planted); ++i) removeMachineWide(i);
  // Once the machine's handler is gone, the extension is the user's to register.
  EXPECT_EQ(0u, RunRegsvr32(false));
  EXPECT_TRUE(KeyExists(ThumbnailKey("z80")));
  EXPECT_EQ(0u, RunRegsvr32(true));
}

// ---------------------------------------------------------------- streams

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
    const std::optional<std::wstring> server = ReadText(ClassKey() + L"\\InprocServer32");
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
