// The two kinds of archive reader behind convert/archive.h: zip read by core's
// own readers, the ones the viewer reads it with, so that both give the same
// screens of it; and every other archive through libarchive, which a build
// without it leaves out. (A bare gzip file is no archive here: core reads it
// as the container of one file.)
#ifndef MIRN_CONVERT_ARCHIVE_READERS_H
#define MIRN_CONVERT_ARCHIVE_READERS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/archive.h"

// An archive's bytes: a file, or memory (an archive inside another).
struct ArchiveInput {
  intptr_t fd = -1;                // the file's handle, as OpenedInput holds it
  const uint8_t* bytes = nullptr;  // when read from memory (fd < 0)
  uint64_t size = 0;
  const std::atomic<bool>* stop = nullptr;
};

// Reads at most count bytes at offset; nothing once the run is asked to stop.
// -1 with errno set when the file cannot be read.
long long ReadArchiveInput(const ArchiveInput& input, uint64_t offset, void* out, size_t count);

struct ArchiveReader {
  ArchiveInput input;
  virtual ~ArchiveReader();
  virtual ArchiveStep Next(std::string* name, uint64_t* size, std::string* reason) = 0;
  virtual MemberData Read(size_t limit, uint64_t declared, std::vector<uint8_t>* out,
                          std::string* reason) = 0;
};

// True for the archives core reads: .zip.
bool IsCoreArchiveName(const std::string& name);

// Opens the archive of that name over the input the reader holds already:
// null, with the reason, when it cannot be read as one.
ArchiveReader* NewCoreArchiveReader(const std::string& name, ArchiveInput input,
                                    std::string* reason);
ArchiveReader* NewLibArchiveReader(ArchiveInput input, std::string* reason);

#endif
