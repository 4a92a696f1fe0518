// mirn-convert: converts Spectrum screen files of every common form to PNG, BMP
// or animated GIF, many at a time.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "convert/batch.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kMaxJobs = 256;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Converts ZX Spectrum screen files to PNG, BMP or GIF. Each file's form is known by its "
      "size and header: standard (6912 bytes), bitmap only (6144), ULAplus (6976), Timex "
      "hi-colour (12288) and hi-res (12289), gigascreen (13824), each bare or behind a Hobeta "
      "or +3DOS header.",
      "mirn-convert"};
  app.set_version_flag("--version", "mirn-convert 1.0.0");

  ConvertOptions options;
  options.jobs = int(std::thread::hardware_concurrency());
  if (options.jobs < 1) options.jobs = 1;
  if (options.jobs > kMaxJobs) options.jobs = kMaxJobs;
  std::vector<std::string> inputs;
  std::string flash = "animate";
  std::string format = "png";
  const std::map<std::string, OutputFormat> formats = {
      {"png", OutputFormat::kPng}, {"bmp", OutputFormat::kBmp}, {"gif", OutputFormat::kGif}};

  app.add_option("inputs", inputs, "Screen files and folders of them")->required();
  app.add_option("-f,--format", format, "Output format")
      ->transform(CLI::IsMember({"png", "bmp", "gif"}, CLI::ignore_case))
      ->capture_default_str();
  app.add_option("-o,--output", options.outputDir,
                 "Folder for the output files (made if missing); default: beside each input");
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
  app.add_flag("-r,--recursive", options.recursive, "Descend into the folders inside folders");
  app.add_option("-j,--jobs", options.jobs, "Files converted at once; default: one per core")
      ->check(CLI::Range(1, kMaxJobs))
      ->capture_default_str();
  app.add_flag("--force", options.force, "Replace output files that exist");
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary line");
  app.footer(
      "Exit status: 0 when every input was converted, 1 when any was skipped or failed, 2 for "
      "a usage error.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  }
  options.format = formats.at(format);
  options.animateFlash = flash == "animate";

  const std::vector<std::string> files = CollectInputFiles(inputs, options.recursive);
  if (!options.outputDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.outputDir, ec);
  }
  return RunBatch(files, options);
}
