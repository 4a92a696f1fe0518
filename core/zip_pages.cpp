// A zip's pages, found by scanning its directory for the nearest member by name
// at each step, so that neither a sorted list nor the members' names are kept.
#include "core/zip_pages.h"

#include <cstring>

#include "core/containers/packed_member.h"
#include "core/containers/read_window.h"
#include "core/containers/zip_names.h"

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

namespace {

// Names in order, equal names in the directory's order, as a folder's equal
// names go in listing order.
int Order(NameCompare compare, const MemberName& a, uint32_t at, const MemberName& b, uint32_t bt) {
  const int c = Sign(compare(a.whole, b.whole));
  return c ? c : (at > bt) - (at < bt);
}

}  // namespace

uint32_t NearestZipMember(const ByteSource& zip, const ZipDirectory& directory, uint32_t from,
                          int direction, NameCompare compare) {
  // On the stack: the thumbnail handler may be asked from several threads at once.
  MemberName current, best, name;
  const bool fromEnd = from == kNoMember || from >= directory.count;
  if (!fromEnd) ReadMemberName(zip, directory.entries[from], &current);
  uint32_t chosen = kNoMember;
  for (uint32_t i = 0; i < directory.count; ++i) {
    const ZipEntry& entry = directory.entries[i];
    ReadMemberName(zip, entry, &name);
    if (!IsPageMemberNamed(entry, name) ||
        (!fromEnd && Order(compare, name, i, current, from) * direction <= 0) ||
        (chosen != kNoMember && Order(compare, name, i, best, chosen) * direction >= 0))
      continue;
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
  if (member >= directory.count) return kNoPage;
  MemberListing listing = {&zip, &directory.entries[member], ""};
  // The member's own lister passes over a name that no screen file or
  // container has.
  if (!ZipEntryReadable(*listing.entry)) return kNoPage;
  CopyZipEntryBaseName(zip, *listing.entry, listing.base, sizeof listing.base);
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

uint32_t WalkZipPages(const ByteSource& raw, uint8_t* scratch, PageFound found, void* context,
                      NameCompare compare) {
  if (raw.size > kLargestArchiveFile) return 0;
  // A zip's pages are read to be walked, wanted or not.
  static uint8_t spare[kLargestScreenBody];
  if (!scratch) scratch = spare;
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  ZipDirectory directory;
  if (ReadZipDirectory(zip, &directory, nullptr) != ContainerResult::kDone) return 0;
  // Step by step, as the viewer pages.
  uint32_t passed = 0, member = kNoMember, page = 0;
  for (bool going = true; going;) {
    FileScreen screen = {};
    page = StepZipPage(zip, directory, member, page, kNext, compare, nullptr, scratch, &screen);
    if (page == kNoPage) break;
    member = screen.member;
    going = found(context, FilePage{passed++, scratch, screen});
  }
  ReleaseZipDirectory(&directory);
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
