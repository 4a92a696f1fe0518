// Choosing Next and Prev from a directory listing by the rules alone: names and
// listed sizes go in, and a probe that may turn a candidate down stands for
// opening the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/neighbour.h"

namespace {

unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// ASCII letters without case, byte by byte. The rules need only some consistent
// order without case; lstrcmpiA's own is used in the Windows tests.
int CompareNoCase(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  while (*p && Fold(*p) == Fold(*q)) ++p, ++q;
  return int(Fold(*p)) - int(Fold(*q));
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

struct Entry {
  std::string name;
  uint32_t size;
  uint32_t attributes = 0;
};

// The viewer's way: offer the whole listing, then take candidates nearest first
// until one passes the probe. "" when none does.
std::string Choose(int direction, const std::string& current, const std::vector<Entry>& listing,
                   const std::set<std::string>& refused) {
  NeighbourSearch search;
  BeginNeighbourSearch(&search, direction, current.c_str(), CompareNoCase);
  for (const Entry& e : listing) OfferNeighbourEntry(&search, e.name.c_str(), e.size, e.attributes);
  std::string chosen;
  char name[kPathBytes];
  while (chosen.empty() && TakeNearestCandidate(&search, name)) {
    if (refused.count(name) == 0) chosen = name;
  }
  EndNeighbourSearch(&search);
  return chosen;
}

const char* DirectionName(int direction) {
  return direction == kNext ? "Next" : "Prev";
}

TEST(Neighbour, ChoosesTheNearestScreenInEitherDirection) {
  const std::vector<Entry> three = {{"C.scr", 6912}, {"A.SCR", 6912}, {"b.scr", 6912}};
  // Names that just fit a path block, and one byte too long for it.
  const std::string mLong(kMaxPathChars + 1, 'm'), nFits(kMaxPathChars, 'n'),
      mFits(kMaxPathChars, 'm'), nLong(kMaxPathChars + 1, 'n');
  struct Case {
    const char* what;
    std::vector<Entry> listing;
    std::string current;
    int direction;
    std::set<std::string> refused;
    std::string expected;
  } cases[] = {
      {"case is ignored", three, "b.scr", kNext, {}, "C.scr"},
      {"case is ignored", three, "b.scr", kPrev, {}, "A.SCR"},
      {"the current name in another case is itself", three, "B.SCR", kNext, {}, "C.scr"},
      {"the current name in another case is itself", three, "B.SCR", kPrev, {}, "A.SCR"},
      {"a current name that is not listed", three, "B", kNext, {}, "b.scr"},
      {"a current name that is not listed", three, "bz", kPrev, {}, "b.scr"},
      {"nothing after the last", three, "C.scr", kNext, {}, ""},
      {"nothing before the first", three, "a.scr", kPrev, {}, ""},
      {"the nearest listed first",
       {{"b.scr", 6912}, {"d.scr", 6912}, {"c.scr", 6912}},
       "a.scr",
       kNext,
       {},
       "b.scr"},
      {"the nearest listed last",
       {{"d.scr", 6912}, {"c.scr", 6912}, {"b.scr", 6912}},
       "a.scr",
       kNext,
       {},
       "b.scr"},
      {"any name of a screen's size",
       {{"b.scr", 6912}, {"notes.txt", 6912}, {"z.scr", 6912}},
       "b.scr",
       kNext,
       {},
       "notes.txt"},
      {"any name of a screen's size",
       {{"b.scr", 6912}, {"notes.txt", 6912}, {"z.scr", 6912}},
       "z.scr",
       kPrev,
       {},
       "notes.txt"},
      {"other sizes are passed over",
       {{"a.scr", 6912},
        {"b.scr", 100},
        {"c.scr", 6914},
        {"d.scr", 0},
        {"e.scr", 6911},
        {"f.scr", 6931},
        {"g.$c", 6929}},
       "a.scr",
       kNext,
       {},
       "g.$c"},
      {"other sizes are passed over",
       {{"a.scr", 6912}, {"b.scr", 100}, {"c.scr", 6914}, {"d.scr", 0}, {"g.$c", 6929}},
       "g.$c",
       kPrev,
       {},
       "a.scr"},
      {"names beginning with a dot are never chosen",
       {{".b.scr", 6912}, {".", 6912}, {"..", 6912}, {"c.scr", 6912}},
       "-a.scr",
       kNext,
       {},
       "c.scr"},
      {"names beginning with a dot are never chosen",
       {{".a.scr", 6912}, {".", 6912}, {"..", 6912}},
       "b.scr",
       kPrev,
       {},
       ""},
      {"a name too long for a path block",
       {{mLong, 6912}, {nFits, 6912}},
       "a.scr",
       kNext,
       {},
       nFits},
      {"a name too long for a path block",
       {{mFits, 6912}, {nLong, 6912}},
       "z.scr",
       kPrev,
       {},
       mFits},
      {"a refused nearest gives the next nearest", three, "a.scr", kNext, {"b.scr"}, "C.scr"},
      {"a refused nearest gives the next nearest", three, "C.scr", kPrev, {"b.scr"}, "A.SCR"},
      {"every candidate refused", three, "a.scr", kNext, {"b.scr", "C.scr"}, ""},
      {"equal names go to the first listed",
       {{"D.scr", 6912}, {"d.SCR", 6912}},
       "a.scr",
       kNext,
       {},
       "D.scr"},
      {"equal names go to the first listed",
       {{"d.SCR", 6912}, {"D.scr", 6912}},
       "z.scr",
       kPrev,
       {},
       "d.SCR"},
      {"equal names, the first refused",
       {{"D.scr", 6912}, {"d.SCR", 6912}},
       "a.scr",
       kNext,
       {"D.scr"},
       "d.SCR"},
      {"an empty listing", {}, "a.scr", kNext, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Choose(c.direction, c.current, c.listing, c.refused))
        << c.what << ": " << DirectionName(c.direction) << " from " << c.current;
  }
}

TEST(Neighbour, CandidatesByListedSizeAndName) {
  struct Case {
    const char* name;
    uint32_t size;
    int direction;
    bool candidate;
  } cases[] = {
      {"m.scr", 6912, kNext, true},        {"m.scr", 6929, kNext, true},
      {"m.scr", 6911, kNext, false},       {"m.scr", 6914, kNext, false},
      {"m.scr", 6928, kNext, false},       {"m.scr", 6931, kNext, false},
      {"m.scr", 0, kNext, false},          {"m.scr", 100, kNext, false},
      {"m.scr", 0xFFFFFFFF, kNext, false}, {"m.scr", 6912 + 0x10000, kNext, false},
      {"m.scr", 6912, kPrev, false},       {"a.scr", 6912, kPrev, true},
      {"a.scr", 6912, kNext, false},       {"K.SCR", 6912, kNext, false},
      {"k.scr", 6912, kPrev, false},       {".a.scr", 6912, kPrev, false},
  };
  for (const Case& c : cases) {
    NeighbourSearch search;
    BeginNeighbourSearch(&search, c.direction, "k.scr", CompareNoCase);
    EXPECT_EQ(c.candidate, IsNeighbourCandidate(search, c.name, c.size))
        << c.name << " of " << c.size << " bytes, " << DirectionName(c.direction);
    EndNeighbourSearch(&search);
  }
}

TEST(Neighbour, CandidatesAreTakenNearestFirstTiesInListingOrder) {
  const std::vector<Entry> listing = {{"e.scr", 6912}, {"B.scr", 6912}, {"x.txt", 100},
                                      {"d.scr", 6929}, {"b.SCR", 6912}, {"k.scr", 6912},
                                      {"a.scr", 6912}, {"g.scr", 6912}, {"K.SCR", 6912}};
  struct Case {
    int direction;
    std::vector<std::string> order;
  } cases[] = {
      {kNext, {"B.scr", "b.SCR", "d.scr", "e.scr", "g.scr", "k.scr", "K.SCR"}},
      {kPrev, {"g.scr", "e.scr", "d.scr", "B.scr", "b.SCR", "a.scr"}},
  };
  for (const Case& c : cases) {
    NeighbourSearch search;
    BeginNeighbourSearch(&search, c.direction, c.direction == kNext ? "a.scr" : "k.scr",
                         CompareNoCase);
    for (const Entry& e : listing) OfferNeighbourEntry(&search, e.name.c_str(), e.size);
    std::vector<std::string> taken;
    char name[kPathBytes];
    while (TakeNearestCandidate(&search, name)) taken.push_back(name);
    EXPECT_EQ(c.order, taken) << DirectionName(c.direction);
    EXPECT_FALSE(TakeNearestCandidate(&search, name));
    EndNeighbourSearch(&search);
  }
}

TEST(Neighbour, ALinkIsACandidateWhateverItsListedSize) {
  // A symbolic link lists its own size, often 0; a hard link's entry may list a
  // size since gone stale. Opening the file decides.
  struct Case {
    const char* name;
    uint32_t size;
    uint32_t attributes;
    bool candidate;
  } cases[] = {
      {"m.scr", 0, kReparsePointAttribute, true},
      {"m.scr", 100, kReparsePointAttribute, true},
      {"m.scr", 6912, kReparsePointAttribute, true},
      {"m.scr", 0, kReparsePointAttribute | 0x20, true},  // archive bit as well
      {"m.scr", 0, 0x20, false},
      {"m.scr", 0, 0, false},
      {".m.scr", 0, kReparsePointAttribute, false},
      {"a.scr", 0, kReparsePointAttribute, false},  // before the current name
  };
  for (const Case& c : cases) {
    NeighbourSearch search;
    BeginNeighbourSearch(&search, kNext, "k.scr", CompareNoCase);
    EXPECT_EQ(c.candidate, IsNeighbourCandidate(search, c.name, c.size, c.attributes))
        << c.name << " of " << c.size << " bytes, attributes " << c.attributes;
    EndNeighbourSearch(&search);
    FolderListing listing;
    BeginFolderListing(&listing);
    KeepListedEntry(&listing, c.name, c.size, c.attributes);
    EXPECT_EQ(c.candidate || c.name[0] == 'a', listing.entries.count == 1) << c.name << " kept";
    EndFolderListing(&listing);
  }
  // Offered among screens, the link is chosen where its name puts it.
  const std::vector<Entry> listing = {
      {"a.scr", 6912}, {"b.scr", 0, kReparsePointAttribute}, {"c.scr", 0}, {"d.scr", 6912}};
  EXPECT_EQ("b.scr", Choose(kNext, "a.scr", listing, {}));
  EXPECT_EQ("b.scr", Choose(kPrev, "d.scr", listing, {}));
  EXPECT_EQ("d.scr", Choose(kNext, "a.scr", listing, {"b.scr"}));
}

TEST(Neighbour, PathLastComponent) {
  struct Case {
    const char* path;
    const char* last;
  } cases[] = {
      {"C:\\a\\b.scr", "b.scr"},
      {"b.scr", "b.scr"},
      {"C:b.scr", "b.scr"},
      {"dir/x.scr", "x.scr"},
      {"C:\\a\\", ""},
      {"a\\b/c.scr", "c.scr"},
      {"\\\\host\\share\\d.$c", "d.$c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const char* last = PathLastComponent(c.path);
    EXPECT_STREQ(c.last, last) << c.path;
    // A pointer into the path itself, so the caller needs no copy.
    EXPECT_EQ(c.path + std::string(c.path).size() - std::string(c.last).size(), last) << c.path;
  }
}

// The plain rule over the whole listing at once: of the entries in the
// direction that pass the probe, the nearest, the first listed among equals.
std::string PlainChoice(int direction, const std::string& current,
                        const std::vector<Entry>& listing, const std::set<std::string>& refused) {
  const std::string* best = nullptr;
  for (const Entry& e : listing) {
    if (e.name.empty() || e.name[0] == '.' || e.name.size() > kMaxPathChars) continue;
    if (e.size != 6912 && e.size != 6929) continue;
    const int c = Sign(CompareNoCase(current.c_str(), e.name.c_str()));
    if (c == 0 || c + direction != 0) continue;
    if (refused.count(e.name)) continue;
    if (!best || Sign(CompareNoCase(best->c_str(), e.name.c_str())) == direction) best = &e.name;
  }
  return best ? *best : "";
}

TEST(Neighbour, RandomListingsAgreeWithThePlainRule) {
  std::mt19937 rng(20240611);
  const char kAlphabet[] = "aAbBcC.-";
  const uint32_t kSizes[] = {6912, 6929, 100, 0};
  auto randomName = [&]() {
    std::string name;
    const int length = 1 + int(rng() % 4);
    for (int i = 0; i < length; ++i) name += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    // Now and then a name at either side of the path block's limit.
    if (rng() % 25 == 0) name.append(kMaxPathChars + rng() % 2 - name.size(), 'b');
    return name;
  };
  auto otherCase = [&](std::string name) {
    for (char& ch : name) {
      const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
      if (letter && rng() % 2) ch = char(ch ^ 0x20);
    }
    return name;
  };
  int chosen = 0, fellBack = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<Entry> listing(rng() % 30);
    std::set<std::string> refused;
    for (Entry& e : listing) {
      e.name = randomName();
      e.size = kSizes[rng() % 4];
      if (rng() % 3 == 0) refused.insert(e.name);
    }
    std::string current = randomName();
    if (!listing.empty() && rng() % 2) current = otherCase(listing[rng() % listing.size()].name);
    for (int direction : {kNext, kPrev}) {
      const std::string expected = PlainChoice(direction, current, listing, refused);
      EXPECT_EQ(expected, Choose(direction, current, listing, refused))
          << "round " << round << ", " << DirectionName(direction) << " from " << current;
      if (!expected.empty()) {
        ++chosen;
        if (expected != PlainChoice(direction, current, listing, {})) ++fellBack;
      }
    }
  }
  // The generated listings must reach both a choice and a fallback past a refusal.
  EXPECT_GT(chosen, 2500);
  EXPECT_GT(fellBack, 700);
}

// The plain rule for First (end kPrev) and Last (kNext): of the entries that pass
// the probe, the one sorting first or last, the first listed among equals.
std::string PlainEnd(int end, const std::vector<Entry>& listing,
                     const std::set<std::string>& refused) {
  const std::string* best = nullptr;
  for (const Entry& e : listing) {
    if (e.name.empty() || e.name[0] == '.' || e.name.size() > kMaxPathChars) continue;
    if (e.size != 6912 && e.size != 6929 && !(e.attributes & kReparsePointAttribute)) continue;
    if (refused.count(e.name)) continue;
    if (!best || Sign(CompareNoCase(e.name.c_str(), best->c_str())) == end) best = &e.name;
  }
  return best ? *best : "";
}

// Every candidate of a search, in the order it gives them out.
std::vector<std::string> TakeAll(NeighbourSearch* search) {
  std::vector<std::string> taken;
  char name[kPathBytes];
  while (TakeNearestCandidate(search, name)) taken.push_back(name);
  EndNeighbourSearch(search);
  return taken;
}

// Every kept entry in the order a press tries them, from current or, when it is
// null, from the far end.
std::vector<std::string> TrialOrder(const FolderListing& listing, int direction,
                                    const char* current) {
  ListingTrials trials;
  BeginListingTrials(&trials, &listing, CompareNoCase, direction, current);
  std::vector<std::string> tried;
  char name[kPathBytes];
  while (TakeListingTrial(&trials, name)) {
    tried.push_back(name);
    if (tried.size() > listing.entries.count) break;
  }
  return tried;
}

// Listings with many equal names in other cases, names around the path block's
// limit, and every kind of size; a third of the names refused by the probe.
struct RandomListing {
  std::vector<Entry> listing;
  std::set<std::string> refused;
  std::string current;
};

RandomListing MakeRandomListing(std::mt19937& rng) {
  const char kAlphabet[] = "aAbBcC.-";
  const uint32_t kSizes[] = {6912, 6929, 100, 0};
  auto randomName = [&]() {
    std::string name;
    const int length = 1 + int(rng() % 4);
    for (int i = 0; i < length; ++i) name += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    if (rng() % 25 == 0) name.append(kMaxPathChars + rng() % 2 - name.size(), 'b');
    return name;
  };
  RandomListing r;
  r.listing.resize(rng() % 30);
  for (Entry& e : r.listing) {
    e.name = randomName();
    e.size = kSizes[rng() % 4];
    e.attributes = rng() % 10 == 0 ? kReparsePointAttribute : 0;
    if (rng() % 3 == 0) r.refused.insert(e.name);
  }
  r.current = randomName();
  if (!r.listing.empty() && rng() % 2) {
    r.current = r.listing[rng() % r.listing.size()].name;
    for (char& ch : r.current) {
      if (((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) && rng() % 2) ch = char(ch ^ 0x20);
    }
  }
  return r;
}

TEST(Neighbour, RandomListingsFolderEndsAgreeWithThePlainRule) {
  std::mt19937 rng(20240612);
  int chosen = 0, fellBack = 0;
  for (int round = 0; round < 4000; ++round) {
    const RandomListing r = MakeRandomListing(rng);
    for (int end : {kPrev, kNext}) {
      NeighbourSearch search;
      BeginFolderEndSearch(&search, end, CompareNoCase);
      for (const Entry& e : r.listing)
        OfferNeighbourEntry(&search, e.name.c_str(), e.size, e.attributes);
      std::string found;
      char name[kPathBytes];
      while (found.empty() && TakeNearestCandidate(&search, name)) {
        if (!r.refused.count(name)) found = name;
      }
      EndNeighbourSearch(&search);
      const std::string expected = PlainEnd(end, r.listing, r.refused);
      EXPECT_EQ(expected, found) << "round " << round << (end == kPrev ? ", First" : ", Last");
      if (!expected.empty()) {
        ++chosen;
        if (expected != PlainEnd(end, r.listing, {})) ++fellBack;
      }
    }
  }
  EXPECT_GT(chosen, 5000);
  EXPECT_GT(fellBack, 1000);
}

TEST(Neighbour, KeptListingTriesCandidatesInTheOrderOfAFreshSearch) {
  // A press from the kept listing must try exactly the files, in exactly the
  // order, that a search of the same listing would: then the probe makes the
  // same choice of both.
  std::mt19937 rng(20240613);
  int nonEmpty = 0;
  for (int round = 0; round < 4000; ++round) {
    const RandomListing r = MakeRandomListing(rng);
    FolderListing kept;
    BeginFolderListing(&kept);
    for (const Entry& e : r.listing) KeepListedEntry(&kept, e.name.c_str(), e.size, e.attributes);
    ASSERT_TRUE(SortFolderListing(&kept, CompareNoCase));
    ASSERT_TRUE(SortFolderListing(&kept, CompareNoCase)) << "sorting again changes nothing";
    for (int direction : {kNext, kPrev}) {
      NeighbourSearch search;
      BeginNeighbourSearch(&search, direction, r.current.c_str(), CompareNoCase);
      for (const Entry& e : r.listing)
        OfferNeighbourEntry(&search, e.name.c_str(), e.size, e.attributes);
      const std::vector<std::string> fresh = TakeAll(&search);
      EXPECT_EQ(fresh, TrialOrder(kept, direction, r.current.c_str()))
          << "round " << round << ", " << DirectionName(direction) << " from " << r.current;
      nonEmpty += !fresh.empty();

      BeginFolderEndSearch(&search, -direction, CompareNoCase);
      for (const Entry& e : r.listing)
        OfferNeighbourEntry(&search, e.name.c_str(), e.size, e.attributes);
      EXPECT_EQ(TakeAll(&search), TrialOrder(kept, direction, nullptr))
          << "round " << round << (direction == kNext ? ", First" : ", Last");
    }
    EndFolderListing(&kept);
  }
  EXPECT_GT(nonEmpty, 4000);
}

TEST(Neighbour, UnsortedKeptListingOffersNoTrials) {
  FolderListing kept;
  BeginFolderListing(&kept);
  KeepListedEntry(&kept, "a.scr", 6912, 0);
  KeepListedEntry(&kept, "b.scr", 100, 0);
  EXPECT_EQ(1u, kept.entries.count);
  EXPECT_TRUE(TrialOrder(kept, kNext, "").empty());
  ASSERT_TRUE(SortFolderListing(&kept, CompareNoCase));
  EXPECT_EQ(std::vector<std::string>{"a.scr"}, TrialOrder(kept, kNext, ""));
  EndFolderListing(&kept);
  EXPECT_EQ(0u, kept.entries.count);
  EXPECT_EQ(nullptr, kept.order);
}

TEST(Neighbour, FolderWriteTimeKeepsAListingOnlyWhileItStaysAndProvesSomething) {
  constexpr uint64_t kSecond = 10000000;
  constexpr uint64_t kClock = 130000000000000000ULL;  // a day in 2012
  const struct {
    const char* what;
    uint64_t writtenAtListing, writtenNow;
    bool watchFires, keeps;
  } cases[] = {
      {"an hour old, unchanged", kClock - 3600 * kSecond, kClock - 3600 * kSecond, false, true},
      {"an hour old, changed since", kClock - 3600 * kSecond, kClock + kSecond, false, false},
      {"changed, though the watch fires here", kClock - 3600 * kSecond, kClock, true, false},
      {"changed to an earlier time", kClock - 3600 * kSecond, kClock - 7200 * kSecond, false,
       false},
      {"exactly settled", kClock - kSettledWriteTime, kClock - kSettledWriteTime, false, true},
      {"a tick short of settled", kClock - kSettledWriteTime + 1, kClock - kSettledWriteTime + 1,
       false, false},
      {"written as the folder was listed", kClock, kClock, false, false},
      {"written as it was listed, where the watch fires", kClock, kClock, true, true},
      {"ahead of the clock", kClock + 60 * kSecond, kClock + 60 * kSecond, false, false},
      {"ahead of the clock, where the watch fires", kClock + 60 * kSecond, kClock + 60 * kSecond,
       true, true},
      {"the oldest time there is", 0, 0, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.keeps,
              WriteTimeKeepsListing(c.writtenAtListing, kClock, c.writtenNow, c.watchFires))
        << c.what;
  }
  // The clock itself at the very start of file time: nothing is old yet.
  EXPECT_FALSE(WriteTimeKeepsListing(0, 0, 0, false));
}

}  // namespace

namespace {

TEST(Neighbour, AKeptListingHoldsOnlyWhileNothingSaysTheFolderChanged) {
  struct Case {
    const char* what;
    KeptListingFacts facts;
    bool holds;
  } cases[] = {
      {"kept, same folder, silent watch, settled time", {true, true, true, false, true}, true},
      {"listed ahead for the presses that waited", {true, true, true, true, false}, true},
      {"fresh and settled", {true, true, true, true, true}, true},
      {"a time that proves nothing, judged before", {true, true, true, false, false}, false},
      {"the watch fired", {true, true, false, false, true}, false},
      {"the watch fired on a fresh listing", {true, true, false, true, true}, false},
      {"another folder", {true, false, true, false, true}, false},
      {"another folder, fresh", {true, false, true, true, true}, false},
      {"nothing kept (a listing that failed or ran short)", {false, true, true, true, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.holds, KeptListingHolds(c.facts)) << c.what;
  // Every one of the facts can drop a listing alone.
  for (int dropped = 0; dropped < 4; ++dropped) {
    KeptListingFacts f = {true, true, true, true, true};
    bool* fields[] = {&f.kept, &f.sameFolder, &f.watchSilent, &f.fresh};
    *fields[dropped] = false;
    if (dropped == 3) f.timeKeeps = false;
    EXPECT_FALSE(KeptListingHolds(f)) << dropped;
  }
}

}  // namespace

namespace {

TEST(Neighbour, AKeptListingRemembersTheEntriesThatGaveNoPageByTheirTrials) {
  FolderListing kept;
  BeginFolderListing(&kept);
  // Listed out of order, with two equal names: each trial names the entry it took.
  const char* names[] = {"d.tap", "b.scr", "C.tap", "a.scr", "c.tap", "e.scr"};
  for (const char* n : names) KeepListedEntry(&kept, n, 6912, 0);
  EXPECT_FALSE(GaveNothing(kept, 0)) << "unsorted: nothing remembered";
  RememberGaveNothing(&kept, 0);
  EXPECT_FALSE(GaveNothing(kept, 0));
  ASSERT_TRUE(SortFolderListing(&kept, CompareNoCase));
  ListingTrials trials;
  BeginListingTrials(&trials, &kept, CompareNoCase, kNext, "b.scr");
  char name[kPathBytes];
  std::vector<std::string> tried;
  while (TakeListingTrial(&trials, name)) {
    ASSERT_STREQ(names[trials.taken], name);
    tried.push_back(name);
    if (name[1] == '.' && std::string(name).find(".tap") != std::string::npos)
      RememberGaveNothing(&kept, trials.taken);
  }
  EXPECT_EQ((std::vector<std::string>{"C.tap", "c.tap", "d.tap", "e.scr"}), tried);
  for (uint32_t entry = 0; entry < 6; ++entry)
    EXPECT_EQ(std::string(names[entry]).find(".tap") != std::string::npos, GaveNothing(kept, entry))
        << names[entry];
  EXPECT_FALSE(GaveNothing(kept, 99)) << "no entry past the listing";
  EndFolderListing(&kept);
  EXPECT_FALSE(GaveNothing(kept, 0)) << "a listing dropped remembers nothing";
}

}  // namespace
