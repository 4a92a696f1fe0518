// The one identification routine over the table of forms: wrappers first, then
// headers, then sizes, with the extension settling a shared size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/extension.h"
#include "core/forms/screen_format.h"
#include "core/screen_file.h"
#include "core/forms/spectrum_screen.h"
#include "tests/support/reference_forms.h"

namespace {

std::string FormOf(const std::vector<uint8_t>& file, const char* name) {
  IdentifiedScreen screen{};
  if (!IdentifyScreenBytes(file.data(), file.size(), name, &screen)) return "none";
  return screen.format->name;
}

TEST(FormRegistry, TheSharedSizeOf12288IsSettledByTheExtension) {
  const std::vector<uint8_t> body(12288, 0x47);
  struct Case {
    const char* name;
    const char* form;
  } cases[] = {
      {"Dizzy (1987)(Codemasters).mlt", "multicolour 8x1"},
      {"DIZZY.MLT", "multicolour 8x1"},
      {"C:\\Art [hi].v2\\Dizzy.mLt", "multicolour 8x1"},
      {"Dizzy.scr", "Timex hi-colour"},
      {"Dizzy.mlt.scr", "Timex hi-colour"},
      {"Dizzy", "Timex hi-colour"},
      {nullptr, "Timex hi-colour"},
      {"mlt", "Timex hi-colour"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.form, FormOf(body, c.name)) << (c.name ? c.name : "null");
  // Behind a Hobeta header the name is the wrapper's: the default form.
  EXPECT_EQ("Timex hi-colour", FormOf(ref::Hobeta(body), "Dizzy.$c"));
}

TEST(FormRegistry, WrappersAreUnwrappedBeforeTheTable) {
  const std::vector<uint8_t> screen = ref::RandomScreen(5);
  struct Case {
    std::vector<uint8_t> file;
    ScreenWrapper wrapper;
    uint32_t offset;
  } cases[] = {{screen, ScreenWrapper::kBare, 0},
               {ref::Hobeta(screen), ScreenWrapper::kHobeta, 17},
               {ref::Plus3Dos(screen), ScreenWrapper::kPlus3Dos, 128}};
  for (const Case& c : cases) {
    IdentifiedScreen got{};
    ASSERT_TRUE(IdentifyScreenBytes(c.file.data(), c.file.size(), "x.scr", &got));
    EXPECT_EQ(&kStandardScreen, got.format);
    EXPECT_EQ(c.wrapper, got.wrapper);
    EXPECT_EQ(c.offset, got.bodyOffset);
    EXPECT_EQ(kScreenBytes, got.bodyBytes);
  }
}

// A Hobeta header's second word is the space the body takes on the disk, whole
// sectors; for a body of whole sectors that is the length again.
TEST(FormRegistry, HobetaSpaceWordMayCountWholeSectors) {
  std::vector<uint8_t> body(6976, 0);  // ULAplus: 27 sectors and a quarter
  std::vector<uint8_t> file(17, 0);
  file.insert(file.end(), body.begin(), body.end());
  file[11] = 6976 & 0xFF, file[12] = 6976 >> 8;
  struct Case {
    uint16_t space;
    bool known;
  } cases[] = {{6976, true}, {28 * 256, true}, {27 * 256, false}, {29 * 256, false}, {0, false}};
  for (const Case& c : cases) {
    file[13] = uint8_t(c.space), file[14] = uint8_t(c.space >> 8);
    EXPECT_EQ(c.known ? "ULAplus" : "none", FormOf(file, "x.$c")) << c.space;
  }
}

TEST(FormRegistry, ListingsPassByWhatCannotBeAScreen) {
  struct Case {
    const char* name;
    uint64_t size;
    bool may;
  } cases[] = {
      {"Manic Miner (1983)(Bug-Byte)[a].scr", 6912, true},
      {"readme.txt", 6912, true},  // a size is a size, whatever the name
      {"readme.txt", 6914, false},
      {"Knight Lore+.$c", 6929, true},
      {"Exolon (1987)(Hewson)[a].tzx", 48123, true},
      {"EXOLON.TAP", 1, true},
      {"Exolon.tap.txt", 48123, false},
      {"empty.tap", 0, false},
      {"art.mlt", 12288, true},
      {"art.mlt", 12287, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.may, MayHoldScreen(c.name, c.size)) << c.name;
}

TEST(FormRegistry, EveryFormHasANameAnExtensionAndARenderer) {
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    const ScreenFormat& f = *forms[i];
    EXPECT_TRUE(f.name && *f.name);
    EXPECT_TRUE(f.extensions && *f.extensions) << f.name;
    EXPECT_TRUE(f.render) << f.name;
    EXPECT_TRUE(f.bytes > 0 || f.probe) << f.name;
    EXPECT_LE(f.bytes, kLargestScreenBody) << f.name;
    EXPECT_LE(f.colours, kMaxPictureColours) << f.name;
    // Two forms of one size need an extension to tell them apart.
    for (size_t j = 0; j < i; ++j) {
      if (!f.probe && forms[j]->bytes == f.bytes) {
        EXPECT_TRUE(f.byExtension || forms[j]->byExtension) << f.name << " " << forms[j]->name;
      }
    }
  }
}

}  // namespace
