// One answer for what a file holds, shared by the viewer and mirn-convert.
#include "core/screen_file.h"

bool MayHoldScreen(const char* name, uint64_t size) {
  if (MayBeScreenFile(name, size)) return true;
  const ContainerFormat* container = ContainerForName(name);
  // A file's size is held to its format's largest only: an archive's member
  // is also held to its smallest (MayHoldPackedScreen).
  return container && size > 0 && (container->largestFile == 0 || size <= container->largestFile);
}

bool IdentifyScreenFile(const ByteSource& file, const char* name, IdentifiedScreen* out) {
  const ContainerFormat* container = ContainerForName(name);
  if (container && ContainerGivesScreen(*container, file, name)) return false;
  return IdentifyScreen(file, name, out);
}

bool ReadFirstScreen(const ByteSource& file, const char* name, uint8_t* body, FileScreen* out,
                     const char** reason) {
  IdentifiedScreen screen;
  const ContainerFormat* container = ContainerForName(name);
  const char* why = nullptr;
  if (container && FindFirstContainerScreen(*container, file, body, &screen, &why, name) ==
                       ContainerResult::kDone) {
    *out = FileScreen{screen.format, screen.bodyBytes, container, 0, UINT32_MAX};
    return true;
  }
  if (IdentifyScreen(file, name, &screen)) {
    if (!ReadBytesAt(file, screen.bodyOffset, body, screen.bodyBytes)) {
      if (reason) *reason = "cannot be read";
      return false;
    }
    *out = FileScreen{screen.format, screen.bodyBytes, nullptr, 0, UINT32_MAX};
    return true;
  }
  if (reason) *reason = !container ? "not a screen" : why ? why : "holds no screen";
  return false;
}
