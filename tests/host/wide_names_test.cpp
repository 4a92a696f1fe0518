// A name in any alphabet reaches the rules as UTF-8 from all three front ends
// (the viewer and the thumbnail handler convert Windows' UTF-16, mirn-convert
// keeps Linux's bytes): what a file is must not depend on the letters before
// its extension.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/screen_file.h"

namespace {

TEST(WideNames, TheFormOfAFileDoesNotHangOnTheLettersOfItsName) {
  const char* const stems[] = {"screen",   "Экран заставки", "Папка [1] (x) & b",
                               "Ωμέγα.v2", "écran déjà vu",  "𝄞 clef"};
  struct Form {
    const char* extension;
    size_t bytes;
    bool screen;  // read as one under a plain name
  } forms[] = {{".scr", 6912, true},  {".SCR", 6144, true},  {".mlt", 12288, true},
               {".bsc", 11136, true}, {".img", 13824, true}, {".scr", 12289, true},
               {".scr", 5000, false}, {".tap", 5000, false}};
  for (const Form& form : forms) {
    std::vector<uint8_t> bytes(form.bytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 7);
    std::string plainForm;
    bool plainHolds = false, plainRead = false;
    for (const char* stem : stems) {
      const std::string name = std::string(stem) + form.extension;
      MemoryBytes memory = {bytes.data(), bytes.size()};
      std::vector<uint8_t> body(kLargestScreenBody, 0);
      FileScreen screen{};
      const bool read = ReadFirstScreen(MemorySource(&memory), name.c_str(), body.data(), &screen);
      const bool holds = MayHoldScreen(name.c_str(), bytes.size());
      const std::string got = read ? screen.format->name : "(none)";
      if (stem == stems[0]) {
        EXPECT_EQ(form.screen, read) << name;
        plainForm = got;
        plainHolds = holds;
        plainRead = read;
        continue;
      }
      EXPECT_EQ(plainRead, read) << name;
      EXPECT_EQ(plainForm, got) << name;
      EXPECT_EQ(plainHolds, holds) << name;
    }
  }
}

}  // namespace
