// mirn-thumbnailer: the freedesktop thumbnailer that file managers run, once
// a file, inside their sandbox. It reads only INPUT, writes only OUTPUT, and
// exits 0 with the PNG written, 1 with nothing written, 2 on bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "thumbs/linux/file_thumbnail.h"
#include "thumbs/linux/thumbnail_files_posix.h"
#include "thumbs/linux/thumbnailer_command.h"

namespace {

constexpr int kDone = 0;
constexpr int kNotWritten = 1;
constexpr int kBadUsage = 2;

constexpr char kUsage[] = "usage: mirn-thumbnailer -s SIZE INPUT OUTPUT\n";

void PrintHelp() {
  std::printf(
      "%s"
      "Writes OUTPUT as a PNG of INPUT's first screen, no larger than SIZE on its\n"
      "longer side: a ZX Spectrum screen, or the first screen of a tape, disk,\n"
      "snapshot or zip. INPUT is a path or a file:// URI.\n"
      "\n"
      "  -s, --size SIZE  the thumbnail's longest side in pixels, from 1 (at most %d)\n"
      "  -h, --help       show this help\n"
      "      --version    show the version\n"
      "\n"
      "Exit status: 0 when OUTPUT is written; 1 when it is not (INPUT shows no\n"
      "screen, or a file could not be read or written); 2 on bad usage.\n",
      kUsage, kLargestThumbnailSide);
}

void Report(const std::string& about, const std::string& problem) {
  std::fprintf(stderr, "mirn-thumbnailer: %s: %s\n", about.c_str(), problem.c_str());
}

int DrawThumbnailFile(const ThumbnailerCommand& command) {
  std::string path;
  if (!PathOfInput(command.input, &path)) {
    Report(command.input, "not a path or a file:// URI of this machine");
    return kNotWritten;
  }
  InputFile input;
  std::string problem;
  if (!OpenInputFile(path.c_str(), &input, &problem)) {
    Report(path, problem);
    return kNotWritten;
  }
  std::vector<uint8_t> png;
  const bool made = MakeFileThumbnail(input.source, path.c_str(), command.side, &png, &problem);
  CloseInputFile(&input);
  if (!made) {
    Report(path, problem);
    return kNotWritten;
  }
  if (!ReplaceOutputFile(command.output.c_str(), png, &problem)) {
    Report(command.output, problem);
    return kNotWritten;
  }
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  const ThumbnailerCommand command = ReadThumbnailerCommand(argc, argv);
  switch (command.action) {
    case ThumbnailerAction::kHelp:
      PrintHelp();
      return kDone;
    case ThumbnailerAction::kVersion:
      std::printf("mirn-thumbnailer %s\n", MIRN_VERSION);
      return kDone;
    case ThumbnailerAction::kUsageError:
      std::fprintf(stderr, "mirn-thumbnailer: %s\n%s", command.problem.c_str(), kUsage);
      return kBadUsage;
    case ThumbnailerAction::kDraw:
      break;
  }
  return DrawThumbnailFile(command);
}
