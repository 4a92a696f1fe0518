// The page of its file that the viewer shows: which one, how many the file has
// once it has been walked, and the window title's part that names the page.
#ifndef MIRN_VIEWER_SHOWN_PAGE_H
#define MIRN_VIEWER_SHOWN_PAGE_H

#include <cstddef>
#include <cstdint>

#include "core/screen_file.h"

struct ShownPage {
  uint32_t number;  // from 0
  uint32_t count;   // the file's pages; 0 until the file has been walked
  bool several;     // the file may hold several pages: a tape, a disk or an archive
  // The length of the file's own title in the window title, before the page's part.
  size_t fileTitleChars;
};

extern ShownPage gPage;

// The page now on show, read from a file whose screen is screen; count is the
// file's count of pages where the read saw it, else 0.
void ShowPageOf(const FileScreen& screen, uint32_t number, uint32_t count);

// Another page of the file on show: a count known stays.
void ShowOtherPage(uint32_t number, uint32_t count);

// True when the file on show is known to have a page after the one on show,
// or may have one.
bool MayHaveLaterPage();

// True while the title waits for the file's count of pages.
bool PageCountWanted();

// Appends the page's part to a title held in title (bytes long): " 2/3" for
// the second of three pages, " 2" before the pages are counted; nothing for a
// file of one page, or for the first page of a file not yet counted.
void AppendPageTitle(char* title, size_t bytes);

// The number Save puts in its suggested name: the page's, from 1, for a file
// of several pages; 0 for a file of one.
uint32_t PageSaveNumber();

#endif
