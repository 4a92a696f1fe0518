// The pages of a file: every screen it holds, in the order the viewer shows
// them and mirn-convert's --all numbers them. A screen file, a snapshot or a
// recording is one page; a tape gives its screens in tape order, a disk its
// type 'C' screens and then the others, each in catalogue order.
#ifndef MIRN_CORE_PAGES_FILE_PAGES_H
#define MIRN_CORE_PAGES_FILE_PAGES_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/neighbour.h"
#include "core/screen_file.h"

// Page numbers count from 0; this stands for "none" and for "the last".
constexpr uint32_t kNoPage = UINT32_MAX;

// One page as a walk finds it.
struct FilePage {
  uint32_t number;      // from 0, in the order of the walk
  const uint8_t* body;  // the screen's body; valid during the call only
  FileScreen screen;
};

// Called for each page in turn; returns false to stop the walk.
using PageFound = bool (*)(void* context, const FilePage& page);

// Walks the pages of a file called name: the screens its container hands out
// that are screens of some form; failing any, the file itself when it is a
// screen file. scratch (kLargestScreenBody bytes) takes a screen file's body;
// without it, that page's body is null and the file is not read for it.
// Returns how many pages the walk passed, up to the one that stopped it.
uint32_t WalkFilePages(const ByteSource& file, const char* name, uint8_t* scratch, PageFound found,
                       void* context);

// False for a file known to hold one page at most: a screen file (no
// container), a snapshot or a recording.
bool MayHoldSeveralPages(const ContainerFormat* container);

// How many pages the file has; 0 when it shows none.
uint32_t CountFilePages(const ByteSource& file, const char* name);

// A caller's own test of a page's screen, such as whether it can show it. A
// page that fails it is passed over like a page that cannot be read.
using PageAcceptor = bool (*)(const FileScreen& screen);

// Reads the first page numbered from `from` on (kNoPage: the last page; then
// the search goes back from there) whose screen accept takes (any, when accept
// is null), into body (kLargestScreenBody bytes) and screen. Going forward it
// stops at the first such page; going back (backward set) it takes the last
// such page numbered at most `from`. Returns the page's number, or kNoPage
// when there is none. A forward read walks on to the next page, without
// taking it, so that the caller knows whether the file has more; count, when
// given, gets the file's number of pages when the walk reached its end, and 0
// when a page after the one read stopped it.
//
// A zip's pages are its members' (core/pages/zip_pages.h), in the order compare
// gives their names (null: letters without their case); of a zip, only its
// first page (from 0 forward) or its last (kNoPage back) is read here, and the
// number returned is the page's within its member.
uint32_t ReadFilePage(const ByteSource& file, const char* name, uint32_t from, bool backward,
                      PageAcceptor accept, uint8_t* body, FileScreen* screen,
                      uint32_t* count = nullptr, NameCompare compare = nullptr);

// Reads a zip's first page (end kNext) or its last (kPrev), through the
// directory that its caller reads or keeps; kNoPage when it shows none.
using ZipEndReader = uint32_t (*)(void* context, int end, PageAcceptor accept, uint8_t* body,
                                  FileScreen* screen, uint32_t* count);

// The one choice between a zip's pages and a file's own: ReadFilePage, with
// the zip's end read by readZip. Every caller that reads a page of a file by
// its number asks this.
uint32_t ReadPageOfFileOrZip(const ByteSource& file, const char* name, uint32_t from, bool backward,
                             ZipEndReader readZip, void* zipContext, PageAcceptor accept,
                             uint8_t* body, FileScreen* screen, uint32_t* count);

// The same rules for a file read as no zip, whatever its name: its container's
// screens, else the file itself as a screen file. A caller that reads zips
// through core/pages/zip_pages.h asks these for every other file.
uint32_t WalkPagesNotZipped(const ByteSource& file, const char* name, uint8_t* scratch,
                            PageFound found, void* context);
uint32_t ReadPageNotZipped(const ByteSource& file, const char* name, uint32_t from, bool backward,
                           PageAcceptor accept, uint8_t* body, FileScreen* screen,
                           uint32_t* count = nullptr);

// Hands the screens of some stretch of a file (a zip's member) to found.
using ScreenLister = void (*)(void* source, ScreenFound found, void* context);

// ReadFilePage over the screens a lister hands out, each of them a page of
// the given container's file.
uint32_t ReadListedPage(ScreenLister list, void* source, const ContainerFormat* container,
                        uint32_t from, bool backward, PageAcceptor accept, uint8_t* body,
                        FileScreen* screen, uint32_t* count);

#endif
