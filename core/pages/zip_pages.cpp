// A zip's pages: its page members put in name order once, then each step
// found by binary search in that order, and a zip inside the zip paged by the
// same rules over its own order, made afresh at each step.
#include "core/pages/zip_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/cursor.h"
#include "core/archives/packed_member.h"
#include "core/archives/read_window.h"
#include "core/archives/zip_names.h"

extern const ContainerFormat kZipContainer;

namespace {

// Names longer than this are compared by their first so many bytes.
constexpr size_t kComparedNameBytes = 512;

int Sign(int v) {
  return (v > 0) - (v < 0);
}

struct MemberName {
  char whole[kComparedNameBytes];
  size_t length;  // of the whole name; 0 when it cannot be read
};

void ReadMemberName(const ByteSource& zip, const ZipEntry& entry, MemberName* name) {
  const size_t length = ZipEntryName(zip, entry, name->whole, sizeof name->whole);
  name->length = length < sizeof name->whole ? length : std::strlen(name->whole);
}

bool IsPageMemberNamed(const ZipEntry& entry, const MemberName& name, bool insideArchive) {
  if (CheckZipEntry(entry) != ZipEntryUse::kReadable || name.length == 0) return false;
  char base[kContainerScreenNameBytes];
  CopyMemberBaseName(name.whole, name.length, base, sizeof base);
  return MayHoldPackedScreen(base, entry.size, insideArchive);
}

// Names in order, equal names in the directory's order, as a folder's equal
// names go in listing order.
int Order(NameCompare compare, const char* a, uint32_t at, const char* b, uint32_t bt) {
  const int c = Sign(compare(a, b));
  return c ? c : (at > bt) - (at < bt);
}

// The name of the member at a place in the directory; empty when its record
// can no longer be read.
void ReadNameOf(const ByteSource& zip, const ZipDirectory& directory, uint32_t member,
                MemberName* name) {
  ZipEntry entry;
  if (ReadZipEntry(zip, directory, member, &entry)) {
    ReadMemberName(zip, entry, name);
  } else {
    name->whole[0] = '\0';
    name->length = 0;
  }
}

// A member's name kept, for the sort alone, at an offset in one block.
struct SortedName {
  uint32_t member;
  uint32_t nameAt;
};

// Puts the order, found out of order, in order: the names are read once into
// one block, which the sort compares from and which is freed after it.
bool SortByName(const ByteSource& zip, ZipPages* pages) {
  auto* keyed = static_cast<SortedName*>(std::malloc(pages->count * sizeof(SortedName)));
  char* names = nullptr;
  size_t used = 0, capacity = 0;
  bool held = keyed != nullptr;
  MemberName name;
  for (size_t i = 0; held && i < pages->count; ++i) {
    ReadNameOf(zip, pages->directory, pages->order[i], &name);
    if (used + name.length + 1 > capacity) {
      capacity = capacity * 2 > used + sizeof name.whole ? capacity * 2 : used + sizeof name.whole;
      auto* grown = static_cast<char*>(std::realloc(names, capacity));
      if (!grown) {
        held = false;
        break;
      }
      names = grown;
    }
    keyed[i] = SortedName{pages->order[i], uint32_t(used)};
    std::memcpy(names + used, name.whole, name.length);
    names[used + name.length] = '\0';
    used += name.length + 1;
  }
  if (held) {
    const NameCompare compare = pages->compare;
    std::sort(keyed, keyed + pages->count,
              [compare, names](const SortedName& a, const SortedName& b) {
                return Order(compare, names + a.nameAt, a.member, names + b.nameAt, b.member) < 0;
              });
    for (size_t i = 0; i < pages->count; ++i) pages->order[i] = keyed[i].member;
  }
  std::free(names);
  std::free(keyed);
  return held;
}

}  // namespace

