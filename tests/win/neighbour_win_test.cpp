// Next and Prev in real folders: files of every kind in a temporary folder, the
// search run from inside it, as the viewer runs it after changing directory.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace {

using wintest::CurrentDirectory;
using wintest::TempFolder;

enum class Kind { kRaw, kHobeta, kBadHobeta, kSmall, kEmpty, kFolder };

struct File {
  std::string name;
  Kind kind;
};

bool IsScreen(Kind kind) {
  return kind == Kind::kRaw || kind == Kind::kHobeta;
}

bool Make(const TempFolder& dir, const File& file) {
  const std::string path = dir / file.name;
  static const std::vector<uint8_t> screen = ref::RandomScreen(3);
  switch (file.kind) {
    case Kind::kRaw:
      return wintest::WriteBytes(path, screen);
    case Kind::kHobeta:
      return wintest::WriteBytes(path, wintest::Hobeta(screen));
    // Of a Hobeta screen's size, but its lengths do not say 6912 twice.
    case Kind::kBadHobeta:
      return wintest::WriteBytes(path, wintest::Hobeta(screen, 6912, 0));
    case Kind::kSmall:
      return wintest::WriteBytes(path, std::vector<uint8_t>(100, 0x47));
    case Kind::kEmpty:
      return wintest::WriteBytes(path, {});
    case Kind::kFolder:
      return CreateDirectoryA(path.c_str(), nullptr) != 0;
  }
  return false;
}

// The neighbour in the current directory, or "" when the search finds none.
std::string Neighbour(int direction, const std::string& current) {
  char name[kPathBytes];
  std::memset(name, 0x5A, sizeof name);
  if (!FindNeighbourFile(direction, current.c_str(), name)) return "";
  if (std::memchr(name, 0, sizeof name) == nullptr) return "(unterminated)";
  return name;
}

const char* DirectionName(int direction) {
  return direction == kNext ? "Next" : "Prev";
}

