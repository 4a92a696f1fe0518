// The one family of byte readers: the little-endian numbers that Spectrum
// files, zips and gzip files hold, read from bytes in memory. Forms and
// containers both read through it.
#ifndef MIRN_CORE_LITTLE_ENDIAN_H
#define MIRN_CORE_LITTLE_ENDIAN_H

#include <cstdint>

// A number of width bytes (1 to 4).
inline uint32_t ReadLittleEndian(const uint8_t* bytes, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

inline uint16_t ReadLittleEndian16(const uint8_t* bytes) {
  return uint16_t(ReadLittleEndian(bytes, 2));
}

// TZX's block lengths.
inline uint32_t ReadLittleEndian24(const uint8_t* bytes) {
  return ReadLittleEndian(bytes, 3);
}

inline uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  return ReadLittleEndian(bytes, 4);
}

// ZIP64's sizes and offsets.
inline uint64_t ReadLittleEndian64(const uint8_t* bytes) {
  return ReadLittleEndian32(bytes) | uint64_t(ReadLittleEndian32(bytes + 4)) << 32;
}

#endif
