// Stepping through a file's pages for the preview pane: a zip's by member over
// its kept directory, every other file's by number.
#include "thumbs/preview_pages.h"

#include "core/pages/zip_pages.h"

namespace {

bool KeepDirectory(PreviewPages* pages) {
  if (pages->directoryKept) return true;
  pages->zip = WindowedSource(&pages->window, pages->file);
  pages->directoryKept =
      ReadZipPages(pages->zip, pages->compare, &pages->members) == ContainerResult::kDone;
  return pages->directoryKept;
}

}  // namespace

bool ReadFirstPreviewPage(const ByteSource& file, const char* name, NameCompare compare,
                          PreviewPages* pages, uint8_t* body, FileScreen* screen) {
  pages->file = file;
  pages->name = name;
  pages->compare = compare;
  pages->zipped = false;
  pages->directoryKept = false;
  pages->member = kNoMember;
  pages->inner = kNoMember;
  pages->page = ReadFilePage(file, name, 0, false, nullptr, body, screen, nullptr, compare);
  if (pages->page == kNoPage) return false;
  pages->zipped = IsZipContainer(screen->container);
  pages->member = screen->member;
  pages->inner = screen->inner;
  return true;
}

bool StepPreviewPage(PreviewPages* pages, int direction, uint8_t* body, FileScreen* screen) {
  uint32_t found = kNoPage;
  if (pages->zipped) {
    if (!KeepDirectory(pages)) return false;
    found = StepZipPage(pages->zip, pages->members, pages->member, pages->inner, pages->page,
                        direction, nullptr, body, screen);
  } else if (direction == kNext) {
    found = ReadFilePage(pages->file, pages->name, pages->page + 1, false, nullptr, body, screen);
  } else if (pages->page > 0) {
    found = ReadFilePage(pages->file, pages->name, pages->page - 1, true, nullptr, body, screen);
  }
  if (found == kNoPage) return false;
  pages->page = found;
  if (pages->zipped) {
    pages->member = screen->member;
    pages->inner = screen->inner;
  }
  return true;
}

void ReleasePreviewPages(PreviewPages* pages) {
  if (pages->directoryKept) ReleaseZipPages(&pages->members);
  pages->directoryKept = false;
}
