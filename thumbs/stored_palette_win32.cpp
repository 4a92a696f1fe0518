// The viewer's stored palette choice, read without creating or changing the
// viewer's key: a thumbnail must leave a user who never ran the viewer as
// they were.
#include "core/settings.h"
#include "thumbs/handler_win32.h"

int ReadStoredPalette() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return kDefaultSettings.Palette;
  // As the viewer reads it: straight into the record, whatever the type, so a
  // shorter value replaces only the first fields and a longer one is refused.
  ViewerSettings stored = kDefaultSettings;
  DWORD bytes = sizeof stored;
  const LONG result = RegQueryValueExA(key, kSettingsValue, nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&stored), &bytes);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? stored.Palette : kDefaultSettings.Palette;
}
