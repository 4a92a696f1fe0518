// The rule that finds screens among a tape's data blocks, shared by TAP and TZX.
// A block's bytes are as the ROM saves them: a flag, the data, a checksum.
//
// A screen is the block right after a standard CODE header that announces one,
// holding at least a flag, 6912 bytes and a checksum: a header whose length
// field is 6912 (wherever it loads), or one that loads more than 6912 bytes at
// 16384, whose first 6912 bytes are then the screen. Or a screen is any block of
// exactly 6914 bytes, whatever its flag and whatever came before it (loaders
// often save the screen headerless with a flag of their own); and in the blocks
// that custom loaders write (turbo and pure data), a block of exactly 6912
// bytes, saved without a flag or a checksum. Only a 19-byte header is read
// whole; of other blocks only the screen's 6912 bytes are read.
#ifndef MIRN_CORE_CONTAINERS_TAPE_SCREEN_H
#define MIRN_CORE_CONTAINERS_TAPE_SCREEN_H

#include <cstdint>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/cursor.h"
#include "core/forms/spectrum_screen.h"

// The fewest bytes of a tape block that holds a screen: a custom loader's
// bare 6912, or as the ROM saves it, with a flag and a checksum.
constexpr uint64_t kBareScreenBlockBytes = kScreenBytes;
constexpr uint64_t kRomScreenBlockBytes = kScreenBytes + 2;

// The tape walked so far: whether the last data block was a header announcing
// a screen, and that header's file name.
struct TapeWalk {
  bool screenAnnounced;
  char name[kContainerScreenNameBytes];
};

enum class TapeStep {
  kGoOn,        // keep walking
  kStop,        // the callback asked to stop
  kUnreadable,  // a block inside the file could not be read
};

// How a tape block carries its bytes: as the ROM saves them, or as a custom
// loader's block that may hold the bare 6912 bytes.
enum class TapeBlockKind { kRom, kCustom };

TapeWalk StartTapeWalk();

// Considers one data block whose bytes (flag first) lie at offset and run
// length bytes; the caller has checked that they lie inside the file.
TapeStep TakeTapeBlock(TapeWalk& walk, const ByteSource& file, uint64_t offset, uint64_t length,
                       ScreenFound found, void* context);

// Steps the cursor over a data block of length bytes and considers it, reading
// through the cursor. True to walk on; otherwise the walk ends with *result.
bool TakeTapeDataBlock(Cursor& cursor, TapeWalk& walk, uint64_t length, ScreenFound found,
                       void* context, const char** reason, ContainerResult* result,
                       TapeBlockKind kind = TapeBlockKind::kRom);

// A block that carries data in a form the rule does not read (direct or CSW
// recordings): whatever it holds, it is what came after the header.
void BreakTapeAnnouncement(TapeWalk& walk);

#endif
