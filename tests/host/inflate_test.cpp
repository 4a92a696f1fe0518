// Inflating through the packed-file source: zlib and bare deflate streams read
// whole or only in part, streams cut short or garbled, and zip's CRC-32.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "core/byte_source.h"
#include "core/archives/packed_source.h"
#include "core/archives/inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i * 7) ^ (i >> 5));
  return bytes;
}

// The sample compressed as zlib's compress2 writes it: a zlib stream.
Bytes Compressed(const Bytes& plain) {
  uLongf size = compressBound(uLong(plain.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), uLong(plain.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// What a packed file of these bytes gives when its first `want` bytes are
// asked for, and why it faults, if it does.
struct Unpacked {
  Bytes bytes;
  std::string fault;
  uint64_t inflated;
};

Unpacked Unpack(const Bytes& packed, Packing packing, uint64_t size, uint64_t want) {
  MemoryBytes memory = {packed.data(), packed.size()};
  const ByteSource outer = MemorySource(&memory);
  const PackedFile file = {&outer, 0, packed.size(), size, packing, false, 0};
  PackedSource* source = StartUnpacking(file);
  EXPECT_NE(source, nullptr);
  Unpacked unpacked = {};
  const uint64_t before = BytesInflated();
  const uint8_t* bytes = UnpackFirst(source, want);
  unpacked.inflated = BytesInflated() - before;
  if (bytes) unpacked.bytes.assign(bytes, bytes + want);
  if (UnpackingFault(source)) unpacked.fault = UnpackingFault(source);
  StopUnpacking(source);
  return unpacked;
}

TEST(InflateTest, WholeStreamsOfEitherWrappingGiveAllTheirBytes) {
  const Bytes plain = Sample(6912);
  const Bytes zlib = Compressed(plain);
  const Bytes raw(zlib.begin() + 2, zlib.end() - 4);
  struct Case {
    const char* label;
    const Bytes* packed;
    Packing packing;
    bool sound;
  };
  const Case cases[] = {
      {"zlib as zlib", &zlib, Packing::kZlib, true},
      {"bare deflate as bare", &raw, Packing::kDeflate, true},
      {"bare deflate read as zlib", &raw, Packing::kZlib, false},
  };
  for (const Case& c : cases) {
    const Unpacked unpacked = Unpack(*c.packed, c.packing, plain.size(), plain.size());
    EXPECT_EQ(unpacked.bytes == plain, c.sound) << c.label;
    EXPECT_EQ(unpacked.fault.empty(), c.sound) << c.label << ": " << unpacked.fault;
  }
}

TEST(InflateTest, AFileIsInflatedNoFurtherThanItsReaderAsks) {
  const Bytes plain = Sample(40000);
  const Unpacked unpacked = Unpack(Compressed(plain), Packing::kZlib, plain.size(), 6912);
  ASSERT_EQ(unpacked.bytes.size(), 6912u);
  EXPECT_TRUE(std::equal(unpacked.bytes.begin(), unpacked.bytes.end(), plain.begin()));
  EXPECT_TRUE(unpacked.fault.empty()) << unpacked.fault;
  EXPECT_LT(unpacked.inflated, 6912u + 8192u);
}

TEST(InflateTest, StreamCutShortOrGarbledIsDamaged) {
  const Bytes plain = Sample(20000);
  const Bytes packed = Compressed(plain);
  Bytes garbled = packed;
  garbled[garbled.size() - 1] ^= 0xFF;  // the Adler-32 no longer matches
  const Bytes text = {'n', 'o', 't', ' ', 'd', 'e', 'f', 'l', 'a', 't', 'e'};
  struct Case {
    const char* label;
    Bytes packed;
  };
  const Case cases[] = {
      {"cut in half", Bytes(packed.begin(), packed.begin() + long(packed.size() / 2))},
      {"its Adler-32 changed", garbled},
      {"no deflate at all", text},
  };
  for (const Case& c : cases) {
    const Unpacked unpacked = Unpack(c.packed, Packing::kZlib, plain.size(), plain.size());
    EXPECT_TRUE(unpacked.bytes.empty()) << c.label;
    EXPECT_FALSE(unpacked.fault.empty()) << c.label;
  }
}

TEST(InflateTest, Crc32IsZipsAndCarriesOn) {
  const Bytes text = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(UpdateCrc32(0, text.data(), text.size()), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, text.data(), 4), text.data() + 4, 5), 0xCBF43926u);
}

}  // namespace