ContainerResult ReadZipPages(const ByteSource& zip, NameCompare compare, ZipPages* pages,
                             const char** reason) {
  *pages = ZipPages{};
  pages->compare = compare;
  const ContainerResult read = ReadZipDirectory(zip, &pages->directory, reason);
  if (read != ContainerResult::kDone) return read;
  const ZipDirectory& directory = pages->directory;
  if (directory.count == 0) return ContainerResult::kDone;
  pages->order = static_cast<uint32_t*>(std::malloc(directory.count * sizeof(uint32_t)));
  if (!pages->order) {
    ReleaseZipPages(pages);
    return Lie(reason, "directory too large to hold");
  }
  const bool insideArchive = IsInsideArchive(zip);
  // Zips are mostly written in name order: the candidates are checked in
  // passing, and sorted only when they are not.
  MemberName names[2];
  bool inOrder = true;
  for (uint32_t i = 0; i < directory.count; ++i) {
    ZipEntry entry;
    if (directory.states[i] != ZipEntryState::kSound || !ReadZipEntry(zip, directory, i, &entry))
      continue;
    MemberName& name = names[pages->count % 2];
    ReadMemberName(zip, entry, &name);
    if (!IsPageMemberNamed(entry, name, insideArchive)) continue;
    if (pages->count > 0 && inOrder) {
      const MemberName& last = names[(pages->count + 1) % 2];
      inOrder = Order(compare, last.whole, pages->order[pages->count - 1], name.whole, i) < 0;
    }
    pages->order[pages->count++] = i;
  }
  if (!inOrder && !SortByName(zip, pages)) {
    ReleaseZipPages(pages);
    return Lie(reason, "directory too large to hold");
  }
  // What is kept is the candidates' order alone.
  if (pages->count < directory.count) {
    void* kept = std::realloc(pages->order, (pages->count ? pages->count : 1) * sizeof(uint32_t));
    if (kept) pages->order = static_cast<uint32_t*>(kept);
  }
  return ContainerResult::kDone;
}

void ReleaseZipPages(ZipPages* pages) {
  ReleaseZipDirectory(&pages->directory);
  std::free(pages->order);
  *pages = ZipPages{};
}

size_t ZipPagesBytes(const ZipPages& pages) {
  return sizeof pages - sizeof pages.directory + ZipDirectoryBytes(pages.directory) +
         pages.count * sizeof(uint32_t);
}

bool IsZipPageMember(const ByteSource& zip, const ZipEntry& entry) {
  MemberName name;
  ReadMemberName(zip, entry, &name);
  return IsPageMemberNamed(entry, name, IsInsideArchive(zip));
}

