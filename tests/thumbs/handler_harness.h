// What the handler DLLs' tests share: the DLLs named on the command line,
// Wine's regsvr32 run on them as a user would run it, and the user's keys that
// registration writes.
#ifndef MIRN_TESTS_THUMBS_HANDLER_HARNESS_H
#define MIRN_TESTS_THUMBS_HANDLER_HARNESS_H

#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>
#include <thumbcache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"

namespace handlertest {

inline std::wstring Wide(const std::string& text) {
  wchar_t wide[MAX_PATH * 2] = {};
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH * 2);
  return wide;
}

// The DLLs under test, the arguments that are not GoogleTest flags: first
// this build's, then (in the 64-bit build) the 32-bit build's.
inline std::wstring DllPath(size_t which = 0) {
  const std::vector<std::string> args = testing::internal::GetArgvs();
  std::vector<std::string> paths;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i].rfind("--", 0) != 0) paths.push_back(args[i]);
  if (which >= paths.size()) return L"";
  std::string path = paths[which];
  for (char& c : path)
    if (c == '/') c = '\\';
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(Wide(path).c_str(), MAX_PATH, full, nullptr);
  return full;
}

inline std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Runs Wine's regsvr32 on a DLL, quietly; its exit code. The 32-bit regsvr32
// for a 32-bit DLL named from a 64-bit test, this process's own otherwise.
inline DWORD RunRegsvr32(const std::wstring& dll, bool unregister, bool thirtyTwoBit = false) {
  wchar_t folder[MAX_PATH] = {};
  if (thirtyTwoBit) {
    GetSystemWow64DirectoryW(folder, MAX_PATH);
  } else {
    GetSystemDirectoryW(folder, MAX_PATH);
  }
  std::wstring command = L"\"" + std::wstring(folder) + L"\\regsvr32.exe\" /s ";
  if (unregister) command += L"/u ";
  command += L"\"" + dll + L"\"";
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

inline DWORD RunRegsvr32(bool unregister) {
  return RunRegsvr32(DllPath(), unregister);
}

// ---------------------------------------------------------------- the registry

const std::wstring kClasses = L"Software\\Classes\\";
const std::wstring kPreviewHandlers =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers";
// The shell's key of each kind of handler under an extension's ShellEx key.
const std::wstring kThumbnailKind = L"{E357FCCD-A995-4576-B01F-234630154E96}";
const std::wstring kPreviewKind = L"{8895B1C6-B41F-4C1C-A562-0D564250836F}";
// The preview hosts a preview handler's class names as its AppID.
const std::wstring kPreviewHost = L"{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}";
const std::wstring kPreviewHost32On64 = L"{534A1E02-D58F-44f0-B58B-36CBED287C7C}";

inline std::wstring HandlerKey(const std::string& extension, const std::wstring& kind) {
  return kClasses + L"." + Wide(extension) + L"\\ShellEx\\" + kind;
}

inline std::wstring ThumbnailKey(const std::string& extension) {
  return HandlerKey(extension, kThumbnailKind);
}

inline std::wstring PreviewKey(const std::string& extension) {
  return HandlerKey(extension, kPreviewKind);
}

inline std::wstring ClassKey(const GUID& handler) {
  return kClasses + L"CLSID\\" + GuidText(handler);
}

// view: 0 for this process's own view of the classes, else KEY_WOW64_32KEY
// or KEY_WOW64_64KEY.
inline bool KeyExists(const std::wstring& path, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// A text value of a key under HKEY_CURRENT_USER; nothing when key or value is missing.
inline std::optional<std::wstring> ReadText(const std::wstring& path, const wchar_t* name = nullptr,
                                            REGSAM view = 0) {
  wchar_t text[MAX_PATH + 1] = {};
  DWORD bytes = sizeof text - sizeof(wchar_t), type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const LONG result =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(text);
}

inline void WriteText(const std::wstring& path, const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

inline bool SameText(const std::optional<std::wstring>& a, const std::wstring& b) {
  return a.has_value() && _wcsicmp(a->c_str(), b.c_str()) == 0;
}

// Every extension the viewer shows, from core's tables.
inline std::vector<std::string> ViewerExtensions() {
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

// The preview host this process's bitness of DLL names: a 32-bit DLL on
// 64-bit Windows runs in the host made for it.
inline std::wstring PreviewHostOfThisBitness() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? kPreviewHost32On64 : kPreviewHost;
}

}  // namespace handlertest

#endif
