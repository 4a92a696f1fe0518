// The guide users read in Notepad: lines that fit its width, and every form and
// container the tables hold named in it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"

namespace {

constexpr size_t kGuideColumns = 78;

std::string ReadGuide() {
  std::ifstream in(MIRN_SOURCE_DIR "/res/mirn.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ';');) out.push_back(part);
  return out;
}

TEST(Guide, EveryLineFitsSeventyEightColumns) {
  const std::string guide = ReadGuide();
  ASSERT_FALSE(guide.empty());
  std::stringstream in(guide);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    EXPECT_LE(line.size(), kGuideColumns) << "line " << number << ": " << line;
  }
}

TEST(Guide, NamesEveryExtensionOfTheFormsAndContainers) {
  const std::string guide = ReadGuide();
  std::vector<std::string> extensions;
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    for (const std::string& e : Split(forms[i]->extensions)) extensions.push_back(e);
  const ContainerFormat* const* containers = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i)
    for (const std::string& e : Split(containers[i]->extensions)) extensions.push_back(e);
  ASSERT_FALSE(extensions.empty());
  for (const std::string& e : extensions) EXPECT_NE(std::string::npos, guide.find("*." + e)) << e;
}

}  // namespace
