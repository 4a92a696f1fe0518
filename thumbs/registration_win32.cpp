// Registration for the current user alone, so that no administrator is
// needed: the class under HKCU\Software\Classes\CLSID, and for each handled
// extension the shell's thumbnail key naming it. Removal takes away only what
// registration wrote: an extension whose thumbnail key names another
// program's handler, for the user or for the whole machine, is left to that
// program, both ways. The shell reads the user's classes over the machine's,
// so a key of ours would hide a handler registered machine-wide.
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
constexpr wchar_t kHandlerTitle[] = L"Mirn thumbnails of ZX Spectrum screens";
constexpr wchar_t kThreadingModel[] = L"Apartment";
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

KeyPath ThumbnailKeyOf(const char* extension) {
  return ClassesPath(DottedExtension(extension).text, kShellExSubkey, L"\\",
                     TextOf(__uuidof(IThumbnailProvider)).text);
}

bool SetText(HKEY key, const wchar_t* name, const wchar_t* text) {
  const DWORD bytes = DWORD((wcslen(text) + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
         ERROR_SUCCESS;
}

bool WriteKey(const KeyPath& path, const wchar_t* text, const wchar_t* name = nullptr,
              const wchar_t* namedText = nullptr) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.text, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  bool written = SetText(key, nullptr, text);
  if (name) written = written && SetText(key, name, namedText);
  RegCloseKey(key);
  return written;
}

enum class Handler { kNone, kOurs, kAnother };

// Whose handler an extension's thumbnail key names, under HKCU or HKLM.
Handler HandlerOf(HKEY root, const KeyPath& path, const GuidText& ours) {
  wchar_t named[kGuidChars + 1] = {};
  DWORD bytes = sizeof named - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.text, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return Handler::kNone;
  const LONG result =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(named), &bytes);
  RegCloseKey(key);
  if (result == ERROR_FILE_NOT_FOUND) return Handler::kNone;
  if (result == ERROR_SUCCESS && type == REG_SZ && _wcsicmp(named, ours.text) == 0)
    return Handler::kOurs;
  return Handler::kAnother;
}

// An extension's key and its ShellEx key may have been made for the handler:
// once empty they go too, and a key with anything left in it stays.
void DeleteIfEmpty(const KeyPath& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.text, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  DWORD subkeys = 0, values = 0;
  const LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                       &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (result == ERROR_SUCCESS && subkeys == 0 && values == 0)
    RegDeleteKeyW(HKEY_CURRENT_USER, path.text);
}

// Takes away the user's thumbnail key of an extension when it names ours, and
// the keys made for it once empty.
void RemoveOurKey(const char* extension, const GuidText& ours) {
  const KeyPath key = ThumbnailKeyOf(extension);
  if (HandlerOf(HKEY_CURRENT_USER, key, ours) != Handler::kOurs) return;
  RegDeleteKeyW(HKEY_CURRENT_USER, key.text);
  const ExtensionText dotted = DottedExtension(extension);
  DeleteIfEmpty(ClassesPath(dotted.text, kShellExSubkey));
  DeleteIfEmpty(ClassesPath(dotted.text));
}

}  // namespace

HRESULT RegisterThumbnailHandler(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
  const GuidText ours = TextOf(kThumbnailHandlerClass);
  if (!WriteKey(ClassesPath(kClassSubkey, ours.text), kHandlerTitle) ||
      !WriteKey(ClassesPath(kClassSubkey, ours.text, kServerSubkey), path, L"ThreadingModel",
                kThreadingModel))
    return SELFREG_E_CLASS;
  HandledExtensions extensions;
  ListHandledExtensions(&extensions);
  HRESULT result = S_OK;
  for (size_t i = 0; i < extensions.count; ++i) {
    const KeyPath key = ThumbnailKeyOf(extensions.names[i]);
    if (HandlerOf(HKEY_CURRENT_USER, key, ours) == Handler::kAnother) continue;
    // A key of ours from an earlier registration would go on hiding it.
    if (HandlerOf(HKEY_LOCAL_MACHINE, key, ours) == Handler::kAnother) {
      RemoveOurKey(extensions.names[i], ours);
      continue;
    }
    if (!WriteKey(key, ours.text)) result = SELFREG_E_CLASS;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return result;
}

HRESULT UnregisterThumbnailHandler() {
  const GuidText ours = TextOf(kThumbnailHandlerClass);
  HandledExtensions extensions;
  ListHandledExtensions(&extensions);
  for (size_t i = 0; i < extensions.count; ++i) RemoveOurKey(extensions.names[i], ours);
  RegDeleteTreeW(HKEY_CURRENT_USER, ClassesPath(kClassSubkey, ours.text).text);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return S_OK;
}
