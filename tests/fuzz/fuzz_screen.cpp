// Any bytes as a would-be screen file: recognition must accept exactly the two
// screen forms (unless another form's header comes first), and whatever is
// accepted must decode pixel for pixel as the reference rules say, under every
// palette selection. Every input is also decoded as a screen of its own (its
// first 6912 bytes, zero-padded), so the decoder sees arbitrary display files
// and not only the accepted ones.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/palettes.h"
#include "core/forms/screen_format.h"
#include "core/screen_image.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/reference_check.h"
#include "tests/support/reference_screen.h"

namespace {

// The header every image carries, taken from the blank image once and held
// field by field against the reference below.
uint8_t gHeader[kBmpHeaderBytes];

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// The header a viewer of BMP files needs to read the image: written down here
// field by field, so that a wrong template cannot pass as its own reference.
void CheckHeaderFields(const uint8_t* h) {
  MIRN_FUZZ_CHECK(h[0] == 'B' && h[1] == 'M');
  MIRN_FUZZ_CHECK(ReadLe32(h + 2) == uint32_t(ref::kImage));
  MIRN_FUZZ_CHECK(ReadLe32(h + 6) == 0);
  MIRN_FUZZ_CHECK(ReadLe32(h + 10) == uint32_t(ref::kPixelOffset));
  MIRN_FUZZ_CHECK(ReadLe32(h + 14) == 40);
  MIRN_FUZZ_CHECK(ReadLe32(h + 18) == uint32_t(ref::kW));
  MIRN_FUZZ_CHECK(ReadLe32(h + 22) == uint32_t(ref::kH));  // positive: bottom-up rows
  MIRN_FUZZ_CHECK(ReadLe16(h + 26) == 1);
  MIRN_FUZZ_CHECK(ReadLe16(h + 28) == 4);
  MIRN_FUZZ_CHECK(ReadLe32(h + 30) == 0);
  MIRN_FUZZ_CHECK(ReadLe32(h + 34) == uint32_t(ref::kW / 2 * ref::kH));
  MIRN_FUZZ_CHECK(ReadLe32(h + 46) == 16);
}

// Which table a selection shows: 1 and 2 their own, anything else the third.
int ExpectedTable(int selection) {
  return selection == 1 ? 0 : selection == 2 ? 1 : 2;
}

// Decodes one display file, applies a palette and holds the whole image against
// the reference rules.
void DecodeAndCheck(const uint8_t* screenBytes, int selection, uint8_t garbage) {
  ScreenData data;
  std::memcpy(data.bytes, screenBytes, kScreenBytes);

  // Exactly sized on the heap, so that any write past the image is caught, and
  // filled with rubbish first, so that a byte the decoder forgets shows up.
  std::unique_ptr<ScreenImage> image(new ScreenImage);
  std::memset(image->bytes, garbage, kImageBytes);

  DecodeScreenInto(&data, image.get());
  MIRN_FUZZ_CHECK(std::memcmp(image->bytes, gHeader, kBmpHeaderBytes) == 0);
  for (uint32_t i = 0; i < kColourTableBytes; ++i)
    MIRN_FUZZ_CHECK(image->bytes[kColourTableOffset + i] == 0);

  ApplyPaletteTo(image.get(), selection);
  MIRN_FUZZ_CHECK(std::memcmp(image->bytes, gHeader, kBmpHeaderBytes) == 0);
  MIRN_FUZZ_CHECK(std::memcmp(image->bytes + kColourTableOffset,
                              kPaletteTables[ExpectedTable(selection)], kColourTableBytes) == 0);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* quad = image->bytes + kColourTableOffset + 4 * i;
    const ref::Rgb want = ref::PaletteColour(selection, i);
    MIRN_FUZZ_CHECK(quad[0] == want.b && quad[1] == want.g && quad[2] == want.r && quad[3] == 0);
  }

  // The palette must not have touched the pixels: they are checked after it.
  MIRN_FUZZ_CHECK(PixelsMatchReference(data.bytes, image->bytes));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No screen gives the blank image: header, then zeros to the end.
  std::unique_ptr<ScreenImage> image(new ScreenImage);
  std::memset(image->bytes, 0x5A, kImageBytes);
  DecodeScreenInto(nullptr, image.get());
  std::memcpy(gHeader, image->bytes, kBmpHeaderBytes);
  CheckHeaderFields(gHeader);
  for (uint32_t i = kBmpHeaderBytes; i < kImageBytes; ++i) MIRN_FUZZ_CHECK(image->bytes[i] == 0);
  return 0;
}

namespace {

// True when a body of the standard screen's length begins with the header of
// another form (a ZX Evolution picture of 6912 bytes): the header proves that
// form before the size proves a screen.
bool HeaderProvesAnotherForm(const uint8_t* body) {
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i)
    if (forms[i] != &kStandardScreen && forms[i]->probe &&
        forms[i]->probe(body, kFormHeadBytes, kScreenBytes))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A standard screen is bare at 6912 bytes, or behind a Hobeta header that
  // gives the body length twice at offset 11, unless its first bytes are
  // another form's header.
  const bool hobetaHeader =
      size >= 15 && data[11] == 0x00 && data[12] == 0x1B && data[13] == 0x00 && data[14] == 0x1B;
  const bool raw = size == 6912 && !HeaderProvesAnotherForm(data);
  const bool hobeta = size == 6929 && hobetaHeader && !HeaderProvesAnotherForm(data + 17);

  // Whatever the table knows, a size it turns away is never a screen.
  IdentifiedScreen screen;
  const bool known = IdentifyScreenBytes(data, size, "x.scr", &screen);
  if (known) MIRN_FUZZ_CHECK(MayBeScreenSize(size));
  if (known) MIRN_FUZZ_CHECK(screen.bodyOffset + uint64_t(screen.bodyBytes) == size);

  std::unique_ptr<ScreenData> extracted(new ScreenData);
  std::memset(extracted->bytes, 0xC3, kScreenBytes);
  const bool accepted = ExtractScreenBytes(data, size, extracted.get());
  MIRN_FUZZ_CHECK(accepted == (raw || hobeta));

  // One input byte picks the palette; read as signed, it reaches 1, 2, 3 and
  // the zero, negative and large selections that must all show table 3.
  const int selection = size ? int(int8_t(data[size - 1])) : 0;
  const uint8_t garbage = size ? data[0] : 0xEE;

  if (accepted) {
    const uint8_t* body = data + (hobeta ? 17 : 0);
    MIRN_FUZZ_CHECK(std::memcmp(extracted->bytes, body, kScreenBytes) == 0);
    DecodeAndCheck(extracted->bytes, selection, garbage);
  }

  // A raw screen was just decoded whole; everything else also goes through the
  // decoder as the display file its first bytes would make.
  if (!raw) {
    uint8_t padded[kScreenBytes] = {};
    std::memcpy(padded, data, size < kScreenBytes ? size : kScreenBytes);
    const int prefixSelection = size ? int(int8_t(data[0])) : 0;
    DecodeAndCheck(padded, prefixSelection, uint8_t(~garbage));
  }
  return 0;
}
