// Asks the handlers that the shell would find for a file, as Explorer asks
// them: the class named under the extension's ShellEx key of the user's
// classes, created by COM from its registration alone, and handed the file as
// a stream. The installer's check runs it after a silent install.
//
// Usage: handler_client thumbnail FILE SIDE   prints "WIDTHxHEIGHT"
//        handler_client preview FILE          prints "shown"
// Exits 0 when the handler answered, 1 when it did not, 2 for bad usage.
#include <windows.h>
#include <ole2.h>
#include <propsys.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <thumbcache.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr wchar_t kThumbnailKey[] = L"{e357fccd-a995-4576-b01f-234630154e96}";
constexpr wchar_t kPreviewKey[] = L"{8895b1c6-b41f-4c1c-a562-0d564250836f}";
constexpr int kGuidChars = 39;
constexpr int kPaneWidth = 400;
constexpr int kPaneHeight = 300;

// The class the user's classes name for this kind of handler of the file's
// extension.
bool FindHandlerClass(const wchar_t* file, const wchar_t* kind, CLSID* out) {
  const wchar_t* extension = PathFindExtensionW(file);
  wchar_t key[MAX_PATH];
  swprintf(key, MAX_PATH, L"Software\\Classes\\%ls\\ShellEx\\%ls", extension, kind);
  wchar_t text[kGuidChars + 1] = {};
  DWORD bytes = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, key, nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "no handler registered under HKCU\\%ls\n", key);
    return false;
  }
  return SUCCEEDED(CLSIDFromString(text, out));
}

// Windows reads the user's classes over the machine's, but Wine's COM looks in
// the machine's alone: there the class is created as COM would, from the
// server that the user's class key names.
HRESULT CreateFromUserClass(const CLSID& handlerClass, IInitializeWithStream** out) {
  wchar_t classText[kGuidChars + 1] = {};
  StringFromGUID2(handlerClass, classText, kGuidChars);
  wchar_t key[MAX_PATH];
  swprintf(key, MAX_PATH, L"Software\\Classes\\CLSID\\%ls\\InprocServer32", classText);
  wchar_t server[MAX_PATH] = {};
  DWORD bytes = sizeof server;
  if (RegGetValueW(HKEY_CURRENT_USER, key, nullptr, RRF_RT_REG_SZ, nullptr, server, &bytes) !=
      ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  HMODULE module = LoadLibraryW(server);
  if (!module) return CO_E_DLLNOTFOUND;
  using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  const auto getClassObject = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
  if (!getClassObject) return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(handlerClass, IID_PPV_ARGS(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, IID_PPV_ARGS(out));
  factory->Release();
  return hr;
}

// The handler, created and handed the file as a stream.
template <typename Handler>
Handler* CreateHandler(const wchar_t* file, const wchar_t* kind) {
  CLSID handlerClass;
  if (!FindHandlerClass(file, kind, &handlerClass)) return nullptr;
  IInitializeWithStream* init = nullptr;
  HRESULT hr = CoCreateInstance(handlerClass, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&init));
  if (hr == REGDB_E_CLASSNOTREG) hr = CreateFromUserClass(handlerClass, &init);
  if (FAILED(hr)) {
    std::fprintf(stderr, "CoCreateInstance: 0x%08lx\n", static_cast<unsigned long>(hr));
    return nullptr;
  }
  IStream* stream = nullptr;
  hr = SHCreateStreamOnFileEx(file, STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr, &stream);
  if (SUCCEEDED(hr)) hr = init->Initialize(stream, STGM_READ);
  if (stream) stream->Release();
  Handler* handler = nullptr;
  if (SUCCEEDED(hr)) hr = init->QueryInterface(IID_PPV_ARGS(&handler));
  init->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "Initialize: 0x%08lx\n", static_cast<unsigned long>(hr));
    return nullptr;
  }
  return handler;
}

int AskThumbnail(const wchar_t* file, UINT side) {
  IThumbnailProvider* provider = CreateHandler<IThumbnailProvider>(file, kThumbnailKey);
  if (!provider) return 1;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  const HRESULT hr = provider->GetThumbnail(side, &bitmap, &alpha);
  provider->Release();
  BITMAP info = {};
  if (FAILED(hr) || !bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
    std::fprintf(stderr, "GetThumbnail: 0x%08lx\n", static_cast<unsigned long>(hr));
    return 1;
  }
  DeleteObject(bitmap);
  std::printf("%ldx%ld\n", static_cast<long>(info.bmWidth), static_cast<long>(info.bmHeight));
  return 0;
}

int AskPreview(const wchar_t* file) {
  IPreviewHandler* preview = CreateHandler<IPreviewHandler>(file, kPreviewKey);
  if (!preview) return 1;
  HWND pane = CreateWindowExW(0, L"STATIC", L"pane", WS_POPUP | WS_VISIBLE, 0, 0, kPaneWidth,
                              kPaneHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  RECT area = {0, 0, kPaneWidth, kPaneHeight};
  HRESULT hr = preview->SetWindow(pane, &area);
  if (SUCCEEDED(hr)) hr = preview->DoPreview();
  preview->Unload();
  preview->Release();
  DestroyWindow(pane);
  if (FAILED(hr)) {
    std::fprintf(stderr, "DoPreview: 0x%08lx\n", static_cast<unsigned long>(hr));
    return 1;
  }
  std::printf("shown\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool thumbnail = argc == 4 && std::wcscmp(argv[1], L"thumbnail") == 0;
  const bool preview = argc == 3 && std::wcscmp(argv[1], L"preview") == 0;
  if (!thumbnail && !preview) {
    std::fprintf(stderr, "usage: handler_client thumbnail FILE SIDE | preview FILE\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  const int status = thumbnail ? AskThumbnail(argv[2], UINT(_wtoi(argv[3]))) : AskPreview(argv[2]);
  CoUninitialize();
  return status;
}
