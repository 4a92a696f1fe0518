// Registration for the current user alone, so that no administrator is
// needed: each handler's class under HKCU\Software\Classes\CLSID, and for each
// handled extension the shell's key of that kind of handler naming it; the
// preview handler also in the user's list of preview handlers. Removal takes
// away only what registration wrote: an extension whose key names another
// program's handler, for the user or for the whole machine, is left to that
// program, both ways. The shell reads the user's classes over the machine's,
// so a key of ours would hide a handler registered machine-wide.
//
// On 64-bit Windows each DLL's class keys lie in its own view of the
// registry, but the extensions' keys and the list of preview handlers are
// shared by both DLLs: those go only with the last DLL registered.
#include <propsys.h>
#include <olectl.h>
#include <shlobj.h>
#include <thumbcache.h>

#include "thumbs/handled_extensions.h"
#include "thumbs/handler_win32.h"

namespace {

constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";
constexpr wchar_t kClassSubkey[] = L"CLSID\\";
constexpr wchar_t kServerSubkey[] = L"\\InprocServer32";
constexpr wchar_t kShellExSubkey[] = L"\\ShellEx";
constexpr wchar_t kThreadingModel[] = L"Apartment";
constexpr wchar_t kPreviewHandlersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers";

// The shell's key of a preview handler, under an extension's ShellEx key.
constexpr GUID kPreviewHandlerKind = {
    0x8895b1c6, 0xb41f, 0x4c1c, {0xa5, 0x62, 0x0d, 0x56, 0x42, 0x50, 0x83, 0x6f}};
// The preview host that runs a handler of its own bitness (prevhost.exe), and
// the one that runs a 32-bit handler on 64-bit Windows.
constexpr wchar_t kPreviewHost[] = L"{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}";
constexpr wchar_t kPreviewHost32On64[] = L"{534A1E02-D58F-44f0-B58B-36CBED287C7C}";

struct Handler {
  const GUID* kind;  // its key's name under ShellEx
  const GUID* ours;  // its class
  const wchar_t* title;
  bool preview;  // with a preview host, and in the list of preview handlers
};

const Handler kHandlers[] = {
    {&__uuidof(IThumbnailProvider), &kThumbnailHandlerClass,
     L"Mirn thumbnails of ZX Spectrum screens", false},
    {&kPreviewHandlerKind, &kPreviewHandlerClass, L"Mirn preview of ZX Spectrum screens", true},
};

// "{8-4-4-4-12}" and its end.
constexpr int kGuidChars = 39;
// Key paths: the classes key, ".", an extension, the ShellEx key and a GUID.
constexpr size_t kKeyChars = 128;

struct KeyPath {
  wchar_t text[kKeyChars];
};

void AppendText(KeyPath* path, const wchar_t* more) {
  const size_t used = wcslen(path->text);
  wcsncat(path->text, more, kKeyChars - 1 - used);
}

KeyPath ClassesPath(const wchar_t* first, const wchar_t* second = L"", const wchar_t* third = L"",
                    const wchar_t* fourth = L"") {
  KeyPath path = {};
  AppendText(&path, kClassesKey);
  AppendText(&path, first);
  AppendText(&path, second);
  AppendText(&path, third);
  AppendText(&path, fourth);
  return path;
}

struct GuidText {
  wchar_t text[kGuidChars];
};

GuidText TextOf(const GUID& guid) {
  GuidText text = {};
  StringFromGUID2(guid, text.text, kGuidChars);
  return text;
}

// ".scr", as the key of the extension is named.
struct ExtensionText {
  wchar_t text[kExtensionBytes + 1];
};

ExtensionText DottedExtension(const char* extension) {
  ExtensionText text = {};
  text.text[0] = L'.';
  for (size_t i = 0; extension[i] && i + 1 < kExtensionBytes; ++i) text.text[i + 1] = extension[i];
  return text;
}

KeyPath HandlerKeyOf(const char* extension, const Handler& handler) {
  return ClassesPath(DottedExtension(extension).text, kShellExSubkey, L"\\",
                     TextOf(*handler.kind).text);
}

bool SetText(HKEY key, const wchar_t* name, const wchar_t* text) {
  const DWORD bytes = DWORD((wcslen(text) + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
         ERROR_SUCCESS;
}

// The key's default value is text, unless text is null; name, when given, is
// namedText.
bool WriteKey(const wchar_t* path, const wchar_t* text, const wchar_t* name = nullptr,
              const wchar_t* namedText = nullptr) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  bool written = !text || SetText(key, nullptr, text);
  if (name) written = written && SetText(key, name, namedText);
  RegCloseKey(key);
  return written;
}

// A text value of a key; false when key or value is missing or is no text.
bool ReadText(HKEY root, const wchar_t* path, REGSAM view, wchar_t* text, DWORD units) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
  DWORD bytes = (units - 1) * sizeof(wchar_t), type = 0;
  const LONG result =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  text[bytes / sizeof(wchar_t)] = L'\0';
  return true;
}

enum class Owner { kNone, kOurs, kAnother };

// Whose handler an extension's key names, under HKCU or HKLM.
Owner OwnerOf(HKEY root, const KeyPath& path, const GuidText& ours) {
  wchar_t named[kGuidChars + 1] = {};
  DWORD bytes = sizeof named - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.text, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return Owner::kNone;
  const LONG result =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(named), &bytes);
  RegCloseKey(key);
  if (result == ERROR_FILE_NOT_FOUND) return Owner::kNone;
  if (result == ERROR_SUCCESS && type == REG_SZ && _wcsicmp(named, ours.text) == 0)
    return Owner::kOurs;
  return Owner::kAnother;
}

