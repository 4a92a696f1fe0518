// Any bytes as a would-be screen file of any form: recognition must agree with
// the forms' sizes and headers as written out here, and whatever is accepted
// must decode pixel for pixel as the reference rules say. Every input is also
// decoded as a screen of a kind its first byte picks (zero-padded), so that the
// decoders see arbitrary bytes and not only the accepted ones.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/screen_forms.h"
#include "core/screen_render.h"
#include "tests/fuzz/forms_reference_check.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const ScreenKind kKinds[] = {ScreenKind::kStandard,      ScreenKind::kBitmapOnly,
                             ScreenKind::kUlaPlus,       ScreenKind::kTimexHiColour,
                             ScreenKind::kTimexHiRes,    ScreenKind::kGigascreen};
const size_t kSizes[] = {6912, 6144, 6976, 12288, 12289, 13824};

// The bare kind of a size, by the table above.
int KindIndexOfSize(size_t size) {
  for (int i = 0; i < 6; ++i)
    if (kSizes[i] == size) return i;
  return -1;
}

bool Plus3DosHeaderFits(const uint8_t* d, size_t size) {
  if (std::memcmp(d, "PLUS3DOS\x1A", 9) != 0) return false;
  const size_t length = size_t(d[11]) | size_t(d[12]) << 8 | size_t(d[13]) << 16 |
                        size_t(d[14]) << 24;
  unsigned sum = 0;
  for (int i = 0; i < 127; ++i) sum += d[i];
  return length == size && (sum & 0xFF) == d[127];
}

void RenderAndCheck(ScreenKind kind, const uint8_t* body, int palette, int phase) {
  Picture picture;
  RenderScreen(body, kind, palette, phase, &picture);
  MIRN_FUZZ_CHECK(PictureMatchesReference(kind, body, palette, phase, picture));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int kind = KindIndexOfSize(size);
  size_t offset = 0;
  if (kind < 0 && size > 128 && KindIndexOfSize(size - 128) >= 0 &&
      Plus3DosHeaderFits(data, size)) {
    kind = KindIndexOfSize(size - 128);
    offset = 128;
  }
  if (kind < 0 && size > 17 && KindIndexOfSize(size - 17) >= 0) {
    const size_t word1 = size_t(data[11]) | size_t(data[12]) << 8;
    const size_t word2 = size_t(data[13]) | size_t(data[14]) << 8;
    if (word1 == size - 17 && word2 == size - 17) {
      kind = KindIndexOfSize(size - 17);
      offset = 17;
    }
  }

  RecognisedScreen form;
  const bool accepted = RecogniseScreenForm(data, size, &form);
  MIRN_FUZZ_CHECK(accepted == (kind >= 0));
  if (accepted) MIRN_FUZZ_CHECK(IsCandidateScreenSize(size));

  const int palette = size ? int(int8_t(data[size - 1])) : 0;
  const int phase = size > 1 ? data[size - 2] & 1 : 0;
  if (accepted) {
    MIRN_FUZZ_CHECK(form.kind == kKinds[kind]);
    MIRN_FUZZ_CHECK(form.bodyOffset == offset);
    MIRN_FUZZ_CHECK(form.bodyBytes == kSizes[kind]);
    MIRN_FUZZ_CHECK(ScreenKindBytes(form.kind) == form.bodyBytes);
    RenderAndCheck(form.kind, data + offset, palette, phase);
  }

  const ScreenKind padded = kKinds[size ? data[0] % 6 : 0];
  std::vector<uint8_t> body(ScreenKindBytes(padded), 0);
  std::memcpy(body.data(), data, size < body.size() ? size : body.size());
  RenderAndCheck(padded, body.data(), size > 2 ? int(int8_t(data[1])) : 1, size > 2 ? data[2] & 1 : 0);
  return 0;
}
