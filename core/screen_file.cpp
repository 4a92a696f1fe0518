// Recognition rules for raw and Hobeta-wrapped screen files.
#include "core/screen_file.h"

#include <cstring>

ScreenForm ScreenFormOfSize(uint64_t size) {
  if (size == kScreenBytes) return ScreenForm::kRaw;
  if (size == kHobetaFileBytes) return ScreenForm::kHobeta;
  return ScreenForm::kNone;
}

bool IsHobetaScreenHeader(const uint8_t* header) {
  const uint8_t* p = header + kHobetaLengthOffset;
  uint32_t word =
      uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return word == kHobetaScreenLengths;
}

uint32_t ScreenBodyOffset(ScreenForm form) {
  return form == ScreenForm::kHobeta ? kHobetaHeaderBytes : 0;
}

bool ExtractScreenBytes(const uint8_t* file, size_t size, ScreenData* out) {
  const ScreenForm form = ScreenFormOfSize(size);
  if (form == ScreenForm::kNone) return false;
  if (form == ScreenForm::kHobeta && !IsHobetaScreenHeader(file)) return false;
  std::memcpy(out->bytes, file + ScreenBodyOffset(form), kScreenBytes);
  return true;
}
