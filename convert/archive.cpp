// libarchive behind the few steps the converter takes.
#include "convert/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cctype>
#include <cstring>

#include "core/extension.h"

namespace {

constexpr char kArchiveExtensions[] = "zip;7z;tar;gz;tgz";
constexpr size_t kReadBlockBytes = 64 * 1024;
constexpr size_t kMemberChunkBytes = 16 * 1024;

}  // namespace

struct ArchiveReader {
  archive* handle;
  bool bareGzip;
};

bool IsArchiveName(const std::string& name) {
  return HasExtensionIn(name.c_str(), kArchiveExtensions);
}

namespace {

archive* NewHandle() {
  archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  // Only the formats named: the others that libarchive reads include mtree,
  // which takes lines of text for members and names files on this machine.
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_tar(a);
  // A gzip file of one member, such as "x.scr.gz", has no format of its own.
  archive_read_support_format_raw(a);
  return a;
}

std::string ReasonOf(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unreadable";
}

OpenedArchive Opened(archive* a, int status, std::string* reason) {
  if (status != ARCHIVE_OK) {
    *reason = ReasonOf(a);
    archive_read_free(a);
    return nullptr;
  }
  return OpenedArchive(new ArchiveReader{a, false});
}

}  // namespace

OpenedArchive OpenArchiveFile(const std::string& path, std::string* reason) {
  archive* a = NewHandle();
  return Opened(a, archive_read_open_filename(a, path.c_str(), kReadBlockBytes), reason);
}

OpenedArchive OpenArchiveMemory(const uint8_t* bytes, size_t size, std::string* reason) {
  archive* a = NewHandle();
  return Opened(a, archive_read_open_memory(a, bytes, size), reason);
}

void CloseArchive::operator()(ArchiveReader* reader) const {
  archive_read_free(reader->handle);
  delete reader;
}

ArchiveStep NextArchiveMember(ArchiveReader* reader, std::string* name, uint64_t* size,
                              std::string* reason) {
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader->handle, &entry);
    if (status == ARCHIVE_EOF) return ArchiveStep::kEnd;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      *reason = ReasonOf(reader->handle);
      return ArchiveStep::kDamaged;
    }
    reader->bareGzip = archive_format(reader->handle) == ARCHIVE_FORMAT_RAW;
    // Any file reads as one raw member; only a compressed one is an archive.
    if (reader->bareGzip && archive_filter_code(reader->handle, 0) == ARCHIVE_FILTER_NONE) {
      *reason = "not an archive";
      return ArchiveStep::kDamaged;
    }
    if (!reader->bareGzip && archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* path = archive_entry_pathname(entry);
    *name = path ? path : "";
    *size = (archive_entry_size_is_set(entry) && !reader->bareGzip)
                ? uint64_t(archive_entry_size(entry))
                : UINT64_MAX;
    if (reader->bareGzip) *name = "";
    return ArchiveStep::kMember;
  }
}

std::string MemberBaseName(const std::string& memberPath, const std::string& archivePath) {
  if (memberPath.empty()) {
    // The single member of a bare gzip file.
    std::string base = archivePath.substr(archivePath.rfind('/') + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    base.resize(dot);
    return base;
  }
  std::string base = memberPath.substr(memberPath.rfind('/') + 1);
  if (base == "." || base == "..") return std::string();
  return base;
}

MemberData ReadArchiveMember(ArchiveReader* reader, size_t limit, std::vector<uint8_t>* out,
                             std::string* reason) {
  out->clear();
  for (;;) {
    const size_t have = out->size();
    // One chunk past the limit shows a member that inflates past it.
    if (have > limit) return MemberData::kTooLarge;
    out->resize(have + kMemberChunkBytes);
    const la_ssize_t n = archive_read_data(reader->handle, out->data() + have, kMemberChunkBytes);
    if (n < 0) {
      out->resize(have);
      *reason = ReasonOf(reader->handle);
      return MemberData::kDamaged;
    }
    out->resize(have + size_t(n));
    if (n == 0) return out->size() > limit ? MemberData::kTooLarge : MemberData::kRead;
  }
}
