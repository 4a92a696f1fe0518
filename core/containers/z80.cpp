// Z80 snapshots, versions 1, 2 and 3.
//
// Version 1: a 30-byte header and the 48K of RAM from 0x4000, compressed when
// bit 5 of byte 12 is set and then ended by 00 ED ED 00. Byte 12 of 255 is read
// as 1, as old files wrote it.
//
// Versions 2 and 3: PC in the first header is 0, and a 16-bit length of an
// extra header follows it: 23 for version 2, 54 or 55 for version 3. Then
// pages, each a 16-bit compressed length (0xFFFF: 16384 bytes stored as they
// are), a page number and its bytes. The machine comes from the hardware mode
// byte, whose numbers differ between the versions. A 48K machine's 0x4000 is
// page 8; a 128K's screen is bank 5 (page 8), or bank 7 (page 10) when bit 3 of
// the port 0x7FFD byte is set. The Timex machines (TC2048, TC2068, TS2068) keep
// a 48K's pages, and their display, chosen by the value last written to port
// 0xFF (byte 36), lies in page 8: the standard screen at 0x4000 or at 0x6000,
// hi-colour (the bitmap at 0x4000, an attribute per 8 x 1 pixels at 0x6000) or
// hi-res (bitmaps at 0x4000 and 0x6000, the colour in bits 3-5 of that value).
// Modes not known here have no screen here.
//
// Compression: ED ED nn bb is nn copies of bb; every other byte stands for
// itself. A run of no bytes is taken as a lie, as no compressor writes one.
#include <cstring>
#include <memory>
#include <new>

#include "core/container.h"
#include "core/cursor.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr uint64_t kFirstHeaderBytes = 30;
constexpr size_t kProgramCounterAt = 6;
constexpr size_t kFlagsAt = 12;
constexpr uint8_t kOldFlags = 0xFF;
constexpr uint8_t kOldFlagsMeant = 0x01;
constexpr uint8_t kCompressedBit = 0x20;

constexpr uint16_t kVersion2ExtraBytes = 23;
constexpr uint16_t kVersion3ExtraBytes = 54;
constexpr uint16_t kVersion3LongExtraBytes = 55;
constexpr uint64_t kExtraLengthBytes = 2;
constexpr size_t kHardwareModeAt = 34;
constexpr size_t kPortAt = 35;
constexpr size_t kLongestHeaderBytes =
    kFirstHeaderBytes + kExtraLengthBytes + kVersion3LongExtraBytes;

constexpr uint64_t kPageBytes = 16384;
constexpr uint16_t kStoredPage = 0xFFFF;
constexpr uint64_t kPageHeaderBytes = 3;
constexpr size_t kPageNumberAt = 2;
constexpr uint8_t k48KScreenPage = 8;
constexpr uint8_t kScreenBankPage = 8;         // bank 5
constexpr uint8_t kShadowScreenBankPage = 10;  // bank 7
constexpr uint8_t kShadowScreenBit = 0x08;

constexpr size_t kTimexPortAt = 36;
constexpr size_t kSecondScreenAt = 0x2000;  // 0x6000 in page 8
constexpr uint8_t kTimexSecondScreenBit = 0x01;
constexpr uint8_t kTimexHiColourBit = 0x02;
constexpr uint8_t kTimexHiResBits = 0x06;
constexpr size_t kTimexHiColourBytes = 2 * kBitmapBytes;
constexpr size_t kTimexHiResBytes = kTimexHiColourBytes + 1;

constexpr uint8_t kRunMark = 0xED;
constexpr size_t kRunCodeBytes = 4;
// The longest stretch of compressed bytes that the first 6912 bytes of RAM can
// take: a run code for every byte.
constexpr size_t kLongestCompressedScreen = kScreenBytes * kRunCodeBytes;
// Up to 16 pages (a Scorpion 256's), each stored as it is.
constexpr uint64_t kMostPages = 16;
constexpr uint64_t kLargestZ80 = kLongestHeaderBytes + kMostPages * (kPageHeaderBytes + kPageBytes);
// Compressed, its memory may take few bytes; its first header it has.
constexpr uint64_t kSmallestZ80 = kFirstHeaderBytes;

