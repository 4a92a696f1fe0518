// The one family of little-endian byte readers and writers: the numbers that
// Spectrum files, zips, gzip files and BMP images hold, read from and written
// to bytes in memory. Forms, containers and the picture writers all use it.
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

// The value's bytes, the lowest first, each stored by itself: the compiler
// joins them into one store, which the forms' pixel loops need.
inline void WriteLittleEndian16(uint8_t* bytes, uint32_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
}

inline void WriteLittleEndian32(uint8_t* bytes, uint32_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
  bytes[2] = uint8_t(value >> 16);
  bytes[3] = uint8_t(value >> 24);
}

#endif
