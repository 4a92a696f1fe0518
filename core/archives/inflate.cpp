#include "core/archives/inflate.h"

#include <zlib.h>

#include <climits>

namespace {

// zlib counts in uInt; longer runs are handed over in pieces of this size.
constexpr size_t kLargestPiece = UINT_MAX;

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const uInt piece = uInt(count < kLargestPiece ? count : kLargestPiece);
    crc = uint32_t(crc32(crc, bytes, piece));
    bytes += piece;
    count -= piece;
  }
  return crc;
}
