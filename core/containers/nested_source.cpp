// Sliced and inflating sources.
#include "core/containers/nested_source.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Compressed bytes are read from the outer source in pieces of this size.
constexpr size_t kInputPieceBytes = 4096;

std::atomic<uint32_t> inflatedBytes{0};

// Forwards each read to the outer source with the slice's offset added, so the slice and the outer
// source must both outlive the ByteSource returned here.
size_t ReadSlice(void* context, uint64_t offset, void* out, size_t count) {
  const auto* slice = static_cast<const SlicedSource*>(context);
  return slice->outer->read(slice->outer->context, slice->offset + offset, out, count);
}

}  // namespace

struct InflatingSource {
  const ByteSource* outer;
  uint64_t nextInput;  // the next compressed byte to read from outer
  uint64_t inputLeft;  // compressed bytes not yet read
  size_t size;         // what the stream says it inflates to
  size_t produced;     // inflated so far
  bool ended;          // the stream ended, or can go no further
  bool failed;         // it was damaged or ended short
  z_stream stream;
  uint8_t* inflated;
  uint8_t input[kInputPieceBytes];
};

namespace {

// Inflates until at least wanted bytes are out, or the stream can give no more.
void InflateUpTo(InflatingSource* s, size_t wanted) {
  while (s->produced < wanted && !s->ended) {
    if (s->stream.avail_in == 0) {
      if (s->inputLeft == 0) {
        s->ended = s->failed = true;
        break;
      }
      const size_t piece =
          s->inputLeft < kInputPieceBytes ? size_t(s->inputLeft) : kInputPieceBytes;
      if (!ReadBytesAt(*s->outer, s->nextInput, s->input, piece)) {
        s->ended = s->failed = true;
        break;
      }
      s->nextInput += piece;
      s->inputLeft -= piece;
      s->stream.next_in = s->input;
      s->stream.avail_in = uInt(piece);
    }
    s->stream.next_out = s->inflated + s->produced;
    // No more than was asked for: a probe inflates only the bytes it reads.
    s->stream.avail_out = uInt(wanted - s->produced);
    const int status = inflate(&s->stream, Z_NO_FLUSH);
    const size_t now = size_t(s->stream.next_out - s->inflated);
    inflatedBytes.fetch_add(uint32_t(now - s->produced), std::memory_order_relaxed);
    s->produced = now;
    if (status == Z_STREAM_END) {
      s->ended = true;
      s->failed = s->produced < s->size;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      s->ended = s->failed = true;
    }
  }
}

size_t ReadInflated(void* context, uint64_t offset, void* out, size_t count) {
  auto* s = static_cast<InflatingSource*>(context);
  if (offset >= s->size) return 0;
  const size_t end = count < s->size - offset ? size_t(offset) + count : s->size;
  InflateUpTo(s, end);
  if (offset >= s->produced) return 0;
  const size_t n = (end < s->produced ? end : s->produced) - size_t(offset);
  std::memcpy(out, s->inflated + offset, n);
  return n;
}

}  // namespace

ByteSource SliceSource(SlicedSource* slice, const ByteSource& outer, uint64_t offset,
                       uint64_t size) {
  slice->outer = &outer;
  slice->offset = offset;
  return ByteSource{size, ReadSlice, slice};
}

InflatingSource* StartInflating(const ByteSource& outer, uint64_t offset, uint64_t compressedBytes,
                                uint64_t inflatedBytesWanted) {
  if (inflatedBytesWanted > UINT32_MAX) return nullptr;
  auto* s = static_cast<InflatingSource*>(std::calloc(1, sizeof(InflatingSource)));
  if (!s) return nullptr;
  s->inflated = static_cast<uint8_t*>(std::malloc(inflatedBytesWanted ? inflatedBytesWanted : 1));
  if (!s->inflated || inflateInit(&s->stream) != Z_OK) {
    std::free(s->inflated);
    std::free(s);
    return nullptr;
  }
  s->outer = &outer;
  s->nextInput = offset;
  s->inputLeft = compressedBytes;
  s->size = size_t(inflatedBytesWanted);
  return s;
}

ByteSource InflatedSource(InflatingSource* inflating) {
  return ByteSource{inflating->size, ReadInflated, inflating};
}

bool InflatingFailed(const InflatingSource* inflating) {
  return inflating->failed;
}

void StopInflating(InflatingSource* inflating) {
  if (!inflating) return;
  inflateEnd(&inflating->stream);
  std::free(inflating->inflated);
  std::free(inflating);
}

uint32_t InflatedByteCount() {
  return inflatedBytes.load(std::memory_order_relaxed);
}
