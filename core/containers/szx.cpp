// SZX (zx-state) snapshots: "ZXST", a version, the machine's identifier and a
// flags byte, then blocks of a four-letter ID and a 32-bit length of what
// follows. The paging state is the SPCR block (border, then the port 0x7FFD
// value); each RAMP block is a 16K RAM page: flags (bit 0: compressed), the page
// number, and the page, as it is or as one zlib stream.
//
// The screen is page 5, or page 7 when the machine pages like a 128K and bit 3
// of its port 0x7FFD value is set. The blocks are walked to the end before the
// screen is read, so that a file whose lengths lie shows nothing; of the page
// only the screen's bytes are inflated.
#include <cstring>

#include "core/container.h"
#include "core/cursor.h"
#include "core/archives/packed_source.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr char kSignature[] = "ZXST";
constexpr size_t kSignatureBytes = sizeof kSignature - 1;
constexpr uint64_t kHeaderBytes = 8;
constexpr size_t kMachineAt = 6;
constexpr uint64_t kBlockIdBytes = 4;

constexpr char kPagingId[] = "SPCR";
constexpr uint64_t kPortAt = 1;  // after the border colour
constexpr char kPageId[] = "RAMP";
constexpr uint64_t kPageHeaderBytes = 3;  // flags (2) and page number
constexpr uint8_t kCompressedBit = 0x01;
constexpr size_t kPageNumberAt = 2;
constexpr uint64_t kPageBytes = 16384;

constexpr uint8_t kScreenPage = 5;
constexpr uint8_t kShadowScreenPage = 7;
constexpr uint8_t kShadowScreenBit = 0x08;

// Machine identifiers.
constexpr uint8_t k16K = 0;
constexpr uint8_t k48K = 1;
constexpr uint8_t kTc2048 = 8;
constexpr uint8_t kTc2068 = 9;
constexpr uint8_t kTs2068 = 12;
constexpr uint8_t kNtsc48K = 15;
constexpr uint8_t kLastKnownMachine = 16;  // the 128Ke

// The largest Pentagon's 64 pages stored as they are, with room to spare for
// the interfaces' memory that other blocks hold.
constexpr uint64_t kLargestSzx = uint64_t(2) << 20;
// Its header, then one block's id, length and page header; the page itself may
// be compressed into few bytes.
constexpr uint64_t kSmallestSzx = kHeaderBytes + 2 * kBlockIdBytes + kPageHeaderBytes;

// Machines whose 0x4000 is always page 5; every other known one pages like a
// 128K.
bool PagesLike48K(uint8_t machine) {
  return machine == k16K || machine == k48K || machine == kTc2048 || machine == kTc2068 ||
         machine == kTs2068 || machine == kNtsc48K;
}

struct PagePlace {
  bool found;
  bool compressed;
  uint64_t offset;  // the page's bytes, after its header
  uint64_t bytes;
};

ContainerResult DeliverPage(const ByteSource& file, const PagePlace& page, ScreenFound found,
                            void* context, const char** reason) {
  uint8_t screen[kScreenBytes];
  if (!page.compressed) {
    if (page.bytes != kPageBytes) return Lie(reason, "stored page is not 16K");
    if (!ReadBytesAt(file, page.offset, screen, sizeof screen))
      return Lie(reason, "page could not be read");
  } else {
    const PackedFile packed = {&file,          page.offset, page.bytes, kPageBytes,
                               Packing::kZlib, false,       0};
    PackedSource* inflating = StartUnpacking(packed);
    if (!inflating) return Lie(reason, "no memory for the page");
    const bool read = ReadBytesAt(UnpackedSource(inflating), 0, screen, sizeof screen);
    StopUnpacking(inflating);
    if (!read) return Lie(reason, "compressed page is damaged or short");
  }
  ContainerScreen delivered = {};
  delivered.bytes = screen;
  delivered.size = sizeof screen;
  found(context, delivered);
  return ContainerResult::kDone;
}

ContainerResult ListSzx(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > kLargestSzx) return RefuseTooLarge(reason);
  uint8_t header[kHeaderBytes];
  if (!ReadBytesAt(file, 0, header, sizeof header) ||
      std::memcmp(header, kSignature, kSignatureBytes) != 0) {
    if (reason) *reason = "no SZX signature";
    return ContainerResult::kNotThis;
  }
  const uint8_t machine = header[kMachineAt];
  uint8_t port = 0;
  PagePlace pages[2] = {};  // 5 and 7
  Cursor cursor = CursorAt(file, kHeaderBytes);
  while (BytesLeft(cursor) > 0) {
    char id[kBlockIdBytes];
    TakeBytes(cursor, id, sizeof id);
    const uint64_t length = TakeLittleEndian32(cursor);
    if (cursor.lied) return Lie(reason, "block header runs past the end");
    const uint64_t body = cursor.offset;
    if (!SkipBytes(cursor, length)) return Lie(reason, "block runs past the end");
    if (std::memcmp(id, kPagingId, kBlockIdBytes) == 0) {
      if (length <= kPortAt) return Lie(reason, "paging block too short");
      if (!ReadBytesAt(file, body + kPortAt, &port, sizeof port))
        return Lie(reason, "paging block could not be read");
    } else if (std::memcmp(id, kPageId, kBlockIdBytes) == 0) {
      uint8_t pageHeader[kPageHeaderBytes];
      if (length < kPageHeaderBytes) return Lie(reason, "page block too short");
      if (!ReadBytesAt(file, body, pageHeader, sizeof pageHeader))
        return Lie(reason, "page block could not be read");
      const uint8_t number = pageHeader[kPageNumberAt];
      if (number != kScreenPage && number != kShadowScreenPage) continue;
      PagePlace& place = pages[number == kScreenPage ? 0 : 1];
      place = PagePlace{true, (pageHeader[0] & kCompressedBit) != 0, body + kPageHeaderBytes,
                        length - kPageHeaderBytes};
    }
  }
  if (machine > kLastKnownMachine) return ContainerResult::kDone;
  const bool shadow = !PagesLike48K(machine) && (port & kShadowScreenBit);
  const PagePlace& screenPage = pages[shadow ? 1 : 0];
  if (!screenPage.found) return ContainerResult::kDone;
  return DeliverPage(file, screenPage, found, context, reason);
}

}  // namespace

extern const ContainerFormat kSzxContainer = {"SZX", "szx", kLargestSzx, kSmallestSzx, ListSzx};