// Another program's handle on a file, which keeps the unshared probe out.
class Holder {
 public:
  explicit Holder(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  ~Holder() { Release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

TEST(NeighbourWin, ChoosesTheNearestScreenOfTheFolder) {
  const std::vector<File> three = {
      {"A.SCR", Kind::kRaw}, {"b.scr", Kind::kRaw}, {"C.scr", Kind::kRaw}};
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* current;
    int direction;
    const char* expected;
  } cases[] = {
      {"case is ignored", three, "b.scr", kNext, "C.scr"},
      {"case is ignored", three, "b.scr", kPrev, "A.SCR"},
      {"nothing after the last", three, "C.scr", kNext, ""},
      {"nothing before the first", three, "A.SCR", kPrev, ""},
      // The comparison is with the name passed in, not with a file found for it.
      {"the current name in another case", three, "B.SCR", kNext, "C.scr"},
      {"the current name in another case", three, "B.SCR", kPrev, "A.SCR"},
      {"the current name without its extension", three, "b", kNext, "b.scr"},
      {"the current name without its extension", three, "b", kPrev, "A.SCR"},
      {"the current name without its extension", three, "c", kPrev, "b.scr"},
      {"a current file that is gone", three, "bb.scr", kNext, "C.scr"},
      {"any name of a screen's size",
       {{"b.scr", Kind::kRaw}, {"notes.txt", Kind::kRaw}, {"z.scr", Kind::kRaw}},
       "b.scr",
       kNext,
       "notes.txt"},
      {"any name of a screen's size",
       {{"b.scr", Kind::kRaw}, {"notes.txt", Kind::kRaw}, {"z.scr", Kind::kRaw}},
       "z.scr",
       kPrev,
       "notes.txt"},
      {"other sizes are passed over",
       {{"a.scr", Kind::kRaw},
        {"m.scr", Kind::kEmpty},
        {"x.scr", Kind::kSmall},
        {"z.scr", Kind::kRaw}},
       "a.scr",
       kNext,
       "z.scr"},
      {"other sizes are passed over",
       {{"a.scr", Kind::kRaw},
        {"m.scr", Kind::kEmpty},
        {"x.scr", Kind::kSmall},
        {"z.scr", Kind::kRaw}},
       "z.scr",
       kPrev,
       "a.scr"},
      {"a bad Hobeta header is passed over",
       {{"a.scr", Kind::kRaw},
        {"b.$c", Kind::kBadHobeta},
        {"c.$c", Kind::kHobeta},
        {"d.scr", Kind::kRaw}},
       "a.scr",
       kNext,
       "c.$c"},
      {"a bad Hobeta header is passed over",
       {{"a.scr", Kind::kRaw},
        {"c.$c", Kind::kHobeta},
        {"d.$c", Kind::kBadHobeta},
        {"e.scr", Kind::kRaw}},
       "e.scr",
       kPrev,
       "c.$c"},
      {"a folder with a screen's name is passed over",
       {{"a.scr", Kind::kRaw}, {"b.scr", Kind::kFolder}, {"c.scr", Kind::kRaw}},
       "a.scr",
       kNext,
       "c.scr"},
      // Wherever '.' sorts, these lie on one side of m.scr or the other.
      {"names beginning with a dot are never chosen",
       {{".a.scr", Kind::kRaw}, {".z.scr", Kind::kHobeta}, {"m.scr", Kind::kRaw}},
       "m.scr",
       kNext,
       ""},
      {"names beginning with a dot are never chosen",
       {{".a.scr", Kind::kRaw}, {".z.scr", Kind::kHobeta}, {"m.scr", Kind::kRaw}},
       "m.scr",
       kPrev,
       ""},
      {"an empty folder", {}, "a.scr", kNext, ""},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    for (const File& f : c.files) ASSERT_TRUE(Make(dir, f)) << f.name;
    CurrentDirectory inside(dir.path());
    EXPECT_EQ(c.expected, Neighbour(c.direction, c.current))
        << c.what << ": " << DirectionName(c.direction) << " from " << c.current;
  }
}

TEST(NeighbourWin, LockedNearestIsPassedOverUntilReleased) {
  // A file that changes between the listing and the probe cannot be staged at will;
  // a file held open by another handle fails the probe the same way.
  TempFolder dir;
  for (const char* name : {"a.scr", "b.scr", "c.$c", "d.scr"})
    ASSERT_TRUE(Make(dir, {name, name[2] == '$' ? Kind::kHobeta : Kind::kRaw}));
  CurrentDirectory inside(dir.path());
  {
    Holder b(dir / "b.scr"), c(dir / "c.$c");
    ASSERT_TRUE(b.held() && c.held());
    EXPECT_EQ("d.scr", Neighbour(kNext, "a.scr"));
    EXPECT_EQ("a.scr", Neighbour(kPrev, "d.scr"));
    c.Release();
    EXPECT_EQ("c.$c", Neighbour(kNext, "a.scr"));
    EXPECT_EQ("c.$c", Neighbour(kPrev, "d.scr"));
    Holder d(dir / "d.scr");
    ASSERT_TRUE(d.held());
    EXPECT_EQ("", Neighbour(kNext, "c.$c")) << "the only candidate is held";
  }
  EXPECT_EQ("b.scr", Neighbour(kNext, "a.scr"));
  EXPECT_EQ("d.scr", Neighbour(kNext, "c.$c"));
  // The search itself leaves nothing open: the chosen file can go at once.
  EXPECT_TRUE(DeleteFileA((dir / "b.scr").c_str()));
  EXPECT_EQ("c.$c", Neighbour(kNext, "a.scr"));
}

TEST(NeighbourWin, FileOfFourGigabytesAndAScreenIsPassedOver) {
  // Its listed low size is 6912, so it is a candidate; opening it must show what it is.
  TempFolder dir;
  ASSERT_TRUE(Make(dir, {"a.scr", Kind::kRaw}));
  ASSERT_TRUE(Make(dir, {"c.scr", Kind::kRaw}));
  {
    HANDLE f = CreateFileA((dir / "b.scr").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    // Sparse where the file system allows, so that no 4 GiB are written out.
    DWORD unused = 0;
    DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = 0x100000000LL + 6912;
    const bool sized = SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    CloseHandle(f);
    ASSERT_TRUE(sized);
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((dir / "b.scr").c_str(), GetFileExInfoStandard, &data));
  ASSERT_EQ(1u, data.nFileSizeHigh);
  ASSERT_EQ(6912u, data.nFileSizeLow);

  CurrentDirectory inside(dir.path());
  EXPECT_EQ("c.scr", Neighbour(kNext, "a.scr"));
  EXPECT_EQ("a.scr", Neighbour(kPrev, "c.scr"));
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The plain procedure the listing's sizes save work over: every entry of the
// folder in the direction is opened, and the nearest that reads as a screen kept.
std::string ProbeEveryCandidate(int direction, const std::string& current) {
  std::string best;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return best;
  do {
    const char* name = entry.cFileName;
    if (name[0] == '.') continue;
    const int c = Sign(lstrcmpiA(current.c_str(), name));
    if (c == 0 || c + direction != 0) continue;
    if (!ProbeScreenFile(name)) continue;
    if (best.empty() || Sign(lstrcmpiA(best.c_str(), name)) == direction) best = name;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return best;
}

// What the folder was made to hold: the nearest screen that nobody holds open.
std::string Expected(int direction, const std::string& current, const std::vector<File>& files,
                     const std::set<std::string>& held) {
  std::string best;
  for (const File& f : files) {
    if (!IsScreen(f.kind) || f.name[0] == '.' || held.count(f.name)) continue;
    const int c = Sign(lstrcmpiA(current.c_str(), f.name.c_str()));
    if (c == 0 || c + direction != 0) continue;
    if (best.empty() || Sign(lstrcmpiA(best.c_str(), f.name.c_str())) == direction) best = f.name;
  }
  return best;
}

TEST(NeighbourWin, RandomFoldersAgreeWithProbingEveryCandidate) {
  std::mt19937 rng(77031);
  const char kAlphabet[] = "abcABC01-_";
  const char* const kExtensions[] = {".scr", ".SCR", ".$c", ".$C", ".txt", ""};
  auto randomBase = [&]() {
    std::string base;
    const int length = 1 + int(rng() % 4);
    for (int i = 0; i < length; ++i) base += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    return base;
  };
  auto otherCase = [&](std::string name) {
    for (char& ch : name) {
      if (std::isalpha(static_cast<unsigned char>(ch)) && rng() % 2) ch = char(ch ^ 0x20);
    }
    return name;
  };
  int queries = 0, found = 0, pastHeld = 0;
  for (int folder = 0; folder < 30; ++folder) {
    TempFolder dir;
    std::vector<File> files;
    std::set<std::string> taken;  // the names in lower case: one file per name, as on Windows
    const int count = 20 + int(rng() % 21);
    while (int(files.size()) < count) {
      std::string name = (rng() % 12 == 0 ? "." : "") + randomBase() + kExtensions[rng() % 6];
      std::string lower = name;
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (!taken.insert(lower).second) continue;
      static const Kind kKinds[] = {Kind::kRaw,    Kind::kRaw,    Kind::kRaw,
                                    Kind::kHobeta, Kind::kHobeta, Kind::kBadHobeta,
                                    Kind::kSmall,  Kind::kEmpty,  Kind::kFolder};
      files.push_back({name, kKinds[rng() % (sizeof kKinds / sizeof kKinds[0])]});
      ASSERT_TRUE(Make(dir, files.back())) << name;
    }
    std::set<std::string> held;
    std::vector<std::unique_ptr<Holder>> holders;
    for (const File& f : files) {
      if (f.kind != Kind::kFolder && rng() % 6 == 0) {
        holders.emplace_back(new Holder(dir / f.name));
        ASSERT_TRUE(holders.back()->held()) << f.name;
        held.insert(f.name);
      }
    }

    CurrentDirectory inside(dir.path());
    for (int q = 0; q < 12; ++q) {
      const File& some = files[rng() % files.size()];
      const std::string current = q < 4   ? some.name
                                  : q < 8 ? otherCase(some.name)
                                          : randomBase() + kExtensions[rng() % 6];
      for (int direction : {kNext, kPrev}) {
        const std::string plain = ProbeEveryCandidate(direction, current);
        EXPECT_EQ(plain, Neighbour(direction, current))
            << "folder " << folder << ", " << DirectionName(direction) << " from " << current;
        EXPECT_EQ(Expected(direction, current, files, held), plain)
            << "folder " << folder << ", " << DirectionName(direction) << " from " << current;
        ++queries;
        if (!plain.empty()) ++found;
        if (plain != Expected(direction, current, files, {})) ++pastHeld;
      }
    }
  }
  // The folders must give both choices and choices made past a held file.
  EXPECT_GT(found, queries / 2);
  EXPECT_GT(pastHeld, queries / 20);
}

// A drive's root folder has no "." entry: the first entry listed is a real file,
// and it must be offered like any other.
TEST(NeighbourWin, FirstEntryOfADriveRootIsExamined) {
  const std::string root = "C:\\";
  const std::string name = "0mirn-first.scr";  // sorts before every folder of the root
  ASSERT_TRUE(wintest::WriteBytes(root + name, std::vector<uint8_t>(6912, 0x55)));
  {
    CurrentDirectory here(root);
    WIN32_FIND_DATAA first;
    HANDLE find = FindFirstFileA("*.*", &first);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    FindClose(find);
    ASSERT_EQ(name, first.cFileName) << "the case needs the screen listed first";
    char found[kPathBytes];
    EXPECT_TRUE(FindNeighbourFile(kPrev, "zzzz.scr", found));
    EXPECT_EQ(name, found);
    EXPECT_TRUE(FindNeighbourFile(kNext, "", found));
    EXPECT_EQ(name, found);
  }
  DeleteFileA((root + name).c_str());
}

// The plain procedure for First (end kPrev) and Last (kNext): every entry opened,
// the screen sorting first or last kept; none when the viewer is already there.
std::string ProbeEveryEntryFromTheEnd(int end, const std::string& current) {
  std::string best;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return best;
  do {
    const char* name = entry.cFileName;
    if (name[0] == '.') continue;
    if (!ProbeScreenFile(name)) continue;
    if (best.empty() || Sign(lstrcmpiA(name, best.c_str())) == end) best = name;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return lstrcmpiA(best.c_str(), current.c_str()) == 0 ? std::string() : best;
}

std::string FolderEnd(int end, const std::string& current) {
  char name[kPathBytes];
  std::memset(name, 0x5A, sizeof name);
  if (!FindFolderEndFile(end, current.c_str(), name)) return "";
  if (std::memchr(name, 0, sizeof name) == nullptr) return "(unterminated)";
  return name;
}

TEST(NeighbourWin, FirstAndLastScreenOfTheFolder) {
  const std::vector<File> mixed = {
      {"-dash.txt", Kind::kSmall},     {".hidden.scr", Kind::kRaw}, {"a.$c", Kind::kBadHobeta},
      {"B (1984)[a].scr", Kind::kRaw}, {"c.scr", Kind::kFolder},    {"D & E.$C", Kind::kHobeta},
      {"x.scr", Kind::kRaw},           {"y.scr", Kind::kEmpty},     {"Z.SCR", Kind::kBadHobeta}};
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* current;
    int end;
    const char* expected;
  } cases[] = {
      {"passed over: a dot, a small file, a bad header", mixed, "x.scr", kPrev, "B (1984)[a].scr"},
      {"passed over: an empty file, a bad header", mixed, "B (1984)[a].scr", kNext, "x.scr"},
      {"already at the first, in another case", mixed, "b (1984)[A].SCR", kPrev, ""},
      {"already at the last", mixed, "x.scr", kNext, ""},
      {"the current name need not be listed", mixed, "zzz", kNext, "x.scr"},
      {"one screen", {{"only.scr", Kind::kRaw}}, "other.scr", kPrev, "only.scr"},
      {"one screen, shown", {{"only.scr", Kind::kRaw}}, "only.scr", kNext, ""},
      {"no screen", {{"a.txt", Kind::kSmall}, {"b", Kind::kFolder}}, "a.txt", kPrev, ""},
      {"an empty folder", {}, "a.scr", kNext, ""},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    for (const File& f : c.files) ASSERT_TRUE(Make(dir, f)) << f.name;
    CurrentDirectory inside(dir.path());
    EXPECT_EQ(c.expected, FolderEnd(c.end, c.current))
        << c.what << ": " << (c.end == kPrev ? "First" : "Last") << " from " << c.current;
    EXPECT_EQ(c.expected, ProbeEveryEntryFromTheEnd(c.end, c.current)) << c.what;
  }

  // A locked end gives way to the next screen inwards, then comes back.
  TempFolder dir;
  for (const char* name : {"a.scr", "b.scr", "y.scr", "z.scr"})
    ASSERT_TRUE(Make(dir, {name, Kind::kRaw}));
  CurrentDirectory inside(dir.path());
  {
    Holder a(dir / "a.scr"), z(dir / "z.scr");
    EXPECT_EQ("b.scr", FolderEnd(kPrev, "y.scr"));
    EXPECT_EQ("y.scr", FolderEnd(kNext, "b.scr"));
    EXPECT_EQ("", FolderEnd(kNext, "y.scr")) << "the last that opens is the one shown";
  }
  EXPECT_EQ("a.scr", FolderEnd(kPrev, "y.scr"));
  EXPECT_EQ("z.scr", FolderEnd(kNext, "y.scr"));
}

// Files of a real collection, under names of every kind it holds.
std::string CollectionName(std::mt19937& rng) {
  static const char* const kTitles[] = {"Manic Miner",   "R-Type",          "Skool Daze",
                                        "Jet Set Willy", "Knight Lore",     "Atic Atac",
                                        "Elite",         "Head over Heels", "Sabre Wulf",
                                        "Deathchase",    "chuckie egg",     "Lords of Midnight"};
  static const char* const kTags[] = {
      "", " (1984)", " (1983)(Bug-Byte)", " [a]", " [t +2]", " & Co", "'s", " v1.2"};
  static const char* const kExtensions[] = {".scr", ".SCR", ".$c", ".$C", ".txt", ".scr.bak", ""};
  std::string name = kTitles[rng() % 12];
  name += kTags[rng() % 8];
  name += kExtensions[rng() % 7];
  if (rng() % 15 == 0) name = "." + name;
  return name;
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

TEST(NeighbourWin, KeptListingChoosesAsAFreshListingThroughChangesToTheFolder) {
  ForgetFolderListing();
  std::mt19937 rng(51501);
  TempFolder dir;
  std::map<std::string, File> files;  // by lower-case name: one file per name, as on Windows
  static const Kind kKinds[] = {Kind::kRaw,       Kind::kRaw,   Kind::kHobeta, Kind::kHobeta,
                                Kind::kBadHobeta, Kind::kSmall, Kind::kEmpty,  Kind::kFolder};
  auto randomKind = [&] { return kKinds[rng() % (sizeof kKinds / sizeof kKinds[0])]; };
  auto freeName = [&] {
    for (;;) {
      std::string name = CollectionName(rng);
      if (!files.count(Lower(name))) return name;
    }
  };
  auto someFile = [&](bool folderToo) -> const File* {
    std::vector<const File*> all;
    for (const auto& f : files) {
      if (folderToo || f.second.kind != Kind::kFolder) all.push_back(&f.second);
    }
    return all.empty() ? nullptr : all[rng() % all.size()];
  };
  while (files.size() < 30) {
    const File f{freeName(), randomKind()};
    ASSERT_TRUE(Make(dir, f)) << f.name;
    files[Lower(f.name)] = f;
  }
  CurrentDirectory inside(dir.path());
  HANDLE watch =
      FindFirstChangeNotificationA(dir.path().c_str(), FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                       FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, watch);
  std::map<std::string, std::unique_ptr<Holder>> locks;

  std::string current = files.begin()->second.name;
  bool changed = true;
  int presses = 0, found = 0, afterChange = 0, unchangedPresses = 0, fromKept = 0;
  const char* const kChanges[] = {"create", "delete", "rename", "resize", "spoil", "lock"};
  for (int step = 0; step < 400; ++step) {
    if (rng() % 2) {
      const char* what = kChanges[rng() % 6];
      const std::string before = std::string(what);
      bool reported = true;
      if (before == "create") {
        const File f{freeName(), randomKind()};
        ASSERT_TRUE(Make(dir, f)) << f.name;
        files[Lower(f.name)] = f;
      } else if (before == "delete") {
        const File* f = someFile(true);
        if (!f) continue;
        locks.erase(f->name);
        const std::string path = dir / f->name;
        ASSERT_TRUE(f->kind == Kind::kFolder ? RemoveDirectoryA(path.c_str())
                                             : DeleteFileA(path.c_str()))
            << f->name;
        files.erase(Lower(f->name));
      } else if (before == "rename") {
        const File* f = someFile(true);
        if (!f || locks.count(f->name)) continue;
        const File renamed{freeName(), f->kind};
        ASSERT_TRUE(MoveFileA((dir / f->name).c_str(), (dir / renamed.name).c_str())) << f->name;
        files.erase(Lower(f->name));
        files[Lower(renamed.name)] = renamed;
      } else if (before == "resize") {
        const File* f = someFile(false);
        if (!f || locks.count(f->name)) continue;
        File resized{f->name, randomKind()};
        if (resized.kind == Kind::kFolder) resized.kind = Kind::kRaw;
        if (resized.kind == f->kind)
          resized.kind = f->kind == Kind::kSmall ? Kind::kRaw : Kind::kSmall;
        ASSERT_TRUE(Make(dir, resized)) << resized.name;
        files[Lower(resized.name)] = resized;
      } else if (before == "spoil") {
        // A Hobeta header's lengths spoiled, or mended, in place: the size stays.
        const File* f = someFile(false);
        if (!f || locks.count(f->name) || (f->kind != Kind::kHobeta && f->kind != Kind::kBadHobeta))
          continue;
        File spoiled{f->name, f->kind == Kind::kHobeta ? Kind::kBadHobeta : Kind::kHobeta};
        HANDLE h = CreateFileA((dir / f->name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        const uint8_t lengths[4] = {0x00, 0x1B, 0x00,
                                    uint8_t(spoiled.kind == Kind::kHobeta ? 0x1B : 0)};
        DWORD wrote = 0;
        SetFilePointer(h, 11, nullptr, FILE_BEGIN);
        ASSERT_TRUE(WriteFile(h, lengths, 4, &wrote, nullptr) && wrote == 4);
        CloseHandle(h);
        files[Lower(f->name)] = spoiled;
      } else {
        // Another program opens a file, or lets it go: nothing in the folder changes.
        reported = false;
        const File* f = someFile(false);
        if (!f) continue;
        if (locks.count(f->name)) {
          locks.erase(f->name);
        } else {
          locks[f->name].reset(new Holder(dir / f->name));
          ASSERT_TRUE(locks[f->name]->held()) << f->name;
        }
      }
      if (reported) {
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watch, 10000))
            << "step " << step << ": " << what;
        ASSERT_TRUE(FindNextChangeNotification(watch));
        changed = true;
      }
      continue;
    }

    if (rng() % 8 == 0) current = CollectionName(rng);
    const int op = int(rng() % 6);  // Next and Prev more often than First and Last
    const int direction = op % 2 ? kNext : kPrev;
    const bool toEnd = op >= 4;
    const uint32_t listingsBefore = FolderListingsMade();
    const std::string fresh = toEnd ? ProbeEveryEntryFromTheEnd(-direction, current)
                                    : ProbeEveryCandidate(direction, current);
    const std::string chosen =
        toEnd ? FolderEnd(-direction, current) : Neighbour(direction, current);
    const char* name = toEnd ? (direction == kPrev ? "Last" : "First") : DirectionName(direction);
    ASSERT_EQ(fresh, chosen) << "step " << step << ": " << name << " from " << current;
    const uint32_t listings = FolderListingsMade() - listingsBefore;
    if (changed) {
      EXPECT_EQ(1u, listings) << "step " << step << ": a reported change lists the folder again";
      ++afterChange;
    } else {
      ++unchangedPresses;
      fromKept += listings == 0;
    }
    changed = false;
    ++presses;
    if (!chosen.empty()) {
      ++found;
      current = chosen;
    }
  }
  FindCloseChangeNotification(watch);
  locks.clear();
  // Both kinds of press happen often, and most choices are real files.
  EXPECT_GT(afterChange, 50);
  EXPECT_GT(unchangedPresses, 30);
  EXPECT_GT(found, presses / 2);
  // A change reported late may list once more; an unchanged folder is not listed.
  EXPECT_GE(fromKept * 10, unchangedPresses * 9) << fromKept << " of " << unchangedPresses;
  ForgetFolderListing();
}

// The lowest free handle value: a handle left open anywhere pushes it up.
uintptr_t LowestFreeHandle() {
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(h);
  return reinterpret_cast<uintptr_t>(h);
}

TEST(NeighbourWin, FolderEmptiedReplacedOrLeftWhilePagingGivesNoStaleChoice) {
  ForgetFolderListing();
  EXPECT_FALSE(IsWatchingFolder());
  TempFolder parent;
  const std::string folder = parent / "screens [1984]";
  auto fill = [&](std::initializer_list<const char*> names) {
    for (const char* name : names)
      ASSERT_TRUE(wintest::WriteBytes(folder + "\\" + name, ref::RandomScreen(1)));
  };
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  // Measured once a round has settled what the process keeps for itself, such
  // as the handle of its current directory.
  uintptr_t freeBefore = 0;
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << "round " << round;
    fill({"a.scr", "b.scr", "c.scr"});
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    {
      char name[kPathBytes];
      ASSERT_TRUE(FindNeighbourFileAfresh(kNext, "a.scr", name));
      EXPECT_STREQ("b.scr", name);
    }
    if (round == 0) {
      EXPECT_FALSE(IsWatchingFolder()) << "the plain search watches nothing";
    }
    EXPECT_EQ("b.scr", Neighbour(kNext, "a.scr"));
    if (round == 0) {
      EXPECT_FALSE(IsWatchingFolder()) << "a folder's first press watches nothing";
    }
    EXPECT_EQ("c.scr", Neighbour(kNext, "b.scr"));
    EXPECT_TRUE(IsWatchingFolder());

    // Emptied and filled with other screens, each change reported.
    HANDLE watch =
        FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(INVALID_HANDLE_VALUE, watch);
    for (const char* name : {"a.scr", "b.scr", "c.scr"})
      ASSERT_TRUE(DeleteFileA((folder + "\\" + name).c_str()));
    fill({"b2.scr", "z.scr"});
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watch, 10000));
    FindCloseChangeNotification(watch);
    EXPECT_EQ("b2.scr", Neighbour(kNext, "b.scr")) << "round " << round;
    EXPECT_EQ("z.scr", FolderEnd(kNext, "b.scr")) << "round " << round;

    // Left for the parent, where a press finds nothing; then the folder deleted
    // and made again under its name, and entered again: the same path, another
    // folder. The viewer's watch must not keep the old one from going.
    ASSERT_TRUE(SetCurrentDirectoryA(parent.path().c_str()));
    EXPECT_EQ("", Neighbour(kNext, "a.scr")) << "round " << round;
    EXPECT_EQ("", FolderEnd(kPrev, "a.scr")) << "round " << round;
    wintest::TempFolder::RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << "round " << round;
    fill({"m.scr", "n.scr"});
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    EXPECT_EQ("m.scr", Neighbour(kNext, "b2.scr")) << "round " << round;
    EXPECT_EQ("m.scr", FolderEnd(kPrev, "z.scr")) << "round " << round;

    // Left as Open leaves it: the folder it watched is free to go at once.
    ASSERT_TRUE(SetCurrentDirectoryA(parent.path().c_str()));
    ForgetFolderListing();
    EXPECT_FALSE(IsWatchingFolder());
    wintest::TempFolder::RemoveTree(folder);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.c_str())) << "round " << round;
    if (round == 0) freeBefore = LowestFreeHandle();
  }
  EXPECT_LE(LowestFreeHandle(), freeBefore) << "a handle was left open";
  SetCurrentDirectoryA(saved);
}

// The files a press read, by name, in the order it read them.
std::vector<std::string> gReads;

void NoteRead(const char* path, bool) {
  gReads.push_back(PathLastComponent(path));
}

struct ReadsNoted {
  ReadsNoted() {
    gReads.clear();
    SetScreenReadHookForTests(NoteRead);
  }
  ~ReadsNoted() { SetScreenReadHookForTests(nullptr); }
  ReadsNoted(const ReadsNoted&) = delete;
  ReadsNoted& operator=(const ReadsNoted&) = delete;
};

enum class Step { kNext, kPrev, kFirst, kLast };

bool Press(Step step, const char* current, char* name, ScreenRead* read, ScreenAcceptor accept) {
  switch (step) {
    case Step::kNext:
      return FindNeighbourFile(kNext, current, name, read, accept);
    case Step::kPrev:
      return FindNeighbourFile(kPrev, current, name, read, accept);
    case Step::kFirst:
      return FindFolderEndFile(kPrev, current, name, read, accept);
    case Step::kLast:
      return FindFolderEndFile(kNext, current, name, read, accept);
  }
  return false;
}

const char* StepName(Step step) {
  static const char* const kNames[] = {"Next", "Prev", "First", "Last"};
  return kNames[int(step)];
}

TEST(NeighbourWin, EachPressReadsEachCandidateOnceAndHandsOverWhatItRead) {
  TempFolder dir;
  const std::vector<uint8_t> atic = ref::RandomScreen(21), exolon = ref::RandomScreen(22);
  const Bytes cobra = MakeScreen(23);
  ASSERT_TRUE(wintest::WriteBytes(dir / "Atic Atac (1983)(Ultimate).scr", atic));
  // Both of a screen's size, so the listing cannot tell: only a read shows
  // that neither gives a screen.
  ASSERT_TRUE(wintest::WriteBytes(dir / "Batty & Co.$c", wintest::Hobeta(atic, 6912, 0)));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Batty.v1.2.scr", atic));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Cobra [a] (1986).tap",
                                  MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                                           MakeTapeBlock(kDataFlag, cobra)})));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Dizzy II.scr", std::vector<uint8_t>(100, 7)));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Exolon (1987).scr", exolon));
  Holder held(dir / "Batty.v1.2.scr");
  ASSERT_TRUE(held.held());
  const std::set<std::string> batties = {"Batty & Co.$c", "Batty.v1.2.scr"};

  struct Case {
    Step step;
    const char* current;
    const char* expected;                // "" for none
    const std::vector<uint8_t>* screen;  // what the chosen file holds
    bool fromTape;
    std::set<std::string> passed;  // read before the choice, and refused
  } cases[] = {
      {Step::kNext, "Atic Atac (1983)(Ultimate).scr", "Cobra [a] (1986).tap", &cobra, true,
       batties},
      {Step::kNext, "Cobra [a] (1986).tap", "Exolon (1987).scr", &exolon, false, {}},
      {Step::kPrev, "Exolon (1987).scr", "Cobra [a] (1986).tap", &cobra, true, {}},
      {Step::kPrev, "Cobra [a] (1986).tap", "Atic Atac (1983)(Ultimate).scr", &atic, false,
       batties},
      {Step::kFirst, "Exolon (1987).scr", "Atic Atac (1983)(Ultimate).scr", &atic, false, {}},
      {Step::kLast, "Atic Atac (1983)(Ultimate).scr", "Exolon (1987).scr", &exolon, false, {}},
      {Step::kNext, "Exolon (1987).scr", "", nullptr, false, {}},
      {Step::kPrev, "Atic Atac (1983)(Ultimate).scr", "", nullptr, false, {}},
  };
  ForgetFolderListing();
  CurrentDirectory inside(dir.path());
  // A folder's first press, the one that arms the watch, and the presses that
  // choose from the kept listing: all read alike.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      static ScreenRead read;
      std::memset(&read, 0, sizeof read);
      char name[kPathBytes];
      ReadsNoted reads;
      const bool found = Press(c.step, c.current, name, &read, nullptr);
      const std::string what =
          std::string(StepName(c.step)) + " from " + c.current + ", round " + std::to_string(round);
      ASSERT_EQ(*c.expected != 0, found) << what;
      EXPECT_STREQ(c.expected, name) << what;
      // Every file read once at most, the chosen one last.
      std::set<std::string> once(gReads.begin(), gReads.end());
      EXPECT_EQ(once.size(), gReads.size()) << what;
      std::set<std::string> passed = once;
      if (found) {
        ASSERT_FALSE(gReads.empty()) << what;
        EXPECT_EQ(c.expected, gReads.back()) << what;
        passed.erase(gReads.back());
      }
      EXPECT_EQ(c.passed, passed) << what;
      if (!found) continue;
      ASSERT_EQ(kScreenBytes, read.screen.bodyBytes) << what;
      EXPECT_EQ(0, std::memcmp(c.screen->data(), read.body, kScreenBytes)) << what;
      EXPECT_EQ(c.fromTape, read.screen.container != nullptr) << what;
    }
  }
  ForgetFolderListing();
}

