// MultiArtist's pictures (.mg1, .mg2, .mg4, .mg8): a 256-byte header, two
// bitmaps and two attribute tables of one row per 1, 2, 4 or 8 lines, the two
// frames shown in turn. The header's cell height and the file's size agree.
#include <cstring>

#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr uint32_t kHeaderBytes = 256;
constexpr uint32_t kHeightOffset = 4;
constexpr uint32_t kFirstBitmapOffset = kHeaderBytes;
constexpr uint32_t kAttributesOffset = kFirstBitmapOffset + 2 * kBitmapBytes;
constexpr char kMagic[] = "MGH";
constexpr size_t kMagicBytes = sizeof kMagic - 1;

// At height 1 only the middle 16 columns have a row of attributes per line; the
// 8 columns either side keep cells of 8 lines, in tables of their own after both
// line tables: for each character row, columns 0-7, then 24-31.
constexpr int kInnerFirstColumn = 8;
constexpr int kInnerColumns = 16;
constexpr uint32_t kInnerTableBytes = kInnerColumns * kScreenHeight;
constexpr int kOuterRowBytes = 16;
constexpr uint32_t kOuterTableBytes = kOuterRowBytes * (kScreenHeight / 8);

constexpr uint32_t TableBytes(int height) {
  return height == 1 ? kInnerTableBytes : kAttributeRowBytes * uint32_t(kScreenHeight / height);
}

constexpr uint32_t FileBytes(int height) {
  return kAttributesOffset + 2 * TableBytes(height) + (height == 1 ? 2 * kOuterTableBytes : 0);
}

static_assert(FileBytes(8) == 14080 && FileBytes(4) == 15616 && FileBytes(2) == 18688 &&
                  FileBytes(1) == 19456,
              "MultiArtist file sizes");

// Each height has a size of its own.
int HeightOfSize(uint64_t bodyBytes) {
  for (int height = 1; height <= 8; height *= 2)
    if (bodyBytes == FileBytes(height)) return height;
  return 0;
}

bool ProbeMultiArtist(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  const int height = HeightOfSize(bodyBytes);
  return height && headBytes > kHeightOffset && std::memcmp(head, kMagic, kMagicBytes) == 0 &&
         head[kHeightOffset] == height;
}

// The cell height is the size's, not the header byte's: the probe has seen
// that they agree.
void FillLine(const uint8_t* body, size_t bodyBytes, int frame, int y, CellLine* out) {
  const int height = HeightOfSize(bodyBytes);
  const uint8_t* line =
      body + kFirstBitmapOffset + uint32_t(frame) * kBitmapBytes + ScreenLineOffset(y);
  std::memcpy(out->bits, line, kAttributeRowBytes);
  const uint8_t* table = body + kAttributesOffset + uint32_t(frame) * TableBytes(height);
  if (height > 1) {
    const uint8_t* cells = table + uint32_t(y / height) * kAttributeRowBytes;
    for (int c = 0; c < int(kAttributeRowBytes); ++c) SetCellColours(cells[c], c, out);
    return;
  }
  const uint8_t* inner = table + uint32_t(y) * kInnerColumns - kInnerFirstColumn;
  const uint8_t* outer = body + kAttributesOffset + 2 * kInnerTableBytes +
                         uint32_t(frame) * kOuterTableBytes + uint32_t(y >> 3) * kOuterRowBytes;
  for (int c = 0; c < kInnerFirstColumn; ++c) SetCellColours(outer[c], c, out);
  for (int c = kInnerFirstColumn; c < kInnerFirstColumn + kInnerColumns; ++c)
    SetCellColours(inner[c], c, out);
  for (int c = kInnerFirstColumn + kInnerColumns; c < int(kAttributeRowBytes); ++c)
    SetCellColours(outer[c - kInnerColumns], c, out);
}

void RenderMultiArtist(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                       Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, kScreenWidth / 8, kScreenHeight, FillLine, out);
}

}  // namespace

extern const ScreenFormat kMultiArtist8 = {
    "MultiArtist 8x8", "mg8", FileBytes(8), ProbeMultiArtist, false, kScreenWidth, kScreenHeight, 1,
    kTwoFrameColours,  2,     nullptr,      RenderMultiArtist};
extern const ScreenFormat kMultiArtist4 = {
    "MultiArtist 8x4", "mg4", FileBytes(4), ProbeMultiArtist, false, kScreenWidth, kScreenHeight, 1,
    kTwoFrameColours,  2,     nullptr,      RenderMultiArtist};
extern const ScreenFormat kMultiArtist2 = {
    "MultiArtist 8x2", "mg2", FileBytes(2), ProbeMultiArtist, false, kScreenWidth, kScreenHeight, 1,
    kTwoFrameColours,  2,     nullptr,      RenderMultiArtist};
extern const ScreenFormat kMultiArtist1 = {
    "MultiArtist 8x1", "mg1", FileBytes(1), ProbeMultiArtist, false, kScreenWidth, kScreenHeight, 1,
    kTwoFrameColours,  2,     nullptr,      RenderMultiArtist};
