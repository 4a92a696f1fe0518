// Helpers of the Windows tests: a private temporary folder and real files in it,
// and the user's own settings kept out of the tests' way.
#ifndef MIRN_TESTS_WIN_TEST_SUPPORT_H
#define MIRN_TESTS_WIN_TEST_SUPPORT_H

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Relative, for the benchmarks, whose include path does not hold the sources.
#include "../../core/settings.h"

#if defined(MIRN_PRIVATE_CURRENT_USER)
#include <gtest/gtest.h>
#endif

namespace wintest {

// The tests name files in UTF-8, as the program does; Windows takes UTF-16.
inline std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], int(wide.size()));
  wide.resize(n > 0 ? size_t(n) - 1 : 0);
  return wide;
}

inline std::string Utf8(const std::wstring& wide) {
  std::string utf8(wide.size() * 3 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], int(utf8.size()),
                                    nullptr, nullptr);
  utf8.resize(n > 0 ? size_t(n) - 1 : 0);
  return utf8;
}

inline bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

inline bool RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) != 0;
}

// A fresh folder under the user's temporary folder, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    path_ = std::string(base) + "mirn-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + "-" + std::to_string(GetTickCount());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAW e;
    HANDLE h = FindFirstFileW(Wide(dir + "\\*").c_str(), &e);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = Utf8(e.cFileName);
        if (name == "." || name == "..") continue;
        const std::wstring full = Wide(dir + "\\" + name);
        if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(dir + "\\" + name);
        } else {
          SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(full.c_str());
        }
      } while (FindNextFileW(h, &e));
      FindClose(h);
    }
    RemoveDirectoryW(Wide(dir).c_str());
  }

 private:
  std::string path_;
};

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok =
      bytes.empty() ||
      (WriteFile(f, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) && wrote == bytes.size());
  CloseHandle(f);
  return ok;
}

// Shares every access: a test that polls a file the viewer is replacing must not
// be the reader whose open handle makes the replace fail.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(f, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  bytes.resize(got);
  CloseHandle(f);
  return bytes;
}

// A Hobeta file around a screen: the lengths at 11 and 13 as given.
inline std::vector<uint8_t> Hobeta(const std::vector<uint8_t>& screen, uint16_t len1 = 6912,
                                   uint16_t len2 = 6912) {
  std::vector<uint8_t> f(17, 0x20);
  f[8] = 'C';
  f[11] = uint8_t(len1), f[12] = uint8_t(len1 >> 8);
  f[13] = uint8_t(len2), f[14] = uint8_t(len2 >> 8);
  f.insert(f.end(), screen.begin(), screen.end());
  return f;
}

// The format in which the tests read pixels back: 32 bits, rows from the top.
inline BITMAPINFO TopDown32(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Changes the process's current directory for the life of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) {
    GetCurrentDirectoryW(MAX_PATH, saved_);
    SetCurrentDirectoryW(Wide(dir).c_str());
  }
  ~CurrentDirectory() { SetCurrentDirectoryW(saved_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  wchar_t saved_[MAX_PATH];
};

// Under Wine the Linux /proc is reachable as Z:\proc. Wine reports zero for the
// Windows counters of a process, so the tests read its Unix process there.

// A file of /proc, whose listed size is zero: read to its end.
inline std::string ReadProcFile(const std::string& path) {
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(f);
  return text;
}

// Whether the Unix processes can be read here: Wine, on a system with /proc.
inline bool HasUnixProcesses() {
  return GetFileAttributesA("Z:\\proc\\1") != INVALID_FILE_ATTRIBUTES;
}

// The one Unix process for which holds(pid) is true; "" where none or several
// are, or there is no /proc. A process is found by something it alone holds,
// never by its program's name: a second run of the same tests beside this one
// (another clone, another Wine prefix) runs programs of the same names.
template <typename Holds>
std::string FindUnixProcessHolding(Holds holds) {
  WIN32_FIND_DATAA e;
  HANDLE h = FindFirstFileA("Z:\\proc\\*", &e);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string found;
  int matches = 0;
  do {
    if (e.cFileName[0] < '0' || e.cFileName[0] > '9' || !holds(std::string(e.cFileName))) continue;
    found = e.cFileName;
    ++matches;
  } while (FindNextFileA(h, &e));
  FindClose(h);
  return matches == 1 ? found : "";
}

// The Unix process whose command line holds the text, which only it was given
// (such as a path in a folder of the caller's own).
inline std::string FindUnixProcessGiven(const std::string& text) {
  return FindUnixProcessHolding([&](const std::string& pid) {
    return ReadProcFile("Z:\\proc\\" + pid + "\\cmdline").find(text) != std::string::npos;
  });
}

// This process's own Unix process: the one that maps a file this process has
// just made. Z:\proc\self will not do: Wine opens files in its server, whose
// process it names.
inline std::string FindOwnUnixProcess() {
  static const std::string own = [] {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::string name = "mirn-mapped-by-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(now.QuadPart);
    const std::string path = std::string(temp) + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    DWORD wrote = 0;
    WriteFile(file, "m", 1, &wrote, nullptr);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    std::string pid;
    if (view) {
      pid = FindUnixProcessHolding([&](const std::string& candidate) {
        return ReadProcFile("Z:\\proc\\" + candidate + "\\maps").find(name) != std::string::npos;
      });
      UnmapViewOfFile(view);
    }
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    return pid;
  }();
  return own;
}

// A number field of /proc/PID/status, such as "VmData:".
inline long StatusField(const std::string& status, const char* field) {
  const size_t at = status.find(field);
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field));
}

