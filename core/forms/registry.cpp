// The table of screen forms and the one identification routine over it. A
// wrapper header is unwrapped first; then a form whose own header proves it;
// then the body's exact size, where the extension settles a shared size.
#include <cstring>

#include "core/little_endian.h"
#include "core/extension.h"
#include "core/forms/spectrum_screen.h"
#include "core/forms/screen_format.h"

// One row per form; each form's descriptor lives in its file under core/forms/.
// Rows sharing a size: the forms chosen by extension first, the default last.
#define MIRN_FORMS(X)      \
  X(kStandardScreen)       \
  X(kBitmapOnlyScreen)     \
  X(kUlaPlusScreen)        \
  X(kMulticolourMlt)       \
  X(kMulticolourLinear)    \
  X(kScreenWithBorderByte) \
  X(kAttributesOnly)       \
  X(kMulticolour8x4)       \
  X(kMulticolour8x2)       \
  X(kBorderScreen)         \
  X(kBorderMulticolour8x4) \
  X(kTricolourScreen)      \
  X(kBspScreen)            \
  X(kBspGigascreen)        \
  X(kBspBorderScreen)      \
  X(kBspBorderGigascreen)  \
  X(kTimexHiColourScreen)  \
  X(kTimexHiResScreen)     \
  X(kGigascreenScreen)     \
  X(kAttributeGigascreen)  \
  X(kHiResGigascreen)      \
  X(kMultiArtist8)         \
  X(kMultiArtist4)         \
  X(kMultiArtist2)         \
  X(kMultiArtist1)         \
  X(kStellarScreen)        \
  X(kCharacterCells)       \
  X(kGigascreenCells)      \
  X(kEvolution16)          \
  X(kEvolution256)         \
  X(kNextImage)            \
  X(kNextImagePalette)     \
  X(kLayer2Palette)        \
  X(kLayer2NinePalette)    \
  X(kLayer2Wide)           \
  X(kLayer2WidePalette)    \
  X(kLayer2Wide9Bit)       \
  X(kLayer2Nibbles)        \
  X(kLayer2Nibbles9Bit)

#define MIRN_DECLARE(form) extern const ScreenFormat form;
MIRN_FORMS(MIRN_DECLARE)
#undef MIRN_DECLARE

namespace {

#define MIRN_ROW(form) &form,
const ScreenFormat* const kForms[] = {MIRN_FORMS(MIRN_ROW)};
#undef MIRN_ROW

constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// The Hobeta header holds the body's length at offset 11, and at 13 the space it
// takes on the disk: its sectors times 256. Disk tools write the body as whole
// sectors, so the file may run past the body to its last sector's end. The
// 2-byte checksum at 15 is the sum over bytes 0 to 14 of byte * 257 + offset.
constexpr uint32_t kHobetaLengthOffset = 11;
constexpr uint32_t kHobetaSpaceOffset = 13;
constexpr uint32_t kHobetaChecksumOffset = 15;
constexpr uint32_t kHobetaChecksumByteWeight = 257;
constexpr uint32_t kSectorBytes = 256;
constexpr uint32_t kHobetaLargestBody = 0xFFFF;

constexpr char kPlus3DosSignature[] = "PLUS3DOS\x1A";
constexpr uint32_t kPlus3DosSignatureBytes = sizeof kPlus3DosSignature - 1;
constexpr uint32_t kPlus3DosFileLengthOffset = 11;
constexpr uint32_t kPlus3DosChecksumOffset = kPlus3DosHeaderBytes - 1;

constexpr uint32_t kLargestHeaderFormBody = kLargestScreenBody;

bool HasHobetaChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kHobetaChecksumOffset; ++i)
    sum += header[i] * kHobetaChecksumByteWeight + i;
  return uint16_t(sum) == ReadLittleEndian16(header + kHobetaChecksumOffset);
}

