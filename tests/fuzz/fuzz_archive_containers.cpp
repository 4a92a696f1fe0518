// The zip and gzip readers. Any bytes as a zip or gzip file: the readers must
// read only inside the file, hand out only screens that identification takes
// under the name given, the same first screen whether the walk stops there or
// goes on, and agree with FindFirstContainerScreen. And members built from the
// bytes, zipped stored or deflated (and the first gzipped): the archive's first
// screen must be what a plain rule finds reading the members themselves, in
// order, through the container listers and the screen forms in memory: a
// member named as a container is that container first, as a file is. A member
// whose entry is repeated in the directory (two entries, one local header) is
// passed over, both times.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/little_endian.h"
#include "core/container.h"
#include "core/archives/packed_member.h"
#include "core/forms/screen_format.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/zip_fixtures.h"

namespace {

struct Walk {
  std::vector<Bytes> screens;
  size_t stopAfter;
};

bool Collect(void* context, const ContainerScreen& screen) {
  auto* walk = static_cast<Walk*>(context);
  MIRN_FUZZ_CHECK(screen.bytes != nullptr);
  MIRN_FUZZ_CHECK(std::memchr(screen.name, '\0', sizeof screen.name) != nullptr);
  MIRN_FUZZ_CHECK(screen.size <= LargestScreenFile());
  IdentifiedScreen identified;
  MIRN_FUZZ_CHECK(IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified));
  walk->screens.emplace_back(screen.bytes, screen.bytes + screen.size);
  return walk->screens.size() < walk->stopAfter;
}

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
                         const char* name, Walk* walk) {
  Guarded guarded = {{data, size}, {}};
  guarded.inner = MemorySource(&guarded.memory);
  const ByteSource source = {size, ReadGuarded, &guarded};
  const char* reason = nullptr;
  const ContainerResult result = ListContainer(format, source, name, Collect, walk, &reason);
  if (result == ContainerResult::kLies || result == ContainerResult::kNotThis)
    MIRN_FUZZ_CHECK(reason != nullptr && reason[0] != '\0');
  if (result == ContainerResult::kNotThis) MIRN_FUZZ_CHECK(walk->screens.empty());
  return result;
}

// A first screen: found, and its form and body; or the walk's end.
struct First {
  ContainerResult result;
  IdentifiedScreen screen;
  Bytes body;
};

// insideArchive: the file is an archive's member, so that an archive inside
// it is not opened.
First FindFirst(const ContainerFormat& format, const Bytes& file, const char* name,
                bool insideArchive = false) {
  static uint8_t out[kLargestScreenBody];
  MemoryBytes memory = {file.data(), file.size()};
  const ByteSource plain = MemorySource(&memory);
  const ArchiveInside inside = {&plain, nullptr};
  const ByteSource source = insideArchive ? InsideArchiveSource(&inside) : plain;
  First first = {};
  const char* reason = nullptr;
  first.result = FindFirstContainerScreen(format, source, out, &first.screen, &reason, name);
  if (first.result == ContainerResult::kDone) first.body.assign(out, out + first.screen.bodyBytes);
  return first;
}

void CheckArchive(const uint8_t* data, size_t size) {
  const ContainerFormat* formats[] = {ContainerForName("fuzz.zip"), ContainerForName("fuzz.gz")};
  for (const ContainerFormat* format : formats) {
    for (const char* name : {static_cast<const char*>(nullptr), "Fuzz (1987)[a].tap.gz"}) {
      Walk all = {{}, size_t(-1)};
      ListWith(*format, data, size, name, &all);
      Walk one = {{}, 1};
      ListWith(*format, data, size, name, &one);
      MIRN_FUZZ_CHECK(one.screens.size() == (all.screens.empty() ? 0u : 1u));
      if (!all.screens.empty()) MIRN_FUZZ_CHECK(one.screens[0] == all.screens[0]);
      const First first = FindFirst(*format, Bytes(data, data + size), name);
      MIRN_FUZZ_CHECK((first.result == ContainerResult::kDone) == !all.screens.empty());
    }
  }
}

const char* const kMemberNames[] = {
    "Exolon (1987)(Hewson).scr",
    "readme.txt",
    "Manic Miner.tap",
    "Game [a] & More.tzx",
    "snap.v2.sna",
    "Picture.mlt",
    "Disk & Tools.trd",
    "Inner.zip",
    "Title.scr.gz",
    "Folder/Pic.scr",
    "Head (1987).z80",
    "x.$c",
};
constexpr size_t kMemberNameCount = sizeof kMemberNames / sizeof kMemberNames[0];
constexpr size_t kMostMembers = 6;

