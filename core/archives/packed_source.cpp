// Unpacking a file inside another, no further than its reader asks.
#include "core/archives/packed_source.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/archives/inflate.h"

namespace {

// Packed bytes are read from the outer file in pieces of this size.
constexpr size_t kInputPieceBytes = 4096;
// A lister reads a few bytes at a time (a tape's block lengths, its headers);
// unpacking at least this much more on each read that needs more keeps the
// calls into zlib few. Where a CRC is stated, a read that ends this close to
// the file's end unpacks it to the end, so that the whole file is checked.
constexpr size_t kUnpackAheadBytes = 4096;
constexpr size_t kFirstCapacity = 16384;
constexpr const char* kDamaged = "damaged deflate stream";
constexpr const char* kUnreadable = "member cannot be read";

std::atomic<uint64_t> gBytesInflated{0};

}  // namespace

const char kBudgetSpent[] = "more to inflate than one look allows";

struct PackedSource {
  PackedFile file;
  z_stream stream;
  bool streamOpen;
  bool streamEnded;
  uint8_t* bytes;  // the file's first produced bytes, unpacked
  size_t capacity;
  size_t produced;
  uint64_t packedTaken;  // packed bytes handed to zlib so far
  uint32_t crc;          // of the produced bytes
  const char* fault;     // why the file does not fit what is stated; null while it does
  uint8_t input[kInputPieceBytes];
};

namespace {

bool Fault(PackedSource& s, const char* text) {
  if (!s.fault) s.fault = text;
  return false;
}

// Room for the first bytes and one more, which a stream that inflates past its
// stated size would fill.
bool Reserve(PackedSource& s, size_t bytes) {
  if (bytes <= s.capacity) return true;
  size_t capacity = s.capacity * 2 > kFirstCapacity ? s.capacity * 2 : kFirstCapacity;
  if (capacity < bytes) capacity = bytes;
  if (capacity > s.file.size + 1) capacity = size_t(s.file.size + 1);
  auto* grown = static_cast<uint8_t*>(std::realloc(s.bytes, capacity));
  if (!grown) return Fault(s, "member cannot be held");
  s.bytes = grown;
  s.capacity = capacity;
  return true;
}

// Runs zlib until the first target bytes are produced, or the stream ends or
// fails.
void InflateUpTo(PackedSource& s, size_t target) {
  z_stream& z = s.stream;
  // Negative window bits: a bare deflate stream.
  const int windowBits = s.file.packing == Packing::kZlib ? MAX_WBITS : -MAX_WBITS;
  if (!s.streamOpen && inflateInit2(&z, windowBits) != Z_OK) {
    Fault(s, kDamaged);
    return;
  }
  s.streamOpen = true;
  InflateBudget* const budget = s.file.budget;
  while (s.produced < target && !s.streamEnded && !s.fault) {
    const uint64_t left = s.file.packedBytes - s.packedTaken;
    if (z.avail_in == 0 && left > 0) {
      const size_t piece = left < kInputPieceBytes ? size_t(left) : kInputPieceBytes;
      if (!ReadBytesAt(*s.file.outer, s.file.offset + s.packedTaken, s.input, piece))
        Fault(s, kUnreadable);
      s.packedTaken += piece;
      z.next_in = s.input;
      z.avail_in = uInt(piece);
    }
    z.next_out = s.bytes + s.produced;
    z.avail_out = uInt(target - s.produced);
    const int status = inflate(&z, Z_NO_FLUSH);
    const size_t made = target - s.produced - z.avail_out;
    s.produced += made;
    gBytesInflated.fetch_add(made, std::memory_order_relaxed);
    // The one byte past the stated size, asked for to see the stream end
    // there, may come after the budget is spent.
    if (budget) budget->left -= made < budget->left ? made : budget->left;
    // Z_BUF_ERROR: no progress without more input, which is fine while there is more.
    if (status == Z_STREAM_END)
      s.streamEnded = true;
    else if (status != Z_OK && (status != Z_BUF_ERROR || left == 0))
      Fault(s, kDamaged);
  }
}

// Makes the first want bytes available, and a little more. Once every stated
// byte is produced, a stream must end there having used all its packed bytes,
// and the CRC must match.
bool Produce(PackedSource& s, uint64_t want) {
  const uint64_t size = s.file.size;
  if (want > size) want = size;
  if (s.produced >= want) return !s.fault;
  if (s.fault) return false;
  uint64_t target = want > s.produced + kUnpackAheadBytes ? want : s.produced + kUnpackAheadBytes;
  if (target > size || (s.file.crcStated && size - target < kUnpackAheadBytes)) target = size;
  if (s.file.packing != Packing::kStored && s.file.budget) {
    const uint64_t affordable = s.produced + s.file.budget->left;
    if (want > affordable) {
      s.file.budget->left = 0;
      return Fault(s, kBudgetSpent);
    }
    if (target > affordable) target = affordable;
  }
  if (!Reserve(s, size_t(target) + 1)) return false;
  const size_t before = s.produced;
  if (s.file.packing == Packing::kStored) {
    if (ReadBytesAt(*s.file.outer, s.file.offset + before, s.bytes + before,
                    size_t(target) - before))
      s.produced = size_t(target);
    else
      Fault(s, kUnreadable);
  } else {
    InflateUpTo(s, size_t(target));
  }
  if (s.produced < target) Fault(s, "inflates short of its size");
  s.crc = UpdateCrc32(s.crc, s.bytes + before, s.produced - before);
  if (!s.fault && s.produced == size && s.file.packing != Packing::kStored) {
    InflateUpTo(s, size_t(target) + 1);
    if (s.produced > size) Fault(s, "inflates past its size");
    if (s.packedTaken - s.stream.avail_in != s.file.packedBytes)
      Fault(s, "packed size does not fit its stream");
  }
  if (s.produced == size && s.file.crcStated && s.crc != s.file.crc)
    Fault(s, "CRC-32 does not match");
  return !s.fault;
}

size_t ReadUnpacked(void* context, uint64_t offset, void* out, size_t count) {
  auto* s = static_cast<PackedSource*>(context);
  if (offset >= s->file.size) return 0;
  const uint64_t end = count < s->file.size - offset ? offset + count : s->file.size;
  if (!Produce(*s, end)) return 0;
  const size_t n = size_t(end - offset);
  std::memcpy(out, s->bytes + offset, n);
  return n;
}

}  // namespace

PackedSource* StartUnpacking(const PackedFile& file) {
  if (file.size >= SIZE_MAX) return nullptr;
  auto* s = static_cast<PackedSource*>(std::calloc(1, sizeof(PackedSource)));
  if (!s) return nullptr;
  s->file = file;
  return s;
}

void StopUnpacking(PackedSource* source) {
  if (!source) return;
  if (source->streamOpen) inflateEnd(&source->stream);
  std::free(source->bytes);
  std::free(source);
}

ByteSource UnpackedSource(PackedSource* source) {
  return ByteSource{source->file.size, ReadUnpacked, source};
}

const uint8_t* UnpackFirst(PackedSource* source, uint64_t bytes) {
  if (bytes > source->file.size || !Produce(*source, bytes)) return nullptr;
  return source->bytes;
}

const char* UnpackingFault(const PackedSource* source) {
  return source->fault;
}

InflateBudget* PackedBudget(const PackedSource* source) {
  return source->file.budget;
}

uint64_t BytesInflated() {
  return gBytesInflated.load(std::memory_order_relaxed);
}
