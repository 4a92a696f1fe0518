// Reading an input file's bytes through its descriptor.
#ifndef MIRN_CONVERT_FILE_READING_H
#define MIRN_CONVERT_FILE_READING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A ByteSource's read over a descriptor (context points at the int).
size_t ReadFromDescriptor(void* context, uint64_t offset, void* out, size_t count);

// Reads the file from where the descriptor stands to its end, expecting size bytes.
bool ReadWhole(int fd, size_t size, std::vector<uint8_t>* bytes);

// Whether a file really holds a screen, read as the viewer reads it.
bool HoldsScreen(const std::string& path);

#endif
