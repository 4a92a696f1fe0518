// What a run is given: the files named on the command line and those found in
// its folders, each with what a look-up told of it, and the names of outputs.
#ifndef MIRN_CONVERT_INPUTS_H
#define MIRN_CONVERT_INPUTS_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum class OutputFormat { kPng, kBmp, kGif };

struct InputFile {
  std::string path;
  bool named = false;    // given on the command line, not found in a folder
  bool listing = false;  // a folder whose listing failed: error is its errno
  int error = 0;         // errno of the look-up (or of the listing); 0 when it worked
  bool regular = false;
  bool folder = false;
  uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Expands the command line's inputs to files in a fixed order: each folder's
// entries sorted by name. Folders are descended only with recursive, never
// through a symbolic link, and never into skipFolder (the output folder, when it
// exists) so that a second run does not read the first one's outputs. A folder
// whose listing fails, at its start or part way, is kept with listing set, after
// the entries it did give. An input that does not exist is kept, so that its
// conversion reports it.
std::vector<InputFile> CollectInputFiles(const std::vector<std::string>& inputs, bool recursive,
                                         const std::string& skipFolder = std::string());

const char* OutputExtension(OutputFormat format);

// True when the text after a name's last dot is an extension: 1 to 5
// characters, none of them a space or a bracket. "Screen v1.2 (x)" has none.
bool IsExtension(const std::string& text);

// The output's file name for an input's file name: its extension replaced, or
// the output's appended to a name without one; with number > 0, "-number"
// before the extension (the screens of a tape, in order).
std::string OutputNameFor(const std::string& fileName, OutputFormat format, int number = 0);

// The same as a path, in the output folder or else beside the input.
std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format, int number = 0);

// A name as a message shows it: control characters as \n, \t, \r or \xHH, so
// that a name cannot break a line or drive the terminal.
std::string EscapeName(const std::string& name);

#endif
