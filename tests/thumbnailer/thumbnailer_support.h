// The thumbnailer tests' means: PNG files read back through libspng, a screen
// drawn the reference way at a side, and the real program run as a file
// manager runs it, with its status, its stderr and the folder it leaves.
#ifndef MIRN_TESTS_THUMBNAILER_THUMBNAILER_SUPPORT_H
#define MIRN_TESTS_THUMBNAILER_THUMBNAILER_SUPPORT_H

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/host_command.h"
#include "tests/support/reference_thumbnail.h"
#include "tests/support/viewer_forms_reference.h"

namespace thumbtest {

namespace fs = std::filesystem;

// A PNG as another program sees it: its header and its pixels as 0x00RRGGBB.
struct ReadPng {
  bool read = false;
  int width = 0, height = 0;
  int colourType = -1, bitDepth = 0;
  std::vector<uint32_t> pixels;
};

inline ReadPng DecodePng(const std::vector<uint8_t>& file) {
  ReadPng png;
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) return png;
  spng_ihdr ihdr = {};
  size_t bytes = 0;
  if (spng_set_png_buffer(ctx, file.data(), file.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &bytes) == 0) {
    std::vector<uint8_t> rgb(bytes);
    if (spng_decode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0) == 0) {
      png.read = true;
      png.width = int(ihdr.width);
      png.height = int(ihdr.height);
      png.colourType = ihdr.color_type;
      png.bitDepth = ihdr.bit_depth;
      png.pixels.resize(size_t(png.width) * size_t(png.height));
      for (size_t i = 0; i < png.pixels.size(); ++i)
        png.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
  }
  spng_ctx_free(ctx);
  return png;
}

constexpr int kIndexedColour = 3, kTrueColour = 2;

// A form's shown picture, worked out by the reference rules in palette 1 and
// fitted the reference way: whole-factor blocks, or means over each pixel.
inline std::vector<uint32_t> ReferenceThumbnail(vref::Form form, const Bytes& body, int side,
                                                tref::Size* size) {
  const int width = vref::ShownWidth(form), height = vref::ShownHeight(form);
  *size = tref::FitSize(width, height, side);
  return tref::Draw(
      [form, &body](int x, int y) { return vref::ShownPixel(form, body.data(), 1, 0, x, y); },
      width, height, *size);
}

// A folder of the test's own, empty.
inline std::string FreshFolder(const std::string& name) {
  const std::string folder = ref::ScratchFolder() + name + "/";
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

inline std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string err;
  std::string out;
};

struct RunLimits {
  // Above 0: the largest file the program may write, as RLIMIT_FSIZE sets it;
  // SIGXFSZ is ignored, so that a longer write fails as on a full disk.
  long fileBytes = 0;
};

// Runs mirn-thumbnailer with these arguments, no shell between.
inline ProgramRun RunThumbnailer(const std::vector<std::string>& args, RunLimits limits = {}) {
  const std::string errPath = ref::ScratchFolder() + "thumbnailer_stderr.txt";
  const std::string outPath = ref::ScratchFolder() + "thumbnailer_stdout.txt";
  std::vector<std::string> copy{MIRN_THUMBNAILER_PROGRAM};
  copy.insert(copy.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProgramRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0) _exit(127);
    if (limits.fileBytes > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(limits.fileBytes), rlim_t(limits.fileBytes)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const std::vector<uint8_t> err = ref::ReadWholeFile(errPath);
  run.err.assign(err.begin(), err.end());
  const std::vector<uint8_t> out = ref::ReadWholeFile(outPath);
  run.out.assign(out.begin(), out.end());
  return run;
}

// A path as a file:// URI, every byte but the unreserved ones and '/' escaped.
inline std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace thumbtest

#endif
