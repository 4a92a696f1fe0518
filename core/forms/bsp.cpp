// The .bsp form: a 70-byte header ("bsp", flags, a reserved byte, a border
// colour, a title and an author of 32 bytes each), then one or two standard
// screens and, when the flags say so, run-coded border streams drawn around the
// paper at 384 x 304. Flag bit 7 gives two screens shown in turn, bit 6 border
// data. With both, a 16-bit word after the header is where the second screen's
// stream begins; the first stream runs from after the screens to it.
#include <cstring>

#include "core/little_endian.h"
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"

namespace {

constexpr char kBspSignature[] = "bsp";
constexpr size_t kBspSignatureBytes = sizeof kBspSignature - 1;
constexpr size_t kBspFlagsAt = 3;
constexpr uint8_t kTwoScreens = 0x80;
constexpr uint8_t kBorderData = 0x40;
constexpr uint32_t kBspHeaderBytes = 70;
constexpr uint32_t kOneScreenEnd = kBspHeaderBytes + kScreenBytes;
constexpr uint32_t kTwoScreensEnd = kOneScreenEnd + kScreenBytes;
constexpr int kStreamOffsetWidth = 2;
constexpr uint32_t kShiftedScreens = kBspHeaderBytes + kStreamOffsetWidth;
constexpr uint32_t kShiftedScreensEnd = kTwoScreensEnd + kStreamOffsetWidth;

// Where one layout's screens and border streams lie in the body.
struct BspLayout {
  uint32_t screenAt[2];
  uint32_t streamAt[2], streamEnd[2];
};

// True when the body's header starts a .bsp of exactly these flags and every
// part it names lies inside the body.
bool DescribeBsp(const uint8_t* head, size_t headBytes, uint64_t bodyBytes, uint8_t flags,
                 BspLayout* out) {
  *out = BspLayout{{kBspHeaderBytes, kOneScreenEnd}, {kOneScreenEnd, 0}, {uint32_t(bodyBytes), 0}};
  if (headBytes <= kBspFlagsAt || bodyBytes > kLargestScreenBody ||
      std::memcmp(head, kBspSignature, kBspSignatureBytes) != 0 ||
      (head[kBspFlagsAt] & (kTwoScreens | kBorderData)) != flags)
    return false;
  const uint32_t bytes = uint32_t(bodyBytes);
  if (flags == 0) return bytes == kOneScreenEnd;
  if (flags == kTwoScreens) return bytes == kTwoScreensEnd;
  if (flags == kBorderData) return bytes > kOneScreenEnd;
  if (headBytes < kShiftedScreens || bytes < kShiftedScreensEnd) return false;
  const uint32_t second = ReadLittleEndian16(head + kBspHeaderBytes);
  *out = BspLayout{{kShiftedScreens, kShiftedScreens + kScreenBytes},
                   {kShiftedScreensEnd, second},
                   {second, bytes}};
  return second >= kShiftedScreensEnd && second <= bytes;
}

template <uint8_t flags>
bool ProbeBsp(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  BspLayout layout;
  return DescribeBsp(head, headBytes, bodyBytes, flags, &layout);
}

// The flags of a body long enough to have them; the probe has settled that
// they are the descriptor's.
uint8_t BspFlagsOf(const uint8_t* body, size_t bodyBytes) {
  return bodyBytes > kBspFlagsAt ? body[kBspFlagsAt] & (kTwoScreens | kBorderData) : 0;
}

// A body its header does not describe is drawn blank.
void DrawBspFrame(const uint8_t* body, size_t bodyBytes, int frame, int palette, int flashPhase,
                  Picture* out) {
  const uint8_t flags = BspFlagsOf(body, bodyBytes);
  BspLayout layout;
  const bool described = DescribeBsp(body, bodyBytes, bodyBytes, flags, &layout);
  const uint8_t* screen = body + layout.screenAt[frame];
  if (!(flags & kBorderData)) {
    StartPicture(kScreenWidth, kScreenHeight, 4, out);
    SetSpectrumPalette(palette, out);
    if (described)
      DrawCellScreen(kStandardCells, screen, screen + kBitmapBytes, flashPhase, 0, 0, out);
    return;
  }
  StartBorderCanvas(palette, out);
  if (!described) return;
  DrawCellScreen(kStandardCells, screen, screen + kBitmapBytes, flashPhase, kBorderLeft, kBorderTop,
                 out);
  PaintBorderStream(body + layout.streamAt[frame], layout.streamEnd[frame] - layout.streamAt[frame],
                    out);
}

void DrawBspStill(const uint8_t* body, size_t bodyBytes, int frame, int palette, Picture* out) {
  DrawBspFrame(body, bodyBytes, frame, palette, 0, out);
}

void RenderBsp(const uint8_t* body, size_t bodyBytes, const RenderOptions& options, Picture* out) {
  if (BspFlagsOf(body, bodyBytes) & kTwoScreens)
    RenderTwoStillFrames(DrawBspStill, body, bodyBytes, options, out);
  else
    DrawBspFrame(body, bodyBytes, 0, options.palette, options.flashPhase, out);
}

// Two screens shown in turn do not flash.
bool FindBspFlash(const uint8_t* body, size_t bodyBytes, PixelBounds* bounds) {
  const uint8_t flags = BspFlagsOf(body, bodyBytes);
  BspLayout layout;
  if ((flags & kTwoScreens) || !DescribeBsp(body, bodyBytes, bodyBytes, flags, &layout))
    return false;
  const int margin = (flags & kBorderData) ? kBorderLeft : 0;
  return FindCellFlash(kStandardCells, body + layout.screenAt[0], margin, margin, bounds);
}

constexpr int kBlendColours = kSpectrumColours * kSpectrumColours;

}  // namespace

extern const ScreenFormat kBspScreen = {"BSP",        "bsp",         0, ProbeBsp<0>,      false,
                                        kScreenWidth, kScreenHeight, 1, kSpectrumColours, 1,
                                        FindBspFlash, RenderBsp};

extern const ScreenFormat kBspGigascreen = {
    "BSP gigascreen", "bsp",         0, ProbeBsp<kTwoScreens>, false,
    kScreenWidth,     kScreenHeight, 1, kBlendColours,         2,
    nullptr,          RenderBsp};

extern const ScreenFormat kBspBorderScreen = {
    "BSP border", "bsp",         0, ProbeBsp<kBorderData>, false,
    kBorderWidth, kBorderHeight, 1, kSpectrumColours,      1,
    FindBspFlash, RenderBsp};

extern const ScreenFormat kBspBorderGigascreen = {"BSP border gigascreen",
                                                  "bsp",
                                                  0,
                                                  ProbeBsp<kTwoScreens | kBorderData>,
                                                  false,
                                                  kBorderWidth,
                                                  kBorderHeight,
                                                  1,
                                                  kBlendColours,
                                                  2,
                                                  nullptr,
                                                  RenderBsp};