// Hardware modes. Versions 2 and 3 number the modes from 3 to 6 differently.
constexpr uint8_t kMode48K = 0;
constexpr uint8_t kMode48KInterface1 = 1;
constexpr uint8_t kModeSamRam = 2;
constexpr uint8_t kMode3 = 3;  // version 2: 128K; version 3: 48K + M.G.T.
constexpr uint8_t kMode4 = 4;  // version 2: 128K + Interface 1; version 3: 128K
constexpr uint8_t kMode5 = 5;  // version 3: 128K + Interface 1
constexpr uint8_t kMode6 = 6;  // version 3: 128K + M.G.T.
constexpr uint8_t kModePlus3 = 7;
constexpr uint8_t kModePlus3AsSomeWroteIt = 8;
constexpr uint8_t kModePentagon128 = 9;
constexpr uint8_t kModeScorpion256 = 10;
constexpr uint8_t kModeDidaktikKompakt = 11;
constexpr uint8_t kModePlus2 = 12;
constexpr uint8_t kModePlus2A = 13;
constexpr uint8_t kModeTc2048 = 14;
constexpr uint8_t kModeTc2068 = 15;
constexpr uint8_t kModeTs2068 = 128;

enum class Machine { k48K, k128K, kTimex, kOther };

Machine ClassifyMachine(uint16_t extraBytes, uint8_t mode) {
  const bool version2 = extraBytes == kVersion2ExtraBytes;
  switch (mode) {
    case kMode48K:
    case kMode48KInterface1:
    case kModeSamRam:
    case kModeDidaktikKompakt:
      return Machine::k48K;
    case kModeTc2048:
    case kModeTc2068:
    case kModeTs2068:
      return Machine::kTimex;
    case kMode3:
      return version2 ? Machine::k128K : Machine::k48K;
    case kMode4:
      return Machine::k128K;
    case kMode5:
    case kMode6:
      return version2 ? Machine::kOther : Machine::k128K;
    case kModePlus3:
    case kModePlus3AsSomeWroteIt:
    case kModePentagon128:
    case kModeScorpion256:
    case kModePlus2:
    case kModePlus2A:
      return Machine::k128K;
    default:
      return Machine::kOther;
  }
}

// Expands compressed bytes into out until it holds outSize bytes. A page must
// use its input up exactly then and no run may overrun it; a version 1 stream
// goes on past the screen, runs and all. False when the input lies.
bool Expand(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, bool exact) {
  size_t read = 0;
  size_t written = 0;
  while (written < outSize) {
    if (read >= inSize) return false;
    if (in[read] == kRunMark && read + 1 < inSize && in[read + 1] == kRunMark) {
      if (inSize - read < kRunCodeBytes) return false;
      size_t count = in[read + 2];
      if (count == 0 || (exact && count > outSize - written)) return false;
      if (count > outSize - written) count = outSize - written;
      std::memset(out + written, in[read + 3], count);
      written += count;
      read += kRunCodeBytes;
    } else {
      out[written++] = in[read++];
    }
  }
  return !exact || read == inSize;
}

ContainerResult Deliver(const uint8_t* bytes, ScreenFound found, void* context,
                        size_t size = kScreenBytes) {
  ContainerScreen screen = {};
  screen.bytes = bytes;
  screen.size = size;
  found(context, screen);
  return ContainerResult::kDone;
}

ContainerResult ListVersion1(const ByteSource& file, const uint8_t* header, ScreenFound found,
                             void* context, const char** reason) {
  const uint8_t flags = header[kFlagsAt] == kOldFlags ? kOldFlagsMeant : header[kFlagsAt];
  uint8_t screen[kScreenBytes];
  if (!(flags & kCompressedBit)) {
    if (!ReadBytesAt(file, kFirstHeaderBytes, screen, sizeof screen))
      return CutShortBeforeScreen(reason);
    return Deliver(screen, found, context);
  }
  // Only as many compressed bytes as the screen could take are read; the end
  // marker, which could only come later, is not looked for.
  const uint64_t left = file.size - kFirstHeaderBytes;
  const size_t take = left < kLongestCompressedScreen ? size_t(left) : kLongestCompressedScreen;
  std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[take]);
  if (!compressed) return Lie(reason, "no memory for the compressed memory");
  if (!ReadBytesAt(file, kFirstHeaderBytes, compressed.get(), take))
    return Lie(reason, "memory could not be read");
  if (!Expand(compressed.get(), take, screen, sizeof screen, false))
    return Lie(reason, "compressed memory stops short");
  return Deliver(screen, found, context);
}

