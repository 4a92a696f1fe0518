// Runs a command of the host system and gives back what it printed; the native
// tests read the files written back with ImageMagick this way.
#ifndef MIRN_TESTS_SUPPORT_HOST_COMMAND_H
#define MIRN_TESTS_SUPPORT_HOST_COMMAND_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/reference_screen.h"

namespace ref {

// A folder of this test process's own under the temporary folder, ending in '/':
// two runs of the tests on one machine must not share their files.
// It is removed at exit; its name is never freed, so that it outlives every
// static object that the removal could come after.
inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    const char* base = std::getenv("TMPDIR");
    auto* f = new std::string(std::string(base && *base ? base : "/tmp") + "/mirn-tests-" +
                              std::to_string(long(getpid())) + "/");
    mkdir(f->c_str(), 0700);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return f;
  }();
  return *folder;
}

inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Every pixel of an image file as ImageMagick (the program at convert) reads it,
// row by row from the top; pixels it does not give stay (-1, -1, -1).
inline std::vector<Rgb> ReadImagePixels(const std::string& convert, const std::string& path,
                                        int width, int height) {
  std::vector<Rgb> pixels(size_t(width) * size_t(height), Rgb{-1, -1, -1});
  const std::string text = RunCommand(convert + " '" + path + "' -depth 8 txt:-");
  // One line at a time: sscanf over the rest of a long text would measure all of it each call.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    int x, y, r, g, b;
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5 && x >= 0 &&
        x < width && y >= 0 && y < height)
      pixels[size_t(y) * size_t(width) + size_t(x)] = Rgb{r, g, b};
  }
  return pixels;
}

}  // namespace ref

#endif
