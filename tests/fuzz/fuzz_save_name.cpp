// Any bytes as a window title: the suggested save name must be the title's base
// followed by ".bmp", fitted into a path block without overrunning it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/command_line.h"
#include "viewer/save_name.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The base is the title up to the first '.' after its first character, so a
// leading dot stays part of the name; without such a dot it is the whole title.
// It is cut so that ".bmp" and the terminating zero still fit in the block.
std::string ExpectedSaveName(const std::string& title) {
  std::string base = title;
  if (title.size() > 1) {
    const size_t dot = title.find('.', 1);
    if (dot != std::string::npos) base = title.substr(0, dot);
  }
  if (base.size() > kMaxPathChars - 4) base.resize(kMaxPathChars - 4);
  return base + ".bmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The title ends at its first zero byte, as a C string does.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string title(bytes.c_str());

  // Both blocks exactly as long as they must be, so that a read past the
  // title's zero or a write past the path block is caught.
  std::unique_ptr<char[]> input(new char[title.size() + 1]);
  std::memcpy(input.get(), title.c_str(), title.size() + 1);
  std::unique_ptr<char[]> out(new char[kPathBytes]);
  std::memset(out.get(), '#', kPathBytes);

  SuggestSaveName(input.get(), out.get());

  MIRN_FUZZ_CHECK(std::memchr(out.get(), 0, kPathBytes) != nullptr);
  const std::string name(out.get());
  MIRN_FUZZ_CHECK(name.size() <= kMaxPathChars);
  MIRN_FUZZ_CHECK(name == ExpectedSaveName(title));
  // The title itself is left as it was.
  MIRN_FUZZ_CHECK(std::memcmp(input.get(), title.c_str(), title.size() + 1) == 0);

  // A title longer than the block, which no input of libFuzzer's length is.
  const std::string stretched = title + std::string(kPathBytes, 'y');
  SuggestSaveName(stretched.c_str(), out.get());
  MIRN_FUZZ_CHECK(std::memchr(out.get(), 0, kPathBytes) != nullptr);
  MIRN_FUZZ_CHECK(std::string(out.get()) == ExpectedSaveName(stretched));
  return 0;
}
