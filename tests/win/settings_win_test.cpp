// The settings record in the real registry of the current user (under Wine, the
// build tree's own prefix): what a first run finds, what is written, and how a
// stored value of any length or type is read.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "viewer/viewer_state.h"
#include "core/win32/win32_io.h"
#include "viewer/viewer_io.h"
#include "tests/win/win_test_support.h"

namespace {

const char* const kKey = kSettingsKey;
const char* const kValue = kSettingsValue;

const uint8_t kFirstRunRecord[28] = {0xF4, 0x01, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00,
                                     0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00,
                                     0x00, 0x01, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00};

// Each test starts as a first run does: no key, and the state of a fresh start.
// The parents go too when nothing else lives under them (RegDeleteKeyA refuses a
// key that has subkeys), and all of it again afterwards.
class SettingsWin : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveKey();
    ResetViewerState();
  }
  void TearDown() override { RemoveKey(); }

  static void RemoveKey() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tolvane\\Kavrillo");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tolvane");
  }

  static bool KeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  static void Store(DWORD type, const void* data, size_t bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    const LONG result =
        RegSetValueExA(key, kValue, 0, type, static_cast<const BYTE*>(data), DWORD(bytes));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, result);
  }

  // The stored value's bytes; type is 0 and the bytes empty when there is none.
  static std::vector<uint8_t> Stored(DWORD* type) {
    *type = 0;
    std::vector<uint8_t> bytes(256);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD size = DWORD(bytes.size());
    const LONG result = RegQueryValueExA(key, kValue, nullptr, type, bytes.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return {};
    bytes.resize(size);
    return bytes;
  }

  static std::vector<uint8_t> BytesOf(const ViewerSettings& s) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(p, p + sizeof s);
  }
};

// Stored settings and older copies of the program rely on where the record lives:
// the names are written out once here, so that a moved key or a renamed value
// shows up as a failure.
TEST(SettingsNames, KeyAndValuesAreWhereStoredSettingsLive) {
  EXPECT_STREQ("Software\\Tolvane\\Kavrillo\\1.0", kSettingsKey);
  EXPECT_STREQ("Sets", kSettingsValue);
  EXPECT_STREQ("Flash", kFlashValue);
}

TEST_F(SettingsWin, FirstRunKeepsTheDefaultsAndCreatesTheKey) {
  ASSERT_FALSE(KeyExists());
  LoadSettings();
  EXPECT_EQ(std::vector<uint8_t>(kFirstRunRecord, kFirstRunRecord + 28), BytesOf(gViewer.settings));
  EXPECT_TRUE(KeyExists());
  DWORD type;
  EXPECT_TRUE(Stored(&type).empty()) << "reading writes no value";
}

TEST_F(SettingsWin, SaveWritesTheRecordAsOneBinaryValue) {
  SaveSettings();
  DWORD type;
  EXPECT_EQ(std::vector<uint8_t>(kFirstRunRecord, kFirstRunRecord + 28), Stored(&type));
  EXPECT_EQ(DWORD(REG_BINARY), type);

  // Over an existing value, and back again into a fresh start.
  const ViewerSettings changed = {-1200, 70000, 3, kZOrderOnTop, 2, 512, 384};
  gViewer.settings = changed;
  SaveSettings();
  EXPECT_EQ(BytesOf(changed), Stored(&type));
  EXPECT_EQ(DWORD(REG_BINARY), type);
  ResetViewerState();
  LoadSettings();
  EXPECT_EQ(BytesOf(changed), BytesOf(gViewer.settings));
}

TEST_F(SettingsWin, StoredValueIsReadStraightIntoTheRecord) {
  const ViewerSettings full = {-300, 70000, 2, kZOrderOnTop, 3, 1, 2};
  const uint32_t dword = 1234;
  const char text[] = "ABCDE";
  const std::vector<uint8_t> fives(27, 0x55);
  const int32_t pair[2] = {-5, 7};
  const ViewerSettings d = kDefaultSettings;
  struct Case {
    const char* what;
    DWORD type;
    std::vector<uint8_t> bytes;
    ViewerSettings expected;
  } cases[] = {
      // Width and Height are kept as stored here; the window applies the zoom later.
      {"a whole record", REG_BINARY, BytesOf(full), full},
      {"8 bytes give X and Y only",
       REG_BINARY,
       std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(pair),
                            reinterpret_cast<const uint8_t*>(pair) + 8),
       {-5, 7, d.Palette, d.ZOrder, d.Zoom, d.Width, d.Height}},
      {"a DWORD gives X only",
       REG_DWORD,
       std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&dword),
                            reinterpret_cast<const uint8_t*>(&dword) + 4),
       {1234, d.Y, d.Palette, d.ZOrder, d.Zoom, d.Width, d.Height}},
      // "ABCDE" and its zero: four bytes of X, then 'E' and 0 over Y's low bytes.
      {"a string's bytes",
       REG_SZ,
       std::vector<uint8_t>(text, text + sizeof text),
       {0x44434241, 0x45, d.Palette, d.ZOrder, d.Zoom, d.Width, d.Height}},
      // The 27th byte ends in Height's third; its last byte stays that of 192.
      {"27 bytes",
       REG_BINARY,
       fives,
       {0x55555555, 0x55555555, 0x55555555, kZOrderNormal, 0x55555555, 0x55555555, 0x555555}},
      {"an empty value", REG_BINARY, {}, d},
      {"29 bytes are refused", REG_BINARY, std::vector<uint8_t>(29, 0x33), d},
      {"56 bytes are refused", REG_BINARY, std::vector<uint8_t>(56, 0x33), d},
  };
  for (const Case& c : cases) {
    SetUp();
    Store(c.type, c.bytes.data(), c.bytes.size());
    LoadSettings();
    EXPECT_EQ(BytesOf(c.expected), BytesOf(gViewer.settings)) << c.what;
  }
}

TEST_F(SettingsWin, OnlyOnTopSurvivesAsAStoredZOrder) {
  // Any other number would reach SetWindowPos as some window's handle.
  struct Case {
    int32_t stored, read;
  } cases[] = {{kZOrderOnTop, kZOrderOnTop}, {kZOrderNormal, kZOrderNormal},
               {0, kZOrderNormal},           {1, kZOrderNormal},
               {5, kZOrderNormal},           {-3, kZOrderNormal},
               {INT_MIN, kZOrderNormal},     {INT_MAX, kZOrderNormal}};
  for (const Case& c : cases) {
    SetUp();
    ViewerSettings stored = {40, 50, 2, c.stored, 2, 512, 384};
    Store(REG_BINARY, &stored, sizeof stored);
    LoadSettings();
    stored.ZOrder = c.read;
    EXPECT_EQ(BytesOf(stored), BytesOf(gViewer.settings)) << c.stored;
  }
}

TEST_F(SettingsWin, ZoomAndPaletteOutsideTheMenuAreKeptAsStored) {
  // The menu and the zoom steps make sense of them; loading does not correct them.
  struct Case {
    int32_t zoom, palette;
  } cases[] = {{0, 0}, {4, 4}, {-1, -1}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
  for (const Case& c : cases) {
    SetUp();
    const ViewerSettings stored = {10, 20, c.palette, kZOrderNormal, c.zoom, 256, 192};
    Store(REG_BINARY, &stored, sizeof stored);
    LoadSettings();
    EXPECT_EQ(BytesOf(stored), BytesOf(gViewer.settings)) << c.zoom << ", " << c.palette;
  }
}

}  // namespace
