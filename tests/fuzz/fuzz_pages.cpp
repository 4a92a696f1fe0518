// The pages of a file. Any bytes, named by their first byte as a disk, a tape,
// a snapshot, a zip or a screen file: the walk numbers its pages from 0 without
// a gap and counts them as CountFilePages does; page k read forward or back is
// the walk's k-th page, its count said only where the read saw the file's end;
// and a zip stepped forward from its start and back from its end meets the same
// pages in opposite orders. Every read stays inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/byte_source.h"
#include "core/archives/read_window.h"
#include "core/pages/file_pages.h"
#include "core/pages/zip_pages.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const char* const kNames[] = {"Game (1987).trd", "Disk & Co.scl",  "Tape [a].tap",
                              "Tape v1.2.tzx",   "Saved.sna",      "Art Pack.zip",
                              "Title.scr",       "Plus3 disk.dsk", "Pack.scr.gz"};
constexpr size_t kMostPagesRead = 8;

struct Guarded {
  MemoryBytes memory;
  ByteSource inner;
};

size_t ReadGuarded(void* context, uint64_t offset, void* out, size_t count) {
  auto* guarded = static_cast<Guarded*>(context);
  MIRN_FUZZ_CHECK(offset <= guarded->memory.size && count <= guarded->memory.size - offset);
  return guarded->inner.read(guarded->inner.context, offset, out, count);
}

using Body = std::vector<uint8_t>;

struct Walked {
  std::vector<Body> bodies;
  std::vector<uint32_t> members;
};

bool Keep(void* context, const FilePage& page) {
  auto* walked = static_cast<Walked*>(context);
  MIRN_FUZZ_CHECK(page.number == walked->bodies.size());
  MIRN_FUZZ_CHECK(page.body != nullptr && page.screen.format != nullptr);
  walked->bodies.emplace_back(page.body, page.body + page.screen.bodyBytes);
  walked->members.push_back(page.screen.member);
  return walked->bodies.size() < 64;
}

Body Read(const uint8_t* body, const FileScreen& screen) {
  return Body(body, body + screen.bodyBytes);
}

void CheckZipSteps(const ByteSource& raw, const Walked& walked, uint8_t* body) {
  ReadWindow window;
  const ByteSource zip = WindowedSource(&window, raw);
  ZipPages pages;
  const bool read = ReadZipPages(zip, CompareNamesAsciiNoCase, &pages) == ContainerResult::kDone;
  FileScreen first = {};
  if (!read ||
      StepZipPage(zip, pages, kNoMember, kNoMember, 0, kNext, nullptr, body, &first) == kNoPage) {
    // A zip that gives no page may still be a screen file: one page at most.
    MIRN_FUZZ_CHECK(walked.bodies.size() <= 1);
    if (read) ReleaseZipPages(&pages);
    return;
  }
  for (int direction : {kNext, kPrev}) {
    uint32_t member = kNoMember, inner = kNoMember, page = 0;
    for (size_t i = 0; i < walked.bodies.size() && i < kMostPagesRead; ++i) {
      FileScreen screen = {};
      page = StepZipPage(zip, pages, member, inner, page, direction, nullptr, body, &screen);
      MIRN_FUZZ_CHECK(page != kNoPage);
      member = screen.member;
      inner = screen.inner;
      const size_t k = direction == kNext ? i : walked.bodies.size() - 1 - i;
      MIRN_FUZZ_CHECK(member == walked.members[k]);
      MIRN_FUZZ_CHECK(Read(body, screen) == walked.bodies[k]);
    }
  }
  ReleaseZipPages(&pages);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  Guarded guarded = {{data + 1, size - 1}, {}};
  guarded.inner = MemorySource(&guarded.memory);
  const ByteSource source = {size - 1, ReadGuarded, &guarded};
  static std::vector<uint8_t> scratch(kLargestScreenBody), body(kLargestScreenBody);
  Walked walked;
  const uint32_t passed = WalkFilePages(source, name, scratch.data(), Keep, &walked);
  MIRN_FUZZ_CHECK(passed == walked.bodies.size());
  if (walked.bodies.size() < 64) MIRN_FUZZ_CHECK(CountFilePages(source, name) == passed);
  if (IsZipName(name)) {
    CheckZipSteps(source, walked, body.data());
    return 0;
  }
  const size_t n = walked.bodies.size();
  if (n >= 64) return 0;
  for (size_t k = 0; k <= n && k < kMostPagesRead; ++k) {
    FileScreen screen = {};
    uint32_t count = 99;
    const uint32_t page =
        ReadFilePage(source, name, uint32_t(k), false, nullptr, body.data(), &screen, &count);
    if (k == n) {
      MIRN_FUZZ_CHECK(page == kNoPage && count == n);
      continue;
    }
    MIRN_FUZZ_CHECK(page == k);
    MIRN_FUZZ_CHECK(Read(body.data(), screen) == walked.bodies[k]);
    MIRN_FUZZ_CHECK(count == (k + 1 == n ? n : 0));
    const uint32_t back =
        ReadFilePage(source, name, uint32_t(k), true, nullptr, body.data(), &screen, &count);
    MIRN_FUZZ_CHECK(back == k && Read(body.data(), screen) == walked.bodies[k]);
  }
  FileScreen screen = {};
  const uint32_t last =
      ReadFilePage(source, name, kNoPage, true, nullptr, body.data(), &screen, nullptr);
  MIRN_FUZZ_CHECK(n == 0 ? last == kNoPage : last == n - 1);
  return 0;
}
