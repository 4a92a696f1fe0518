// The thumbnailer's two files: its INPUT, read only where core asks, and its
// OUTPUT, written whole or not at all.
#ifndef MIRN_THUMBS_LINUX_THUMBNAIL_FILES_POSIX_H
#define MIRN_THUMBS_LINUX_THUMBNAIL_FILES_POSIX_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_source.h"

struct InputFile {
  int descriptor = -1;
  ByteSource source = {};
};

// Opens a regular file for reading; anything else (a folder, a pipe, a
// device) is no input. The problem, on failure, is the system's message.
bool OpenInputFile(const char* path, InputFile* file, std::string* problem);
void CloseInputFile(InputFile* file);

// Writes the bytes under a hidden name of their own in path's folder, then
// renames them to path, so that path is either the whole file or as it was.
bool ReplaceOutputFile(const char* path, const std::vector<uint8_t>& bytes, std::string* problem);

#endif
