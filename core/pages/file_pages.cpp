// The pages of a file, walked through its container's lister: each page is found
// again by walking from the start, which a tape or a disk makes cheap, so that
// nothing about a file is kept between presses.
#include "core/pages/file_pages.h"

#include <cstring>

#include "core/pages/zip_pages.h"

extern const ContainerFormat kZipContainer;

namespace {

struct PageWalk {
  PageFound found;
  void* context;
  const ContainerFormat* container;
  uint32_t passed;
  bool stopped;
};

bool TakeContainerPage(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<PageWalk*>(context);
  IdentifiedScreen identified;
  if (!IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)) return true;
  const FilePage page = {
      walk->passed++, screen.bytes + identified.bodyOffset,
      FileScreen{identified.format, identified.bodyBytes, walk->container, 0, UINT32_MAX}};
  walk->stopped = !walk->found(walk->context, page);
  return !walk->stopped;
}

}  // namespace

uint32_t WalkPagesNotZipped(const ByteSource& file, const char* name, uint8_t* scratch,
                            PageFound found, void* context) {
  PageWalk walk = {found, context, ContainerForName(name), 0, false};
  if (walk.container == &kZipContainer) walk.container = nullptr;
  if (walk.container) ListContainer(*walk.container, file, name, TakeContainerPage, &walk, nullptr);
  if (walk.passed > 0) return walk.passed;
  IdentifiedScreen identified;
  if (!IdentifyScreen(file, name, &identified) ||
      (scratch && !ReadBytesAt(file, identified.bodyOffset, scratch, identified.bodyBytes)))
    return 0;
  found(context,
        FilePage{0, scratch,
                 FileScreen{identified.format, identified.bodyBytes, nullptr, 0, UINT32_MAX}});
  return 1;
}

namespace {

bool CountPage(void*, const FilePage&) {
  return true;
}

struct PageChoice {
  uint32_t from;
  bool backward;
  PageAcceptor accept;
  uint8_t* body;
  FileScreen* screen;
  uint32_t chosen;
  bool more;  // a page follows the one chosen
};

bool ChoosePage(void* context, const FilePage& page) {
  auto* choice = static_cast<PageChoice*>(context);
  // Going forward the read has its page once it has one; going back, every
  // page up to `from` is a candidate. A page beyond says only that more follow.
  const bool beyond = choice->backward ? choice->from != kNoPage && page.number > choice->from
                                       : choice->chosen != kNoPage;
  if (beyond) {
    choice->more = true;
    return false;
  }
  const bool inRange = choice->backward || page.number >= choice->from;
  if (inRange && (!choice->accept || choice->accept(page.screen))) {
    // The body may be the caller's own block, handed back as scratch.
    if (page.body != choice->body) std::memmove(choice->body, page.body, page.screen.bodyBytes);
    *choice->screen = page.screen;
    choice->chosen = page.number;
  }
  return true;
}

}  // namespace

bool MayHoldSeveralPages(const ContainerFormat* container) {
  // A snapshot is one machine's memory, a recording starts from one snapshot.
  static const char kOneScreen[][4] = {"SNA", "Z80", "SZX", "SP", "RZX"};
  if (!container) return false;
  for (const char* name : kOneScreen)
    if (std::strcmp(container->name, name) == 0) return false;
  return true;
}

uint32_t ReadPageNotZipped(const ByteSource& file, const char* name, uint32_t from, bool backward,
                           PageAcceptor accept, uint8_t* body, FileScreen* screen,
                           uint32_t* count) {
  PageChoice choice = {from, backward, accept, body, screen, kNoPage, false};
  const uint32_t passed = WalkPagesNotZipped(file, name, body, ChoosePage, &choice);
  if (count) *count = choice.more ? 0 : passed;
  return choice.chosen;
}

uint32_t WalkFilePages(const ByteSource& file, const char* name, uint8_t* scratch, PageFound found,
                       void* context) {
  if (IsZipName(name)) {
    const uint32_t passed = WalkZipPages(file, scratch, found, context, CompareNamesAsciiNoCase);
    if (passed > 0) return passed;
  }
  return WalkPagesNotZipped(file, name, scratch, found, context);
}

uint32_t CountFilePages(const ByteSource& file, const char* name) {
  return WalkFilePages(file, name, nullptr, CountPage, nullptr);
}

uint32_t ReadPageOfFileOrZip(const ByteSource& file, const char* name, uint32_t from, bool backward,
                             ZipEndReader readZip, void* zipContext, PageAcceptor accept,
                             uint8_t* body, FileScreen* screen, uint32_t* count) {
  // A zip's pages are named by member: its first page or its last. A file named
  // as a zip that holds none may still be a screen file.
  if (IsZipName(name)) {
    const bool first = !backward && from == 0;
    if (!first && !(backward && from == kNoPage)) return kNoPage;
    const uint32_t page = readZip(zipContext, first ? kNext : kPrev, accept, body, screen, count);
    if (page != kNoPage) return page;
    from = 0;
  }
  return ReadPageNotZipped(file, name, from, backward, accept, body, screen, count);
}

namespace {

struct ZipEnd {
  const ByteSource* file;
  NameCompare compare;
};

uint32_t ReadZipEnd(void* context, int end, PageAcceptor accept, uint8_t* body, FileScreen* screen,
                    uint32_t* count) {
  const auto* zip = static_cast<const ZipEnd*>(context);
  return ReadZipEndPage(*zip->file, end, zip->compare, accept, body, screen, count);
}

}  // namespace

uint32_t ReadFilePage(const ByteSource& file, const char* name, uint32_t from, bool backward,
                      PageAcceptor accept, uint8_t* body, FileScreen* screen, uint32_t* count,
                      NameCompare compare) {
  ZipEnd zip = {&file, compare ? compare : CompareNamesAsciiNoCase};
  return ReadPageOfFileOrZip(file, name, from, backward, ReadZipEnd, &zip, accept, body, screen,
                             count);
}

uint32_t ReadListedPage(ScreenLister list, void* source, const ContainerFormat* container,
                        uint32_t from, bool backward, PageAcceptor accept, uint8_t* body,
                        FileScreen* screen, uint32_t* count) {
  PageChoice choice = {from, backward, accept, body, screen, kNoPage, false};
  PageWalk walk = {ChoosePage, &choice, container, 0, false};
  list(source, TakeContainerPage, &walk);
  if (count) *count = choice.more ? 0 : walk.passed;
  return choice.chosen;
}
