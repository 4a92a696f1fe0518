// Any bytes as every container format. Whatever a lister makes of them, it must
// read only inside the file, deliver screens of exactly 6912 bytes (a disk's
// files: screen files of some form, wrapper and all) with a terminated name, deliver the same first
// screen whether the walk stops there or goes on, and agree with FindFirstContainerScreen. A
// snapshot holds at most one screen. TAP, TRD and SNA are also held against their rules written out
// plainly here, over the bytes in memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/extension.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_screen.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Screens = std::vector<std::vector<uint8_t>>;

struct Walk {
  Screens screens;
  size_t stopAfter;
  bool wholeFiles;  // the format hands over whole screen files
};

bool Collect(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<Walk*>(context);
  // A standard screen, or (from a Timex snapshot) hi-colour or hi-res, or a
  // disk's whole screen file.
  IdentifiedScreen identified;
  MIRN_FUZZ_CHECK(screen.size == kScreenBytes || screen.size == 12288 || screen.size == 12289 ||
                  (walk->wholeFiles &&
                   IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)));
  MIRN_FUZZ_CHECK(screen.bytes != nullptr);
  MIRN_FUZZ_CHECK(std::memchr(screen.name, '\0', sizeof screen.name) != nullptr);
  walk->screens.emplace_back(screen.bytes, screen.bytes + screen.size);
  return walk->screens.size() < walk->stopAfter;
}

// A source that traps on any read the lister should not have asked for.
struct Guarded {
  MemoryBytes memory;
  ByteSource inner;
};

size_t ReadGuarded(void* context, uint64_t offset, void* out, size_t count) {
  auto* guarded = static_cast<Guarded*>(context);
  MIRN_FUZZ_CHECK(offset <= guarded->memory.size && count <= guarded->memory.size - offset);
  return guarded->inner.read(guarded->inner.context, offset, out, count);
}

ContainerResult ListWith(const ContainerFormat& format, const uint8_t* data, size_t size,
                         Walk* walk) {
  Guarded guarded = {{data, size}, {}};
  guarded.inner = MemorySource(&guarded.memory);
  const ByteSource source = {size, ReadGuarded, &guarded};
  const char* reason = nullptr;
  const ContainerResult result = format.list(source, Collect, walk, &reason);
  MIRN_FUZZ_CHECK(result == ContainerResult::kDone || result == ContainerResult::kNoScreen ||
                  result == ContainerResult::kLies || result == ContainerResult::kNotThis);
  if (result == ContainerResult::kLies || result == ContainerResult::kNotThis)
    MIRN_FUZZ_CHECK(reason != nullptr && reason[0] != '\0');
  if (result == ContainerResult::kNotThis) MIRN_FUZZ_CHECK(walk->screens.empty());
  return result;
}

uint32_t ReadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// TAP as plainly as it can be said.
ContainerResult ReferenceTap(const uint8_t* data, size_t size, Screens* screens) {
  if (size > (4u << 20)) return ContainerResult::kNotThis;
  size_t at = 0;
  bool announced = false;
  while (at < size) {
    if (size - at < 2) return ContainerResult::kLies;
    const size_t length = ReadWord(data + at);
    at += 2;
    if (length > size - at) return ContainerResult::kLies;
    const uint8_t* block = data + at;
    if (length == 19 && block[0] == 0x00) {
      const uint32_t length = ReadWord(block + 12), start = ReadWord(block + 14);
      announced = block[1] == 3 && (length == kScreenBytes || (start == 16384 && length > 6912));
    } else {
      if (length == kScreenBytes + 2 || (announced && length >= kScreenBytes + 2))
        screens->emplace_back(block + 1, block + 1 + kScreenBytes);
      announced = false;
    }
    at += length;
  }
  return ContainerResult::kDone;
}

// SNA likewise: the lengths, then bank 5 or 7 by the port; a file short of a
// whole one is cut, and gives the screen it still holds before saying so.
ContainerResult ReferenceSna(const uint8_t* data, size_t size, Screens* screens) {
  const size_t header = 27, bank = 16384, rest = 27 + 3 * bank + 4;
  const size_t whole48 = 27 + 3 * bank, apart = rest + 5 * bank, twice = rest + 6 * bank;
  if (size > twice || size < header) return ContainerResult::kNotThis;
  size_t at = header;
  bool cut = false;
  if (size < whole48) {
    cut = true;
  } else if (size >= rest) {
    const uint8_t port = data[whole48 + 2];
    const int paged = port & 7;
    const bool pagedTwice = paged == 2 || paged == 5;
    if (size > (pagedTwice ? twice : apart) || (size == apart && pagedTwice))
      return ContainerResult::kLies;
    cut = size < (pagedTwice ? twice : apart);
    if (port & 8) {
      if (paged == 7) {
        at = header + 2 * bank;
      } else {
        const int order[] = {0, 1, 3, 4, 6, 7};
        at = rest;
        for (int b : order) {
          if (b == paged) continue;
          if (b == 7) break;
          at += bank;
        }
      }
    }
  } else if (size != whole48) {
    return ContainerResult::kNotThis;
  }
  if (at + kScreenBytes > size) return ContainerResult::kLies;
  screens->emplace_back(data + at, data + at + kScreenBytes);
  return cut ? ContainerResult::kLies : ContainerResult::kDone;
}

