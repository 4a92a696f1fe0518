// What the README and the manual page say against what the program is: the
// form table against the registry, the palette table against core's colours,
// every option of --help in both and in the synopsis, the pages SEE ALSO names,
// and the page, made from the README, read by man without a warning.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/forms/screen_format.h"
#include "core/palettes.h"
#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

const std::string kSourceDir =
    fs::path(__FILE__).parent_path().parent_path().parent_path().string();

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
    want.push_back(
        {forms[i]->name, forms[i]->bytes ? std::to_string(forms[i]->bytes) : "header", extensions});
  }
  EXPECT_EQ(want, rows);
}

// The lines of one part of the section, from its "**HEADING**" to the next.
std::vector<std::string> SectionPart(const std::string& heading) {
  std::istringstream in(ConvertSection());
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool isHeading =
        StartsWith(line, "**") && line.size() > 4 && line.compare(line.size() - 2, 2, "**") == 0;
    if (isHeading) {
      inside = line == "**" + heading + "**";
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// Each option line of --help, as its names ("-f", "--format").
std::vector<std::vector<std::string>> HelpOptionGroups() {
  const RunResult run = RunConvert({"--help"});
  EXPECT_EQ(0, run.status);
  std::vector<std::vector<std::string>> groups;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    // An option's line begins two columns in; its words, wrapped, further.
    const size_t a = line.find_first_not_of(' ');
    if (a != 2 || line[a] != '-') continue;
    std::istringstream words(line.substr(a));
    std::string word;
    words >> word;
    std::vector<std::string> names;
    for (size_t start = 0; start < word.size();) {
      size_t comma = word.find(',', start);
      if (comma == std::string::npos) comma = word.size();
      names.push_back(word.substr(start, comma - start));
      start = comma + 1;
    }
    groups.push_back(names);
  }
  return groups;
}

// Every option --help lists, as "--name" or "-x".
std::set<std::string> HelpOptions() {
  std::set<std::string> options;
  for (const std::vector<std::string>& names : HelpOptionGroups())
    options.insert(names.begin(), names.end());
  return options;
}

std::string PagePath() {
  return (fs::path(MIRN_CONVERT_PROGRAM).parent_path() / "mirn-convert.1").string();
}

TEST(ConvertDocs, EveryOptionOfTheHelpIsInTheReadmeAndThePage) {
  const std::set<std::string> options = HelpOptions();
  ASSERT_GE(options.size(), 12u);
  const std::string section = ConvertSection();
  const std::string page = ReadText(PagePath());
  ASSERT_FALSE(page.empty());
  for (const std::string& option : options) {
    EXPECT_NE(std::string::npos, section.find("`" + option)) << option;
    std::string escaped;
    for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(std::string::npos, page.find("\\fB" + escaped)) << option;
  }
}

// The synopsis is the command's forms alone, in one block, and names every
// option of --help (one name of each) and no other.
TEST(ConvertDocs, TheSynopsisIsTheCommandWithEveryOptionOfTheHelp) {
  std::vector<std::string> lines;
  for (const std::string& line : SectionPart("SYNOPSIS"))
    if (!line.empty()) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(StartsWith(lines.front(), "```")) << lines.front();
  EXPECT_TRUE(StartsWith(lines.back(), "```")) << lines.back();
  std::set<std::string> named;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool continued = i > 1 && StartsWith(line, " ");
    EXPECT_TRUE(StartsWith(line, "mirn-convert ") || continued) << line;
    for (size_t at = 0; (at = line.find('-', at)) != std::string::npos;) {
      const bool starts = at == 0 || std::strchr(" [|", line[at - 1]) != nullptr;
      size_t end = at;
      while (end < line.size() && (line[end] == '-' || std::isalpha(uint8_t(line[end])))) ++end;
      if (starts && end > at + 1) named.insert(line.substr(at, end - at));
      at = end > at ? end : at + 1;
    }
  }
  const std::vector<std::vector<std::string>> groups = HelpOptionGroups();
  ASSERT_GE(groups.size(), 12u);
  std::set<std::string> known;
  for (const std::vector<std::string>& names : groups) {
    bool shown = false;
    for (const std::string& name : names) shown = shown || named.count(name) > 0;
    EXPECT_TRUE(shown) << names.back() << " of --help is not in the synopsis";
    known.insert(names.begin(), names.end());
  }
  for (const std::string& name : named)
    EXPECT_EQ(1u, known.count(name)) << name << " of the synopsis is not in --help";
}

