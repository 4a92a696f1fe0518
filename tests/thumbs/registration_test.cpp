// Both handlers' registration as regsvr32 makes it for the current user, under
// Wine: each class with its server, the preview host and the list of preview
// handlers, every extension's key of each kind, and removal of exactly that;
// another program's handlers, the user's or the machine's, left alone; and,
// with both DLLs, each one's removal in either order leaving what the other
// still uses. Wine has no preview pane to show them, so the keys are read.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/thumbs/handler_harness.h"
#include "thumbs/class_id.h"

namespace {

using namespace handlertest;

struct Kind {
  const char* name;
  std::wstring key;  // under ShellEx
  GUID handler;
  std::string foreignExtension;  // where another program's handler of this kind is planted
};

const Kind kKinds[] = {
    {"thumbnail", kThumbnailKind, kThumbnailHandlerClass, "tzx"},
    {"preview", kPreviewKind, kPreviewHandlerClass, "trd"},
};

const std::wstring kForeignHandler = L"{0D1E2F30-4150-6170-8190-A0B0C0D0E0F0}";
// A key of another program's own.
const std::string kOwnedExtension = "sna";
const std::wstring kOwnedValue = L"Emulator.Snapshot";

std::wstring DottedKey(const std::string& extension) {
  return kClasses + L"." + Wide(extension);
}

void RemovePlantedKeys() {
  for (const Kind& kind : kKinds)
    RegDeleteTreeW(HKEY_CURRENT_USER, DottedKey(kind.foreignExtension).c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, DottedKey(kOwnedExtension).c_str());
}

std::optional<std::wstring> ListedPreviewHandler(REGSAM view = 0) {
  return ReadText(kPreviewHandlers, GuidText(kPreviewHandlerClass).c_str(), view);
}

TEST(HandlerRegistration, Regsvr32WritesItsKeysForTheUserAndRemovesOnlyThose) {
  RunRegsvr32(true);
  RemovePlantedKeys();
  for (const Kind& kind : kKinds)
    WriteText(HandlerKey(kind.foreignExtension, kind.key), kForeignHandler);
  WriteText(DottedKey(kOwnedExtension), kOwnedValue);

  ASSERT_EQ(0u, RunRegsvr32(false));
  for (const Kind& kind : kKinds) {
    const std::wstring ours = GuidText(kind.handler), classKey = ClassKey(kind.handler);
    EXPECT_TRUE(ReadText(classKey).has_value()) << kind.name;
    EXPECT_TRUE(SameText(ReadText(classKey + L"\\InprocServer32"), DllPath())) << kind.name;
    EXPECT_EQ(std::optional<std::wstring>(L"Apartment"),
              ReadText(classKey + L"\\InprocServer32", L"ThreadingModel"))
        << kind.name;
    for (const std::string& extension : ViewerExtensions()) {
      const std::optional<std::wstring> handler = ReadText(HandlerKey(extension, kind.key));
      ASSERT_TRUE(handler.has_value()) << kind.name << " " << extension;
      if (extension == kind.foreignExtension) {
        EXPECT_EQ(kForeignHandler, *handler)
            << "another program's " << kind.name << " was replaced";
      } else {
        EXPECT_TRUE(SameText(handler, ours)) << kind.name << " " << extension;
      }
    }
  }
  EXPECT_FALSE(ReadText(ClassKey(kThumbnailHandlerClass), L"AppID").has_value());
  EXPECT_TRUE(
      SameText(ReadText(ClassKey(kPreviewHandlerClass), L"AppID"), PreviewHostOfThisBitness()));
  EXPECT_TRUE(ListedPreviewHandler().has_value()) << "not in the user's list of preview handlers";
  EXPECT_EQ(std::optional<std::wstring>(kOwnedValue), ReadText(DottedKey(kOwnedExtension)));

  ASSERT_EQ(0u, RunRegsvr32(true));
  for (const Kind& kind : kKinds) {
    EXPECT_FALSE(KeyExists(ClassKey(kind.handler))) << kind.name;
    EXPECT_EQ(std::optional<std::wstring>(kForeignHandler),
              ReadText(HandlerKey(kind.foreignExtension, kind.key)))
        << kind.name;
    // Where another program's handler of one kind stays, ours of the other goes.
    for (const Kind& other : kKinds)
      if (&other != &kind) {
        EXPECT_FALSE(KeyExists(HandlerKey(kind.foreignExtension, other.key)));
      }
    EXPECT_FALSE(KeyExists(HandlerKey(kOwnedExtension, kind.key))) << kind.name;
  }
  for (const std::string& extension : ViewerExtensions()) {
    if (extension == kKinds[0].foreignExtension || extension == kKinds[1].foreignExtension ||
        extension == kOwnedExtension)
      continue;
    EXPECT_FALSE(KeyExists(DottedKey(extension))) << extension << " left behind";
  }
  EXPECT_EQ(std::optional<std::wstring>(kOwnedValue), ReadText(DottedKey(kOwnedExtension)));
  EXPECT_FALSE(ListedPreviewHandler().has_value());
  // A second removal finds nothing of its own, and still succeeds.
  EXPECT_EQ(0u, RunRegsvr32(true));
  for (const Kind& kind : kKinds)
    EXPECT_EQ(std::optional<std::wstring>(kForeignHandler),
              ReadText(HandlerKey(kind.foreignExtension, kind.key)));
  RemovePlantedKeys();
}

// Another program's handler registered for every user of the machine: the
// user's classes are read over the machine's, so a key of ours would hide it.
// Wine lets the user write HKLM; the test takes away what it wrote there.
// Each kind in turn, so that the other kind's keys show the extension is
// still registered.
TEST(HandlerRegistration, Regsvr32LeavesAnExtensionAnotherProgramHandlesMachineWide) {
  struct Planted {
    std::string extension;
    bool oursBefore;  // a key of ours from an earlier registration
  };
  const Planted planted[] = {{"z80", false}, {"zip", true}, {"tap", false}};
  for (const Kind& kind : kKinds) {
    std::vector<bool> existed;
    for (const Planted& p : planted) {
      HKEY key = nullptr;
      existed.push_back(RegOpenKeyExW(HKEY_LOCAL_MACHINE, DottedKey(p.extension).c_str(), 0,
                                      KEY_READ, &key) == ERROR_SUCCESS);
      if (key) RegCloseKey(key);
      ASSERT_NE(ERROR_SUCCESS,
                RegOpenKeyExW(HKEY_LOCAL_MACHINE, HandlerKey(p.extension, kind.key).c_str(), 0,
                              KEY_READ, &key))
          << "the machine already has a " << kind.name << " handler for ." << p.extension;
    }
    RunRegsvr32(true);
    auto plantMachineWide = [&kind](const std::string& extension) {
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS,
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, HandlerKey(extension, kind.key).c_str(), 0,
                                nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
      RegSetValueExW(key, nullptr, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(kForeignHandler.c_str()),
                     DWORD((kForeignHandler.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    };
    auto removeMachineWide = [&](size_t i) {
      if (existed[i]) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, HandlerKey(planted[i].extension, kind.key).c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (DottedKey(planted[i].extension) + L"\\ShellEx").c_str());
      } else {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, DottedKey(planted[i].extension).c_str());
      }
    };
    const std::wstring ours = GuidText(kind.handler);
    for (const Planted& p : planted)
      if (p.oursBefore) WriteText(HandlerKey(p.extension, kind.key), ours);
    for (const Planted& p : planted) plantMachineWide(p.extension);

    EXPECT_EQ(0u, RunRegsvr32(false));
    for (const Planted& p : planted) {
      EXPECT_FALSE(KeyExists(HandlerKey(p.extension, kind.key)))
          << p.extension << "'s " << kind.name << " handler hidden for the user";
      for (const Kind& other : kKinds) {
        if (&other == &kind) continue;
        EXPECT_TRUE(SameText(ReadText(HandlerKey(p.extension, other.key)), GuidText(other.handler)))
            << p.extension << "'s " << other.name << " handler";
      }
    }
    for (const std::string& extension : {std::string("scr"), std::string("tzx")})
      EXPECT_TRUE(SameText(ReadText(HandlerKey(extension, kind.key)), ours)) << extension;
    EXPECT_EQ(0u, RunRegsvr32(true));
    // Nothing of the machine's was touched either way.
    for (const Planted& p : planted) {
      HKEY key = nullptr;
      EXPECT_EQ(ERROR_SUCCESS,
                RegOpenKeyExW(HKEY_LOCAL_MACHINE, HandlerKey(p.extension, kind.key).c_str(), 0,
                              KEY_READ, &key))
          << p.extension;
      if (key) RegCloseKey(key);
    }
    for (size_t i = 0; i < std::size(planted); ++i) removeMachineWide(i);
    // Once the machine's handler is gone, the extension is the user's to register.
    EXPECT_EQ(0u, RunRegsvr32(false));
    EXPECT_TRUE(KeyExists(HandlerKey("z80", kind.key))) << kind.name;
    EXPECT_EQ(0u, RunRegsvr32(true));
  }
}

// ---------------------------------------------------------------- both DLLs

// On 64-bit Windows each DLL's classes lie in its own view of the registry,
// and the extensions' keys and the list of preview handlers in one that both
// share. Wine keeps a single view of the user's classes for both: there, the
// class names the DLL registered last, and a DLL's removal leaves a class
// that names the other. The test tells which it runs on, and expects each
// step's keys from that.
bool ClassViewsAreSeparate() {
  const std::wstring probe = kClasses + L"CLSID\\{5E0C0B5A-3C1D-4D55-9D0B-6B3A0F1E2D3C}";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, probe.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  const bool separate = !KeyExists(probe, KEY_WOW64_64KEY);
  RegDeleteKeyExW(HKEY_CURRENT_USER, probe.c_str(), KEY_WOW64_32KEY, 0);
  return separate;
}

enum Dll { k64 = 0, k32 = 1 };

struct Step {
  Dll dll;
  bool unregister;
};

// What the user's keys should hold after a step: which DLL each view's class
// names (-1 for none).
struct Registered {
  int view[2];  // by Dll; with one view for both, view[0] alone
};

void ExpectKeysOf(const Registered& expected, bool separate, const std::string& when) {
  const std::wstring dlls[2] = {DllPath(0), DllPath(1)};
  const REGSAM views[2] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
  const std::wstring hosts[2] = {kPreviewHost, kPreviewHost32On64};
  bool any = false;
  for (int v = 0; v < (separate ? 2 : 1); ++v) {
    const int named = expected.view[v];
    any = any || named >= 0;
    for (const Kind& kind : kKinds) {
      const std::wstring key = ClassKey(kind.handler);
      if (named < 0) {
        EXPECT_FALSE(KeyExists(key, views[v]))
            << when << ": " << kind.name << " class in view " << v;
        continue;
      }
      EXPECT_TRUE(SameText(ReadText(key + L"\\InprocServer32", nullptr, views[v]), dlls[named]))
          << when << ": " << kind.name << " class in view " << v;
      if (IsEqualGUID(kind.handler, kPreviewHandlerClass)) {
        EXPECT_TRUE(SameText(ReadText(key, L"AppID", views[v]), hosts[named]))
            << when << ": the preview host in view " << v;
      }
    }
  }
  // The shared keys are there while either DLL is registered, and go with the last.
  for (const Kind& kind : kKinds)
    for (const std::string& extension :
         {std::string("scr"), std::string("tzx"), std::string("zip")})
      EXPECT_EQ(any, SameText(ReadText(HandlerKey(extension, kind.key)), GuidText(kind.handler)))
          << when << ": " << extension << "'s " << kind.name << " key";
  EXPECT_EQ(any, ListedPreviewHandler().has_value()) << when << ": the list of preview handlers";
  if (!any) {
    EXPECT_FALSE(KeyExists(DottedKey("scr"))) << when;
  }
}

TEST(BothDlls, EachDllsRemovalInEitherOrderLeavesWhatTheOtherStillUses) {
  ASSERT_FALSE(DllPath(1).empty()) << "the 32-bit DLL is named after the 64-bit one";
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(DllPath(1).c_str()))
      << "build the win32-ci preset first: its DLL is registered beside this one";
  const bool separate = ClassViewsAreSeparate();
  std::printf("the user's classes: %s\n",
              separate ? "a view for each bitness" : "one view for both");
  const std::vector<Step> orders[] = {
      {{k32, false}, {k64, false}, {k32, true}, {k64, true}},
      {{k32, false}, {k64, false}, {k64, true}, {k32, true}},
      {{k64, false}, {k32, false}, {k64, true}, {k32, true}},
      {{k64, false}, {k32, false}, {k32, true}, {k64, true}},
  };
  for (const std::vector<Step>& order : orders) {
    RunRegsvr32(DllPath(0), true);
    RunRegsvr32(DllPath(1), true, true);
    Registered state = {{-1, -1}};
    std::string when;
    for (const Step& step : order) {
      when += std::string(step.unregister ? " -" : " +") + (step.dll == k32 ? "32" : "64");
      ASSERT_EQ(0u, RunRegsvr32(DllPath(step.dll), step.unregister, step.dll == k32)) << when;
      int& view = state.view[separate ? step.dll : 0];
      if (!step.unregister) {
        view = step.dll;
      } else if (view == step.dll) {
        view = -1;
      }
      ExpectKeysOf(state, separate, when);
    }
  }
}

}  // namespace