// TRD likewise, by the disk rule: a file inside the image is a screen when it
// is a standard screen, or its own header proves a form, or its name has the
// extension of the form it is taken for; the CODE ones in catalogue order, then
// the others. A lie only when no screen is found and some file that its length
// and name alone make a screen does not fit.
ContainerResult ReferenceTrd(const uint8_t* data, size_t size, Screens* screens) {
  if (size > 655360) return ContainerResult::kNotThis;
  if (size < 2048) return ContainerResult::kNotThis;
  struct Found {
    bool code;
    size_t offset, length;
  };
  std::vector<Found> found;
  bool lies = false;
  for (size_t at = 0; at < 2048 && data[at] != 0; at += 16) {
    if (data[at] == 1) continue;
    const uint8_t* entry = data + at;
    const size_t length = ReadWord(entry + 11);
    // The file's name is its eight bytes less the spaces that pad them.
    char name[9] = {};
    std::memcpy(name, entry, 8);
    for (size_t end = 8; end > 0 && name[end - 1] == ' '; --end) name[end - 1] = '\0';
    const size_t offset = (size_t(entry[15]) * 16 + entry[14]) * 256;
    const bool fits = entry[14] < 16 && size_t(entry[13]) * 256 >= length && offset <= size &&
                      size - offset >= length;
    if (!fits) {
      lies = lies || IsDiskScreenByName(name, length);
      continue;
    }
    IdentifiedScreen identified;
    if (length == 0 || !IdentifyScreenBytes(data + offset, length, name, &identified)) continue;
    if (identified.bodyBytes != kScreenBytes && !identified.format->probe &&
        !HasExtensionIn(name, identified.format->extensions))
      continue;
    found.push_back({entry[8] == 'C', offset, length});
  }
  if (found.empty()) return lies ? ContainerResult::kLies : ContainerResult::kDone;
  for (const bool code : {true, false})
    for (const Found& f : found)
      if (f.code == code) screens->emplace_back(data + f.offset, data + f.offset + f.length);
  return ContainerResult::kDone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t count = 0;
  const ContainerFormat* const* formats = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i) {
    const ContainerFormat& format = *formats[i];
    // Archives hand out screens of every form; fuzz_archive_containers holds them.
    if (std::strcmp(format.name, "ZIP") == 0 || std::strcmp(format.name, "GZIP") == 0) continue;
    // Disks hand over whole files of any form's length.
    const bool wholeFiles = std::strcmp(format.name, "DSK") == 0 ||
                            std::strcmp(format.name, "TRD") == 0 ||
                            std::strcmp(format.name, "SCL") == 0;
    Walk all = {{}, size_t(-1), wholeFiles};
    const ContainerResult result = ListWith(format, data, size, &all);
    Walk first = {{}, 1, wholeFiles};
    ListWith(format, data, size, &first);
    MIRN_FUZZ_CHECK(first.screens.size() == (all.screens.empty() ? 0u : 1u));
    if (!all.screens.empty()) MIRN_FUZZ_CHECK(first.screens[0] == all.screens[0]);

    MemoryBytes memory = {data, size};
    static uint8_t out[kLargestScreenBody];
    IdentifiedScreen screen;
    const char* reason = nullptr;
    const ContainerResult firstResult =
        FindFirstContainerScreen(format, MemorySource(&memory), out, &screen, &reason);
    MIRN_FUZZ_CHECK((firstResult == ContainerResult::kDone) == !all.screens.empty());
    if (!all.screens.empty()) {
      // The body is the first screen's bytes after its wrapper's header.
      const uint32_t bodyAt = screen.wrapper == ScreenWrapper::kPlus3Dos ? kPlus3DosHeaderBytes
                              : screen.wrapper == ScreenWrapper::kHobeta ? kHobetaHeaderBytes
                                                                         : 0;
      MIRN_FUZZ_CHECK(wholeFiles || bodyAt == 0);
      MIRN_FUZZ_CHECK(bodyAt + screen.bodyBytes == all.screens[0].size());
      MIRN_FUZZ_CHECK(std::memcmp(out, all.screens[0].data() + bodyAt, screen.bodyBytes) == 0);
    }

    const bool snapshot =
        std::strcmp(format.name, "SNA") == 0 || std::strcmp(format.name, "Z80") == 0 ||
        std::strcmp(format.name, "SZX") == 0 || std::strcmp(format.name, "RZX") == 0 ||
        std::strcmp(format.name, "SP") == 0;
    if (snapshot) MIRN_FUZZ_CHECK(all.screens.size() <= 1);

    Screens expected;
    if (std::strcmp(format.name, "TAP") == 0) {
      MIRN_FUZZ_CHECK(ReferenceTap(data, size, &expected) == result);
      MIRN_FUZZ_CHECK(expected == all.screens);
    } else if (std::strcmp(format.name, "TRD") == 0) {
      MIRN_FUZZ_CHECK(ReferenceTrd(data, size, &expected) == result);
      MIRN_FUZZ_CHECK(expected == all.screens);
    } else if (std::strcmp(format.name, "SNA") == 0) {
      MIRN_FUZZ_CHECK(ReferenceSna(data, size, &expected) == result);
      MIRN_FUZZ_CHECK(expected == all.screens);
    }
  }
  return 0;
}
