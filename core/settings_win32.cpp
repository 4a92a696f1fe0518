// The settings record as one binary registry value of the current user.
#include "core/viewer_state.h"
#include "core/win32_io.h"

void LoadSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
  // Read straight into the record, whatever the type: a shorter value replaces
  // only the first fields, and a longer one is refused and leaves the defaults.
  ViewerSettings stored = gViewer.settings;
  DWORD bytes = sizeof stored;
  LONG result = RegQueryValueExA(key, kSettingsValue, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&stored), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return;
  gViewer.settings = stored;
  NormalizeZOrder(&gViewer.settings);
}

void SaveSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
  RegSetValueExA(key, kSettingsValue, 0, REG_BINARY,
                 reinterpret_cast<const BYTE*>(&gViewer.settings), sizeof gViewer.settings);
  RegCloseKey(key);
}

void LoadFlashChoice() {
  gViewer.flash = false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  DWORD type = 0, value = 0, bytes = sizeof value;
  const LONG result =
      RegQueryValueExA(key, kFlashValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
  RegCloseKey(key);
  gViewer.flash =
      result == ERROR_SUCCESS && type == REG_DWORD && bytes == sizeof value && value == 1;
}

void SaveFlashChoice() {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
  const DWORD value = gViewer.flash ? 1 : 0;
  RegSetValueExA(key, kFlashValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
  RegCloseKey(key);
}