// The data size of a Unix process in KiB, or -1 where there is no /proc.
inline long UnixDataKb(const std::string& pid) {
  return pid.empty() ? -1 : StatusField(ReadProcFile("Z:\\proc\\" + pid + "\\status"), "VmData:");
}

// ------------------------------------------------------------------ settings

// The viewer's values under HKEY_CURRENT_USER as they were when the object was
// made, put back when it goes: a test or benchmark that starts the real program
// has to use the real key, and must leave a user's own settings as it found them.
class KeptUserSettings {
 public:
  KeptUserSettings() {
    // The settings key and those above it that are missing now are the run's
    // to remove again afterwards.
    for (std::string k = kSettingsKey; k.find('\\') != std::string::npos; k.erase(k.rfind('\\'))) {
      HKEY key;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, k.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        break;
      }
      created_.push_back(k);
    }
    HKEY key;
    existed_ = RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (!existed_) return;
    for (Value& v : values_) {
      DWORD size = 0;
      v.present = RegQueryValueExA(key, v.name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS;
      v.bytes.resize(size);
      if (v.present && size > 0)
        v.present =
            RegQueryValueExA(key, v.name, nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
      v.bytes.resize(v.present ? size : 0);
    }
    RegCloseKey(key);
  }
  ~KeptUserSettings() {
    if (!existed_) {
      // Deepest first; RegDeleteKeyA refuses a key that has gained subkeys.
      for (const std::string& k : created_) RegDeleteKeyA(HKEY_CURRENT_USER, k.c_str());
      return;
    }
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    for (const Value& v : values_) {
      if (v.present) {
        RegSetValueExA(key, v.name, 0, v.type, v.bytes.data(), DWORD(v.bytes.size()));
      } else {
        RegDeleteValueA(key, v.name);
      }
    }
    RegCloseKey(key);
  }
  KeptUserSettings(const KeptUserSettings&) = delete;
  KeptUserSettings& operator=(const KeptUserSettings&) = delete;

 private:
  struct Value {
    explicit Value(const char* n) : name(n) {}
    const char* name;
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> bytes;
  };
  bool existed_ = false;
  std::vector<std::string> created_;  // missing keys, from the settings key upwards
  Value values_[2] = {Value(kSettingsValue), Value(kFlashValue)};
};

#if defined(MIRN_PRIVATE_CURRENT_USER)
// A test program that runs the viewer's code in its own process has all of
// HKEY_CURRENT_USER pointed at a key of its own for the run, so that it can
// delete and write the settings freely without touching a user's, and runs next
// to other such programs without sharing their keys.
class PrivateCurrentUser : public testing::Environment {
 public:
  void SetUp() override {
    path_ = std::string(kParent) + "\\" + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());  // left by a run that crashed
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key_, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, key_));
    // A value written through HKEY_CURRENT_USER must land in the private key.
    const DWORD probe = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(HKEY_CURRENT_USER, kProbe, 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&probe), sizeof probe));
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, kProbe, nullptr, nullptr, nullptr, nullptr))
        << "HKEY_CURRENT_USER is not the private key";
    RegDeleteValueA(key_, kProbe);
  }
  void TearDown() override {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (key_) RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, kParent);  // refused while another run's key is there
  }

 private:
  static constexpr const char* kParent = "Software\\MirnTests";
  static constexpr const char* kProbe = "MirnTestsProbe";
  std::string path_;
  HKEY key_ = nullptr;
};

inline testing::Environment* const gPrivateCurrentUser =
    testing::AddGlobalTestEnvironment(new PrivateCurrentUser);
#endif

}  // namespace wintest

#endif
