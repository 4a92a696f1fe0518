// The viewer state's reads and writes through Windows: the screen file to show
// and the settings kept between runs.
#ifndef MIRN_VIEWER_VIEWER_IO_H
#define MIRN_VIEWER_VIEWER_IO_H

#include <cstdint>

#include "core/screen_file.h"

// On true the screen is pending and the viewer is loaded; on false the viewer
// state is untouched.
bool ReadScreenFile(const char* path);

// The steps through the current folder's pages: Next and Prev page through
// the file on show and on into the next or previous file (its last page for
// Prev), First and Last go to the folder's first and last page, and Next file
// and Prev file to the first page of the next or previous file.
enum class PagingStep { kNext, kPrev, kFirst, kLast, kNextFile, kPrevFile };

// The page the step chooses from the current file's own name and the page on
// show, read once as it is chosen: a page or file that cannot be read or shown
// is passed over for the next one. On true the screen is pending, the viewer is
// loaded, the page is the one on show and name (kPathBytes) holds its file's
// name; on false (none left) the viewer state is untouched.
bool ReadPagedScreen(PagingStep step, const char* currentName, char* name);

// One page chosen by its place: page `page` of the file at path, or in a zip
// of its member `member` (kNoMember for a file that is no zip; in a zip inside
// the zip, of that zip's member `inner`, else kNoMember), read as a step reads
// it. On true the screen is pending and the page is the one on show; on
// false (the page has gone) the viewer state is untouched.
bool ReadChosenPage(const char* path, uint32_t member, uint32_t inner, uint32_t page);

// A picture larger than the viewer's image block is not shown: a page whose
// screen this refuses is passed over.
bool FitsTheImage(const FileScreen& screen);

// Walks the file on show to its end for its count of pages.
void CountShownPages();

// The settings record and the Flash choice; the record is stored with the
// standard screen's size for its zoom, whatever picture was on show.
void LoadSettings();
void SaveSettings();

#endif
