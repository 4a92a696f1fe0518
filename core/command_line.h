// The single start-up argument: the path of a screen file to show at once.
#ifndef MIRN_CORE_COMMAND_LINE_H
#define MIRN_CORE_COMMAND_LINE_H

#include <cstddef>

// Paths are zero-terminated UTF-8 strings as long as Windows' wide API takes
// them: 32,767 UTF-16 units, each of at most 3 bytes.
constexpr size_t kPathBytes = 3 * 32767 + 1;
constexpr size_t kMaxPathChars = kPathBytes - 1;

// Finds the argument after the program name in a raw command line and writes it
// into out (kPathBytes). An argument too long for the block is unusable and gives
// the empty string, never a shortened path that could name another file.
// Returns false when the argument is empty or unusable.
bool ExtractArgument(const char* commandLine, char* out);

#endif