// A Timex display from page 8 into out (kTimexHiResBytes); returns its size.
size_t ComposeTimexDisplay(const uint8_t* page, uint8_t port, uint8_t* out) {
  if ((port & kTimexHiResBits) == kTimexHiResBits || (port & kTimexHiColourBit)) {
    std::memcpy(out, page, kBitmapBytes);
    std::memcpy(out + kBitmapBytes, page + kSecondScreenAt, kBitmapBytes);
    if ((port & kTimexHiResBits) != kTimexHiResBits) return kTimexHiColourBytes;
    out[kTimexHiColourBytes] = port;
    return kTimexHiResBytes;
  }
  std::memcpy(out, page + (port & kTimexSecondScreenBit ? kSecondScreenAt : 0), kScreenBytes);
  return kScreenBytes;
}

ContainerResult ListPaged(const ByteSource& file, uint16_t extraBytes, ScreenFound found,
                          void* context, const char** reason) {
  uint8_t header[kLongestHeaderBytes];
  const uint64_t headerBytes = kFirstHeaderBytes + kExtraLengthBytes + extraBytes;
  if (!ReadBytesAt(file, 0, header, headerBytes)) return Lie(reason, "header runs past the end");
  uint8_t wanted = k48KScreenPage;
  const Machine machine = ClassifyMachine(extraBytes, header[kHardwareModeAt]);
  switch (machine) {
    case Machine::k48K:
    case Machine::kTimex:
      break;
    case Machine::k128K:
      wanted = header[kPortAt] & kShadowScreenBit ? kShadowScreenBankPage : kScreenBankPage;
      break;
    case Machine::kOther:
      return ContainerResult::kDone;
  }
  const bool timex = machine == Machine::kTimex;
  Cursor cursor = CursorAt(file, headerBytes);
  while (BytesLeft(cursor) > 0) {
    uint8_t pageHeader[kPageHeaderBytes];
    if (!TakeBytes(cursor, pageHeader, sizeof pageHeader)) return CutShortBeforeScreen(reason);
    const uint16_t length = ReadLittleEndian16(pageHeader);
    const uint64_t stored = length == kStoredPage ? kPageBytes : length;
    const uint64_t offset = cursor.offset;
    if (!SkipBytes(cursor, stored)) return CutShortBeforeScreen(reason);
    if (pageHeader[kPageNumberAt] != wanted) continue;
    if (length == kStoredPage && !timex) {
      uint8_t screen[kScreenBytes];
      if (!ReadBytesAt(file, offset, screen, sizeof screen))
        return Lie(reason, "page could not be read");
      return Deliver(screen, found, context);
    }
    std::unique_ptr<uint8_t[]> page(new (std::nothrow) uint8_t[kPageBytes]);
    if (!page) return Lie(reason, "no memory for the page");
    if (length == kStoredPage) {
      if (!ReadBytesAt(file, offset, page.get(), kPageBytes))
        return Lie(reason, "page could not be read");
    } else {
      std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[length]);
      if (!compressed) return Lie(reason, "no memory for the page");
      if (!ReadBytesAt(file, offset, compressed.get(), length))
        return Lie(reason, "page could not be read");
      if (!Expand(compressed.get(), length, page.get(), kPageBytes, true))
        return Lie(reason, "compressed page does not make 16K");
    }
    if (!timex) return Deliver(page.get(), found, context);
    uint8_t display[kTimexHiResBytes];
    const size_t size = ComposeTimexDisplay(page.get(), header[kTimexPortAt], display);
    return Deliver(display, found, context, size);
  }
  return ContainerResult::kDone;
}

ContainerResult ListZ80(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestZ80) return RefuseTooLarge(reason);
  uint8_t header[kFirstHeaderBytes + kExtraLengthBytes];
  if (!ReadBytesAt(file, 0, header, kFirstHeaderBytes)) {
    if (reason) *reason = "too short for a header";
    return ContainerResult::kNotThis;
  }
  if (ReadLittleEndian16(header + kProgramCounterAt) != 0)
    return ListVersion1(file, header, found, context, reason);
  if (!ReadBytesAt(file, kFirstHeaderBytes, header + kFirstHeaderBytes, kExtraLengthBytes))
    return Lie(reason, "header runs past the end");
  const uint16_t extraBytes = ReadLittleEndian16(header + kFirstHeaderBytes);
  if (extraBytes != kVersion2ExtraBytes && extraBytes != kVersion3ExtraBytes &&
      extraBytes != kVersion3LongExtraBytes) {
    if (reason) *reason = "unknown header length";
    return ContainerResult::kNotThis;
  }
  return ListPaged(file, extraBytes, found, context, reason);
}

}  // namespace

extern const ContainerFormat kZ80Container = {"Z80", "z80", kLargestZ80, kSmallestZ80, ListZ80};
