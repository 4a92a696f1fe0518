// libarchive behind the few steps the converter takes, for the archives core
// does not read (7z, tar, tar.gz).
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/archive_readers.h"

namespace {

constexpr size_t kReadBlockBytes = 64 * 1024;
constexpr size_t kMemberChunkBytes = 16 * 1024;

// The bytes libarchive reads come through here, a block at a time.
struct LibArchiveReader : ArchiveReader {
  archive* handle = nullptr;
  bool bareGzip = false;
  uint64_t offset = 0;
  std::vector<uint8_t> block;

  ~LibArchiveReader() override {
    if (handle) archive_read_free(handle);
  }
  ArchiveStep Next(std::string* name, uint64_t* size, std::string* reason) override;
  MemberData Read(size_t limit, uint64_t declared, std::vector<uint8_t>* out,
                  std::string* reason) override;
};

archive* NewHandle() {
  archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  // Only the formats named: the others that libarchive reads include mtree,
  // which takes lines of text for members and names files on this machine.
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_tar(a);
  // A compressed file of one member has no format of its own.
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

la_ssize_t ReadBlock(archive* a, void* context, const void** out) {
  auto* reader = static_cast<LibArchiveReader*>(context);
  const ArchiveInput& input = reader->input;
  if (input.fd < 0 && !(input.stop && input.stop->load())) {
    const uint64_t left = reader->offset < input.size ? input.size - reader->offset : 0;
    const size_t want = size_t(std::min<uint64_t>(left, kReadBlockBytes));
    *out = input.bytes + reader->offset;
    reader->offset += want;
    return la_ssize_t(want);
  }
  const long long n =
      ReadArchiveInput(input, reader->offset, reader->block.data(), reader->block.size());
  if (n < 0) {
    archive_set_error(a, errno, errno == ECANCELED ? "stopped" : "cannot read");
    return -1;
  }
  *out = reader->block.data();
  reader->offset += uint64_t(n);
  return la_ssize_t(n);
}

la_int64_t SeekTo(archive*, void* context, la_int64_t where, int whence) {
  auto* reader = static_cast<LibArchiveReader*>(context);
  const int64_t size = int64_t(reader->input.size);
  const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(reader->offset) : size;
  const int64_t to = std::clamp<int64_t>(from + where, 0, size);
  reader->offset = uint64_t(to);
  return to;
}

la_int64_t SkipAhead(archive* a, void* context, la_int64_t request) {
  auto* reader = static_cast<LibArchiveReader*>(context);
  const uint64_t before = reader->offset;
  SeekTo(a, context, request, SEEK_CUR);
  return la_int64_t(reader->offset - before);
}

ArchiveStep LibArchiveReader::Next(std::string* name, uint64_t* size, std::string* reason) {
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle, &entry);
    if (status == ARCHIVE_EOF) return ArchiveStep::kEnd;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      *reason = ReasonOf(handle, "damaged archive");
      return ArchiveStep::kDamaged;
    }
    bareGzip = archive_format(handle) == ARCHIVE_FORMAT_RAW;
    // Any file reads as one raw member; only a compressed one is an archive.
    if (bareGzip && archive_filter_code(handle, 0) == ARCHIVE_FILTER_NONE) {
      *reason = "not an archive";
      return ArchiveStep::kDamaged;
    }
    if (!bareGzip && archive_entry_filetype(entry) != AE_IFREG) continue;
    // Its name in UTF-8 where libarchive knows its charset (a 7z's UTF-16, a pax
    // header's UTF-8, a tar name read in the locale); else its bytes as stored.
    const char* path = archive_entry_pathname_utf8(entry);
    if (!path) path = archive_entry_pathname(entry);
    *name = path && !bareGzip ? path : "";
    *size = (archive_entry_size_is_set(entry) && !bareGzip) ? uint64_t(archive_entry_size(entry))
                                                            : UINT64_MAX;
    return ArchiveStep::kMember;
  }
}

MemberData LibArchiveReader::Read(size_t limit, uint64_t declared, std::vector<uint8_t>* out,
                                  std::string* reason) {
  out->clear();
  // Room for what the header says, within the limit, so that the buffer does
  // not grow to twice the member by doubling.
  out->reserve(size_t(std::min<uint64_t>(declared, limit)) + kMemberChunkBytes);
  for (;;) {
    const size_t have = out->size();
    // One chunk past the limit shows a member that inflates past it.
    if (have > limit) return MemberData::kTooLarge;
    out->resize(have + kMemberChunkBytes);
    const la_ssize_t n = archive_read_data(handle, out->data() + have, kMemberChunkBytes);
    if (n < 0) {
      out->resize(have);
      *reason = ReasonOf(handle, "damaged member");
      return MemberData::kDamaged;
    }
    out->resize(have + size_t(n));
    if (n == 0) return out->size() > limit ? MemberData::kTooLarge : MemberData::kRead;
  }
}

}  // namespace

const char kArchivesRead[] = "Archives: zip 7z tar gz tgz (tar.gz)";

ArchiveReader* NewLibArchiveReader(ArchiveInput input, std::string* reason) {
  auto* reader = new LibArchiveReader;
  reader->input = input;
  if (input.fd >= 0) reader->block.resize(kReadBlockBytes);
  archive* a = NewHandle();
  reader->handle = a;
  archive_read_set_callback_data(a, reader);
  archive_read_set_read_callback(a, ReadBlock);
  archive_read_set_seek_callback(a, SeekTo);
  archive_read_set_skip_callback(a, SkipAhead);
  if (archive_read_open1(a) != ARCHIVE_OK) {
    *reason = ReasonOf(a, "damaged archive");
    reader->input.fd = -1;  // the caller closes it
    delete reader;
    return nullptr;
  }
  return reader;
}
