// A file as the tools see it: a screen of some form, bare or wrapped, or a tape,
// disk or snapshot whose first screen is shown. Both the viewer and
// mirn-convert decide here what a file is.
#ifndef MIRN_CORE_SCREEN_FILE_H
#define MIRN_CORE_SCREEN_FILE_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/forms/screen_format.h"

// A screen read from a file: its form, and for a container, which one.
struct FileScreen {
  const ScreenFormat* format;
  uint32_t bodyBytes;
  const ContainerFormat* container;  // null for a screen file
  uint32_t member;                   // in a zip: the member's place in its directory
  // In a zip inside a zip: the inner member's place in the inner directory;
  // UINT32_MAX for any other screen.
  uint32_t inner;
};

// True when a listed file could hold a screen by its name and size alone, so
// that a listing can pass every other file by before opening it.
bool MayHoldScreen(const char* name, uint64_t size);

// The form of a file read as a screen file, told by its size and headers; a
// file named as a container is read so only when its container gives no screen
// (a compressed game.z80 of 12,288 bytes is a snapshot, not a Timex screen).
bool IdentifyScreenFile(const ByteSource& file, const char* name, IdentifiedScreen* out);

// Reads the first screen of a file into body (kLargestScreenBody bytes): a file
// named as a container shows the first screen it holds; failing that, a screen
// file is told by its size and headers. False when the file holds none; reason,
// when given, then says why in a few words.
bool ReadFirstScreen(const ByteSource& file, const char* name, uint8_t* body, FileScreen* out,
                     const char** reason = nullptr);

#endif
