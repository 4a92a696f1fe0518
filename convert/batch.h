// The batch: which files a run converts, what each becomes and where, and the
// workers that do it. The command line is in main.cpp.
#ifndef MIRN_CONVERT_BATCH_H
#define MIRN_CONVERT_BATCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "convert/inputs.h"
#include "core/forms/screen_format.h"
#include "core/picture.h"

// A form of two screens shown in turn (gigascreen), as a GIF: the mean of the
// two, or both as frames that alternate every 20 ms as on the machine.
enum class GigaMode { kBlend, kFlicker };

struct ConvertOptions {
  OutputFormat format = OutputFormat::kPng;
  int palette = 1;
  int scale = 1;
  bool animateFlash = true;
  GigaMode giga = GigaMode::kBlend;
  bool allScreens = false;  // every screen of a tape or disk, not only the first
  bool force = false;
  bool recursive = false;
  bool quiet = false;
  int jobs = 1;
  std::string outputDir;  // empty: beside each input
};

// Buffers a worker keeps from one file to the next.
struct ConvertScratch {
  std::vector<uint8_t> input;
  Picture frames[kMostFormFrames];
  Picture scaled[kMostFormFrames];
  std::vector<uint8_t> output;
};

// The exit status of a run that a signal stopped is this plus the signal's number.
constexpr int kSignalStatusBase = 128;

// The whole conversion of one file's bytes in memory. False, with the reason,
// when the bytes are no screen or cannot be encoded.
// name, when given, is the file's own name: where forms share a size, its
// extension chooses.
bool ConvertScreenBytes(const uint8_t* file, size_t size, const ConvertOptions& options,
                        ConvertScratch* scratch, std::string* reason, const char* name = nullptr);

// Whether outputs can be written in the folder: it exists as a writable folder,
// or the nearest folder above it that exists is writable so that it can be
// made. 0, or the errno that says why not (EROFS for a read-only place).
int CheckOutputFolder(const std::string& folder);

// Converts every file; prints one line on stderr for each that fails or is
// skipped, in input order, and the progress and summary unless quiet. Files
// found in folders that hold no screen are passed over without a line and
// only counted. Returns the exit status: 0 when nothing was skipped or failed,
// 1 when anything was, kSignalStatusBase + the signal's number when a signal
// stopped the run (then without a summary).
int RunBatch(const std::vector<InputFile>& files, const ConvertOptions& options);

// The same for the help text: the forms of the registry, one line each, with
// their sizes (or "header" for a form its header proves) and extensions; then
// the containers and archives read.
std::string DescribeForms();

#endif
