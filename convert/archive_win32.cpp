// Archives in the Windows build: none is opened yet, and each one met is told
// in one line as read by the Linux build, never passed over in silence.
#include "convert/archive.h"
#include "core/extension.h"

namespace {

constexpr char kArchiveExtensions[] = "zip;7z;tar;gz;tgz";

}  // namespace

const char kArchivesRead[] = "Archives: zip 7z tar gz tgz (tar.gz), read by the Linux build";

struct ArchiveReader {};

void CloseArchive::operator()(ArchiveReader* reader) const {
  delete reader;
}

bool IsArchiveName(const std::string& name) {
  return HasExtensionIn(name.c_str(), kArchiveExtensions);
}

OpenedArchive OpenArchiveFile(const std::string&, std::string* reason, const std::atomic<bool>*) {
  *reason = "an archive, which the Linux build of mirn-convert reads";
  return nullptr;
}

OpenedArchive OpenArchiveMemory(const uint8_t*, size_t, std::string* reason,
                                const std::atomic<bool>*) {
  *reason = "an archive, which the Linux build of mirn-convert reads";
  return nullptr;
}

ArchiveStep NextArchiveMember(ArchiveReader*, std::string*, uint64_t*, std::string* reason) {
  *reason = "an archive, which the Linux build of mirn-convert reads";
  return ArchiveStep::kDamaged;
}

std::string MemberBaseName(const std::string&, const std::string&) {
  return std::string();
}

MemberData ReadArchiveMember(ArchiveReader*, size_t, uint64_t, std::vector<uint8_t>*,
                             std::string* reason) {
  *reason = "an archive, which the Linux build of mirn-convert reads";
  return MemberData::kDamaged;
}