// An extension's key and its ShellEx key may have been made for the handlers:
// once empty they go too, and a key with anything left in it stays.
void DeleteIfEmpty(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0;
  const LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                       &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (result == ERROR_SUCCESS && subkeys == 0 && values == 0)
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

// Takes away the user's key of an extension when it names our handler, and
// the keys made for it once empty.
void RemoveOurKey(const char* extension, const Handler& handler, const GuidText& ours) {
  const KeyPath key = HandlerKeyOf(extension, handler);
  if (OwnerOf(HKEY_CURRENT_USER, key, ours) != Owner::kOurs) return;
  RegDeleteKeyW(HKEY_CURRENT_USER, key.text);
  const ExtensionText dotted = DottedExtension(extension);
  DeleteIfEmpty(ClassesPath(dotted.text, kShellExSubkey).text);
  DeleteIfEmpty(ClassesPath(dotted.text).text);
}

#ifdef _WIN64
// The other DLL's view of the classes: the 32-bit one's.
REGSAM OtherView() {
  return KEY_WOW64_32KEY;
}

const wchar_t* PreviewHostOfThisDll() {
  return kPreviewHost;
}
#else
bool IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The 64-bit DLL's view, on 64-bit Windows; on 32-bit Windows the one view
// there is.
REGSAM OtherView() {
  return IsWow64() ? KEY_WOW64_64KEY : 0;
}

const wchar_t* PreviewHostOfThisDll() {
  return IsWow64() ? kPreviewHost32On64 : kPreviewHost;
}
#endif

// Whether a view holds the class with a server, and the server's path.
bool ReadServer(const GuidText& ours, REGSAM view, wchar_t* path) {
  return ReadText(HKEY_CURRENT_USER, ClassesPath(kClassSubkey, ours.text, kServerSubkey).text, view,
                  path, MAX_PATH + 1);
}

bool WriteClass(const Handler& handler, const GuidText& ours, const wchar_t* path) {
  const KeyPath key = ClassesPath(kClassSubkey, ours.text);
  return WriteKey(key.text, handler.title, handler.preview ? L"AppID" : nullptr,
                  PreviewHostOfThisDll()) &&
         WriteKey(ClassesPath(kClassSubkey, ours.text, kServerSubkey).text, path, L"ThreadingModel",
                  kThreadingModel);
}

// The extension's key names our handler, unless another program's handler
// has it, for the user or, hidden by a key of ours, for the machine.
bool ClaimExtension(const char* extension, const Handler& handler, const GuidText& ours) {
  const KeyPath key = HandlerKeyOf(extension, handler);
  if (OwnerOf(HKEY_CURRENT_USER, key, ours) == Owner::kAnother) return true;
  // A key of ours from an earlier registration would go on hiding it.
  if (OwnerOf(HKEY_LOCAL_MACHINE, key, ours) == Owner::kAnother) {
    RemoveOurKey(extension, handler, ours);
    return true;
  }
  return WriteKey(key.text, ours.text);
}

// Each DLL removes its own class: one that names another DLL as its server
// (the other bitness's, where the system keeps one view for both) stays.
void RemoveOwnClass(const GuidText& ours, const wchar_t* path) {
  wchar_t server[MAX_PATH + 1];
  if (ReadServer(ours, 0, server) && _wcsicmp(server, path) != 0) return;
  RegDeleteTreeW(HKEY_CURRENT_USER, ClassesPath(kClassSubkey, ours.text).text);
}

}  // namespace

HRESULT RegisterHandlers(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
  HandledExtensions extensions;
  ListHandledExtensions(&extensions);
  HRESULT result = S_OK;
  for (const Handler& handler : kHandlers) {
    const GuidText ours = TextOf(*handler.ours);
    if (!WriteClass(handler, ours, path)) return SELFREG_E_CLASS;
    for (size_t i = 0; i < extensions.count; ++i)
      if (!ClaimExtension(extensions.names[i], handler, ours)) result = SELFREG_E_CLASS;
    if (handler.preview && !WriteKey(kPreviewHandlersKey, nullptr, ours.text, handler.title))
      result = SELFREG_E_CLASS;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return result;
}

HRESULT UnregisterHandlers(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
  HandledExtensions extensions;
  ListHandledExtensions(&extensions);
  for (const Handler& handler : kHandlers) {
    const GuidText ours = TextOf(*handler.ours);
    RemoveOwnClass(ours, path);
    wchar_t server[MAX_PATH + 1];
    if (ReadServer(ours, 0, server) || ReadServer(ours, OtherView(), server)) continue;
    for (size_t i = 0; i < extensions.count; ++i) RemoveOurKey(extensions.names[i], handler, ours);
    if (handler.preview) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, kPreviewHandlersKey, 0, KEY_SET_VALUE, &key) ==
          ERROR_SUCCESS) {
        RegDeleteValueW(key, ours.text);
        RegCloseKey(key);
      }
      DeleteIfEmpty(kPreviewHandlersKey);
    }
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return S_OK;
}
