// TAP: the ROM's blocks one after another, each a 2-byte little-endian length
// and then that many bytes (flag, data, checksum). No signature: any walk of
// lengths that ends exactly at the end of the file is a tape.
#include "core/container.h"
#include "core/cursor.h"
#include "core/containers/tape_screen.h"

namespace {

// A TAP holds only what the ROM loads, at its speed: a C90 cassette's worth is
// about a megabyte. 4 MiB is beyond any real tape and bounds what a probe walks.
constexpr uint64_t kLargestTap = uint64_t(4) << 20;
// One block: its length, then a screen as the ROM saves it.
constexpr uint64_t kSmallestTap = 2 + kRomScreenBlockBytes;

ContainerResult ListTap(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestTap) return RefuseTooLarge(reason);
  Cursor cursor = CursorAt(file, 0);
  TapeWalk walk = StartTapeWalk();
  while (BytesLeft(cursor) > 0) {
    const uint64_t length = TakeLittleEndian16(cursor);
    if (cursor.lied) return Lie(reason, "block length runs past the end");
    ContainerResult result;
    if (!TakeTapeDataBlock(cursor, walk, length, found, context, reason, &result)) return result;
  }
  return ContainerResult::kDone;
}

}  // namespace

extern const ContainerFormat kTapContainer = {"TAP", "tap", kLargestTap, kSmallestTap, ListTap};
