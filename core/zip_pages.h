// The pages of a zip: its members that may hold a screen, in the order Next
// takes a folder's files (the caller's comparison of each member's whole name,
// folders and all; equal names in the directory's order), and each member's own
// pages in turn. A member that gives no page (a readme, a damaged member, one
// whose CRC does not match) is passed over. Nothing is sorted and nothing but
// the directory is kept: each step scans the directory for the nearest member.
#ifndef MIRN_CORE_ZIP_PAGES_H
#define MIRN_CORE_ZIP_PAGES_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/containers/zip_directory.h"
#include "core/file_pages.h"
#include "core/neighbour.h"

constexpr uint32_t kNoMember = UINT32_MAX;

// True when the member is a page candidate: readable, and of a name and size
// that a screen file or a container has.
bool IsZipPageMember(const ByteSource& zip, const ZipEntry& entry);

// The candidate nearest after member `from` (direction kNext) or before it
// (kPrev); from kNoMember, the first (kNext) or the last (kPrev). kNoMember
// when there is none.
uint32_t NearestZipMember(const ByteSource& zip, const ZipDirectory& directory, uint32_t from,
                          int direction, NameCompare compare);

// One member's pages, as ReadFilePage reads a file's: from page `from` on or
// back (kNoPage: from its last). screen->member is set to member.
uint32_t ReadZipMemberPage(const ByteSource& zip, const ZipDirectory& directory, uint32_t member,
                           uint32_t from, bool backward, PageAcceptor accept, uint8_t* body,
                           FileScreen* screen, uint32_t* count = nullptr);

// The page after (kNext) or before (kPrev) page `page` of member `member`: the
// member's own next or previous page, else the nearest member that gives one
// (its first page going on, its last going back). From kNoMember, the zip's
// first page (kNext) or its last (kPrev). Returns the page's number within its
// member, whose index goes into screen->member; kNoPage when there is none.
// count is the member's count of pages where the read saw its end, else 0.
uint32_t StepZipPage(const ByteSource& zip, const ZipDirectory& directory, uint32_t member,
                     uint32_t page, int direction, NameCompare compare, PageAcceptor accept,
                     uint8_t* body, FileScreen* screen, uint32_t* count = nullptr);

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
