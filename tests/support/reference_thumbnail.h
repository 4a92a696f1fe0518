// A thumbnail worked out the long way, independently of thumbs/: its size by
// scale factors in floating point, and each pixel as the mean of the picture
// over the pixel's rectangle, integrated pixel by pixel.
#ifndef MIRN_TESTS_SUPPORT_REFERENCE_THUMBNAIL_H
#define MIRN_TESTS_SUPPORT_REFERENCE_THUMBNAIL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tref {

struct Size {
  int width, height;
};

// Enlarged by the largest whole factor that fits, or scaled down until the
// longer side is the square's, the shorter rounded and never below one.
inline Size FitSize(int width, int height, int side) {
  const int longer = std::max(width, height);
  if (longer <= side) {
    const int factor = side / longer;
    return Size{width * factor, height * factor};
  }
  const double scale = double(side) / double(longer);
  auto reduce = [scale](int length) {
    return std::max(1, int(std::floor(double(length) * scale + 0.5)));
  };
  return Size{reduce(width), reduce(height)};
}

// A picture as a function of (x, y) giving 0x00RRGGBB.
using PixelAt = std::function<uint32_t(int x, int y)>;

// Top-down 0x00RRGGBB pixels of the picture drawn at size.
inline std::vector<uint32_t> Draw(const PixelAt& pixel, int width, int height, Size size) {
  std::vector<uint32_t> out(size_t(size.width) * size_t(size.height));
  const double stepX = double(width) / size.width, stepY = double(height) / size.height;
  for (int ty = 0; ty < size.height; ++ty) {
    const double top = ty * stepY, bottom = (ty + 1) * stepY;
    for (int tx = 0; tx < size.width; ++tx) {
      const double left = tx * stepX, right = (tx + 1) * stepX;
      double sum[3] = {0, 0, 0};
      for (int y = int(std::floor(top)); y < height && y < bottom; ++y) {
        const double cover = std::min(bottom, y + 1.0) - std::max(top, double(y));
        for (int x = int(std::floor(left)); x < width && x < right; ++x) {
          const double weight = cover * (std::min(right, x + 1.0) - std::max(left, double(x)));
          const uint32_t c = pixel(x, y);
          sum[0] += weight * ((c >> 16) & 0xFF);
          sum[1] += weight * ((c >> 8) & 0xFF);
          sum[2] += weight * (c & 0xFF);
        }
      }
      const double area = stepX * stepY;
      uint32_t packed = 0;
      for (double s : sum) packed = packed << 8 | uint32_t(std::floor(s / area + 0.5));
      out[size_t(ty) * size_t(size.width) + size_t(tx)] = packed;
    }
  }
  return out;
}

// The largest difference of any channel between two pictures of 0x??RRGGBB
// pixels (the top byte is not compared); -1 when their sizes differ.
inline int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      largest =
          std::max(largest, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return largest;
}

}  // namespace tref

#endif
