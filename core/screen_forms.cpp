// Recognition of the screen family: a bare form is known by its exact size; a
// wrapped one by a header that vouches for the size of the bare form behind it.
#include "core/screen_forms.h"

#include <cstring>

namespace {

uint32_t ReadLe16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsHobetaHeaderFor(const uint8_t* header, uint64_t bodyBytes) {
  return ReadLe16(header + kHobetaLengthOffset) == bodyBytes &&
         ReadLe16(header + kHobetaSecondLengthOffset) == bodyBytes;
}

bool IsPlus3DosHeaderFor(const uint8_t* header, uint64_t fileBytes) {
  if (std::memcmp(header, kPlus3DosSignature, kPlus3DosSignatureBytes) != 0) return false;
  if (ReadLe32(header + kPlus3DosFileLengthOffset) != fileBytes) return false;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kPlus3DosChecksumOffset; ++i) sum += header[i];
  return uint8_t(sum) == header[kPlus3DosChecksumOffset];
}

}  // namespace

bool ScreenKindOfSize(uint64_t size, ScreenKind* kind) {
  switch (size) {
    case kScreenBytes: *kind = ScreenKind::kStandard; return true;
    case kBitmapBytes: *kind = ScreenKind::kBitmapOnly; return true;
    case kUlaPlusScreenBytes: *kind = ScreenKind::kUlaPlus; return true;
    case kTimexHiColourBytes: *kind = ScreenKind::kTimexHiColour; return true;
    case kTimexHiResBytes: *kind = ScreenKind::kTimexHiRes; return true;
    case kGigascreenBytes: *kind = ScreenKind::kGigascreen; return true;
    default: return false;
  }
}

uint32_t ScreenKindBytes(ScreenKind kind) {
  switch (kind) {
    case ScreenKind::kStandard: return kScreenBytes;
    case ScreenKind::kBitmapOnly: return kBitmapBytes;
    case ScreenKind::kUlaPlus: return kUlaPlusScreenBytes;
    case ScreenKind::kTimexHiColour: return kTimexHiColourBytes;
    case ScreenKind::kTimexHiRes: return kTimexHiResBytes;
    case ScreenKind::kGigascreen: return kGigascreenBytes;
  }
  return 0;
}

bool IsCandidateScreenSize(uint64_t size) {
  ScreenKind kind;
  return ScreenKindOfSize(size, &kind) ||
         (size > kHobetaHeaderBytes && ScreenKindOfSize(size - kHobetaHeaderBytes, &kind)) ||
         (size > kPlus3DosHeaderBytes && ScreenKindOfSize(size - kPlus3DosHeaderBytes, &kind));
}

bool RecogniseScreenForm(const uint8_t* file, size_t size, RecognisedScreen* out) {
  ScreenKind kind;
  if (ScreenKindOfSize(size, &kind)) {
    *out = RecognisedScreen{kind, ScreenWrapper::kBare, 0, uint32_t(size)};
    return true;
  }
  // No two bare sizes differ by 17, 128 or 111 bytes, so a size fits one form at most.
  if (size > kPlus3DosHeaderBytes && ScreenKindOfSize(size - kPlus3DosHeaderBytes, &kind) &&
      IsPlus3DosHeaderFor(file, size)) {
    *out = RecognisedScreen{kind, ScreenWrapper::kPlus3Dos, kPlus3DosHeaderBytes,
                            uint32_t(size - kPlus3DosHeaderBytes)};
    return true;
  }
  if (size > kHobetaHeaderBytes && ScreenKindOfSize(size - kHobetaHeaderBytes, &kind) &&
      IsHobetaHeaderFor(file, size - kHobetaHeaderBytes)) {
    *out = RecognisedScreen{kind, ScreenWrapper::kHobeta, kHobetaHeaderBytes,
                            uint32_t(size - kHobetaHeaderBytes)};
    return true;
  }
  return false;
}

const char* ScreenKindName(ScreenKind kind) {
  switch (kind) {
    case ScreenKind::kStandard: return "standard";
    case ScreenKind::kBitmapOnly: return "bitmap only";
    case ScreenKind::kUlaPlus: return "ULAplus";
    case ScreenKind::kTimexHiColour: return "Timex hi-colour";
    case ScreenKind::kTimexHiRes: return "Timex hi-res";
    case ScreenKind::kGigascreen: return "gigascreen";
  }
  return "";
}

const char* ScreenWrapperName(ScreenWrapper wrapper) {
  switch (wrapper) {
    case ScreenWrapper::kBare: return "bare";
    case ScreenWrapper::kHobeta: return "Hobeta";
    case ScreenWrapper::kPlus3Dos: return "+3DOS";
  }
  return "";
}
