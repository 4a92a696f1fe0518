// Writing a decoded screen as a PNG, BMP or GIF file image in memory.
#ifndef MIRN_CONVERT_ENCODERS_H
#define MIRN_CONVERT_ENCODERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/picture.h"

// Indexed PNG at the picture's own depth (4 or 8 bits).
bool EncodePng(const Picture& picture, std::vector<uint8_t>* out, std::string* error);

// Uncompressed bottom-up BMP with a colour table of the picture's colours, at
// 4 or 8 bits a pixel. A 256 x 192 picture of 16 colours at 4 bits comes out
// as exactly the viewer's image.
void EncodeBmp(const Picture& picture, int bitsPerPixel, std::vector<uint8_t>* out);

constexpr int kFlashDelayCentiseconds = 32;

// One frame is a still GIF; more are an animation that loops for ever, each
// frame shown for the delay given. Every frame has the first frame's palette.
bool EncodeGif(const Picture* frames, int frameCount, int delayCentiseconds,
               std::vector<uint8_t>* out, std::string* error);

// The animated GIFs written so far whose frames' delays the system's encoder
// would not set (Wine's WIC sets none): they show their frames, but at the
// viewer's own pace.
size_t GifsWithoutDelays();

#endif
