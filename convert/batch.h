// The batch: which files a run converts, what each becomes and where, and the
// workers that do it. The command line is in main.cpp.
#ifndef MIRN_CONVERT_BATCH_H
#define MIRN_CONVERT_BATCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/picture.h"

enum class OutputFormat { kPng, kBmp, kGif };

struct ConvertOptions {
  OutputFormat format = OutputFormat::kPng;
  int palette = 1;
  int scale = 1;
  bool animateFlash = true;
  bool force = false;
  bool recursive = false;
  bool quiet = false;
  int jobs = 1;
  std::string outputDir;  // empty: beside each input
};

// Buffers a worker keeps from one file to the next.
struct ConvertScratch {
  std::vector<uint8_t> input;
  Picture frames[2];
  Picture scaled[2];
  std::vector<uint8_t> output;
};

const char* OutputExtension(OutputFormat format);

// The input's file name with its extension replaced (or added, for a name with
// none), in the output folder or else beside the input.
std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          OutputFormat format);

// The whole conversion of one file's bytes in memory. False, with the reason,
// when the bytes are no screen or cannot be encoded.
// name, when given, is the file's own name: where forms share a size, its
// extension chooses.
bool ConvertScreenBytes(const uint8_t* file, size_t size, const ConvertOptions& options,
                        ConvertScratch* scratch, std::string* reason, const char* name = nullptr);

// Expands the command line's inputs to files in a fixed order: each folder's
// entries sorted by name, files before nothing else. Folders are descended
// only with recursive, and never through a symbolic link. An input that does
// not exist is kept, so that its conversion reports it.
std::vector<std::string> CollectInputFiles(const std::vector<std::string>& inputs,
                                           bool recursive);

// Converts every file; prints one line on stderr for each that fails or is
// skipped, in input order, and the progress and summary unless quiet. Returns
// the exit status: 0 all converted, 1 any skipped or failed.
int RunBatch(const std::vector<std::string>& files, const ConvertOptions& options);

#endif
