// SNA snapshots, told apart by length alone. A file shorter than a 48K one is
// one cut short; one between the 48K and 128K lengths, a 128K one cut short.
//
// 48K: a 27-byte header of registers, then the 48K of RAM from 0x4000, so the
// screen is the first 6912 bytes after the header.
//
// 128K: the same header and three 16K banks (5, 2 and the bank paged at 0xC000,
// n), then PC (2), the value last written to port 0x7FFD (1) and a TR-DOS flag
// (1), then the remaining banks in ascending order, leaving out 2, 5 and n.
// When n is 2 or 5 that bank is stored twice and six banks remain rather than
// five, which is what the two lengths tell apart. The screen the ULA shows is
// bank 5, or bank 7 when bit 3 of the port value is set.
#include "core/container.h"
#include "core/cursor.h"
#include "core/forms/spectrum_screen.h"

namespace {

constexpr uint64_t kHeaderBytes = 27;
constexpr uint64_t kBankBytes = 16384;
constexpr uint64_t kBanksAfterHeader = 3;
constexpr uint64_t k48KBytes = kHeaderBytes + kBanksAfterHeader * kBankBytes;
constexpr uint64_t kProgramCounterBytes = 2;
constexpr uint64_t kPortAt = k48KBytes + kProgramCounterBytes;
constexpr uint64_t kPortBytes = 1;
constexpr uint64_t kTrDosFlagBytes = 1;
constexpr uint64_t kRestAt = kPortAt + kPortBytes + kTrDosFlagBytes;
constexpr uint64_t kBanksRestWhenPagedApart = 5;  // n is neither 2 nor 5
constexpr uint64_t kBanksRestWhenPagedTwice = 6;  // n is 2 or 5
constexpr uint64_t k128KBytes = kRestAt + kBanksRestWhenPagedApart * kBankBytes;
constexpr uint64_t k128KPagedTwiceBytes = kRestAt + kBanksRestWhenPagedTwice * kBankBytes;

constexpr unsigned kBankCount = 8;
constexpr unsigned kPagedBankMask = 0x07;
constexpr uint8_t kShadowScreenBit = 0x08;
constexpr unsigned kScreenBank = 5;
constexpr unsigned kShadowScreenBank = 7;
constexpr unsigned kSecondBank = 2;  // always the second 16K after the header
constexpr uint64_t kPagedBankAt = kHeaderBytes + (kBanksAfterHeader - 1) * kBankBytes;

// Where bank 7 lies: the paged bank, or its place among the remaining banks.
uint64_t LocateShadowScreen(unsigned paged) {
  if (paged == kShadowScreenBank) return kPagedBankAt;
  uint64_t before = 0;
  for (unsigned bank = 0; bank < kShadowScreenBank; ++bank)
    if (bank != kScreenBank && bank != kSecondBank && bank != paged) ++before;
  return kRestAt + before * kBankBytes;
}

// Where the screen of a 128K snapshot of this length lies; false (with the
// answer) when the length cannot be one. A length short of the whole is a
// snapshot cut short, told by *whole.
bool Locate128KScreen(const ByteSource& file, uint64_t* screenAt, bool* whole, const char** reason,
                      ContainerResult* answer) {
  uint8_t port = 0;
  if (!ReadBytesAt(file, kPortAt, &port, kPortBytes)) {
    *answer = Lie(reason, "port could not be read");
    return false;
  }
  const unsigned paged = port & kPagedBankMask;
  const bool pagedTwice = paged == kScreenBank || paged == kSecondBank;
  const uint64_t wholeBytes = pagedTwice ? k128KPagedTwiceBytes : k128KBytes;
  // A file of the other whole length is no cut one: its port does not fit it.
  if (file.size > wholeBytes || (file.size == k128KBytes && pagedTwice)) {
    *answer = Lie(reason, "length does not fit the paged bank");
    return false;
  }
  *whole = file.size == wholeBytes;
  if (port & kShadowScreenBit) *screenAt = LocateShadowScreen(paged);
  return true;
}

ContainerResult ListSna(const ByteSource& file, ScreenFound found, void* context,
                        const char** reason) {
  if (file.size > k128KPagedTwiceBytes) return RefuseTooLarge(reason);
  if (file.size < kHeaderBytes) {
    if (reason) *reason = "too short for a header";
    return ContainerResult::kNotThis;
  }
  uint64_t screenAt = kHeaderBytes;  // bank 5, the first 16K after the header
  bool whole = true;
  if (file.size < k48KBytes) {
    whole = false;
  } else if (file.size >= kRestAt) {
    ContainerResult answer;
    if (!Locate128KScreen(file, &screenAt, &whole, reason, &answer)) return answer;
  } else if (file.size != k48KBytes) {
    if (reason) *reason = "not a snapshot's length";
    return ContainerResult::kNotThis;
  }
  static_assert(kShadowScreenBank < kBankCount, "bank 7 is one of the 128K's banks");
  // A snapshot cut short still shows its screen when it holds all of it, as a
  // tape cut after its screen does.
  if (screenAt > file.size || file.size - screenAt < kScreenBytes)
    return CutShortBeforeScreen(reason);
  uint8_t bytes[kScreenBytes];
  if (!ReadBytesAt(file, screenAt, bytes, sizeof bytes))
    return Lie(reason, "screen could not be read");
  ContainerScreen screen = {};
  screen.bytes = bytes;
  screen.size = sizeof bytes;
  const bool goOn = found(context, screen);
  if (!whole && goOn) return Lie(reason, "cut short after its screen");
  return ContainerResult::kDone;
}

}  // namespace

// The longest SNA is a 128K one that stores its paged bank twice.
extern const ContainerFormat kSnaContainer = {"SNA", "sna", k128KPagedTwiceBytes, k48KBytes,
                                              ListSna};