bool OnlyStandardScreens(const FileScreen& screen) {
  return screen.format == &kStandardScreen;
}

bool NoScreen(const FileScreen&) {
  return false;
}

TEST(NeighbourWin, AScreenTheCallerRefusesIsPassedOverLikeAFileThatHoldsNone) {
  TempFolder dir;
  const std::vector<uint8_t> first = ref::RandomScreen(31), last = ref::RandomScreen(32);
  ASSERT_TRUE(wintest::WriteBytes(dir / "Knight Lore (1984).scr", first));
  // Of the Timex hi-colour form: two 6144-byte halves.
  std::vector<uint8_t> timex(12288);
  for (size_t i = 0; i < timex.size(); ++i) timex[i] = uint8_t(i * 5 + 1);
  ASSERT_TRUE(wintest::WriteBytes(dir / "Lords of Midnight [t +2].scr", timex));
  ASSERT_TRUE(wintest::WriteBytes(dir / "Manic Miner.v2.scr", last));
  ForgetFolderListing();
  CurrentDirectory inside(dir.path());
  for (int round = 0; round < 3; ++round) {
    static ScreenRead read;
    char name[kPathBytes];
    ASSERT_TRUE(FindNeighbourFile(kNext, "Knight Lore (1984).scr", name, &read, nullptr));
    ASSERT_STREQ("Lords of Midnight [t +2].scr", name) << "the case needs another form between";
    ASSERT_NE(&kStandardScreen, read.screen.format);

    ReadsNoted reads;
    ASSERT_TRUE(
        FindNeighbourFile(kNext, "Knight Lore (1984).scr", name, &read, OnlyStandardScreens));
    EXPECT_STREQ("Manic Miner.v2.scr", name);
    EXPECT_EQ(0, std::memcmp(last.data(), read.body, kScreenBytes));
    ASSERT_TRUE(FindNeighbourFile(kPrev, "Manic Miner.v2.scr", name, &read, OnlyStandardScreens));
    EXPECT_STREQ("Knight Lore (1984).scr", name);
    EXPECT_EQ(0, std::memcmp(first.data(), read.body, kScreenBytes));
    EXPECT_EQ(4u, gReads.size()) << "each press read the refused file and the chosen one";
    ASSERT_TRUE(
        FindFolderEndFile(kNext, "Knight Lore (1984).scr", name, &read, OnlyStandardScreens));
    EXPECT_STREQ("Manic Miner.v2.scr", name);

    std::memset(name, 0x5A, sizeof name);
    EXPECT_FALSE(FindNeighbourFile(kNext, "Knight Lore (1984).scr", name, &read, NoScreen));
    EXPECT_STREQ("", name);
    EXPECT_FALSE(FindFolderEndFile(kPrev, "Manic Miner.v2.scr", name, &read, NoScreen));
  }
  ForgetFolderListing();
}

