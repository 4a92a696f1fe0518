// The PNG encoder: a well-formed 4-bit indexed file of the image in each palette,
// and the imaging libraries kept out of the process until the first encoding.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/palettes.h"
#include "core/screen_image.h"
#include "shell/png_image.h"
#include "tests/support/reference_screen.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr char kFreshProcessMark[] = "MIRN_PNG_FRESH_PROCESS";

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks in file order; empty when the framing does not end exactly at IEND.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
  std::vector<Chunk> chunks;
  size_t at = sizeof kPngSignature;
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian32(&png[at]);
    if (length > png.size() - at - 12) return {};
    Chunk chunk{std::string(reinterpret_cast<const char*>(&png[at + 4]), 4),
                std::vector<uint8_t>(&png[at + 8], &png[at + 8] + length)};
    at += 12 + length;
    chunks.push_back(chunk);
    if (chunk.type == "IEND") return at == png.size() ? chunks : std::vector<Chunk>();
  }
  return {};
}

std::vector<uint8_t> EncodeToVector(const ScreenImage& image) {
  void* bytes = nullptr;
  DWORD size = 0;
  if (!EncodeImagePng(image.bytes, &bytes, &size)) return {};
  const uint8_t* begin = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> png(begin, begin + size);
  FreePngBytes(bytes);
  return png;
}

TEST(PngImage, IsA4BitIndexedFileWithTheColourTableOfEachPalette) {
  const std::vector<uint8_t> screen = ref::RandomScreen(9);
  ScreenData data;
  std::memcpy(data.bytes, screen.data(), kScreenBytes);
  static ScreenImage image;
  DecodeScreenInto(&data, &image);

  for (int palette = 1; palette <= 3; ++palette) {
    ApplyPaletteTo(&image, palette);
    const std::vector<uint8_t> png = EncodeToVector(image);
    ASSERT_GT(png.size(), sizeof kPngSignature) << "palette " << palette;
    EXPECT_EQ(0, std::memcmp(png.data(), kPngSignature, sizeof kPngSignature));

    const std::vector<Chunk> chunks = ReadChunks(png);
    ASSERT_FALSE(chunks.empty()) << "chunks do not end at IEND, palette " << palette;
    ASSERT_EQ("IHDR", chunks[0].type);
    ASSERT_EQ(13u, chunks[0].data.size());
    const uint8_t* header = chunks[0].data.data();
    EXPECT_EQ(uint32_t(ref::kW), BigEndian32(header));
    EXPECT_EQ(uint32_t(ref::kH), BigEndian32(header + 4));
    EXPECT_EQ(4, header[8]) << "bit depth";
    EXPECT_EQ(3, header[9]) << "colour type: indexed";
    EXPECT_EQ(0, header[12]) << "interlace";

    const Chunk* colours = nullptr;
    for (const Chunk& chunk : chunks)
      if (chunk.type == "PLTE") colours = &chunk;
    ASSERT_NE(nullptr, colours) << "palette " << palette;
    ASSERT_EQ(16u * 3, colours->data.size());
    for (int i = 0; i < 16; ++i) {
      const ref::Rgb want = ref::PaletteColour(palette, i);
      const uint8_t* got = &colours->data[3 * i];
      EXPECT_EQ(want, (ref::Rgb{got[0], got[1], got[2]}))
          << "palette " << palette << " index " << i;
    }
  }
}

TEST(PngImage, EncodingTwiceGivesTheSameBytes) {
  static ScreenImage image;
  const std::vector<uint8_t> screen = ref::RandomScreen(10);
  ScreenData data;
  std::memcpy(data.bytes, screen.data(), kScreenBytes);
  DecodeScreenInto(&data, &image);
  ApplyPaletteTo(&image, 2);
  const std::vector<uint8_t> first = EncodeToVector(image);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, EncodeToVector(image));
}

// Only a process that has encoded nothing yet can show when the library arrives,
// so the test runs itself again in a new process.
TEST(PngImage, WindowsCodecsArrivesWithTheFirstEncoding) {
  if (!std::getenv(kFreshProcessMark)) {
    char program[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, program, MAX_PATH));
    std::string line = std::string("\"") + program +
                       "\" --gtest_filter=PngImage.WindowsCodecsArrivesWithTheFirstEncoding";
    SetEnvironmentVariableA(kFreshProcessMark, "1");
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(program, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &start, &process);
    SetEnvironmentVariableA(kFreshProcessMark, nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(0u, code) << "the test failed in the fresh process";
    return;
  }

  EXPECT_EQ(nullptr, GetModuleHandleA("windowscodecs.dll"));
  static ScreenImage image;
  DecodeScreenInto(nullptr, &image);
  ApplyPaletteTo(&image, 1);
  void* bytes = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(EncodeImagePng(image.bytes, &bytes, &size));
  FreePngBytes(bytes);
  EXPECT_NE(nullptr, GetModuleHandleA("windowscodecs.dll"));
}

}  // namespace
