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

int64_t WeightOf(int p, int t, int from, int to) {
  const int64_t start = int64_t(t) * from, end = int64_t(t + 1) * from;
  const int64_t left = int64_t(p) * to, right = int64_t(p + 1) * to;
  return (right < end ? right : end) - (left > start ? left : start);
}

void AddRow(const uint32_t* row, int64_t weightY, int from, int to, uint64_t* sums) {
  for (int t = 0; t < to; ++t) {
    const Span span = SpanOf(t, from, to);
    uint64_t r = 0, g = 0, b = 0;
    for (int p = span.first; p <= span.last; ++p) {
      const uint64_t w = uint64_t(WeightOf(p, t, from, to));
      r += w * ((row[p] >> 16) & 0xFF);
      g += w * ((row[p] >> 8) & 0xFF);
      b += w * (row[p] & 0xFF);
    }
    sums[3 * t] += r * uint64_t(weightY);
    sums[3 * t + 1] += g * uint64_t(weightY);
    sums[3 * t + 2] += b * uint64_t(weightY);
  }
}

bool DrawAveraged(const Picture& shown, ThumbnailSize size, uint32_t* pixels) {
  const size_t sumBytes = size_t(size.width) * 3 * sizeof(uint64_t);
  const size_t rowBytes = size_t(shown.width) * sizeof(uint32_t);
  void* room = std::malloc(sumBytes + rowBytes);
  if (!room) return false;
  auto* sums = static_cast<uint64_t*>(room);
  auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(room) + sumBytes);
  uint32_t colours[kMaxPictureColours];
  PackPalette(shown, colours);
  const uint64_t total = uint64_t(shown.width) * uint64_t(shown.height);
  for (int ty = 0; ty < size.height; ++ty) {
    std::memset(sums, 0, sumBytes);
    const Span span = SpanOf(ty, shown.height, size.height);
    for (int y = span.first; y <= span.last; ++y) {
      UnpackRow(shown, colours, y, row);
      AddRow(row, WeightOf(y, ty, shown.height, size.height), shown.width, size.width, sums);
    }
    uint32_t* out = pixels + size_t(ty) * size_t(size.width);
    for (int t = 0; t < size.width; ++t) {
      const uint64_t* s = sums + 3 * t;
      out[t] = kOpaque | uint32_t((s[0] + total / 2) / total) << 16 |
               uint32_t((s[1] + total / 2) / total) << 8 | uint32_t((s[2] + total / 2) / total);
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
