// Stepping through a file's pages for the preview pane: a zip's by member over
// its kept directory, every other file's by number.
#include "thumbs/preview_pages.h"

#include "core/containers/packed_member.h"
#include "core/zip_pages.h"

namespace {

bool KeepDirectory(PreviewPages* pages) {
  if (pages->directoryKept) return true;
  if (pages->file.size > kLargestArchiveFile) return false;
  pages->zip = WindowedSource(&pages->window, pages->file);
  pages->directoryKept =
      ReadZipDirectory(pages->zip, &pages->directory, nullptr) == ContainerResult::kDone;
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
  pages->page = ReadFilePage(file, name, 0, false, nullptr, body, screen, nullptr, compare);
  if (pages->page == kNoPage) return false;
  pages->zipped = IsZipContainer(screen->container);
  pages->member = screen->member;
  return true;
}

bool StepPreviewPage(PreviewPages* pages, int direction, uint8_t* body, FileScreen* screen) {
  uint32_t found = kNoPage;
  if (pages->zipped) {
    if (!KeepDirectory(pages)) return false;
    found = StepZipPage(pages->zip, pages->directory, pages->member, pages->page, direction,
                        pages->compare, nullptr, body, screen);
  } else if (direction == kNext) {
    found = ReadFilePage(pages->file, pages->name, pages->page + 1, false, nullptr, body, screen);
  } else if (pages->page > 0) {
    found = ReadFilePage(pages->file, pages->name, pages->page - 1, true, nullptr, body, screen);
  }
  if (found == kNoPage) return false;
  pages->page = found;
  if (pages->zipped) pages->member = screen->member;
  return true;
}

void ReleasePreviewPages(PreviewPages* pages) {
  if (pages->directoryKept) ReleaseZipDirectory(&pages->directory);
  pages->directoryKept = false;
}
