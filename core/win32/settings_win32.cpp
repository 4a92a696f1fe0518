// The settings record as one binary registry value of the current user, and the
// Flash choice as a value of its own beside it.
#include "core/win32/win32_io.h"

namespace {

// On only for a REG_DWORD of exactly 1: a missing, malformed or odd value is off.
bool ReadFlashChoice(HKEY key) {
  DWORD type = 0, value = 0, bytes = sizeof value;
  const LONG result =
      RegQueryValueExA(key, kFlashValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
  return result == ERROR_SUCCESS && type == REG_DWORD && bytes == sizeof value && value == 1;
}

}  // namespace

void ReadStoredSettings(ViewerSettings* settings, bool* flash) {
  *flash = false;
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
  // Read straight into the record, whatever the type: a shorter value replaces
  // only the first fields, and a longer one is refused and leaves the defaults.
  ViewerSettings stored = *settings;
  DWORD bytes = sizeof stored;
  LONG result = RegQueryValueExA(key, kSettingsValue, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&stored), &bytes);
  *flash = ReadFlashChoice(key);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return;
  *settings = stored;
  NormalizeZOrder(settings);
}

void StoreSettings(const ViewerSettings& settings, bool writeFlash, bool flash) {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
  RegSetValueExA(key, kSettingsValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&settings),
                 sizeof settings);
  // Stored only once chosen, so that a run that never used it stores what it always did.
  if (writeFlash) {
    const DWORD value = flash ? 1 : 0;
    RegSetValueExA(key, kFlashValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
  }
  RegCloseKey(key);
}
