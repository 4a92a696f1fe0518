// SP snapshots: "SP", the length of the memory stored (2) and the address it
// starts at (2), the registers, border and status (32 bytes in all), then that
// memory. The usual file holds the 48K from 0x4000; one that starts later, or
// stops sooner, than the screen's 6912 bytes has no screen.
#include <cstring>

#include "core/container.h"
#include "core/cursor.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr char kSignature[] = "SP";
constexpr size_t kSignatureBytes = sizeof kSignature - 1;
constexpr uint64_t kHeaderBytes = 38;
constexpr size_t kLengthAt = 2;
constexpr size_t kStartAt = 4;
constexpr uint64_t kLargestMemory = 0xFFFF;
constexpr uint64_t kLargestSp = kHeaderBytes + kLargestMemory;
// Its memory holds at least the screen.
constexpr uint64_t kSmallestSp = kHeaderBytes + kScreenBytes;

ContainerResult ListSp(const ByteSource& file, ScreenFound found, void* context,
                       const char** reason) {
  if (file.size > kLargestSp) return RefuseTooLarge(reason);
  uint8_t header[kHeaderBytes];
  if (!ReadBytesAt(file, 0, header, sizeof header) ||
      std::memcmp(header, kSignature, kSignatureBytes) != 0) {
    if (reason) *reason = "no SP signature";
    return ContainerResult::kNotThis;
  }
  const uint64_t length = ReadLittleEndian16(header + kLengthAt);
  const uint64_t start = ReadLittleEndian16(header + kStartAt);
  if (file.size - kHeaderBytes < length) return Lie(reason, "memory runs past the end");
  if (start > kScreenAddress || start + length < kScreenAddress + uint64_t(kScreenBytes))
    return ContainerResult::kDone;
  uint8_t bytes[kScreenBytes];
  if (!ReadBytesAt(file, kHeaderBytes + (kScreenAddress - start), bytes, sizeof bytes))
    return Lie(reason, "screen could not be read");
  ContainerScreen screen = {};
  screen.bytes = bytes;
  screen.size = sizeof bytes;
  found(context, screen);
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kSpContainer = {"SP", "sp", kLargestSp, kSmallestSp, ListSp};
