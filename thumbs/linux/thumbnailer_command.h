// mirn-thumbnailer's command line, as file managers write it from the
// .thumbnailer file's Exec line (mirn-thumbnailer -s %s %u %o), and the path
// its INPUT names: a path as it stands, or a file:// URI decoded.
#ifndef MIRN_THUMBS_LINUX_THUMBNAILER_COMMAND_H
#define MIRN_THUMBS_LINUX_THUMBNAILER_COMMAND_H

#include <string>

// Sides beyond this are drawn at this: a thumbnail is a small picture, and a
// larger square would only cost memory and time.
constexpr int kLargestThumbnailSide = 8192;

enum class ThumbnailerAction { kDraw, kHelp, kVersion, kUsageError };

struct ThumbnailerCommand {
  ThumbnailerAction action = ThumbnailerAction::kUsageError;
  int side = 0;         // the thumbnail's longest side, at most kLargestThumbnailSide
  std::string input;    // a path or a URI, as given
  std::string output;   // a path
  std::string problem;  // for a usage error, what is wrong, in a few words
};

// -s SIZE (also -sSIZE, --size SIZE, --size=SIZE), INPUT and OUTPUT in any
// order, "--" ending the options; -h or --help and --version ask for nothing
// else. SIZE is a whole number from 1.
ThumbnailerCommand ReadThumbnailerCommand(int argc, const char* const* argv);

// The local path INPUT names, as GIO reads a command line's file: an absolute
// path as it stands; a scheme ("file:", "smb:") a URI, of which only a file
// URI on this machine (no host, or localhost) names a path, percent-decoded;
// anything else a relative path. False for any other URI, and for a file URI
// with a fragment, a bad or truncated escape, or an escaped '/' or NUL.
bool PathOfInput(const std::string& input, std::string* path);

#endif
