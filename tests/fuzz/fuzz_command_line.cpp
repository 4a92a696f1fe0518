// Any bytes as a raw command line, as long as libFuzzer makes it: the argument
// must be what the start-up rules below say, written into a path block and
// never overrunning it. The same bytes also become the argument of a line with
// a quoted program name, which must come back unchanged (or empty when too long).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The start-up rules, written out plainly over the whole line. The program name
// is skipped first: when quoted, up to the closing quote, then that quote and one
// more character; otherwise leading spaces, the name up to the next space, and
// that space. Then the argument: when quoted, up to the next quote or the end;
// otherwise the rest of the line as it is. Too long for a path block is empty.
std::string ExpectedArgument(const std::string& line, bool* quoted) {
  size_t p = 0;
  const size_t n = line.size();
  if (n > 0 && line[0] == '"') {
    const size_t close = line.find('"', 1);
    p = close == std::string::npos ? n : close + 1;
    if (p < n) ++p;
  } else {
    while (p < n && line[p] == ' ') ++p;
    while (p < n && line[p] != ' ') ++p;
    if (p < n) ++p;
  }
  std::string argument;
  *quoted = p < n && line[p] == '"';
  if (*quoted) {
    const size_t close = line.find('"', p + 1);
    argument = line.substr(p + 1, close == std::string::npos ? std::string::npos : close - (p + 1));
  } else {
    argument = line.substr(p);
  }
  if (argument.size() > kMaxPathChars) argument.clear();
  return argument;
}

// Runs the core rule on one line into an exactly sized block and checks what
// holds for every line; returns the argument found.
std::string Extract(const std::string& line) {
  std::unique_ptr<char[]> out(new char[kPathBytes]);
  std::memset(out.get(), '#', kPathBytes);
  const bool found = ExtractArgument(line.c_str(), out.get());

  const void* zero = std::memchr(out.get(), 0, kPathBytes);
  MIRN_FUZZ_CHECK(zero != nullptr);
  const std::string argument(out.get());
  MIRN_FUZZ_CHECK(argument.size() <= kMaxPathChars);
  MIRN_FUZZ_CHECK(found == !argument.empty());
  // Nothing but the argument's own text: the rest of the block stays clean.
  for (size_t i = argument.size(); i < kPathBytes; ++i) MIRN_FUZZ_CHECK(out[i] == 0);

  bool quoted = false;
  const std::string expected = ExpectedArgument(line, &quoted);
  if (!argument.empty()) {
    MIRN_FUZZ_CHECK(line.find(argument) != std::string::npos);
    if (quoted) MIRN_FUZZ_CHECK(argument.find('"') == std::string::npos);
  }
  MIRN_FUZZ_CHECK(argument == expected);
  return argument;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The command line ends at its first zero byte, as the process gets it.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string line(bytes.c_str());
  Extract(line);

  // The same bytes without quotes or zeros, as the argument after a quoted
  // program name: returned exactly, or empty once it cannot fit a path block.
  std::string argument;
  for (char c : bytes)
    if (c != '"' && c != '\0') argument += c;
  if (!argument.empty()) {
    // Also stretched to the longest the block holds and one byte past it,
    // which no input of libFuzzer's length reaches by itself.
    const std::string fits = argument + std::string(kMaxPathChars - argument.size(), 'x');
    for (const std::string& a : {argument, fits, fits + "x"}) {
      const std::string got = Extract("\"prog\" " + a);
      MIRN_FUZZ_CHECK(got == (a.size() <= kMaxPathChars ? a : std::string()));

      // Quoted, the argument may hold spaces and ends at its closing quote.
      const std::string quotedGot = Extract("\"C:\\Mirn\\mirn.exe\" \"" + a + "\" rest");
      MIRN_FUZZ_CHECK(quotedGot == (a.size() <= kMaxPathChars ? a : std::string()));
    }
  }
  return 0;
}
