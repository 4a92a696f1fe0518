// A zip's pages, found by scanning its directory for the nearest member by name
// at each step, so that neither a sorted list nor the members' names are kept.
#include "core/zip_pages.h"

#include <cstring>

#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"

extern const ContainerFormat kZipContainer;

namespace {

// Names longer than this are compared by their first so many bytes.
constexpr size_t kComparedNameBytes = 1024;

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

bool IsPageMemberNamed(const ZipEntry& entry, const MemberName& name) {
  if (!ZipEntryReadable(entry) || name.length == 0) return false;
  char base[kContainerScreenNameBytes];
  CopyMemberBaseName(name.whole, name.length, base, sizeof base);
  return MayHoldPackedScreen(base, entry.size);
}

}  // namespace

bool IsZipPageMember(const ByteSource& zip, const ZipEntry& entry) {
  MemberName name;
  ReadMemberName(zip, entry, &name);
  return IsPageMemberNamed(entry, name);
}

uint32_t NearestZipMember(const ByteSource& zip, const ZipDirectory& directory, uint32_t from,
                          int direction, NameCompare compare) {
  static MemberName current, best, name;
  const bool fromEnd = from == kNoMember || from >= directory.count;
  if (!fromEnd) ReadMemberName(zip, directory.entries[from], &current);
  uint32_t chosen = kNoMember;
  for (uint32_t i = 0; i < directory.count; ++i) {
    if (!fromEnd && i == from) continue;
    const ZipEntry& entry = directory.entries[i];
    ReadMemberName(zip, entry, &name);
    if (!IsPageMemberNamed(entry, name)) continue;
    // Names in order, equal names in the directory's order, as a folder's
    // equal names go in listing order.
    if (!fromEnd) {
      const int c = Sign(compare(name.whole, current.whole));
      const bool lies = c == direction || (c == 0 && (i > from) == (direction == kNext));
      if (!lies) continue;
    }
    if (chosen != kNoMember) {
      const int c = Sign(compare(name.whole, best.whole));
      // Scanning in the directory's order: going on, the first of equal names
      // stays; going back, the last replaces it.
      const bool nearer = direction == kNext ? c < 0 : c >= 0;
      if (!nearer) continue;
    }
    chosen = i;
    std::memcpy(&best, &name, sizeof name);
  }
  return chosen;
}

namespace {

struct MemberListing {
  const ByteSource* zip;
  const ZipEntry* entry;
  char base[kContainerScreenNameBytes];
};

void ListMember(void* source, ScreenFound found, void* context) {
  auto* listing = static_cast<MemberListing*>(source);
  InflateBudget budget = ProbeInflateBudget();
  PackedFile member;
  if (!OpenZipMember(*listing->zip, *listing->entry, &budget, &member)) return;
  ListPackedMember(member, listing->base, found, context, nullptr);
}

}  // namespace

uint32_t ReadZipMemberPage(const ByteSource& zip, const ZipDirectory& directory, uint32_t member,
                           uint32_t from, bool backward, PageAcceptor accept, uint8_t* body,
                           FileScreen* screen, uint32_t* count) {
  if (count) *count = 0;
  if (member >= directory.count) return kNoPage;
  MemberListing listing = {&zip, &directory.entries[member], ""};
  MemberName name;
  ReadMemberName(zip, *listing.entry, &name);
  if (!IsPageMemberNamed(*listing.entry, name)) return kNoPage;
  CopyMemberBaseName(name.whole, name.length, listing.base, sizeof listing.base);
  const uint32_t page = ReadListedPage(ListMember, &listing, &kZipContainer, from, backward, accept,
                                       body, screen, count);
  if (page != kNoPage) screen->member = member;
  return page;
}

uint32_t StepZipPage(const ByteSource& zip, const ZipDirectory& directory, uint32_t member,
                     uint32_t page, int direction, NameCompare compare, PageAcceptor accept,
                     uint8_t* body, FileScreen* screen, uint32_t* count) {
  const bool back = direction == kPrev;
  if (member != kNoMember) {
    const bool within = back ? page > 0 && page != kNoPage : page != kNoPage;
    if (within) {
      const uint32_t found = ReadZipMemberPage(zip, directory, member, back ? page - 1 : page + 1,
                                               back, accept, body, screen, count);
      if (found != kNoPage) return found;
    }
  }
  // Each member is tried once: the scan goes on from the one that failed.
  for (uint32_t at = NearestZipMember(zip, directory, member, direction, compare); at != kNoMember;
       at = NearestZipMember(zip, directory, at, direction, compare)) {
    const uint32_t found = ReadZipMemberPage(zip, directory, at, back ? kNoPage : 0, back, accept,
                                             body, screen, count);
    if (found != kNoPage) return found;
  }
  return kNoPage;
}

uint32_t ReadZipEndPage(const ByteSource& raw, int end, NameCompare compare, PageAcceptor accept,
                        uint8_t* body, FileScreen* screen, uint32_t* count) {
  if (count) *count = 0;
  if (raw.size > kLargestArchiveFile) return kNoPage;
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  ZipDirectory directory;
  if (ReadZipDirectory(zip, &directory, nullptr) != ContainerResult::kDone) return kNoPage;
  const uint32_t page =
      StepZipPage(zip, directory, kNoMember, 0, end, compare, accept, body, screen, count);
  ReleaseZipDirectory(&directory);
  return page;
}

namespace {

struct ZipWalk {
  PageFound found;
  void* context;
  uint32_t member;
  uint32_t passed;
  bool stopped;
};

bool NumberZipPage(void* context, const FilePage& page) {
  auto* walk = static_cast<ZipWalk*>(context);
  FilePage numbered = page;
  numbered.number = walk->passed++;
  numbered.screen.member = walk->member;
  walk->stopped = !walk->found(walk->context, numbered);
  return !walk->stopped;
}

bool RelayScreen(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<ZipWalk*>(context);
  IdentifiedScreen identified;
  if (!IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)) return true;
  const FilePage page = {0, screen.bytes + identified.bodyOffset,
                         FileScreen{identified.format, identified.bodyBytes, &kZipContainer, 0}};
  return NumberZipPage(walk, page);
}

}  // namespace

uint32_t WalkZipPages(const ByteSource& raw, uint8_t*, PageFound found, void* context,
                      NameCompare compare) {
  if (raw.size > kLargestArchiveFile) return 0;
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  ZipDirectory directory;
  if (ReadZipDirectory(zip, &directory, nullptr) != ContainerResult::kDone) return 0;
  ZipWalk walk = {found, context, kNoMember, 0, false};
  for (uint32_t at = NearestZipMember(zip, directory, kNoMember, kNext, compare);
       at != kNoMember && !walk.stopped;
       at = NearestZipMember(zip, directory, at, kNext, compare)) {
    MemberListing listing = {&zip, &directory.entries[at], ""};
    MemberName name;
    ReadMemberName(zip, *listing.entry, &name);
    CopyMemberBaseName(name.whole, name.length, listing.base, sizeof listing.base);
    walk.member = at;
    ListMember(&listing, RelayScreen, &walk);
  }
  ReleaseZipDirectory(&directory);
  return walk.passed;
}

bool IsZipName(const char* name) {
  return ContainerForName(name) == &kZipContainer;
}

int CompareNamesAsciiNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = *a >= 'A' && *a <= 'Z' ? *a - 'A' + 'a' : static_cast<unsigned char>(*a);
    const int y = *b >= 'A' && *b <= 'Z' ? *b - 'A' + 'a' : static_cast<unsigned char>(*b);
    if (x != y || !x) return x - y;
  }
}
