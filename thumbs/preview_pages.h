// The pages Explorer's preview pane steps through with Space and Backspace:
// the file's first page as its thumbnail shows it, then on and back in core's
// order of pages. A zip's directory is read at the first step and kept for the
// steps after it. Free of Windows, so that it is tested natively.
#ifndef MIRN_THUMBS_PREVIEW_PAGES_H
#define MIRN_THUMBS_PREVIEW_PAGES_H

#include <cstdint>

#include "core/byte_source.h"
#include "core/archives/read_window.h"
#include "core/pages/file_pages.h"
#include "core/neighbour.h"
#include "core/pages/zip_pages.h"

struct PreviewPages {
  ByteSource file;
  const char* name;     // the file's name, which outlives the pages; may be empty
  NameCompare compare;  // a zip's member names, as the thumbnail orders them
  bool zipped;          // the page on show is a zip member's
  bool directoryKept;
  ReadWindow window;  // behind the kept directory's source
  ByteSource zip;     // the file through window
  ZipPages members;
  uint32_t member;  // of the page on show, in a zip
  uint32_t inner;   // of the page on show, in a zip inside the zip
  uint32_t page;    // of the page on show; within its member, in a zip
};

// Starts the pages of a file (nothing is read) and reads its first page into
// body (kLargestScreenBody bytes) and screen, within one probe's budget as the
// thumbnail's read is. False when the file shows no screen.
bool ReadFirstPreviewPage(const ByteSource& file, const char* name, NameCompare compare,
                          PreviewPages* pages, uint8_t* body, FileScreen* screen);

// The page after the one on show (kNext) or before it (kPrev) into body and
// screen, which then is on show. False at either end, or when the step finds
// no page that can be read; the page on show stays.
bool StepPreviewPage(PreviewPages* pages, int direction, uint8_t* body, FileScreen* screen);

// Lets go of the kept directory.
void ReleasePreviewPages(PreviewPages* pages);

#endif
