// The file types the package names and the thumbnailer entry that takes them,
// held against the forms' and containers' tables and against the system's own
// database of globs (shared-mime-info's globs2): every extension that Mirn
// reads and no other type claims is claimed, by the type its kind gets, and
// no glob that another type has is taken from it.
#include <gtest/gtest.h>
#include <fnmatch.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/forms/screen_format.h"
#include "thumbs/handled_extensions.h"

namespace {

constexpr char kScreenType[] = "image/x-zx-spectrum-screen";
constexpr char kContainerTypePrefix[] = "application/x-spectrum-";
constexpr char kSystemGlobs[] = "/usr/share/mime/globs2";
// Archives belong to every program that opens them.
const std::set<std::string> kEveryonesExtensions = {"zip", "gz"};
// A snapshot form that no release of shared-mime-info names a type for.
const std::set<std::string> kUnnamedExtensions = {"sp"};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// Each type of mirn.xml and its globs.
std::map<std::string, std::vector<std::string>> ReadPackageTypes() {
  const std::string xml = ReadText(MIRN_SOURCE_DIR "/thumbs/linux/mirn.xml");
  std::map<std::string, std::vector<std::string>> types;
  const std::regex type("<mime-type type=\"([^\"]+)\">([\\s\\S]*?)</mime-type>");
  const std::regex glob("<glob pattern=\"([^\"]+)\"/>");
  for (std::sregex_iterator t(xml.begin(), xml.end(), type), end; t != end; ++t) {
    const std::string body = (*t)[2];
    std::vector<std::string>& globs = types[(*t)[1]];
    for (std::sregex_iterator g(body.begin(), body.end(), glob); g != end; ++g)
      globs.push_back((*g)[1]);
  }
  return types;
}

struct SystemGlob {
  std::string type, pattern;
};

// weight:type:pattern[:flags], every type but the package's own.
std::vector<SystemGlob> ReadOtherTypesGlobs(const std::set<std::string>& own) {
  std::vector<SystemGlob> globs;
  std::istringstream in(ReadText(kSystemGlobs));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const size_t third = line.find(':', second + 1);
    SystemGlob glob{line.substr(first + 1, second - first - 1),
                    line.substr(second + 1, third == std::string::npos ? std::string::npos
                                                                       : third - second - 1)};
    if (!own.count(glob.type)) globs.push_back(glob);
  }
  return globs;
}

// A file named with the extension, as a glob would be tried on it, in any case.
bool GlobTakes(const std::string& pattern, const std::string& extension) {
  const std::string name = "Some Game." + extension;
  return fnmatch(Lower(pattern).c_str(), Lower(name).c_str(), 0) == 0;
}

std::set<std::string> ContainerExtensions() {
  std::set<std::string> extensions;
  size_t count = 0;
  const ContainerFormat* const* containers = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i) {
    std::istringstream list(containers[i]->extensions);
    for (std::string e; std::getline(list, e, ';');) extensions.insert(e);
  }
  return extensions;
}

std::vector<std::string> HandledExtensionList() {
  HandledExtensions handled;
  ListHandledExtensions(&handled);
  return std::vector<std::string>(handled.names, handled.names + handled.count);
}

TEST(MimeTypes, EveryExtensionNoOtherTypeClaimsIsClaimedByItsKindsType) {
  std::ifstream database(kSystemGlobs);
  ASSERT_TRUE(database.good()) << kSystemGlobs << " is missing: install shared-mime-info";
  const auto types = ReadPackageTypes();
  std::set<std::string> own;
  for (const auto& t : types) own.insert(t.first);
  const std::vector<SystemGlob> others = ReadOtherTypesGlobs(own);
  ASSERT_GT(others.size(), 500u) << "the system's database is not read right";
  const std::set<std::string> containers = ContainerExtensions();
  const std::vector<std::string> extensions = HandledExtensionList();
  ASSERT_GT(extensions.size(), 30u);
  std::set<std::string> takenByOthers;
  for (const std::string& extension : extensions) {
    std::string other;
    for (const SystemGlob& glob : others)
      if (GlobTakes(glob.pattern, extension)) other = glob.type + " (" + glob.pattern + ")";
    std::vector<std::string> claimants;
    for (const auto& t : types)
      for (const std::string& pattern : t.second)
        if (GlobTakes(pattern, extension)) claimants.push_back(t.first);
    SCOPED_TRACE("." + extension);
    if (!other.empty() || kEveryonesExtensions.count(extension) ||
        kUnnamedExtensions.count(extension)) {
      EXPECT_TRUE(claimants.empty()) << "claimed, though the system gives it " << other;
      if (!other.empty()) takenByOthers.insert(extension);
      continue;
    }
    ASSERT_EQ(1u, claimants.size());
    EXPECT_EQ(containers.count(extension) ? kContainerTypePrefix + extension : kScreenType,
              claimants[0]);
  }
  // The ones Debian 12 gives other types, so that the check is seen to bite.
  for (const char* taken : {"img", "rgb", "stl", "sxg", "3"})
    EXPECT_TRUE(takenByOthers.count(taken)) << "." << taken << " is not another type's here";
}

TEST(MimeTypes, EveryGlobIsOneOfAHandledExtension) {
  const std::vector<std::string> extensions = HandledExtensionList();
  const std::set<std::string> handled(extensions.begin(), extensions.end());
  size_t globs = 0;
  for (const auto& t : ReadPackageTypes()) {
    EXPECT_FALSE(t.second.empty()) << t.first;
    for (const std::string& pattern : t.second) {
      ++globs;
      EXPECT_EQ(0u, pattern.rfind("*.", 0)) << pattern;
      EXPECT_TRUE(handled.count(pattern.substr(2))) << t.first << " claims " << pattern;
    }
  }
  EXPECT_GT(globs, 20u);
}

TEST(MimeTypes, TheThumbnailerEntryTakesEveryTypeAndRunsTheProgramAsFileManagersDo) {
  const std::string entry = ReadText(MIRN_SOURCE_DIR "/thumbs/linux/mirn.thumbnailer");
  std::istringstream in(entry);
  std::map<std::string, std::string> keys;
  std::string group;
  std::getline(in, group);
  EXPECT_EQ("[Thumbnailer Entry]", group);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    ASSERT_NE(std::string::npos, equals) << line;
    EXPECT_TRUE(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << line;
  }
  EXPECT_EQ("mirn-thumbnailer", keys["TryExec"]);
  EXPECT_EQ("mirn-thumbnailer -s %s %u %o", keys["Exec"]);
  const std::string& list = keys["MimeType"];
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(';', list.back());
  std::set<std::string> listed;
  std::istringstream types(list);
  for (std::string type; std::getline(types, type, ';');) EXPECT_TRUE(listed.insert(type).second);
  std::set<std::string> named;
  for (const auto& t : ReadPackageTypes()) named.insert(t.first);
  EXPECT_EQ(named, listed);
  EXPECT_EQ(3u, keys.size());
}

}  // namespace
