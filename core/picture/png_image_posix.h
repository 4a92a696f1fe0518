// A PNG file image made in memory by libspng, for the native programs: the
// converter's indexed pictures and the thumbnailer's reduced ones alike.
#ifndef MIRN_PNG_PNG_IMAGE_H
#define MIRN_PNG_PNG_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/picture.h"

// The colour types of a PNG header that the programs write.
constexpr uint8_t kPngTrueColour = 2;
constexpr uint8_t kPngIndexedColour = 3;

struct PngLayout {
  uint32_t width, height;
  uint8_t bitDepth;    // bits a sample: 4 or 8 indexed, 8 true colour
  uint8_t colourType;  // kPngTrueColour or kPngIndexedColour
};

// pixels holds the rows from the top, each packed at the layout's depth and
// starting on a byte (red, green, blue a pixel in true colour). palette holds
// colours entries for an indexed image and is null otherwise.
bool EncodePngImage(const PngLayout& layout, const Rgb* palette, int colours, const uint8_t* pixels,
                    size_t bytes, std::vector<uint8_t>* out, std::string* error);

#endif
