// The table of container formats, and the choice of one by a file's extension.
#include <cstring>

#include "core/container.h"
#include "core/extension.h"

// One row per format; each format's descriptor lives in its own file.
#define MIRN_CONTAINERS(X) \
  X(kTapContainer)         \
  X(kTzxContainer)         \
  X(kPzxContainer)         \
  X(kTrdContainer)         \
  X(kSclContainer)         \
  X(kDskContainer)         \
  X(kSnaContainer)         \
  X(kZ80Container)         \
  X(kSzxContainer)         \
  X(kSpContainer)          \
  X(kRzxContainer)         \
  X(kZipContainer)         \
  X(kGzipContainer)

#define MIRN_DECLARE(format) extern const ContainerFormat format;
MIRN_CONTAINERS(MIRN_DECLARE)
#undef MIRN_DECLARE

namespace {

#define MIRN_ROW(format) &format,
const ContainerFormat* const kContainers[] = {MIRN_CONTAINERS(MIRN_ROW)};
#undef MIRN_ROW

struct FirstScreen {
  uint8_t* out;
  IdentifiedScreen* screen;
  bool found;
};

bool TakeFirst(void* context, const ContainerScreen& screen) {
  auto* first = static_cast<FirstScreen*>(context);
  IdentifiedScreen identified;
  if (!IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)) return true;
  std::memcpy(first->out, screen.bytes + identified.bodyOffset, identified.bodyBytes);
  identified.bodyOffset = 0;
  *first->screen = identified;
  first->found = true;
  return false;
}

bool StopAtScreen(void* context, const ContainerScreen& screen) {
  IdentifiedScreen identified;
  if (!IdentifyScreenBytes(screen.bytes, screen.size, screen.name, &identified)) return true;
  *static_cast<bool*>(context) = true;
  return false;
}

}  // namespace

const ContainerFormat* const* ContainerFormats(size_t* count) {
  *count = sizeof kContainers / sizeof kContainers[0];
  return kContainers;
}

const ContainerFormat* ContainerForName(const char* name) {
  if (!name) return nullptr;
  const char* extension = ExtensionOf(name);
  const size_t length = std::strlen(extension);
  for (const ContainerFormat* format : kContainers)
    if (ExtensionIsIn(extension, length, format->extensions)) return format;
  return nullptr;
}

uint64_t LargestContainerFile() {
  uint64_t largest = 0;
  for (const ContainerFormat* format : kContainers)
    if (format->largestFile > largest) largest = format->largestFile;
  return largest;
}

bool MayHoldContainerScreen(const ContainerFormat& format, uint64_t size) {
  return size > 0 && size >= format.smallestFile &&
         (format.largestFile == 0 || size <= format.largestFile);
}

ContainerResult ListContainer(const ContainerFormat& format, const ByteSource& file,
                              const char* name, ScreenFound found, void* context,
                              const char** reason) {
  if (format.listNamed) return format.listNamed(file, name, found, context, reason);
  return format.list(file, found, context, reason);
}

ContainerResult FindFirstContainerScreen(const ContainerFormat& format, const ByteSource& file,
                                         uint8_t* out, IdentifiedScreen* screen,
                                         const char** reason, const char* name) {
  FirstScreen first = {out, screen, false};
  const ContainerResult result = ListContainer(format, file, name, TakeFirst, &first, reason);
  if (first.found) return ContainerResult::kDone;
  return result == ContainerResult::kDone ? ContainerResult::kNoScreen : result;
}

bool ContainerGivesScreen(const ContainerFormat& format, const ByteSource& file, const char* name) {
  bool found = false;
  ListContainer(format, file, name, StopAtScreen, &found, nullptr);
  return found;
}
