// Reading an input file's bytes, and what the system says of a file.
#ifndef MIRN_CONVERT_FILE_READING_H
#define MIRN_CONVERT_FILE_READING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a look-up tells of a file. device and inode together name the file
// itself, whichever of its names it was found under.
struct FileFacts {
  bool regular = false;
  bool folder = false;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since 1970
  uint64_t device = 0;
  uint64_t inode = 0;
};

// An input opened for reading: the system's handle to it (a descriptor or a
// HANDLE) and its facts, taken through that handle.
struct OpenedInput {
  intptr_t handle = -1;
  FileFacts facts;
};

// Opens the file without blocking (so that a named pipe among the inputs
// cannot hang the run) and looks it up. 0, or the errno that says why not.
int OpenInput(const std::string& path, OpenedInput* input);
void CloseInput(OpenedInput* input);

// A ByteSource's read over an opened input (context points at the OpenedInput).
size_t ReadInputAt(void* context, uint64_t offset, void* out, size_t count);

// One read of at most count bytes at offset: what it gave, or -1 with errno
// set to the error.
long long ReadInputPart(const OpenedInput& input, uint64_t offset, void* out, size_t count);

// Reads the file from its start to its end, expecting size bytes. 0, or the
// errno that says why not.
int ReadWholeInput(const OpenedInput& input, size_t size, std::vector<uint8_t>* bytes);

// What is at path, without following a link there. False when nothing is.
bool LookUpName(const std::string& path, FileFacts* facts);

// Names looked up one after another in the folders that hold them: the folder
// of the last name is kept open, so that the next name in it is looked up
// there and not walked to from the start of its path.
struct FolderLookUp {
  std::string folder;
  intptr_t handle = -1;
};

// LookUpName of path, through lookUp's folder when path lies in it.
bool LookUpNameInFolder(FolderLookUp* lookUp, const std::string& path, FileFacts* facts);
void EndFolderLookUp(FolderLookUp* lookUp);

// What path leads to, following links; the file is not opened for reading, so
// that one another program holds unshared is looked up too. 0, or the errno
// that says why not.
int LookUpPath(const std::string& path, FileFacts* facts);

// Whether a file really holds a screen, read as the viewer reads it.
bool HoldsScreen(const std::string& path);

#endif
