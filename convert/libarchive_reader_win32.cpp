// The archives that only libarchive reads (7z, tar, tar.gz), in the Windows
// build, which has no libarchive: each one met is told in one line as read by
// the Linux build, never passed over in silence.
#include "convert/archive_readers.h"

const char kArchivesRead[] =
    "Archives: zip gz; 7z, tar, tgz and tar.gz are read by the Linux build";

ArchiveReader* NewLibArchiveReader(ArchiveInput, std::string* reason) {
  *reason = "a 7z or tar archive, which the Linux build of mirn-convert reads";
  return nullptr;
}
