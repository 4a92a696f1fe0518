// The Open dialog's types, held equal to the tables of forms and containers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"
#include "viewer/open_types.h"

namespace {

std::vector<std::string> FilterParts(const char* filter) {
  std::vector<std::string> parts;
  for (const char* p = filter; *p; p += std::strlen(p) + 1) parts.push_back(p);
  return parts;
}

bool Lists(const std::string& patterns, const std::string& extension) {
  return (";" + patterns + ";").find(";*." + extension + ";") != std::string::npos;
}

std::vector<std::string> Split(const char* list) {
  std::vector<std::string> out;
  std::string all = list;
  for (size_t at = 0; at <= all.size();) {
    const size_t end = all.find(';', at);
    out.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(OpenTypes, ScreenFilesFirstAllFilesLastAndEveryExtensionOfTheTablesBetween) {
  char filter[kOpenFilterBytes];
  ASSERT_TRUE(MakeOpenFilter(filter, sizeof filter));
  const std::vector<std::string> parts = FilterParts(filter);
  ASSERT_EQ(8u, parts.size());
  EXPECT_EQ("ZX Screen Files (*.scr;*.$c)", parts[0]);
  EXPECT_EQ("*.scr;*.$c", parts[1]);
  EXPECT_EQ(0u, parts[4].find("Tapes, disks and snapshots (")) << parts[4];
  EXPECT_EQ("All Files", parts[6]);
  EXPECT_EQ("*.*", parts[7]);
  for (size_t i = 2; i < 6; i += 2)
    EXPECT_EQ(parts[i], std::string(i == 2 ? "Other screen forms" : "Tapes, disks and snapshots") +
                            " (" + parts[i + 1] + ")");

  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    for (const std::string& e : Split(forms[i]->extensions))
      EXPECT_TRUE(Lists(parts[1], e) || Lists(parts[3], e)) << forms[i]->name << " " << e;
  const ContainerFormat* const* containers = ContainerFormats(&count);
  ASSERT_EQ(13u, count);
  for (size_t i = 0; i < count; ++i)
    for (const std::string& e : Split(containers[i]->extensions))
      EXPECT_TRUE(Lists(parts[5], e)) << containers[i]->name << " " << e;
  EXPECT_EQ("*.tap;*.tzx;*.pzx;*.trd;*.scl;*.dsk;*.sna;*.z80;*.szx;*.sp;*.rzx;*.zip;*.gz", parts[5]);
  // No pattern twice, and none of the screen files' own in the further forms.
  EXPECT_FALSE(Lists(parts[3], "scr"));
}

TEST(OpenTypes, AFilterTooLongForItsBlockIsRefused) {
  char small[40];
  EXPECT_FALSE(MakeOpenFilter(small, sizeof small));
}

}  // namespace