// A watch on a folder that nothing changes: as a watch behaves on a file system
// that never fires it.
std::string gQuietFolder;

HANDLE WatchTheQuietFolder(const char*, DWORD changes) {
  return FindFirstChangeNotificationA(gQuietFolder.c_str(), FALSE, changes);
}

// Puts a folder's last-write time an hour before now.
bool AgeFolder(const std::string& folder) {
  HANDLE h = CreateFileA(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= 3600ULL * 10000000ULL;
  FILETIME then;
  then.dwLowDateTime = t.LowPart;
  then.dwHighDateTime = t.HighPart;
  const bool ok = SetFileTime(h, nullptr, nullptr, &then) != 0;
  CloseHandle(h);
  return ok;
}

TEST(NeighbourWin, ASilentWatchRelistsWhenTheFolderLastWriteTimeHasChanged) {
  TempFolder quiet, dir;
  gQuietFolder = quiet.path();
  SetFolderWatchMakerForTests(WatchTheQuietFolder);
  const std::string atic = "Atic Atac (1983)(Ultimate).scr", cobra = "Cobra & Co. (1986).scr";
  ASSERT_TRUE(wintest::WriteBytes(dir / atic, ref::RandomScreen(41)));
  ASSERT_TRUE(wintest::WriteBytes(dir / cobra, ref::RandomScreen(42)));
  ASSERT_TRUE(AgeFolder(dir.path()));
  CurrentDirectory inside(dir.path());

  // Each step: what changes in the folder, what Next from Atic Atac then gives,
  // and whether it lists the folder again.
  struct Case {
    const char* what;
    std::function<bool()> change;
    const char* expected;
    bool lists;
  } cases[] = {
      {"the folder's first press", [] { return true; }, cobra.c_str(), true},
      {"the second, which arms the watch", [] { return true; }, cobra.c_str(), true},
      {"nothing changed: the kept listing", [] { return true; }, cobra.c_str(), false},
      {"a screen added",
       [&] { return wintest::WriteBytes(dir / "Batty [a].scr", ref::RandomScreen(43)); },
       "Batty [a].scr", true},
      {"nothing changed, but the time is too recent to trust", [] { return true; }, "Batty [a].scr",
       true},
      {"the time put back an hour", [&] { return AgeFolder(dir.path()); }, "Batty [a].scr", true},
      {"nothing changed: the kept listing again", [] { return true; }, "Batty [a].scr", false},
      {"the screen renamed",
       [&] {
         return MoveFileA((dir / "Batty [a].scr").c_str(), (dir / "Zub.v1.scr").c_str()) != 0;
       },
       cobra.c_str(), true},
      {"Cobra deleted, the folder aged",
       [&] { return DeleteFileA((dir / cobra).c_str()) && AgeFolder(dir.path()); }, "Zub.v1.scr",
       true},
      {"nothing changed: kept", [] { return true; }, "Zub.v1.scr", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.change()) << c.what;
    const uint32_t before = FolderListingsMade();
    EXPECT_EQ(c.expected, Neighbour(kNext, atic)) << c.what;
    EXPECT_EQ(c.lists, FolderListingsMade() != before) << c.what;
    EXPECT_EQ(c.lists ? 1u : 0u, FolderListingsMade() - before) << c.what;
  }
  EXPECT_TRUE(IsWatchingFolder()) << "the quiet watch stayed armed throughout";
  SetFolderWatchMakerForTests(nullptr);
  EXPECT_FALSE(IsWatchingFolder());
}

}  // namespace
