// What the README and the manual page say against what the program is: the
// form table against the registry, every option of --help in both, and the
// page, made from the README, read by man without a warning.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/forms/screen_format.h"
#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

const std::string kSourceDir = fs::path(__FILE__).parent_path().parent_path().parent_path().string();

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The README's mirn-convert section, up to the next top-level heading.
std::string ConvertSection() {
  const std::string readme = ReadText(kSourceDir + "/README.md");
  const size_t start = readme.find("\n## mirn-convert\n");
  if (start == std::string::npos) return std::string();
  const size_t end = readme.find("\n## ", start + 1);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '|' && row[i - 1] != '\\') {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

TEST(ConvertDocs, TheReadmeFormTableIsTheRegistry) {
  const std::string section = ConvertSection();
  ASSERT_FALSE(section.empty());
  std::istringstream in(section);
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (StartsWith(line, "| form | bytes | extensions |")) {
      inTable = true;
      std::getline(in, line);  // the dashes
      continue;
    }
    if (!inTable) continue;
    if (!StartsWith(line, "|")) break;
    const std::vector<std::string> cells = Cells(line);
    rows.push_back({cells.at(0), cells.at(1), cells.at(2)});
  }
  std::vector<std::vector<std::string>> want;
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i) {
    std::string extensions = forms[i]->extensions;
    for (size_t p; (p = extensions.find(';')) != std::string::npos;) extensions.replace(p, 1, ", ");
    want.push_back({forms[i]->name, forms[i]->bytes ? std::to_string(forms[i]->bytes) : "header",
                    extensions});
  }
  EXPECT_EQ(want, rows);
}

// Every option --help lists, as "--name" or "-x".
std::set<std::string> HelpOptions() {
  const RunResult run = RunConvert({"--help"});
  EXPECT_EQ(0, run.status);
  std::set<std::string> options;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find_first_not_of(' ');
    if (a == std::string::npos || line[a] != '-') continue;
    std::istringstream words(line.substr(a));
    std::string word;
    words >> word;
    for (size_t start = 0; start < word.size();) {
      size_t comma = word.find(',', start);
      if (comma == std::string::npos) comma = word.size();
      options.insert(word.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return options;
}

TEST(ConvertDocs, EveryOptionOfTheHelpIsInTheReadmeAndThePage) {
  const std::set<std::string> options = HelpOptions();
  ASSERT_GE(options.size(), 12u);
  const std::string section = ConvertSection();
  const std::string page =
      ReadText((fs::path(MIRN_CONVERT_PROGRAM).parent_path() / "mirn-convert.1").string());
  ASSERT_FALSE(page.empty());
  for (const std::string& option : options) {
    EXPECT_NE(std::string::npos, section.find("`" + option)) << option;
    std::string escaped;
    for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(std::string::npos, page.find("\\fB" + escaped)) << option;
  }
}

TEST(ConvertDocs, ManReadsThePageWithoutAWarning) {
  const std::string page = (fs::path(MIRN_CONVERT_PROGRAM).parent_path() / "mirn-convert.1").string();
  RunSetup setup;
  setup.program = "man";
  setup.environment = {"MANWIDTH=80", "MAN_KEEP_FORMATTING=0"};
  const RunResult run = RunWith(setup, {"man", "--warnings", "-l", page});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_TRUE(run.lines.empty()) << Lines(run);
  // Bold and underlined text come as overstrikes: a character, a backspace, the character.
  std::string text;
  for (char c : run.out) {
    if (c == '\b') {
      if (!text.empty()) text.pop_back();
      continue;
    }
    text += c;
  }
  EXPECT_NE(std::string::npos, text.find("EXIT STATUS")) << text.substr(0, 400);
  EXPECT_NE(std::string::npos, text.find("--giga blend|flicker")) << text.substr(0, 400);
}

}  // namespace
