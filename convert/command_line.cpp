// The command line of mirn-convert: its options, their checks, and the run.
#include "convert/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "convert/batch.h"
#include "convert/console.h"
#include "convert/machine.h"
#include "convert/names_charset.h"
#include "convert/output_file.h"
#include "convert/signals.h"
#include "convert/text_wrap.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kCannotWriteStatus = 1;
// --help fits a terminal of 80 columns: the options' names in the first 24,
// their words in the rest.
constexpr size_t kHelpColumns = 80;
constexpr size_t kOptionNameColumns = 24;
constexpr char kUsageLine[] = "Usage: mirn-convert [OPTIONS] FILE_OR_FOLDER...";
constexpr char kSeeHelp[] = "Run with --help for more information.";

std::string WrapOption(const std::string& text) {
  return WrapText(text, kHelpColumns - kOptionNameColumns);
}

// CLI11's layout with the usage line as the error messages give it.
class HelpLayout : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return std::string(kUsageLine) + "\n";
  }
};

}  // namespace

int RunCommandLine(int argc, char** argv) {
  PrepareConsole();
  CLI::App app{
      WrapText("Converts ZX Spectrum screen files to PNG, BMP or GIF, and the screens that "
               "tapes, disks, snapshots and archives hold. A screen's form is known by its size "
               "and header (where forms share a size, by its extension); a container by its "
               "extension. Files found in folders that hold no screen are passed over and "
               "counted.",
               kHelpColumns) +
          "\n\n" + DescribeForms(kHelpColumns),
      "mirn-convert"};
  auto layout = std::make_shared<HelpLayout>();
  layout->column_width(kOptionNameColumns);
  app.formatter(layout);
  app.set_version_flag("--version", "mirn-convert " MIRN_VERSION);

  ConvertOptions options;
  options.jobs = UsableCores();
  std::vector<std::string> inputs;
  std::string flash = "animate";
  std::string giga = "blend";
  std::string format = "png";
  const std::map<std::string, OutputFormat> formats = {{"png", OutputFormat::kPng},
                                                       {"bmp", OutputFormat::kBmp},
                                                       {"gif", OutputFormat::kGif},
                                                       {"scr", OutputFormat::kScr}};

  app.add_option("FILE_OR_FOLDER", inputs,
                 "Screen files, tapes, disks, snapshots, archives and folders of them ('-' is "
                 "a file of that name, not standard input)");
  app.add_option("-f,--format", format,
                 "Output format; scr writes the screen's own bytes as found (6912 for a "
                 "standard screen), without its Hobeta or +3DOS header")
      ->transform(CLI::IsMember({"png", "bmp", "gif", "scr"}, CLI::ignore_case))
      ->capture_default_str();
  app.add_option("-o,--output", options.outputDir,
                 "Folder for the output files (made if missing, checked before any work); "
                 "default: beside each input");
  app.add_option("--palette", options.palette,
                 "Colours of the Spectrum screens: 1, 2 or 3, the viewer's palettes (ULAplus "
                 "screens bring their own)")
      ->check(CLI::Range(1, 3))
      ->capture_default_str();
  app.add_option("--scale", options.scale, "Enlarge by 1 to 4, nearest neighbour")
      ->check(CLI::Range(1, 4))
      ->capture_default_str();
  app.add_option("--flash", flash,
                 "GIF of a screen with flash cells: animate (two frames of 0.32 s, looping) or "
                 "still")
      ->check(CLI::IsMember({"still", "animate"}))
      ->capture_default_str();
  app.add_option("--giga", giga,
                 "GIF of a form of screens shown in turn (gigascreen, tricolour): blend (what "
                 "the eye sees) or flicker (each, as frames of 20 ms); PNG and BMP are always "
                 "the blend")
      ->check(CLI::IsMember({"blend", "flicker"}))
      ->capture_default_str();
  app.add_flag("--all", options.allScreens,
               "Every screen of each tape, disk and snapshot, in an archive too, numbered in "
               "the order found (Exolon-1.png, Exolon-2.png); default: the first, named after "
               "the container (Exolon.png)");
  app.add_option("--names-charset", options.namesCharset,
                 "Charset of the zip member names that are neither flagged as UTF-8, nor "
                 "given in UTF-8 beside (Info-ZIP's Unicode Path), nor UTF-8 themselves: " +
                     std::string(kNamesCharsetHelp))
      ->type_name("NAME")
      ->check(CLI::Validator(
          [](std::string& charset) {
            return KnowsNamesCharset(charset) ? std::string()
                                              : charset + " is no charset this system converts";
          },
          ""));
  app.add_flag("-r,--recursive", options.recursive,
               "Descend into the folders inside folders (never into the output folder)");
  app.add_option("-j,--jobs", options.jobs,
                 "Files converted at once; default: one per core this process may use")
      ->check(CLI::Range(1, kMaxJobs))
      ->capture_default_str();
  CLI::Option* force = app.add_flag("--force", options.force, "Replace output files that exist");
  app.add_flag("-u,--update", options.update,
               "Convert only inputs newer than their outputs (and those without); the rest "
               "are counted as up to date")
      ->excludes(force);
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary line");
  app.footer(
      WrapText("Exit status: 0 when nothing was skipped or failed (files passed over do not "
               "count), 1 when anything was, or the output folder cannot be written or made, 2 "
               "for a usage error. A signal that stops the run leaves only whole outputs, "
               "prints no summary and then ends the program as it would have without the run " +
                   std::string(kStopStatusHelp) + ".",
               kHelpColumns));
  for (CLI::Option* option : app.get_options())
    option->description(WrapOption(option->get_description()));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "mirn-convert: no file or folder to convert\n%s\n%s\n", kUsageLine,
                 kSeeHelp);
    return kUsageError;
  }
  UseNamesCharset(options.namesCharset);
  options.format = formats.at(format);
  options.animateFlash = flash == "animate";
  options.giga = giga == "flicker" ? GigaMode::kFlicker : GigaMode::kBlend;

  if (!options.outputDir.empty()) {
    const int error = CheckOutputFolder(options.outputDir);
    if (error != 0) {
      WriteErrorText("mirn-convert: cannot write to " + EscapeName(options.outputDir) + ": " +
                     ErrorText(error) + "\n");
      return kCannotWriteStatus;
    }
  }
  // The watch begins before the folders are listed, so that a stop is heeded
  // while a large tree is read too.
  StartSignalWatch();
  const std::vector<InputFile> files =
      CollectInputFiles(inputs, options.recursive, options.outputDir);
  const int status = StopRequested() ? StopStatus() : RunBatch(files, options);
  FinishSignalWatch();
  if (StopSignal() != 0) EndBySignal(StopSignal());
  return status;
}
