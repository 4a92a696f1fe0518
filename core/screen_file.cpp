// One answer for what a file holds, shared by the viewer and mirn-convert.
#include "core/screen_file.h"

bool MayHoldScreen(const char* name, uint64_t size) {
  return MayBeScreenFile(name, size) || (size > 0 && ContainerForName(name));
}

bool ReadFirstScreen(const ByteSource& file, const char* name, uint8_t* body, FileScreen* out,
                     const char** reason) {
  IdentifiedScreen screen;
  if (IdentifyScreen(file, name, &screen)) {
    if (!ReadBytesAt(file, screen.bodyOffset, body, screen.bodyBytes)) {
      if (reason) *reason = "cannot be read";
      return false;
    }
    *out = FileScreen{screen.format, screen.bodyBytes, nullptr};
    return true;
  }
  const ContainerFormat* container = ContainerForName(name);
  if (!container) {
    if (reason) *reason = "not a screen";
    return false;
  }
  const char* why = nullptr;
  const ContainerResult result =
      FindFirstContainerScreen(*container, file, body, &screen, &why, name);
  if (result != ContainerResult::kDone) {
    if (reason) *reason = why ? why : "holds no screen";
    return false;
  }
  *out = FileScreen{screen.format, screen.bodyBytes, container};
  return true;
}
