// What the viewer should show of each screen form, pixel by pixel, worked out
// from the bytes by the reference rules (never by core/), and an independent
// reading of BMP files, so that a saved picture is judged by its colours and
// not by comparison with the same writer's output.
#ifndef MIRN_TESTS_SUPPORT_VIEWER_FORMS_REFERENCE_H
#define MIRN_TESTS_SUPPORT_VIEWER_FORMS_REFERENCE_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/reference_collection_forms.h"
#include "tests/support/reference_forms.h"
#include "tests/support/reference_screen.h"

namespace vref {

enum class Form { kStandard, kBitmapOnly, kUlaPlus, kHiColour, kHiRes, kGiga, kMlt };

inline const char* FormName(Form form) {
  switch (form) {
    case Form::kStandard: return "standard";
    case Form::kBitmapOnly: return "bitmap-only";
    case Form::kUlaPlus: return "ULAplus";
    case Form::kHiColour: return "Timex hi-colour";
    case Form::kHiRes: return "Timex hi-res";
    case Form::kGiga: return "gigascreen";
    case Form::kMlt: return "multicolour";
  }
  return "?";
}

// The picture as the viewer shows it at zoom 1: hi-res shows each of its 192
// lines twice, so that 512 columns keep the Spectrum's shape.
inline int ShownWidth(Form form) { return form == Form::kHiRes ? 512 : 256; }
inline int LineRepeat(Form form) { return form == Form::kHiRes ? 2 : 1; }
inline int ShownHeight(Form form) { return 192 * LineRepeat(form); }

// ULAplus brings its own 64 colours: the viewer's palette choice must not touch them.
inline bool UsesPalette(Form form) { return form != Form::kUlaPlus; }

inline int BodyBytes(Form form) {
  switch (form) {
    case Form::kStandard: return ref::kScreen;
    case Form::kBitmapOnly: return ref::kBitmap;
    case Form::kUlaPlus: return ref::kUlaPlus;
    case Form::kHiColour: return ref::kHiColour;
    case Form::kHiRes: return ref::kHiRes;
    case Form::kGiga: return ref::kGiga;
    case Form::kMlt: return ref::kMlt;
  }
  return 0;
}

inline uint32_t Packed(const ref::Rgb& c) {
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// The colour of shown pixel (x, y) at zoom 1, as 0x00RRGGBB.
inline uint32_t ShownPixel(Form form, const uint8_t* body, int palette, int phase, int x, int y) {
  const int line = y / LineRepeat(form);
  switch (form) {
    case Form::kStandard: return Packed(ref::FormRgb(ref::Kind::kStandard, body, palette, phase, x, line));
    case Form::kBitmapOnly: return Packed(ref::FormRgb(ref::Kind::kBitmapOnly, body, palette, phase, x, line));
    case Form::kUlaPlus: return Packed(ref::FormRgb(ref::Kind::kUlaPlus, body, palette, phase, x, line));
    case Form::kHiColour: return Packed(ref::FormRgb(ref::Kind::kHiColour, body, palette, phase, x, line));
    case Form::kHiRes: return Packed(ref::FormRgb(ref::Kind::kHiRes, body, palette, phase, x, line));
    case Form::kGiga: return Packed(ref::FormRgb(ref::Kind::kGiga, body, palette, phase, x, line));
    case Form::kMlt: return Packed(ref::MltRgb(body, palette, phase, x, line));
  }
  return 0xFFFFFFFF;
}

// How many of a top-down picture's pixels differ from the form's at a zoom;
// -1 when the picture is not of the size that zoom gives.
inline int CountWrongShown(const std::vector<uint32_t>& pixels, int width, int height, Form form,
                           const std::vector<uint8_t>& body, int palette, int phase = 0,
                           int zoom = 1) {
  if (width != ShownWidth(form) * zoom || height != ShownHeight(form) * zoom ||
      pixels.size() != size_t(width) * size_t(height))
    return -1;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      wrong += pixels[size_t(y) * size_t(width) + size_t(x)] !=
               ShownPixel(form, body.data(), palette, phase, x / zoom, y / zoom);
  return wrong;
}

// A BMP file read the long way: the headers field by field, the colour table,
// and every row from the bottom up, each padded to four bytes.
struct ReadBmp {
  bool ok = false;
  int width = 0, height = 0, bits = 0;
  uint32_t fileBytes = 0;     // what the header says the file holds
  uint32_t coloursUsed = 0;   // biClrUsed
  std::vector<uint32_t> pixels;  // top-down 0x00RRGGBB
};

inline uint32_t LittleEndianAt(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

inline ReadBmp ReadBmpFile(const std::vector<uint8_t>& b) {
  ReadBmp out;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
  out.fileBytes = LittleEndianAt(b, 2, 4);
  const uint32_t pixelsAt = LittleEndianAt(b, 10, 4);
  const uint32_t infoBytes = LittleEndianAt(b, 14, 4);
  out.width = int(LittleEndianAt(b, 18, 4));
  const int32_t height = int32_t(LittleEndianAt(b, 22, 4));
  const uint32_t planes = LittleEndianAt(b, 26, 2);
  out.bits = int(LittleEndianAt(b, 28, 2));
  const uint32_t compression = LittleEndianAt(b, 30, 4);
  out.coloursUsed = LittleEndianAt(b, 46, 4);
  if (infoBytes != 40 || planes != 1 || compression != 0 || height <= 0 || out.width <= 0 ||
      (out.bits != 4 && out.bits != 8))
    return out;
  out.height = height;
  const uint32_t tableEntries = out.coloursUsed ? out.coloursUsed : (1u << out.bits);
  if (54 + 4 * tableEntries > pixelsAt) return out;
  const size_t rowBytes = (size_t(out.width) * size_t(out.bits) + 31) / 32 * 4;
  if (size_t(pixelsAt) + rowBytes * size_t(out.height) > b.size()) return out;
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  for (int y = 0; y < out.height; ++y) {
    const size_t row = pixelsAt + rowBytes * size_t(out.height - 1 - y);
    for (int x = 0; x < out.width; ++x) {
      uint32_t index;
      if (out.bits == 8) {
        index = b[row + size_t(x)];
      } else {
        const uint8_t pair = b[row + size_t(x) / 2];
        index = x % 2 == 0 ? pair >> 4 : pair & 15;
      }
      if (index >= tableEntries) return out;
      const size_t entry = 54 + 4 * size_t(index);  // blue, green, red, reserved
      out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
          uint32_t(b[entry + 2]) << 16 | uint32_t(b[entry + 1]) << 8 | b[entry];
    }
  }
  out.ok = true;
  return out;
}

}  // namespace vref

#endif
