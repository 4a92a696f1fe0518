// Rendering a screen as the viewer shows it, and fitting the picture into the
// thumbnail's square: whole-factor enlargement or area averaging.
#include "thumbs/thumbnail_picture.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t PackedColour(const Rgb& c) {
  return kOpaque | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

void PackPalette(const Picture& picture, uint32_t* colours) {
  for (int i = 0; i < kMaxPictureColours; ++i) colours[i] = PackedColour(picture.palette[i]);
}

void UnpackRow(const Picture& picture, const uint32_t* colours, int y, uint32_t* row) {
  for (int x = 0; x < picture.width; ++x) row[x] = colours[PictureIndexAt(picture, x, y)];
}

// Each picture pixel becomes a block of factorX by factorY.
void DrawEnlarged(const Picture& shown, int factorX, int factorY, uint32_t* pixels) {
  uint32_t colours[kMaxPictureColours];
  PackPalette(shown, colours);
  const size_t width = size_t(shown.width) * size_t(factorX);
  for (int y = 0; y < shown.height; ++y) {
    uint32_t* first = pixels + size_t(y) * size_t(factorY) * width;
    uint32_t* out = first;
    for (int x = 0; x < shown.width; ++x) {
      const uint32_t colour = colours[PictureIndexAt(shown, x, y)];
      for (int k = 0; k < factorX; ++k) *out++ = colour;
    }
    for (int k = 1; k < factorY; ++k) std::memcpy(first + k * width, first, width * 4);
  }
}

// Along one axis, picture pixel p covers [p * to, (p + 1) * to) and thumbnail
// pixel t covers [t * from, (t + 1) * from): whole numbers, so the weights of
// the pixels a thumbnail pixel covers add up to exactly from.
struct Span {
  int first, last;  // the picture pixels it covers, both inclusive
};

Span SpanOf(int t, int from, int to) {
  const int64_t start = int64_t(t) * from, end = int64_t(t + 1) * from;
  return Span{int(start / to), int((end - 1) / to)};
}

uint32_t WeightOf(int p, int t, int from, int to) {
  const int64_t start = int64_t(t) * from, end = int64_t(t + 1) * from;
  const int64_t left = int64_t(p) * to, right = int64_t(p + 1) * to;
  return uint32_t((right < end ? right : end) - (left > start ? left : start));
}

// The sums of a thumbnail pixel, weighted by area, stay within 32 bits up to
// this many picture pixels: far beyond any form's picture.
constexpr uint64_t kLargestAveragedPixels = UINT32_MAX / 255;

// Room for one reduction: each thumbnail column's span and weights, the
// running sums of a thumbnail row and one picture row's colours.
struct Averaging {
  int* first;         // per thumbnail column
  int* count;         // per thumbnail column
  uint32_t* weights;  // each column's in turn
  uint32_t* sums;     // red, green, blue per thumbnail column
  uint32_t* row;      // the picture row's colours
};

void* StartAveraging(int from, int to, Averaging* out) {
  // A column covers at most from / to + 2 pixels, so from + 2 * to weights in all.
  const size_t weights = size_t(from) + 2 * size_t(to);
  const size_t words = 2 * size_t(to) + weights + 3 * size_t(to) + size_t(from);
  void* room = std::malloc(words * sizeof(uint32_t));
  if (!room) return nullptr;
  auto* words32 = static_cast<uint32_t*>(room);
  out->first = reinterpret_cast<int*>(words32);
  out->count = out->first + to;
  out->weights = words32 + 2 * size_t(to);
  out->sums = out->weights + weights;
  out->row = out->sums + 3 * size_t(to);
  uint32_t* weight = out->weights;
  for (int t = 0; t < to; ++t) {
    const Span span = SpanOf(t, from, to);
    out->first[t] = span.first;
    out->count[t] = span.last - span.first + 1;
    for (int p = span.first; p <= span.last; ++p) *weight++ = WeightOf(p, t, from, to);
  }
  return room;
}

void AddRow(const Averaging& a, int to, uint32_t weightY) {
  const uint32_t* weight = a.weights;
  uint32_t* sums = a.sums;
  for (int t = 0; t < to; ++t, sums += 3) {
    const uint32_t* colour = a.row + a.first[t];
    uint32_t r = 0, g = 0, b = 0;
    for (int k = 0; k < a.count[t]; ++k) {
      const uint32_t w = *weight++, c = colour[k];
      r += w * ((c >> 16) & 0xFF);
      g += w * ((c >> 8) & 0xFF);
      b += w * (c & 0xFF);
    }
    sums[0] += r * weightY;
    sums[1] += g * weightY;
    sums[2] += b * weightY;
  }
}

bool DrawAveraged(const Picture& shown, ThumbnailSize size, uint32_t* pixels) {
  const uint64_t total = uint64_t(shown.width) * uint64_t(shown.height);
  if (total > kLargestAveragedPixels) return false;
  Averaging a;
  void* room = StartAveraging(shown.width, size.width, &a);
  if (!room) return false;
  uint32_t colours[kMaxPictureColours];
  PackPalette(shown, colours);
  const uint32_t whole = uint32_t(total), half = whole / 2;
  for (int ty = 0; ty < size.height; ++ty) {
    std::memset(a.sums, 0, 3 * size_t(size.width) * sizeof(uint32_t));
    const Span span = SpanOf(ty, shown.height, size.height);
    for (int y = span.first; y <= span.last; ++y) {
      UnpackRow(shown, colours, y, a.row);
      AddRow(a, size.width, WeightOf(y, ty, shown.height, size.height));
    }
    uint32_t* out = pixels + size_t(ty) * size_t(size.width);
    const uint32_t* s = a.sums;
    for (int t = 0; t < size.width; ++t, s += 3) {
      out[t] = kOpaque | (s[0] + half) / whole << 16 | (s[1] + half) / whole << 8 |
               (s[2] + half) / whole;
    }
  }
  std::free(room);
  return true;
}

}  // namespace

void RenderShownPicture(const uint8_t* body, const FileScreen& screen, int palette,
                        Picture* scratch, Picture* shown) {
  const ScreenFormat& form = *screen.format;
  RenderOptions options;
  options.palette = palette;
  if (form.lineRepeat > 1) {
    form.render(body, screen.bodyBytes, options, scratch);
    StretchPicture(*scratch, 1, form.lineRepeat, shown);
  } else {
    form.render(body, screen.bodyBytes, options, shown);
  }
}

ThumbnailSize FitThumbnailSize(int width, int height, int side) {
  if (width <= 0 || height <= 0 || side <= 0) return ThumbnailSize{0, 0};
  const int longer = width > height ? width : height;
  if (longer <= side) {
    const int factor = side / longer;
    return ThumbnailSize{width * factor, height * factor};
  }
  // The shorter side to nearest, and never to nothing.
  const auto reduce = [&](int length) {
    const int64_t reduced = (int64_t(length) * side + longer / 2) / longer;
    return reduced < 1 ? 1 : int(reduced);
  };
  return ThumbnailSize{reduce(width), reduce(height)};
}

bool DrawThumbnail(const Picture& shown, ThumbnailSize size, uint32_t* pixels) {
  if (shown.width <= 0 || shown.height <= 0 || size.width <= 0 || size.height <= 0) return false;
  if (size.width % shown.width == 0 && size.height % shown.height == 0) {
    DrawEnlarged(shown, size.width / shown.width, size.height / shown.height, pixels);
    return true;
  }
  return DrawAveraged(shown, size, pixels);
}
