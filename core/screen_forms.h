// Recognising every common form of a Spectrum screen file, bare or behind a
// Hobeta or +3DOS header, by its size and header bytes alone. Pure rules, used by
// the batch converter; the viewer keeps to its own two forms in screen_file.h.
#ifndef MIRN_CORE_SCREEN_FORMS_H
#define MIRN_CORE_SCREEN_FORMS_H

#include <cstddef>
#include <cstdint>

#include "core/screen_file.h"

constexpr uint32_t kAttributeBytes = kScreenBytes - kBitmapBytes;
constexpr uint32_t kUlaPlusPaletteBytes = 64;
constexpr uint32_t kUlaPlusScreenBytes = kScreenBytes + kUlaPlusPaletteBytes;
constexpr uint32_t kTimexHiColourBytes = 2 * kBitmapBytes;
constexpr uint32_t kTimexHiResBytes = 2 * kBitmapBytes + 1;
constexpr uint32_t kGigascreenBytes = 2 * kScreenBytes;

// The Hobeta header's second length word, after the one at kHobetaLengthOffset.
constexpr uint32_t kHobetaSecondLengthOffset = kHobetaLengthOffset + 2;

constexpr uint32_t kPlus3DosHeaderBytes = 128;
constexpr char kPlus3DosSignature[] = "PLUS3DOS\x1A";
constexpr uint32_t kPlus3DosSignatureBytes = sizeof kPlus3DosSignature - 1;
constexpr uint32_t kPlus3DosFileLengthOffset = 11;
constexpr uint32_t kPlus3DosChecksumOffset = kPlus3DosHeaderBytes - 1;

// What the screen bytes hold, whatever header they sit behind.
enum class ScreenKind {
  kStandard,       // bitmap and 768 attributes
  kBitmapOnly,     // the bitmap alone
  kUlaPlus,        // a standard screen and a 64-entry palette
  kTimexHiColour,  // bitmap and one attribute per 8 x 1 pixels
  kTimexHiRes,     // two bitmaps of alternate columns and a colour byte
  kGigascreen,     // two standard screens shown in turn
};

enum class ScreenWrapper { kBare, kHobeta, kPlus3Dos };

struct RecognisedScreen {
  ScreenKind kind;
  ScreenWrapper wrapper;
  uint32_t bodyOffset;  // where the screen bytes begin in the file
  uint32_t bodyBytes;
};

// The kind of bare screen bytes of exactly this many bytes, if any.
bool ScreenKindOfSize(uint64_t size, ScreenKind* kind);

// Screen bytes of a kind, from the size of its bare form.
uint32_t ScreenKindBytes(ScreenKind kind);

// True, with the form filled in, when the file bytes are a screen in any form.
bool RecogniseScreenForm(const uint8_t* file, size_t size, RecognisedScreen* out);

// True when a file of this size could be a screen in some form, so that a
// caller can turn every other file away before reading a byte of it.
bool IsCandidateScreenSize(uint64_t size);

// Short lower-case names for messages: "standard", "hobeta", ...
const char* ScreenKindName(ScreenKind kind);
const char* ScreenWrapperName(ScreenWrapper wrapper);

#endif
