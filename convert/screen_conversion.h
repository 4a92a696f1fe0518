// One screen file's bytes, in memory, to the bytes of its output file.
#ifndef MIRN_CONVERT_SCREEN_CONVERSION_H
#define MIRN_CONVERT_SCREEN_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/options.h"
#include "core/forms/screen_format.h"
#include "core/picture/picture.h"

// Buffers a worker keeps from one file to the next.
struct ConvertScratch {
  std::vector<uint8_t> input;
  Picture frames[kMostFormFrames];
  Picture scaled[kMostFormFrames];
  std::vector<uint8_t> output;
};

// The output of a screen already identified in these bytes. False, with the
// reason, when it cannot be encoded.
bool ConvertIdentifiedScreen(const uint8_t* file, const IdentifiedScreen& screen,
                             const ConvertOptions& options, ConvertScratch* scratch,
                             std::string* reason);

// The whole conversion of one file's bytes. False, with the reason, when the
// bytes are no screen or cannot be encoded. name, when given, is the file's own
// name: where forms share a size, its extension chooses.
bool ConvertScreenBytes(const uint8_t* file, size_t size, const ConvertOptions& options,
                        ConvertScratch* scratch, std::string* reason, const char* name = nullptr);

// The same for the help text: the forms of the registry, one line each, with
// their sizes (or "header" for a form its header proves) and extensions; then
// the containers and archives read, in lines of at most columns.
std::string DescribeForms(size_t columns);

#endif
