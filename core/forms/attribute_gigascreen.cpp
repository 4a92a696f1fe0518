// .hlr: two frames of attributes over one 8-byte pattern that every character
// cell repeats, behind the short routine that shows them in turn.
#include <cstring>

#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr uint32_t kRoutineBytes = 84;
constexpr uint32_t kPatternOffset = kRoutineBytes;
constexpr uint32_t kPatternBytes = 8;
constexpr uint32_t kFirstAttributesOffset = kPatternOffset + kPatternBytes;
constexpr uint32_t kHlrBytes = kFirstAttributesOffset + 2 * kAttributeBytes;
static_assert(kHlrBytes == 1628, "two attribute frames behind the routine and the pattern");

// The routine's first instructions: HALT; XOR A; OUT (254),A; LD HL,22528,
// the attributes' address.
constexpr uint8_t kSignature[] = {0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58};

bool ProbeHlr(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  return bodyBytes == kHlrBytes && headBytes >= sizeof kSignature &&
         std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

void FillLine(const uint8_t* body, size_t, int frame, int y, CellLine* out) {
  const uint8_t bits = body[kPatternOffset + uint32_t(y & 7)];
  const uint8_t* cells = body + kFirstAttributesOffset + uint32_t(frame) * kAttributeBytes +
                         uint32_t(y >> 3) * kAttributeRowBytes;
  for (int c = 0; c < int(kAttributeRowBytes); ++c) {
    out->bits[c] = bits;
    SetCellColours(cells[c], c, out);
  }
}

void RenderHlr(const uint8_t* body, size_t bodyBytes, const RenderOptions& options, Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, kScreenWidth / 8, kScreenHeight, FillLine, out);
}

}  // namespace

extern const ScreenFormat kAttributeGigascreen = {
    "attr gigascreen", "hlr", kHlrBytes,        ProbeHlr, false,   kScreenWidth,
    kScreenHeight,     1,     kTwoFrameColours, 2,        nullptr, RenderHlr};
