// Whether a file holds a screen, through the system's own reads.
#include "convert/file_reading.h"

#include "core/screen_file.h"

// For the inputs that claim one output: only those that will be converted may
// take the name.
bool HoldsScreen(const std::string& path) {
  OpenedInput input;
  if (OpenInput(path, &input) != 0) return false;
  bool holds = false;
  if (input.facts.regular) {
    const ByteSource source = {input.facts.size, ReadInputAt, &input};
    static thread_local std::vector<uint8_t> body(kLargestScreenBody);
    FileScreen screen;
    holds = ReadFirstScreen(source, path.c_str(), body.data(), &screen);
  }
  CloseInput(&input);
  return holds;
}
