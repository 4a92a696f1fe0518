// What every archive reader shares: which names are archives, the names their
// members' outputs take, and the bytes they read.
#include "convert/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/archive_readers.h"
#include "convert/file_reading.h"
#include "convert/machine.h"
#include "convert/inputs.h"
#include "core/extension.h"

namespace {

void CloseHandleOf(const ArchiveInput& input) {
  OpenedInput file;
  file.handle = input.fd;
  CloseInput(&file);
}

// A bare .gz is no archive but the container of one file, as core reads it.
constexpr char kArchiveExtensions[] = "zip;7z;tar;tgz";
constexpr char kTarGzSuffix[] = ".tar.gz";
constexpr char kGzipExtension[] = "gz";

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

OpenedArchive OpenReader(const std::string& name, const ArchiveInput& input, std::string* reason) {
  ArchiveReader* reader = IsCoreArchiveName(name) ? NewCoreArchiveReader(name, input, reason)
                                                  : NewLibArchiveReader(input, reason);
  if (!reader && input.fd >= 0) CloseHandleOf(input);
  return OpenedArchive(reader);
}

}  // namespace

ArchiveReader::~ArchiveReader() {
  if (input.fd >= 0) CloseHandleOf(input);
}

bool IsArchiveName(const std::string& name) {
  const size_t suffix = sizeof kTarGzSuffix - 1;
  return HasExtensionIn(name.c_str(), kArchiveExtensions) ||
         (name.size() > suffix && FoldedName(name.substr(name.size() - suffix)) == kTarGzSuffix);
}

bool IsPackedName(const std::string& name) {
  return IsArchiveName(name) || HasExtensionIn(name.c_str(), kGzipExtension);
}

long long ReadArchiveInput(const ArchiveInput& input, uint64_t offset, void* out, size_t count) {
  if (input.stop && input.stop->load()) {
    errno = ECANCELED;
    return -1;
  }
  const uint64_t left = offset < input.size ? input.size - offset : 0;
  const size_t want = size_t(std::min<uint64_t>(left, count));
  if (input.fd < 0) {
    std::memcpy(out, input.bytes + offset, want);
    return (long long)(want);
  }
  OpenedInput file;
  file.handle = input.fd;
  return ReadInputPart(file, offset, out, want);
}

OpenedArchive OpenArchiveFile(const std::string& path, std::string* reason,
                              const std::atomic<bool>* stop) {
  OpenedInput file;
  const int error = OpenInput(path, &file);
  if (error != 0) {
    *reason = "cannot read: " + ErrorText(error);
    return nullptr;
  }
  ArchiveInput input;
  input.fd = file.handle;
  input.size = file.facts.size;
  input.stop = stop;
  return OpenReader(path, input, reason);
}

OpenedArchive OpenArchiveMemory(const uint8_t* bytes, size_t size, const std::string& name,
                                std::string* reason, const std::atomic<bool>* stop) {
  ArchiveInput input;
  input.bytes = bytes;
  input.size = size;
  input.stop = stop;
  return OpenReader(name, input, reason);
}

void CloseArchive::operator()(ArchiveReader* reader) const {
  delete reader;
}

ArchiveStep NextArchiveMember(ArchiveReader* reader, std::string* name, uint64_t* size,
                              std::string* reason) {
  return reader->Next(name, size, reason);
}

MemberData ReadArchiveMember(ArchiveReader* reader, size_t limit, uint64_t declared,
                             std::vector<uint8_t>* out, std::string* reason) {
  return reader->Read(limit, declared, out, reason);
}

std::string MemberBaseName(const std::string& memberPath, const std::string& archivePath) {
  std::string archiveName = archivePath.substr(archivePath.find_last_of(kPathSeparators) + 1);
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
