// Inflating through zlib: whole streams, streams cut short, and output that
// fills before the stream ends.
#include "core/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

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

TEST(InflateTest, WholeStreamEndsWithAllItsBytes) {
  const Bytes plain = Sample(6912);
  const Bytes packed = Compressed(plain);
  Bytes out(8000);
  size_t got = 0;
  EXPECT_EQ(InflateBytes(DeflateWrapping::kZlib, packed.data(), packed.size(), out.data(),
                         out.size(), &got),
            InflateResult::kEnded);
  ASSERT_EQ(got, plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
}

TEST(InflateTest, RawStreamIsTheZlibStreamWithoutItsHeaderAndAdler) {
  const Bytes plain = Sample(3000);
  const Bytes packed = Compressed(plain);
  const Bytes raw(packed.begin() + 2, packed.end() - 4);
  Bytes out(plain.size());
  size_t got = 0;
  EXPECT_EQ(
      InflateBytes(DeflateWrapping::kRaw, raw.data(), raw.size(), out.data(), out.size(), &got),
      InflateResult::kEnded);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(
      InflateBytes(DeflateWrapping::kZlib, raw.data(), raw.size(), out.data(), out.size(), &got),
      InflateResult::kDamaged);
}

TEST(InflateTest, OutputThatFillsStopsTheInflateThere) {
  const Bytes plain = Sample(40000);
  const Bytes packed = Compressed(plain);
  Bytes out(6912);
  size_t got = 0;
  EXPECT_EQ(InflateBytes(DeflateWrapping::kZlib, packed.data(), packed.size(), out.data(),
                         out.size(), &got),
            InflateResult::kFull);
  EXPECT_EQ(got, out.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
}

TEST(InflateTest, StreamCutShortOrGarbledIsDamaged) {
  const Bytes plain = Sample(20000);
  Bytes packed = Compressed(plain);
  Bytes out(plain.size());
  size_t got = 0;
  EXPECT_EQ(InflateBytes(DeflateWrapping::kZlib, packed.data(), packed.size() / 2, out.data(),
                         out.size(), &got),
            InflateResult::kDamaged);
  EXPECT_LT(got, plain.size());
  packed[packed.size() - 1] ^= 0xFF;  // the Adler-32 no longer matches
  EXPECT_EQ(InflateBytes(DeflateWrapping::kZlib, packed.data(), packed.size(), out.data(),
                         out.size(), &got),
            InflateResult::kDamaged);
  const Bytes text = {'n', 'o', 't', ' ', 'd', 'e', 'f', 'l', 'a', 't', 'e'};
  EXPECT_EQ(
      InflateBytes(DeflateWrapping::kZlib, text.data(), text.size(), out.data(), out.size(), &got),
      InflateResult::kDamaged);
}

TEST(InflateTest, Crc32IsZipsAndCarriesOn) {
  const Bytes text = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(UpdateCrc32(0, text.data(), text.size()), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, text.data(), 4), text.data() + 4, 5), 0xCBF43926u);
}

}  // namespace