// The README's palette table, levels as it gives them, is the colour tables
// the program writes.
TEST(ConvertDocs, ThePaletteTableIsTheColoursOfThePalettes) {
  const char* const kColourNames[] = {"blue", "red", "magenta", "green", "cyan", "yellow", "white"};
  std::map<int, std::vector<uint8_t>> tables;
  for (const std::string& line : SectionPart("DESCRIPTION")) {
    if (!StartsWith(line, "| `--palette ")) continue;
    const std::vector<std::string> cells = Cells(line);
    ASSERT_EQ(4u, cells.size()) << line;
    const int palette = std::atoi(cells[0].c_str() + std::strlen("`--palette "));
    const int normal = std::atoi(cells[1].c_str());
    int bright[8] = {};
    if (cells[2].find_first_not_of("0123456789") == std::string::npos) {
      for (int colour = 1; colour < 8; ++colour) bright[colour] = std::atoi(cells[2].c_str());
    } else {
      std::istringstream in(cells[2]);
      for (std::string name, level; in >> name >> level;) {
        int colour = 0;
        for (int c = 1; c < 8; ++c)
          if (name == kColourNames[c - 1]) colour = c;
        ASSERT_NE(0, colour) << name << " in " << line;
        EXPECT_EQ(0, bright[colour]) << name << " twice in " << line;
        bright[colour] = std::atoi(level.c_str());
      }
    }
    std::vector<uint8_t> table(kColourTableBytes, 0);
    for (int colour = 1; colour < 8; ++colour) {
      ASSERT_NE(0, bright[colour]) << kColourNames[colour - 1] << " has no bright level: " << line;
      for (int shade = 0; shade < 2; ++shade) {
        const int level = shade ? bright[colour] : normal;
        uint8_t* quad = &table[size_t(4 * (colour + 8 * shade))];
        quad[0] = (colour & 1) ? uint8_t(level) : 0;  // blue
        quad[1] = (colour & 4) ? uint8_t(level) : 0;  // green
        quad[2] = (colour & 2) ? uint8_t(level) : 0;  // red
      }
    }
    EXPECT_TRUE(tables.emplace(palette, table).second) << "palette " << palette << " twice";
  }
  ASSERT_EQ(size_t(kPaletteCount), tables.size());
  for (int palette = 1; palette <= kPaletteCount; ++palette) {
    ASSERT_EQ(1u, tables.count(palette)) << "no row for palette " << palette;
    const std::vector<uint8_t> want(kPaletteTables[palette - 1],
                                    kPaletteTables[palette - 1] + kColourTableBytes);
    EXPECT_EQ(want, tables[palette]) << "palette " << palette;
  }
}

