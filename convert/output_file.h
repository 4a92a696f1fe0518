// Writing an output file so that its name only ever holds a whole file.
#ifndef MIRN_CONVERT_OUTPUT_FILE_H
#define MIRN_CONVERT_OUTPUT_FILE_H

#include <cstdint>
#include <string>
#include <vector>

// Writes the bytes as target. Without force an existing file is never
// replaced (EEXIST). 0, or the errno that says why not.
int WriteOutput(const std::string& target, const std::vector<uint8_t>& bytes, bool force);

// Reads the user's umask for the files made under temporary names, and notes
// when the run began; before any worker starts, since reading the umask sets
// it for a moment.
void PrepareOutputs();

// For the tests of a stopped run on a file system without unnamed files: every
// output is written under a temporary name, which is held for pauseMs before
// it is renamed, so that a stop falls while one exists. Only a test build calls it.
void UseTempNamesForTest(int pauseMs);

// Makes the folder and those above it that are missing: empty, or the system's
// words for why not.
std::string MakeFolders(const std::string& folder);

// Whether outputs can be written in the folder: it exists as a writable folder,
// or the nearest folder above it that exists is writable so that it can be
// made. 0, or the errno that says why not (EROFS for a read-only place).
int CheckOutputFolder(const std::string& folder);

#endif
