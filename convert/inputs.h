// What a run is given: the files named on the command line and those found in
// its folders, each with what a look-up told of it, and the names of outputs.
#ifndef MIRN_CONVERT_INPUTS_H
#define MIRN_CONVERT_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/forms/screen_format.h"

// kScr: the screen's own bytes, its form's body as found.
enum class OutputFormat { kPng, kBmp, kGif, kScr };

struct InputFile {
  std::string path;
  bool named = false;    // given on the command line, not found in a folder
  bool listing = false;  // a folder whose listing failed: error is its errno
  int error = 0;         // errno of the look-up (or of the listing); 0 when it worked
  bool regular = false;
  bool folder = false;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since the epoch
  // The folders between the named folder it was found in and it ("x/y"), so
  // that -r -o keeps the tree; empty for a named file and the folder's own files.
  std::string subfolder;
  uint64_t device = 0;  // with inode, the file itself, whichever name it was found under
  uint64_t inode = 0;
  // A wildcard of the command line that matched no file (on Windows, where
  // the program expands them itself): path is the pattern.
  bool unmatched = false;
};

// Expands the command line's inputs to files in a fixed order: each folder's
// entries sorted by name, and on Windows each wildcard's matches so too.
// Folders are descended only with recursive, never through a symbolic link,
// and never into skipFolder (the output folder, when it exists) so that a
// second run does not read the first one's outputs. A folder whose listing
// fails, at its start or part way, is kept with listing set, after the entries
// it did give. An input that does not exist is kept, so that its conversion
// reports it.
std::vector<InputFile> CollectInputFiles(const std::vector<std::string>& inputs, bool recursive,
                                         const std::string& skipFolder = std::string());

// The characters that end a folder's name in a path on this system.
extern const char kPathSeparators[];

const char* OutputExtension(OutputFormat format);

// True when the text after a name's last dot is an extension: 1 to 5
// characters, none of them a space or a bracket. "Screen v1.2 (x)" has none.
bool IsExtension(const std::string& text);

// The extension under which -f scr writes a screen of this form found under
// this name: the name's own where it is one of the form's, else the form's
// first (".scr" for a standard screen), so that the output reads back as the
// same form and never shares its name with another form's screen.
std::string ScreenExtension(const IdentifiedScreen& screen, const char* name);

// The output's file name for an input's file name: its extension replaced, or
// the output's appended to a name without one; with number > 0, "-number"
// before the extension (the screens of a tape, in order). extension, when
// given, replaces the format's own: under -f scr, the screen's (ScreenExtension).
// The name is one this system can use (UsableFileName).
std::string OutputNameFor(const std::string& fileName, OutputFormat format, int number = 0,
                          const std::string& extension = std::string());

// The same as a path: in the output folder, under subfolder there, or else
// beside the input.
std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format, int number = 0,
                          const std::string& subfolder = std::string(),
                          const std::string& extension = std::string());

// The names an output takes when another input has its first name: the whole
// input name with the first name's extension after it ("Game.tap.png",
// numbered "Game.tap-2.png"), then with "~2", "~3" ... before the extension,
// by attempt (1 for the first). An input name that ends in that extension
// already is not given it twice: "x.scr" under -f scr gives "x~2.scr".
std::string OtherOutputPathFor(const std::string& firstPath, const std::string& input, int number,
                               int attempt);

// The name with letters A to Z in lower case, as extensions are compared.
std::string FoldedName(const std::string& name);

// A name as a message shows it: control characters as \n, \t, \r or \xHH, and
// each byte that is no UTF-8 as \xHH, so that a name cannot break a line or
// drive the terminal.
std::string EscapeName(const std::string& name);

// The length of the UTF-8 sequence at at: 1 to 4, or 0 where the bytes there
// are no well-formed sequence (overlong, a surrogate, past U+10FFFF, cut).
size_t Utf8SequenceLength(const std::string& text, size_t at);

#endif
