#include "core/inflate.h"

#include <zlib.h>

#include <climits>

namespace {

// zlib counts in uInt; larger inputs are handed over in pieces of this size.
constexpr size_t kLargestPiece = UINT_MAX;

uInt Piece(size_t bytes) {
  return uInt(bytes < kLargestPiece ? bytes : kLargestPiece);
}

}  // namespace

InflateResult InflateBytes(DeflateWrapping wrapping, const uint8_t* in, size_t inBytes,
                           uint8_t* out, size_t capacity, size_t* outBytes) {
  *outBytes = 0;
  z_stream stream = {};
  // Negative window bits ask zlib for a bare deflate stream.
  const int windowBits = wrapping == DeflateWrapping::kRaw ? -MAX_WBITS : MAX_WBITS;
  if (inflateInit2(&stream, windowBits) != Z_OK) return InflateResult::kDamaged;
  size_t inLeft = inBytes;
  size_t outLeft = capacity;
  stream.next_in = const_cast<Bytef*>(in);
  stream.next_out = out;
  InflateResult result = InflateResult::kDamaged;
  for (;;) {
    if (stream.avail_in == 0 && inLeft > 0) {
      stream.avail_in = Piece(inLeft);
      inLeft -= stream.avail_in;
    }
    if (stream.avail_out == 0 && outLeft > 0) {
      stream.avail_out = Piece(outLeft);
      outLeft -= stream.avail_out;
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      result = InflateResult::kEnded;
      break;
    }
    if (status == Z_OK && stream.avail_out == 0 && outLeft == 0) {
      result = InflateResult::kFull;
      break;
    }
    // Z_BUF_ERROR: no progress is possible, the input ran out before the end.
    if (status != Z_OK) break;
  }
  *outBytes = capacity - outLeft - stream.avail_out;
  inflateEnd(&stream);
  return result;
}

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const uInt piece = Piece(count);
    crc = uint32_t(crc32(crc, bytes, piece));
    bytes += piece;
    count -= piece;
  }
  return crc;
}
