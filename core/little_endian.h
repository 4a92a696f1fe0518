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

// The low width bytes (1 to 4) of value, the lowest first.
inline void WriteLittleEndian(uint8_t* bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i, value >>= 8) bytes[i] = uint8_t(value);
}

inline void WriteLittleEndian16(uint8_t* bytes, uint32_t value) {
  WriteLittleEndian(bytes, value, 2);
}

inline void WriteLittleEndian32(uint8_t* bytes, uint32_t value) {
  WriteLittleEndian(bytes, value, 4);
}

#endif
