// The CRC-32 that zip and gzip state of every member, from zlib. Inflating
// itself is the packed-file source's (containers/packed_source): it unpacks a
// member no further than its reader asks.
#ifndef MIRN_CORE_ARCHIVES_INFLATE_H
#define MIRN_CORE_ARCHIVES_INFLATE_H

#include <cstddef>
#include <cstdint>

// The CRC-32 of zip and gzip, carried on from crc (0 to start).
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count);

#endif