// Every page SEE ALSO names, as `name`(section), is one man finds, and the
// page carries the part.
TEST(ConvertDocs, EveryPageSeeAlsoNamesIsThere) {
  std::string text;
  for (const std::string& line : SectionPart("SEE ALSO")) text += line + "\n";
  size_t pages = 0;
  for (size_t at = 0; (at = text.find("`(", at)) != std::string::npos; ++at) {
    const size_t open = text.rfind('`', at - 1);
    ASSERT_NE(std::string::npos, open);
    const std::string name = text.substr(open + 1, at - open - 1);
    const size_t close = text.find(')', at);
    ASSERT_NE(std::string::npos, close);
    const std::string section = text.substr(at + 2, close - at - 2);
    RunSetup setup;
    setup.program = "man";
    const RunResult run = RunWith(setup, {"man", "-w", section, name});
    EXPECT_EQ(0, run.status) << name << "(" << section << "): " << Lines(run);
    ++pages;
  }
  EXPECT_GE(pages, 1u) << text;
  const std::string page = ReadText(PagePath());
  EXPECT_NE(std::string::npos, page.find("\n.SH SEE ALSO\n"));
  EXPECT_NE(std::string::npos, page.find("\n.SH SYNOPSIS\n"));
}

// The page as man shows it at 80 columns. Bold and underlined text come as
// overstrikes: a character, a backspace, the character.
std::string PageAtEighty(RunResult* run) {
  RunSetup setup;
  setup.program = "man";
  setup.environment = {"MANWIDTH=80", "MAN_KEEP_FORMATTING=0"};
  *run = RunWith(setup, {"man", "--warnings", "-l", PagePath()});
  std::string text;
  for (char c : run->out) {
    if (c == '\b') {
      if (!text.empty()) text.pop_back();
      continue;
    }
    text += c;
  }
  return text;
}

TEST(ConvertDocs, ManReadsThePageWithoutAWarning) {
  RunResult run;
  const std::string text = PageAtEighty(&run);
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_TRUE(run.lines.empty()) << Lines(run);
  EXPECT_NE(std::string::npos, text.find("EXIT STATUS")) << text.substr(0, 400);
  EXPECT_NE(std::string::npos, text.find("--giga blend|flicker")) << text.substr(0, 400);
}

// The columns a line takes on a terminal: tabs to the next multiple of 8, and
// each UTF-8 sequence one column.
size_t Columns(const std::string& line) {
  size_t columns = 0;
  for (char c : line) {
    if (c == '\t')
      columns = (columns / 8 + 1) * 8;
    else if ((uint8_t(c) & 0xC0) != 0x80)
      ++columns;
  }
  return columns;
}

TEST(ConvertDocs, ThePageAndTheHelpFitEightyColumns) {
  RunResult page;
  const std::string pageText = PageAtEighty(&page);
  const RunResult help = RunConvert({"--help"});
  ASSERT_EQ(0, help.status);
  const struct {
    const char* what;
    std::string text;
    size_t leastLines;
  } kTexts[] = {{"man page", pageText, 150}, {"--help", help.out, 60}};
  for (const auto& t : kTexts) {
    std::istringstream in(t.text);
    size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
      EXPECT_LE(Columns(line), 80u) << t.what << ": " << line;
    EXPECT_GE(lines, t.leastLines) << t.what;
  }
}

// The forms of --help stand in columns: each row's size at one column.
TEST(ConvertDocs, TheFormsOfTheHelpStandInLine) {
  const RunResult help = RunConvert({"--help"});
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  std::set<size_t> sizeColumns;
  std::istringstream in(help.out);
  size_t rows = 0;
  for (std::string line; std::getline(in, line);) {
    // The form a row names is the longest name it begins with.
    const ScreenFormat* form = nullptr;
    for (size_t i = 0; i < count; ++i)
      if (StartsWith(line, std::string("  ") + forms[i]->name + " ") &&
          (!form || std::strlen(forms[i]->name) > std::strlen(form->name)))
        form = forms[i];
    if (!form) continue;
    const size_t at = line.find_first_not_of(' ', 2 + std::strlen(form->name));
    ASSERT_NE(std::string::npos, at) << line;
    EXPECT_EQ(form->bytes ? std::to_string(form->bytes) : "header",
              line.substr(at, line.find(' ', at) - at))
        << line;
    sizeColumns.insert(at);
    ++rows;
  }
  EXPECT_EQ(count, rows);
  EXPECT_EQ(1u, sizeColumns.size());
}

}  // namespace