uint64_t WholeSectors(uint64_t bytes) {
  return (bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
}

// The body's length when the header fits a file with rest bytes after it; 0
// when it does not. A body that fills the rest is named by the length, with the
// space the length again or its whole sectors. A body shorter than the rest,
// which is then its whole sectors as disk tools write them, is trusted only
// with the header's checksum right: the file's size no longer vouches for it.
uint32_t HobetaBodyBytes(const uint8_t* header, uint64_t rest) {
  const uint32_t length = ReadLittleEndian16(header + kHobetaLengthOffset);
  const uint32_t space = ReadLittleEndian16(header + kHobetaSpaceOffset);
  if (length == 0 || length > kHobetaLargestBody) return 0;
  if (length == rest) return space == length || space == WholeSectors(length) ? length : 0;
  const bool wholeSectors = length < rest && rest == WholeSectors(length) && space == rest;
  return wholeSectors && HasHobetaChecksum(header) ? length : 0;
}

bool IsPlus3DosHeaderFor(const uint8_t* header, uint64_t fileBytes) {
  return IsPlus3DosHeader(header) && Plus3DosFileBytes(header) == fileBytes;
}

const ScreenFormat* IdentifyBody(const uint8_t* head, size_t headBytes, uint64_t bodyBytes,
                                 const char* name) {
  for (const ScreenFormat* form : kForms)
    if (form->probe && (!form->bytes || form->bytes == bodyBytes) &&
        form->probe(head, headBytes, bodyBytes))
      return form;
  const ScreenFormat* bySize = nullptr;
  for (const ScreenFormat* form : kForms) {
    if (form->probe || form->bytes != bodyBytes) continue;
    if (!form->byExtension) {
      if (!bySize) bySize = form;
    } else if (HasExtensionIn(name, form->extensions)) {
      return form;
    }
  }
  return bySize;
}

bool Identify(const uint8_t* head, size_t headBytes, uint64_t size, const char* name,
              IdentifiedScreen* out) {
  struct Wrapping {
    ScreenWrapper wrapper;
    uint32_t headerBytes;
    uint64_t bodyBytes;
  };
  Wrapping wrappings[3];
  int count = 0;
  if (size > kPlus3DosHeaderBytes && headBytes >= kPlus3DosHeaderBytes &&
      IsPlus3DosHeaderFor(head, size))
    wrappings[count++] = {ScreenWrapper::kPlus3Dos, kPlus3DosHeaderBytes,
                          size - kPlus3DosHeaderBytes};
  if (size > kHobetaHeaderBytes && headBytes >= kHobetaHeaderBytes) {
    const uint32_t body = HobetaBodyBytes(head, size - kHobetaHeaderBytes);
    if (body > 0) wrappings[count++] = {ScreenWrapper::kHobeta, kHobetaHeaderBytes, body};
  }
  // A wrapper whose body is no screen was a coincidence of the bytes: the file
  // is then read as it stands.
  wrappings[count++] = {ScreenWrapper::kBare, 0, size};
  for (int i = 0; i < count; ++i) {
    const uint32_t skip = wrappings[i].headerBytes;
    const uint64_t body = wrappings[i].bodyBytes;
    const size_t bodyHead = headBytes - skip < body ? headBytes - skip : size_t(body);
    const ScreenFormat* form = IdentifyBody(head + skip, bodyHead, body, name);
    if (!form || body > kLargestScreenBody) continue;
    *out = IdentifiedScreen{form, wrappings[i].wrapper, skip, uint32_t(body)};
    return true;
  }
  return false;
}

}  // namespace

const ScreenFormat* const* ScreenFormats(size_t* count) {
  *count = kFormCount;
  return kForms;
}

bool IdentifyScreen(const ByteSource& file, const char* name, IdentifiedScreen* out) {
  if (file.size == 0) return false;
  uint8_t head[kIdentifyHeadBytes];
  const size_t headBytes = file.size < kIdentifyHeadBytes ? size_t(file.size) : kIdentifyHeadBytes;
  // Only a size some form has is worth a read.
  if (!MayBeScreenSize(file.size)) return false;
  if (!ReadBytesAt(file, 0, head, headBytes)) return false;
  return Identify(head, headBytes, file.size, name, out);
}

bool IdentifyScreenBytes(const uint8_t* file, size_t size, const char* name,
                         IdentifiedScreen* out) {
  MemoryBytes memory = {file, size};
  return IdentifyScreen(MemorySource(&memory), name, out);
}

namespace {

// A file of this size could be the form, bare or behind either wrapper (a
// Hobeta body perhaps in whole sectors); a form its header proves may have any
// size up to its bound, unless it has one size.
bool FitsForm(const ScreenFormat& form, uint64_t size) {
  if (form.probe && form.bytes == 0)
    return size <= uint64_t(kLargestHeaderFormBody) + kPlus3DosHeaderBytes;
  return size == form.bytes || size == uint64_t(form.bytes) + kHobetaHeaderBytes ||
         size == WholeSectors(form.bytes) + kHobetaHeaderBytes ||
         size == uint64_t(form.bytes) + kPlus3DosHeaderBytes;
}

}  // namespace

bool MayBeScreenSize(uint64_t size) {
  for (const ScreenFormat* form : kForms)
    if (FitsForm(*form, size)) return true;
  return false;
}

bool MayBeScreenFile(const char* name, uint64_t size) {
  if (size == 0) return false;
  for (const ScreenFormat* form : kForms)
    if (FitsForm(*form, size) &&
        (!form->probe || form->bytes || HasExtensionIn(name, form->extensions)))
      return true;
  return false;
}

bool IsDiskScreen(const IdentifiedScreen& screen, const char* name) {
  return screen.bodyBytes == kScreenBytes || screen.format->probe ||
         HasExtensionIn(name, screen.format->extensions);
}

bool IsDiskScreenByName(const char* name, uint64_t bytes) {
  if (bytes == kScreenBytes) return true;
  for (const ScreenFormat* form : kForms)
    if (!form->probe && form->bytes == bytes && HasExtensionIn(name, form->extensions)) return true;
  return false;
}

bool IsPlus3DosHeader(const uint8_t* header) {
  if (std::memcmp(header, kPlus3DosSignature, kPlus3DosSignatureBytes) != 0) return false;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kPlus3DosChecksumOffset; ++i) sum += header[i];
  return uint8_t(sum) == header[kPlus3DosChecksumOffset];
}

uint32_t Plus3DosFileBytes(const uint8_t* header) {
  return ReadLittleEndian32(header + kPlus3DosFileLengthOffset);
}

uint32_t LargestScreenBody() {
  uint32_t largest = 0;
  for (const ScreenFormat* form : kForms) {
    const uint32_t bytes = form->probe && !form->bytes ? kLargestHeaderFormBody : form->bytes;
    if (bytes > largest) largest = bytes;
  }
  return largest;
}

uint32_t LargestScreenFile() {
  return LargestScreenBody() + kPlus3DosHeaderBytes;
}

const char* ScreenWrapperName(ScreenWrapper wrapper) {
  switch (wrapper) {
    case ScreenWrapper::kBare:
      return "bare";
    case ScreenWrapper::kHobeta:
      return "Hobeta";
    case ScreenWrapper::kPlus3Dos:
      return "+3DOS";
  }
  return "";
}
