// Writing an output file so that its name only ever holds a whole file.
#ifndef MIRN_CONVERT_OUTPUT_FILE_H
#define MIRN_CONVERT_OUTPUT_FILE_H

#include <cstdint>
#include <string>
#include <vector>

// Outputs are written under this prefix until complete where the file system
// has no unnamed files; a listing passes such files by.
constexpr char kTempPrefix[] = ".mirn-convert-";

// Writes the bytes as target. Without force an existing file is never
// replaced (EEXIST). 0, or the errno that says why not.
int WriteOutput(const std::string& target, const std::vector<uint8_t>& bytes, bool force);

// Reads the user's umask for the files made under temporary names; before any
// worker starts, since reading it sets it for a moment.
void TakeFileMode();

// Whether outputs can be written in the folder: it exists as a writable folder,
// or the nearest folder above it that exists is writable so that it can be
// made. 0, or the errno that says why not (EROFS for a read-only place).
int CheckOutputFolder(const std::string& folder);

#endif