// The plain rule over the members in order: a container's first screen read
// from the member's bytes, else a screen file by identification; a container's
// lie ends it when the member is no screen file either. An archive member is
// read by its own lister as an archive inside another, up to the nested limit.
First ReferenceFirst(const std::vector<ZipMember>& members, const std::vector<bool>& repeated) {
  for (size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    if (m.bytes.empty() || repeated[i]) continue;
    const std::string base = m.name.substr(m.name.rfind('/') + 1);
    const ContainerFormat* format = ContainerForName(base.c_str());
    const bool archive = format == ContainerForName("x.zip") || format == ContainerForName("x.gz");
    bool lied = false;
    if (format && MayHoldContainerScreen(*format, m.bytes.size()) &&
        (!archive || m.bytes.size() <= kLargestNestedArchive)) {
      const First first = FindFirst(*format, m.bytes, base.c_str(), archive);
      if (first.result == ContainerResult::kDone) return first;
      lied = first.result == ContainerResult::kLies;
    }
    IdentifiedScreen screen;
    if (MayBeScreenFile(base.c_str(), m.bytes.size()) &&
        IdentifyScreenBytes(m.bytes.data(), m.bytes.size(), base.c_str(), &screen)) {
      First first = {ContainerResult::kDone, screen, {}};
      first.body.assign(m.bytes.begin() + screen.bodyOffset,
                        m.bytes.begin() + screen.bodyOffset + screen.bodyBytes);
      first.screen.bodyOffset = 0;
      return first;
    }
    if (lied) return First{ContainerResult::kLies, {}, {}};
  }
  return First{ContainerResult::kNoScreen, {}, {}};
}

uint32_t Read(const Bytes& bytes, size_t at, int width) {
  return ReadLittleEndian(bytes.data() + at, width);
}

// The zip with the central entry of member index written twice: a second
// entry naming the same local header. MakeZip's zips have no comments.
Bytes WithEntryRepeated(const Bytes& zip, size_t index) {
  const size_t end = zip.size() - 22;
  const size_t directoryAt = Read(zip, end + 16, 4);
  size_t at = directoryAt;
  for (size_t i = 0; i < index; ++i)
    at += 46 + Read(zip, at + 28, 2) + Read(zip, at + 30, 2) + Read(zip, at + 32, 2);
  const size_t length = 46 + Read(zip, at + 28, 2) + Read(zip, at + 30, 2) + Read(zip, at + 32, 2);
  Bytes out(zip.begin(), zip.begin() + long(end));
  out.insert(out.end(), zip.begin() + long(at), zip.begin() + long(at + length));
  out.insert(out.end(), zip.begin() + long(end), zip.end());
  const size_t newEnd = out.size() - 22;
  const uint32_t entries = Read(out, newEnd + 10, 2) + 1;
  PutLittleEndian(out, newEnd + 8, entries, 2);
  PutLittleEndian(out, newEnd + 10, entries, 2);
  PutLittleEndian(out, newEnd + 12, Read(out, newEnd + 12, 4) + uint32_t(length), 4);
  return out;
}

void ExpectSameFirst(const First& got, const First& expected) {
  MIRN_FUZZ_CHECK((got.result == ContainerResult::kDone) ==
                  (expected.result == ContainerResult::kDone));
  if (expected.result == ContainerResult::kLies) MIRN_FUZZ_CHECK(got.result == expected.result);
  if (expected.result != ContainerResult::kDone) return;
  MIRN_FUZZ_CHECK(got.screen.format == expected.screen.format);
  MIRN_FUZZ_CHECK(got.body == expected.body);
}

// Members from the bytes: a name, a stored-or-deflated flag and a 16-bit length
// for each, then that many bytes.
void CheckBuilt(const uint8_t* data, size_t size) {
  std::vector<ZipMember> members;
  size_t at = 0;
  while (members.size() < kMostMembers && size - at >= 4) {
    ZipMember m;
    m.name = kMemberNames[data[at] % kMemberNameCount];
    m.deflated = data[at + 1] & 1;
    size_t length = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
    at += 4;
    if (length > size - at) length = size - at;
    m.bytes.assign(data + at, data + at + length);
    at += length;
    members.push_back(m);
  }
  // A member's flag byte, when odd above its lowest bit, repeats its entry.
  std::vector<bool> repeated(members.size(), false);
  Bytes zip = MakeZip(members);
  for (size_t i = 0, flagAt = 1; i < members.size(); ++i) {
    if (data[flagAt] & 2) {
      zip = WithEntryRepeated(zip, i);
      repeated[i] = true;
    }
    flagAt += 4 + members[i].bytes.size();
  }
  ExpectSameFirst(FindFirst(*ContainerForName("x.zip"), zip, "Built.zip"),
                  ReferenceFirst(members, repeated));
  if (members.empty()) return;
  const Bytes gz = MakeGzip(members[0].name, members[0].bytes);
  ExpectSameFirst(FindFirst(*ContainerForName("x.gz"), gz, "Built.gz"),
                  ReferenceFirst({members[0]}, {false}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses: the rest as an archive, or as members to archive.
  if (data[0] & 1)
    CheckArchive(data + 1, size - 1);
  else
    CheckBuilt(data + 1, size - 1);
  return 0;
}
