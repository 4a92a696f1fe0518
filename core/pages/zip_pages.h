// The pages of a zip: its members that may hold a screen, in the order Next
// takes a folder's files (the caller's comparison of each member's whole name,
// folders and all; equal names in the directory's order), and each member's own
// pages in turn. A zip inside the zip is read one level deep: its own members,
// in the same order, give their pages where it stands. A member that gives no
// page (a readme, a damaged member, one whose CRC does not match) is passed
// over. The members are put in order once, when a zip's pages are read
// (ReadZipPages), as their places in the directory, a few bytes each and no
// copy of their names: a step finds its member there by binary search and
// walks on from it, so that no step reads every name.
#ifndef MIRN_CORE_PAGES_ZIP_PAGES_H
#define MIRN_CORE_PAGES_ZIP_PAGES_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/archives/zip_directory.h"
#include "core/pages/file_pages.h"
#include "core/neighbour.h"

constexpr uint32_t kNoMember = UINT32_MAX;

// A zip's directory and its page members in page order.
struct ZipPages {
  ZipDirectory directory;
  uint32_t* order;  // places in the directory of the members that may give pages
  size_t count;
  NameCompare compare;  // the order's
  // Where in the order the member of the last page a step found stands: the
  // next step from that member, as paging takes, needs no search.
  mutable size_t lastAt;
};

// Reads the zip's directory and puts its page members in order. The
// directory's answer when it cannot be read (kLies also for want of memory).
ContainerResult ReadZipPages(const ByteSource& zip, NameCompare compare, ZipPages* pages,
                             const char** reason = nullptr);
void ReleaseZipPages(ZipPages* pages);

// The memory the pages hold: the directory and the order, themselves included.
size_t ZipPagesBytes(const ZipPages& pages);

// True when the member is a page candidate: readable by its directory entry,
// and of a name and size that a screen file or a container has.
bool IsZipPageMember(const ByteSource& zip, const ZipEntry& entry);

// The candidate nearest after member `from` (direction kNext) or before it
// (kPrev); from kNoMember, the first (kNext) or the last (kPrev). kNoMember
// when there is none.
uint32_t NearestZipMember(const ByteSource& zip, const ZipPages& pages, uint32_t from,
                          int direction);

// Where a step writes the whole name of its page's member, UTF-8: a page of a
// zip inside the zip is named by both members ("inner.zip: pics/s1.scr"), and
// pageNameAt says where the inner member's own name begins (0 for any other).
struct ZipPageName {
  char* text;
  size_t capacity;
  size_t pageNameAt;
};

// The separator between the two members' names of a page in a zip inside a zip.
constexpr char kInnerMemberSeparator[] = ": ";

// The page after (kNext) or before (kPrev) page `page` of member `member` (in
// a zip inside the zip, of its member `inner`; else kNoMember): that member's
// own next or previous page, else the nearest member that gives one (its first
// page going on, its last going back). From kNoMember, the zip's first page
// (kNext) or its last (kPrev). Returns the page's number within its member,
// whose place goes into screen->member (and screen->inner); kNoPage when
// there is none, or when the step's inflate budget runs out first. count is
// the member's count of pages where the read saw its end, else 0; name, when
// given, gets the member's name.
uint32_t StepZipPage(const ByteSource& zip, const ZipPages& pages, uint32_t member, uint32_t inner,
                     uint32_t page, int direction, PageAcceptor accept, uint8_t* body,
                     FileScreen* screen, uint32_t* count = nullptr, ZipPageName* name = nullptr);

// Reads a zip's first page (kNext) or last (kPrev), reading its directory.
uint32_t ReadZipEndPage(const ByteSource& zip, int end, NameCompare compare, PageAcceptor accept,
                        uint8_t* body, FileScreen* screen, uint32_t* count = nullptr);

// Every page of a zip in page order, as WalkFilePages walks a file's, each
// taken by a step from the one before; scratch (kLargestScreenBody bytes, or
// null for a block of its own) takes each page's body.
uint32_t WalkZipPages(const ByteSource& zip, uint8_t* scratch, PageFound found, void* context,
                      NameCompare compare);

// True for a file named as a zip, and for the container of a zip's page.
bool IsZipName(const char* name);
bool IsZipContainer(const ContainerFormat* container);

// Letters A to Z compared without their case, then bytes: the order of a
// member's names where no system comparison is given.
int CompareNamesAsciiNoCase(const char* a, const char* b);

#endif
