// Any bytes as an archive, read in memory the way mirn-convert reads one from
// disk: every member is read within the bound and handed to the screen forms
// and, by its name, to the container readers. Nothing may read out of bounds,
// a member may never come back longer than the bound, and its output name may
// never hold a folder. A member named as an archive is read in turn, one
// level deep, from memory, as the converter reads an archive inside another.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/archive.h"
#include "core/container.h"
#include "core/forms/screen_format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr size_t kMembersAtMost = 64;

bool CountScreen(void* context, const ContainerScreen& screen) {
  MIRN_FUZZ_CHECK(screen.bytes != nullptr || screen.size == 0);
  ++*static_cast<size_t*>(context);
  return true;
}

void ReadMember(const std::vector<uint8_t>& bytes, const std::string& base) {
  IdentifiedScreen screen;
  if (IdentifyScreenBytes(bytes.data(), bytes.size(), base.c_str(), &screen)) {
    MIRN_FUZZ_CHECK(uint64_t(screen.bodyOffset) + screen.bodyBytes <= bytes.size());
    Picture picture;
    screen.format->render(bytes.data() + screen.bodyOffset, screen.bodyBytes, RenderOptions(),
                          &picture);
    return;
  }
  const ContainerFormat* container = ContainerForName(base.c_str());
  if (!container) return;
  MemoryBytes memory = {bytes.data(), bytes.size()};
  const ByteSource source = MemorySource(&memory);
  size_t screens = 0;
  const char* reason = nullptr;
  container->list(source, CountScreen, &screens, &reason);
}

}  // namespace

namespace {

void ReadArchive(const uint8_t* data, size_t size, const std::string& archiveName, int depth) {
  std::string reason;
  const OpenedArchive reader = OpenArchiveMemory(data, size, archiveName, &reason);
  if (!reader) return;
  const size_t limit = size_t(std::max<uint64_t>(LargestScreenFile(), LargestContainerFile()));
  std::vector<uint8_t> bytes;
  for (size_t n = 0; n < kMembersAtMost; ++n) {
    std::string name;
    uint64_t declared = 0;
    if (NextArchiveMember(reader.get(), &name, &declared, &reason) != ArchiveStep::kMember) break;
    const std::string base = MemberBaseName(name, archiveName);
    MIRN_FUZZ_CHECK(base.find('/') == std::string::npos);
    MIRN_FUZZ_CHECK(base != "." && base != "..");
    const MemberData read = ReadArchiveMember(reader.get(), limit, declared, &bytes, &reason);
    if (read == MemberData::kDamaged) break;
    if (read == MemberData::kTooLarge) continue;
    MIRN_FUZZ_CHECK(bytes.size() <= limit);
    if (base.empty()) continue;
    if (IsArchiveName(base)) {
      if (depth == 0) ReadArchive(bytes.data(), bytes.size(), base, depth + 1);
      continue;
    }
    ReadMember(bytes, base);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadArchive(data, size, "fuzz.zip", 0);
  return 0;
}
