// libarchive behind the few steps the converter takes.
#include "convert/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "convert/inputs.h"
#include "core/extension.h"

namespace {

constexpr char kArchiveExtensions[] = "zip;7z;tar;gz;tgz";
constexpr size_t kReadBlockBytes = 64 * 1024;
constexpr size_t kMemberChunkBytes = 16 * 1024;

}  // namespace

// The bytes libarchive reads come through here, a block at a time, from a
// file or from memory (an archive inside another).
struct ArchiveReader {
  archive* handle = nullptr;
  bool bareGzip = false;
  int fd = -1;
  const uint8_t* bytes = nullptr;  // when read from memory (fd < 0)
  uint64_t size = 0;
  uint64_t offset = 0;
  const std::atomic<bool>* stop = nullptr;
  std::vector<uint8_t> block;
};

const char kArchivesRead[] = "Archives: zip 7z tar gz tgz (tar.gz)";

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

// libarchive's own texts name its internals; a system error is told as the
// system tells it, anything else in the words of the step that failed. On
// Linux libarchive gives EILSEQ for a damaged format and EINVAL for a misuse.
std::string ReasonOf(archive* a, const char* words) {
  const int error = archive_errno(a);
  if (error > 0 && error != EILSEQ && error != EINVAL && error != ENOMEM)
    return std::string(words) + ": " + std::strerror(error);
  return words;
}

// Control characters, bytes that are no UTF-8 and the slash never reach an
// output's name; each such byte becomes '_'.
std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t length = Utf8SequenceLength(name, i);
    if (length == 0 || c < 0x20 || c == 0x7f) {
      safe += '_';
      ++i;
    } else {
      safe.append(name, i, length);
      i += length;
    }
  }
  return safe;
}

la_ssize_t ReadBlock(archive* a, void* context, const void** out) {
  auto* reader = static_cast<ArchiveReader*>(context);
  if (reader->stop && reader->stop->load()) {
    archive_set_error(a, ECANCELED, "stopped");
    return -1;
  }
  const uint64_t left = reader->offset < reader->size ? reader->size - reader->offset : 0;
  const size_t want = size_t(std::min<uint64_t>(left, kReadBlockBytes));
  if (reader->fd < 0) {
    *out = reader->bytes + reader->offset;
    reader->offset += want;
    return la_ssize_t(want);
  }
  for (;;) {
    const ssize_t n = pread(reader->fd, reader->block.data(), want, off_t(reader->offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      archive_set_error(a, errno, "cannot read");
      return -1;
    }
    *out = reader->block.data();
    reader->offset += uint64_t(n);
    return n;
  }
}

la_int64_t SeekTo(archive*, void* context, la_int64_t where, int whence) {
  auto* reader = static_cast<ArchiveReader*>(context);
  const int64_t from = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? int64_t(reader->offset)
                                            : int64_t(reader->size);
  const int64_t to = std::clamp<int64_t>(from + where, 0, int64_t(reader->size));
  reader->offset = uint64_t(to);
  return to;
}

la_int64_t SkipAhead(archive* a, void* context, la_int64_t request) {
  auto* reader = static_cast<ArchiveReader*>(context);
  const uint64_t before = reader->offset;
  SeekTo(a, context, request, SEEK_CUR);
  return la_int64_t(reader->offset - before);
}

OpenedArchive OpenReader(OpenedArchive reader, std::string* reason) {
  archive* a = NewHandle();
  reader->handle = a;
  archive_read_set_callback_data(a, reader.get());
  archive_read_set_read_callback(a, ReadBlock);
  archive_read_set_seek_callback(a, SeekTo);
  archive_read_set_skip_callback(a, SkipAhead);
  if (archive_read_open1(a) != ARCHIVE_OK) {
    *reason = ReasonOf(a, "damaged archive");
    return nullptr;
  }
  return reader;
}

}  // namespace

OpenedArchive OpenArchiveFile(const std::string& path, std::string* reason,
                              const std::atomic<bool>* stop) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *reason = std::string("cannot read: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  OpenedArchive reader(new ArchiveReader);
  reader->fd = fd;
  reader->size = uint64_t(st.st_size);
  reader->stop = stop;
  reader->block.resize(kReadBlockBytes);
  return OpenReader(std::move(reader), reason);
}

OpenedArchive OpenArchiveMemory(const uint8_t* bytes, size_t size, std::string* reason,
                                const std::atomic<bool>* stop) {
  OpenedArchive reader(new ArchiveReader);
  reader->bytes = bytes;
  reader->size = size;
  reader->stop = stop;
  return OpenReader(std::move(reader), reason);
}

void CloseArchive::operator()(ArchiveReader* reader) const {
  if (reader->handle) archive_read_free(reader->handle);
  if (reader->fd >= 0) close(reader->fd);
  delete reader;
}

ArchiveStep NextArchiveMember(ArchiveReader* reader, std::string* name, uint64_t* size,
                              std::string* reason) {
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader->handle, &entry);
    if (status == ARCHIVE_EOF) return ArchiveStep::kEnd;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      *reason = ReasonOf(reader->handle, "damaged archive");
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
  std::string archiveName = archivePath.substr(archivePath.rfind('/') + 1);
  const size_t dot = archiveName.rfind('.');
  if (memberPath.empty()) {
    // The single member of a bare gzip file.
    if (dot == std::string::npos || dot == 0) return std::string();
    archiveName.resize(dot);
    return archiveName;
  }
  std::string base = SafeFileName(memberPath.substr(memberPath.rfind('/') + 1));
  // A name of dots alone, or one that begins with a dot, would make a hidden
  // output or none: such a member is named after its archive.
  if (!base.empty() && base[0] == '.') {
    if (dot != std::string::npos && dot > 0) archiveName.resize(dot);
    base = archiveName + (base.find_first_not_of('.') == std::string::npos ? "" : base);
  }
  return base;
}

MemberData ReadArchiveMember(ArchiveReader* reader, size_t limit, uint64_t declared,
                             std::vector<uint8_t>* out, std::string* reason) {
  out->clear();
  // Room for what the header says, within the limit, so that the buffer does
  // not grow to twice the member by doubling.
  out->reserve(size_t(std::min<uint64_t>(declared, limit)) + kMemberChunkBytes);
  for (;;) {
    const size_t have = out->size();
    // One chunk past the limit shows a member that inflates past it.
    if (have > limit) return MemberData::kTooLarge;
    out->resize(have + kMemberChunkBytes);
    const la_ssize_t n = archive_read_data(reader->handle, out->data() + have, kMemberChunkBytes);
    if (n < 0) {
      out->resize(have);
      *reason = ReasonOf(reader->handle, "damaged member");
      return MemberData::kDamaged;
    }
    out->resize(have + size_t(n));
    if (n == 0) return out->size() > limit ? MemberData::kTooLarge : MemberData::kRead;
  }
}
