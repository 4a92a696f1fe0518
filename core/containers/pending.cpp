// Placeholders until the container readers land: every container reads as not
// of its format. Removed with their arrival.
#include "core/containers/container.h"

namespace {

ContainerResult NotYetRead(const ByteSource&, ScreenFound, void*, const char** reason) {
  if (reason) *reason = "container not read yet";
  return ContainerResult::kNotThis;
}

}  // namespace

extern const ContainerFormat kTapContainer = {"TAP", "tap", 0, NotYetRead};
extern const ContainerFormat kTzxContainer = {"TZX", "tzx", 0, NotYetRead};
extern const ContainerFormat kTrdContainer = {"TRD", "trd", 0, NotYetRead};
extern const ContainerFormat kSclContainer = {"SCL", "scl", 0, NotYetRead};
extern const ContainerFormat kSnaContainer = {"SNA", "sna", 0, NotYetRead};
extern const ContainerFormat kZ80Container = {"Z80", "z80", 0, NotYetRead};
