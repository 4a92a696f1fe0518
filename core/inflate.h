// Deflate streams, inflated by zlib: zip and gzip members hold raw deflate
// streams, SZX pages and RZX snapshots zlib streams.
#ifndef MIRN_CORE_INFLATE_H
#define MIRN_CORE_INFLATE_H

#include <cstddef>
#include <cstdint>

enum class DeflateWrapping {
  kRaw,   // a bare deflate stream
  kZlib,  // a deflate stream behind zlib's two-byte header, with its Adler-32
};

enum class InflateResult {
  kEnded,    // the stream ended within the input; outBytes says how long it was
  kFull,     // out was filled before the stream ended
  kDamaged,  // not a deflate stream, or the input stops before the stream does
};

// Inflates in[0, inBytes) into out, at most capacity bytes; *outBytes gets how
// many were written.
InflateResult InflateBytes(DeflateWrapping wrapping, const uint8_t* in, size_t inBytes,
                           uint8_t* out, size_t capacity, size_t* outBytes);

// The CRC-32 of zip and gzip, carried on from crc (0 to start).
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count);

#endif