namespace {

// The position in the order of the candidate nearest after member `from`
// (kNext) or before it (kPrev), by binary search; -1 when there is none.
ptrdiff_t NearestPosition(const ByteSource& zip, const ZipPages& pages, uint32_t from,
                          int direction) {
  const ptrdiff_t count = ptrdiff_t(pages.count);
  if (from == kNoMember || from >= pages.directory.count)
    return direction == kNext ? (count > 0 ? 0 : -1) : count - 1;
  if (pages.lastAt < pages.count && pages.order[pages.lastAt] == from) {
    const ptrdiff_t at = ptrdiff_t(pages.lastAt) + direction;
    return at < count ? at : -1;
  }
  // On the stack: the thumbnail handler may be asked from several threads at once.
  MemberName current, name;
  ReadNameOf(zip, pages.directory, from, &current);
  // The first position that sorts after `from`.
  ptrdiff_t low = 0, high = count;
  while (low < high) {
    const ptrdiff_t middle = low + (high - low) / 2;
    const uint32_t member = pages.order[middle];
    ReadNameOf(zip, pages.directory, member, &name);
    if (Order(pages.compare, name.whole, member, current.whole, from) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (direction == kNext) return low < count ? low : -1;
  ptrdiff_t before = low - 1;
  if (before >= 0 && pages.order[before] == from) --before;
  return before;
}

}  // namespace

uint32_t NearestZipMember(const ByteSource& zip, const ZipPages& pages, uint32_t from,
                          int direction) {
  const ptrdiff_t at = NearestPosition(zip, pages, from, direction);
  return at < 0 ? kNoMember : pages.order[at];
}

namespace {

// What one step reads into, and the budget the whole step draws on.
struct StepRead {
  PageAcceptor accept;
  uint8_t* body;
  FileScreen* screen;
  uint32_t* count;
  InflateBudget* budget;
  ZipPageName* name;
};

struct MemberListing {
  PackedFile member;
  char base[kContainerScreenNameBytes];
  bool insideArchive;
};

void ListMember(void* source, ScreenFound found, void* context) {
  auto* listing = static_cast<MemberListing*>(source);
  ListPackedMember(listing->member, listing->base, found, context, nullptr, listing->insideArchive);
}

// The member's entry, its local header read; false unless it can be opened.
bool LocateMember(const ByteSource& zip, const ZipDirectory& directory, uint32_t member,
                  ZipEntry* entry) {
  return ReadZipEntry(zip, directory, member, entry) &&
         LocateZipEntry(zip, directory, entry) == ZipEntryUse::kReadable;
}

// A member the step opens as a zip of its own: a zip named so, in a zip that
// lies inside no other.
bool IsInnerZip(const ByteSource& zip, const ZipEntry& entry) {
  if (IsInsideArchive(zip)) return false;
  char base[kContainerScreenNameBytes];
  CopyZipEntryBaseName(zip, entry, base, sizeof base);
  return IsZipName(base);
}

void NameMember(const ByteSource& zip, const ZipEntry& entry, ZipPageName* name) {
  if (!name) return;
  ZipEntryName(zip, entry, name->text, name->capacity);
  name->pageNameAt = 0;
}

// Puts the outer member's name and the separator before the inner member's;
// a name too long for the room keeps the inner member's alone.
void PrefixOuterName(const ByteSource& zip, const ZipEntry& outer, ZipPageName* name) {
  if (!name || name->capacity == 0) return;
  char probe[1];
  const size_t outerBytes = ZipEntryName(zip, outer, probe, sizeof probe);
  const size_t separatorBytes = sizeof kInnerMemberSeparator - 1;
  const size_t innerBytes = std::strlen(name->text);
  const size_t start = outerBytes + separatorBytes;
  if (outerBytes == 0 || start + innerBytes >= name->capacity) return;
  std::memmove(name->text + start, name->text, innerBytes + 1);
  ZipEntryName(zip, outer, name->text, outerBytes + 1);
  std::memcpy(name->text + outerBytes, kInnerMemberSeparator, separatorBytes);
  name->pageNameAt = start;
}

// One member's pages, as ReadFilePage reads a file's: from page `from` on or
// back (kNoPage: from its last).
uint32_t ReadMemberPage(const ByteSource& zip, const ZipPages& pages, uint32_t member,
                        uint32_t from, bool backward, StepRead& read) {
  MemberListing listing = {};
  ZipEntry entry;
  if (!LocateMember(zip, pages.directory, member, &entry) ||
      !OpenZipMember(zip, entry, read.budget, &listing.member))
    return kNoPage;
  // The member's own lister passes over a name that no screen file or
  // container has.
  CopyZipEntryBaseName(zip, entry, listing.base, sizeof listing.base);
  listing.insideArchive = IsInsideArchive(zip);
  const uint32_t page = ReadListedPage(ListMember, &listing, &kZipContainer, from, backward,
                                       read.accept, read.body, read.screen, read.count);
  if (page == kNoPage) return kNoPage;
  read.screen->member = member;
  read.screen->inner = kNoMember;
  NameMember(zip, entry, read.name);
  return page;
}

uint32_t StepPages(const ByteSource& zip, const ZipPages& pages, uint32_t member, uint32_t inner,
                   uint32_t page, int direction, StepRead& read);

// A step inside the zip that member `member` holds, from its member `inner`
// (kNoMember: from its first page going on, its last going back). The inner
// zip is unpacked as far as its directory, on the step's budget.
uint32_t StepInnerZip(const ByteSource& zip, const ZipPages& pages, uint32_t member,
                      const ZipEntry& entry, uint32_t inner, uint32_t page, int direction,
                      StepRead& read) {
  PackedFile packed;
  if (!OpenZipMember(zip, entry, read.budget, &packed)) return kNoPage;
  PackedSource* source = StartUnpacking(packed);
  if (!source) return kNoPage;
  const ByteSource unpacked = UnpackedSource(source);
  const ArchiveInside inside = {&unpacked, read.budget};
  const ByteSource innerZip = InsideArchiveSource(&inside);
  ZipPages innerPages;
  uint32_t found = kNoPage;
  if (ReadZipPages(innerZip, pages.compare, &innerPages) == ContainerResult::kDone) {
    found = StepPages(innerZip, innerPages, inner, kNoMember, page, direction, read);
    ReleaseZipPages(&innerPages);
  }
  if (found != kNoPage) {
    read.screen->inner = read.screen->member;
    read.screen->member = member;
    PrefixOuterName(zip, entry, read.name);
  }
  StopUnpacking(source);
  return found;
}

// A member's pages from its first (kNext) or its last (kPrev).
uint32_t EnterMember(const ByteSource& zip, const ZipPages& pages, uint32_t member, int direction,
                     StepRead& read) {
  ZipEntry entry;
  if (!LocateMember(zip, pages.directory, member, &entry)) return kNoPage;
  if (IsInnerZip(zip, entry))
    return StepInnerZip(zip, pages, member, entry, kNoMember, 0, direction, read);
  const bool back = direction == kPrev;
  return ReadMemberPage(zip, pages, member, back ? kNoPage : 0, back, read);
}

// The page after or before the one given within its own member, when it has one.
uint32_t StepWithinMember(const ByteSource& zip, const ZipPages& pages, uint32_t member,
                          uint32_t inner, uint32_t page, int direction, StepRead& read) {
  ZipEntry entry;
  if (!ReadZipEntry(zip, pages.directory, member, &entry)) return kNoPage;
  if (IsInnerZip(zip, entry))
    return inner == kNoMember || LocateZipEntry(zip, pages.directory, &entry) !=
                                     ZipEntryUse::kReadable
               ? kNoPage
               : StepInnerZip(zip, pages, member, entry, inner, page, direction, read);
  const bool back = direction == kPrev;
  const bool within = back ? page > 0 && page != kNoPage : page != kNoPage;
  if (!within) return kNoPage;
  return ReadMemberPage(zip, pages, member, back ? page - 1 : page + 1, back, read);
}

uint32_t StepPages(const ByteSource& zip, const ZipPages& pages, uint32_t member, uint32_t inner,
                   uint32_t page, int direction, StepRead& read) {
  if (member != kNoMember) {
    const uint32_t found = StepWithinMember(zip, pages, member, inner, page, direction, read);
    if (found != kNoPage) return found;
  }
  // Each member is tried once, in order, until one gives a page or the budget
  // is spent.
  for (ptrdiff_t at = NearestPosition(zip, pages, member, direction);
       at >= 0 && at < ptrdiff_t(pages.count) && !InflateBudgetSpent(read.budget);
       at += direction) {
    const uint32_t found = EnterMember(zip, pages, pages.order[at], direction, read);
    if (found != kNoPage) {
      pages.lastAt = size_t(at);
      return found;
    }
  }
  return kNoPage;
}

}  // namespace

uint32_t StepZipPage(const ByteSource& zip, const ZipPages& pages, uint32_t member, uint32_t inner,
                     uint32_t page, int direction, PageAcceptor accept, uint8_t* body,
                     FileScreen* screen, uint32_t* count, ZipPageName* name) {
  InflateBudget budget = ProbeInflateBudget();
  StepRead read = {accept, body, screen, count, &budget, name};
  return StepPages(zip, pages, member, inner, page, direction, read);
}

uint32_t ReadZipEndPage(const ByteSource& raw, int end, NameCompare compare, PageAcceptor accept,
                        uint8_t* body, FileScreen* screen, uint32_t* count) {
  if (count) *count = 0;
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  ZipPages pages;
  if (ReadZipPages(zip, compare, &pages) != ContainerResult::kDone) return kNoPage;
  const uint32_t page =
      StepZipPage(zip, pages, kNoMember, kNoMember, 0, end, accept, body, screen, count);
  ReleaseZipPages(&pages);
  return page;
}

uint32_t WalkZipPages(const ByteSource& raw, uint8_t* scratch, PageFound found, void* context,
                      NameCompare compare) {
  // A zip's pages are read to be walked, wanted or not.
  static uint8_t spare[kLargestScreenBody];
  if (!scratch) scratch = spare;
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  ZipPages pages;
  if (ReadZipPages(zip, compare, &pages) != ContainerResult::kDone) return 0;
  // Step by step, as the viewer pages.
  uint32_t passed = 0, member = kNoMember, inner = kNoMember, page = 0;
  for (bool going = true; going;) {
    FileScreen screen = {};
    page = StepZipPage(zip, pages, member, inner, page, kNext, nullptr, scratch, &screen);
    if (page == kNoPage) break;
    member = screen.member;
    inner = screen.inner;
    going = found(context, FilePage{passed++, scratch, screen});
  }
  ReleaseZipPages(&pages);
  return passed;
}

bool IsZipName(const char* name) {
  return IsZipContainer(ContainerForName(name));
}

bool IsZipContainer(const ContainerFormat* container) {
  return container == &kZipContainer;
}

int CompareNamesAsciiNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = *a >= 'A' && *a <= 'Z' ? *a - 'A' + 'a' : static_cast<unsigned char>(*a);
    const int y = *b >= 'A' && *b <= 'Z' ? *b - 'A' + 'a' : static_cast<unsigned char>(*b);
    if (x != y || !x) return x - y;
  }
}
