// Containers: tape, disk and snapshot images that hold screens. Each format is
// one descriptor; its lister walks the file through a read-at-offset function,
// reading only the headers and catalogues it needs and the screens it finds.
#ifndef MIRN_CORE_CONTAINER_H
#define MIRN_CORE_CONTAINER_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/forms/screen_format.h"

constexpr size_t kContainerScreenNameBytes = 32;

// One screen found in a container: a screen file's bytes as the container holds
// them (a form's body, bare or behind a Hobeta or +3DOS header), and the name the
// container gives it (a tape header's, catalogue's or member's name; may be
// empty). Where forms share a size, the name's extension chooses.
struct ContainerScreen {
  char name[kContainerScreenNameBytes];
  const uint8_t* bytes;  // valid during the call only
  size_t size;
};

// Called for each screen in the order found; returns false to stop the walk.
using ScreenFound = bool (*)(void* context, const ContainerScreen& screen);

enum class ContainerResult {
  kDone,      // walked to the end or stopped by the callback
  kNoScreen,  // a sound container without a screen
  kLies,      // a length, offset or count does not fit the file
  kNotThis,   // not this format at all (a wrong signature)
};

struct ContainerFormat {
  const char* name;        // "TAP", "TZX", ...
  const char* extensions;  // lower case, ';' between: "tap"
  // The largest real file of this format. The lister refuses a larger one
  // (kNotThis) before reading a byte of it, so that no file can stall a probe,
  // and a caller that holds files in memory (archive members) holds none larger.
  // 0 for an archive (zip, gzip), read whatever its size: its lister reads its
  // directory or headers, and only the inflate budget bounds the rest.
  uint64_t largestFile;
  // The smallest file of this format that can hold a screen: an archive's
  // member stated smaller is passed over from its directory entry alone.
  uint64_t smallestFile;
  // Walks the file; reason, when given, gets a short text for kLies and
  // kNotThis ("block runs past the end").
  ContainerResult (*list)(const ByteSource& file, ScreenFound found, void* context,
                          const char** reason);
  // For a format that holds one file named after its own (a gzip file without
  // the name in its header): the same walk, told the file's name, which may be
  // a whole path. Null for the others, whose walk needs no name.
  ContainerResult (*listNamed)(const ByteSource& file, const char* name, ScreenFound found,
                               void* context, const char** reason) = nullptr;
};

// Every container format.
const ContainerFormat* const* ContainerFormats(size_t* count);

// The container format that a file of this name is, by its extension in any
// case; null for every other name.
const ContainerFormat* ContainerForName(const char* name);

// Walks a file of this format called name (null when it has none).
ContainerResult ListContainer(const ContainerFormat& format, const ByteSource& file,
                              const char* name, ScreenFound found, void* context,
                              const char** reason);

// The largest largestFile of every format.
uint64_t LargestContainerFile();

// True when a file of this format and size could hold a screen: within its
// smallest and largest files.
bool MayHoldContainerScreen(const ContainerFormat& format, uint64_t size);

// The first screen of a container: the first bytes it hands out that are a
// screen of some form. Its body goes into out (kLargestScreenBody bytes) and its
// form into screen, whose bodyOffset is then 0. The result of the walk: kDone
// means one was found. name is the file's, for a format that needs it.
ContainerResult FindFirstContainerScreen(const ContainerFormat& format, const ByteSource& file,
                                         uint8_t* out, IdentifiedScreen* screen,
                                         const char** reason, const char* name = nullptr);

// True when the container gives a screen of some form, found as
// FindFirstContainerScreen finds it but without copying it anywhere.
bool ContainerGivesScreen(const ContainerFormat& format, const ByteSource& file,
                          const char* name = nullptr);

#endif
