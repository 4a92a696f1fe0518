// Archives (zip, 7z, tar, gzip and tar.gz) read one member after another, as
// the converter meets them: zip and gzip by core's readers, the rest through
// libarchive.
#ifndef MIRN_CONVERT_ARCHIVE_H
#define MIRN_CONVERT_ARCHIVE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The line of --help that names the archives this build reads.
extern const char kArchivesRead[];

// True when a file of this name is read as an archive: .zip, .7z, .tar, .tgz
// and .tar.gz in any case. A bare .gz is a container of one file.
bool IsArchiveName(const std::string& name);

// An archive or a bare .gz: what is not read two levels down in an archive.
bool IsPackedName(const std::string& name);

struct ArchiveReader;
struct CloseArchive {
  void operator()(ArchiveReader* reader) const;
};
using OpenedArchive = std::unique_ptr<ArchiveReader, CloseArchive>;

// Opens an archive on disk, or one held in memory (the bytes outlive the
// reader) called name. Null, with the reason, when it cannot be opened. While
// stop (when given) is set, every read the archive asks for fails, so that
// skipping a member that inflates to gigabytes ends within one block.
OpenedArchive OpenArchiveFile(const std::string& path, std::string* reason,
                              const std::atomic<bool>* stop = nullptr);
OpenedArchive OpenArchiveMemory(const uint8_t* bytes, size_t size, const std::string& name,
                                std::string* reason, const std::atomic<bool>* stop = nullptr);

enum class ArchiveStep { kMember, kEnd, kDamaged };

// Steps to the next member that is a plain file. name is its path as the
// archive stores it; size what its header says, or UINT64_MAX when it says
// nothing. A bare gzip file's one member has an empty name. reason says why
// for kDamaged.
ArchiveStep NextArchiveMember(ArchiveReader* reader, std::string* name, uint64_t* size,
                              std::string* reason);

// The name a member's output is named after: its path's last part only, so
// that "../x.scr" or "/x.scr" can never write outside the output folder, with
// each control character or byte that is no UTF-8 as '_'. A member whose name
// begins with a dot is named after the archive ("Games.scr" for ".scr" in
// Games.zip). A bare gzip file's single member is the archive's own name
// without ".gz". Empty for a member without a usable name.
std::string MemberBaseName(const std::string& memberPath, const std::string& archivePath);

enum class MemberData { kRead, kTooLarge, kDamaged };

// Reads the current member's bytes, at most limit of them: kTooLarge when it
// inflates past that, whatever its header claimed (declared, or UINT64_MAX).
MemberData ReadArchiveMember(ArchiveReader* reader, size_t limit, uint64_t declared,
                             std::vector<uint8_t>* out, std::string* reason);

#endif
