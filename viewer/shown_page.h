// The page of its file that the viewer shows: which one, how many the file has
// once it has been walked, and the window title's part that names the page.
// In a zip a page is one of a member's pages, and the member names it.
#ifndef MIRN_VIEWER_SHOWN_PAGE_H
#define MIRN_VIEWER_SHOWN_PAGE_H

#include <cstddef>
#include <cstdint>

#include "core/command_line.h"
#include "core/screen_file.h"

struct ShownPage {
  uint32_t number;              // from 0; in a zip, within its member
  uint32_t count;               // the file's (or member's) pages; 0 until walked to the end
  bool several;                 // the file may hold several pages: a tape, a disk or an archive
  bool zip;                     // the file is a zip
  uint32_t member;              // in a zip: the member's place in its directory
  uint32_t inner;               // in a zip inside the zip: its member's place there
  char memberName[kPathBytes];  // in a zip: the member's whole name, as the title shows it
  size_t pageNameAt;            // where the page's own member's name begins in memberName
  // The length of the file's own title in the window title, before the page's part.
  size_t fileTitleChars;
};

extern ShownPage gPage;

// The page now on show, read from a file whose screen is screen; count is the
// file's (a zip's member's) count of pages where the read saw it, else 0. A
// zip's page names its member: memberName, within which pageName (when given)
// is the page's own member's name, in a zip inside the zip the inner one's.
void ShowPageOf(const FileScreen& screen, uint32_t number, uint32_t count,
                const char* memberName = nullptr, const char* pageName = nullptr);

// Another page of the file on show: a count known stays.
void ShowOtherPage(uint32_t number, uint32_t count);

// True when the file (or member) on show is known to have a page after the
// one on show, or may have one.
bool MayHaveLaterPage();

// True while the title waits for the file's count of pages; never for a zip,
// whose pages are named by member.
bool PageCountWanted();

// Appends the page's part to a title held in title (bytes long): " 2/3" for
// the second of three pages, " 2" before the pages are counted; nothing for a
// file of one page, or for the first page of a file not yet counted. A zip's
// page adds ": " and its member's name, then the member's own page number when
// it has several.
void AppendPageTitle(char* title, size_t bytes);

// Save's suggested name for the page (kPathBytes): the file's title, or a zip
// member's base name, by the suggested-name rule, numbered when the file (or
// member) has several pages. title is the window's, page part and all.
void SuggestShownPageName(const char* title, char* out);

#endif
