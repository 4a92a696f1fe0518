// Recognising a ZX Spectrum screen file: a bare 6912-byte display file, or the
// same behind a 17-byte Hobeta header. Pure rules; the file reading itself is in
// core/win32_io.h.
#ifndef MIRN_CORE_SCREEN_FILE_H
#define MIRN_CORE_SCREEN_FILE_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t kScreenBytes = 6912;
constexpr uint32_t kBitmapBytes = 6144;
constexpr uint32_t kHobetaHeaderBytes = 17;
constexpr uint32_t kHobetaFileBytes = kHobetaHeaderBytes + kScreenBytes;

// The Hobeta header holds the body length twice, at offsets 11 and 13; read as
// one little-endian word they give this value for a screen.
constexpr uint32_t kHobetaLengthOffset = 11;
constexpr uint32_t kHobetaScreenLengths = (kScreenBytes << 16) | kScreenBytes;

// The Spectrum's display file: 6144 bitmap bytes in its interleaved line order,
// then 768 attribute bytes.
struct ScreenData {
  uint8_t bytes[kScreenBytes];
};

enum class ScreenForm { kNone, kRaw, kHobeta };

// A file's form by its whole size: a file of 4 GiB and 6912 bytes is no screen.
ScreenForm ScreenFormOfSize(uint64_t size);

// True when the 17 header bytes name a 6912-byte body twice.
bool IsHobetaScreenHeader(const uint8_t* header);

// Where the 6912 screen bytes begin in a file of this form.
uint32_t ScreenBodyOffset(ScreenForm form);

// The whole recognition over a file held in memory: true, with the screen
// bytes copied out, when the bytes are a screen file.
bool ExtractScreenBytes(const uint8_t* file, size_t size, ScreenData* out);

#endif
