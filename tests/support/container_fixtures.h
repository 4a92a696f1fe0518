// Small tapes, disks and snapshots built in memory for the container tests, the
// libspectrum cross-check and the fuzz seeds. Every screen is a pattern of its
// own seed, so a screen taken from the wrong block, file or bank shows.
#ifndef MIRN_TESTS_SUPPORT_CONTAINER_FIXTURES_H
#define MIRN_TESTS_SUPPORT_CONTAINER_FIXTURES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/forms/spectrum_screen.h"

using Bytes = std::vector<uint8_t>;

// A 128K machine's bank, a Z80 snapshot's page, a third of a 48K's RAM.
constexpr size_t kBankBytes = 16384;

// A screen that differs from every other seed's in its first bytes and holds
// runs (so that it compresses) and 0xED bytes (so that compression must escape
// them).
inline Bytes MakeScreen(uint8_t seed) {
  Bytes screen(kScreenBytes);
  for (size_t i = 0; i < screen.size(); ++i) {
    const size_t stretch = i / 48;
    screen[i] = stretch % 3 == 0   ? uint8_t(i * 7 + seed)         // literals
                : stretch % 3 == 1 ? uint8_t(seed * 29 + stretch)  // a run
                                   : uint8_t(0xED);
  }
  screen[0] = seed;
  return screen;
}

// 16K of filler for memory that is not the screen, distinct per seed.
inline Bytes MakeBank(uint8_t seed) {
  Bytes bank(kBankBytes);
  for (size_t i = 0; i < bank.size(); ++i) bank[i] = uint8_t(seed * 13 + i / 64);
  return bank;
}

// By resize and copy: GCC 12 at -O2 takes a vector's insert of one into a vector
// of one byte for a copy out of bounds (-Warray-bounds), which it is not.
inline void AppendBytes(Bytes& out, const Bytes& more) {
  const size_t at = out.size();
  out.resize(at + more.size());
  if (!more.empty()) std::memcpy(out.data() + at, more.data(), more.size());
}

inline void AppendLittleEndian(Bytes& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Over a field already there, as when a built archive is edited into a lie.
inline void PutLittleEndian(Bytes& out, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// ---- Tapes ----------------------------------------------------------------

// A ROM block as saved: flag, data, XOR checksum.
inline Bytes MakeTapeBlock(uint8_t flag, const Bytes& data) {
  Bytes block = {flag};
  AppendBytes(block, data);
  uint8_t sum = 0;
  for (uint8_t b : block) sum ^= b;
  block.push_back(sum);
  return block;
}

constexpr uint8_t kTapeProgram = 0;
constexpr uint8_t kTapeCode = 3;
constexpr uint8_t kHeaderFlag = 0x00;
constexpr uint8_t kDataFlag = 0xFF;

// A ROM header: type, name padded to 10, length, two parameters.
inline Bytes MakeTapeHeader(uint8_t type, const char* name, uint16_t length, uint16_t start) {
  Bytes data = {type};
  for (size_t i = 0; i < 10; ++i) data.push_back(i < std::strlen(name) ? uint8_t(name[i]) : ' ');
  AppendLittleEndian(data, length, 2);
  AppendLittleEndian(data, start, 2);
  AppendLittleEndian(data, 0x8000, 2);
  return MakeTapeBlock(kHeaderFlag, data);
}

inline Bytes MakeScreenBlock(uint8_t seed, uint8_t flag = kDataFlag) {
  return MakeTapeBlock(flag, MakeScreen(seed));
}

inline Bytes MakeFillerBlock(size_t dataBytes, uint8_t seed) {
  Bytes data(dataBytes);
  for (size_t i = 0; i < dataBytes; ++i) data[i] = uint8_t(seed + i);
  return MakeTapeBlock(kDataFlag, data);
}

// A TAP of the blocks in order.
inline Bytes MakeTap(const std::vector<Bytes>& blocks) {
  Bytes tap;
  for (const Bytes& block : blocks) {
    AppendLittleEndian(tap, uint32_t(block.size()), 2);
    AppendBytes(tap, block);
  }
  return tap;
}

// The usual start of a tape: a BASIC loader's header and its few bytes.
inline std::vector<Bytes> MakeLoader(const char* name) {
  return {MakeTapeHeader(kTapeProgram, name, 40, 10), MakeFillerBlock(40, 0x21)};
}

inline Bytes MakeTzx(const std::vector<Bytes>& blocks) {
  Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  for (const Bytes& block : blocks) AppendBytes(tzx, block);
  return tzx;
}

// A standard-speed block (ID 0x10) holding a ROM block.
inline Bytes MakeTzxStandard(const Bytes& block) {
  Bytes out = {0x10};
  AppendLittleEndian(out, 1000, 2);  // pause after it, ms
  AppendLittleEndian(out, uint32_t(block.size()), 2);
  AppendBytes(out, block);
  return out;
}

// A turbo-speed block (ID 0x11) holding a ROM block.
inline Bytes MakeTzxTurbo(const Bytes& block) {
  Bytes out = {0x11};
  for (uint32_t timing : {2168u, 667u, 735u, 855u, 1710u, 8063u})
    AppendLittleEndian(out, timing, 2);
  out.push_back(8);                 // bits used in the last byte
  AppendLittleEndian(out, 500, 2);  // pause
  AppendLittleEndian(out, uint32_t(block.size()), 3);
  AppendBytes(out, block);
  return out;
}

// A pure data block (ID 0x14) holding a block's bytes as they are, flag or not.
inline Bytes MakeTzxPureData(const Bytes& block) {
  Bytes out = {0x14};
  for (uint32_t timing : {855u, 1710u}) AppendLittleEndian(out, timing, 2);
  out.push_back(8);                  // bits used in the last byte
  AppendLittleEndian(out, 1000, 2);  // pause
  AppendLittleEndian(out, uint32_t(block.size()), 3);
  AppendBytes(out, block);
  return out;
}

// Bytes for the inside of stepped-over blocks that look like the start of a
// standard-speed block holding a screen, so that a block stepped over by the
// wrong length lands on something that would be taken.
inline Bytes MakeDecoyBody(size_t count) {
  Bytes body;
  while (body.size() < count) {
    for (uint8_t b : {uint8_t(0x10), uint8_t(0x00), uint8_t(0x02), uint8_t(0x02), uint8_t(0x1B)})
      body.push_back(b);
  }
  body.resize(count);
  return body;
}

// A block of every ID that is stepped over, by the length rule of that ID.
inline Bytes MakeTzxSteppedBlock(uint8_t id) {
  Bytes out = {id};
  auto counted = [&out](uint32_t count, int width, size_t entryBytes) {
    AppendLittleEndian(out, count, width);
    AppendBytes(out, MakeDecoyBody(count * entryBytes));
  };
  switch (id) {
    case 0x12:
      AppendBytes(out, {0x78, 0x08, 0x97, 0x0C});
      break;
    case 0x13:
      counted(3, 1, 2);
      break;
    case 0x14:
      AppendBytes(out, MakeDecoyBody(7));
      counted(300, 3, 1);
      break;
    case 0x15:
      AppendBytes(out, MakeDecoyBody(5));
      counted(260, 3, 1);
      break;
    case 0x20:
      AppendLittleEndian(out, 0, 2);
      break;  // stop the tape
    case 0x21:
      counted(11, 1, 1);
      break;
    case 0x22:
    case 0x25:
    case 0x27:
      break;
    case 0x23:
      AppendLittleEndian(out, 2, 2);
      break;
    case 0x24:
      AppendLittleEndian(out, 3, 2);
      break;
    case 0x26:
      counted(2, 2, 2);
      break;
    case 0x28:
      counted(19, 2, 1);
      break;
    case 0x30:
      counted(23, 1, 1);
      break;
    case 0x31:
      out.push_back(5);
      counted(17, 1, 1);
      break;
    case 0x32:
      counted(40, 2, 1);
      break;
    case 0x33:
      counted(2, 1, 3);
      break;
    case 0x34:
      AppendBytes(out, MakeDecoyBody(8));
      break;
    case 0x35:
      AppendBytes(out, MakeDecoyBody(16));
      counted(33, 4, 1);
      break;
    case 0x40:
      out.push_back(0);
      counted(70, 3, 1);
      break;
    case 0x5A:
      AppendBytes(out, {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20});
      break;
    case 0x2A:
      counted(0, 4, 1);
      break;
    case 0x2B:
      counted(1, 4, 1);
      break;
    default:
      counted(29, 4, 1);
      break;  // 0x16 to 0x19 and unknown IDs
  }
  return out;
}

// ---- TR-DOS disks ---------------------------------------------------------

struct DiskFileFixture {
  std::string name;  // up to 8 characters
  uint8_t type;
  uint16_t start;
  Bytes data;  // its length is the file's length
};

inline uint8_t SectorsOf(size_t length) {
  return uint8_t((length + 255) / 256);
}

// A 14-byte entry without the place on the disk.
inline Bytes MakeDiskEntryHead(const DiskFileFixture& file) {
  Bytes entry;
  for (size_t i = 0; i < 8; ++i)
    entry.push_back(i < file.name.size() ? uint8_t(file.name[i]) : ' ');
  entry.push_back(file.type);
  AppendLittleEndian(entry, file.start, 2);
  AppendLittleEndian(entry, uint32_t(file.data.size()), 2);
  entry.push_back(SectorsOf(file.data.size()));
  return entry;
}

// A TRD image whose files lie from track 1 on, each in whole sectors, the image
// ending with the last file's last sector (as images cut to their used tracks
// do).
inline Bytes MakeTrd(const std::vector<DiskFileFixture>& files) {
  Bytes image(16 * 256, 0);
  size_t place = 16;  // sectors from the start of the disk
  for (size_t i = 0; i < files.size(); ++i) {
    Bytes entry = MakeDiskEntryHead(files[i]);
    entry.push_back(uint8_t(place % 16));
    entry.push_back(uint8_t(place / 16));
    std::memcpy(&image[i * 16], entry.data(), entry.size());
    Bytes data = files[i].data;
    data.resize(size_t(SectorsOf(data.size())) * 256, 0);
    image.resize(place * 256);
    AppendBytes(image, data);
    place += SectorsOf(files[i].data.size());
  }
  image.resize(place * 256 > 16 * 256 ? place * 256 : 16 * 256);
  image[8 * 256 + 0xE3] = 0x16;  // 80 tracks, 2 sides
  image[8 * 256 + 0xE4] = uint8_t(files.size());
  image[8 * 256 + 0xE7] = 0x10;  // TR-DOS
  return image;
}

inline Bytes MakeScl(const std::vector<DiskFileFixture>& files) {
  Bytes scl = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', uint8_t(files.size())};
  for (const DiskFileFixture& file : files) AppendBytes(scl, MakeDiskEntryHead(file));
  for (const DiskFileFixture& file : files) {
    Bytes data = file.data;
    data.resize(size_t(SectorsOf(data.size())) * 256, 0);
    AppendBytes(scl, data);
  }
  uint32_t sum = 0;
  for (uint8_t b : scl) sum += b;
  AppendLittleEndian(scl, sum, 4);
  return scl;
}

inline Bytes MakeFileBytes(size_t length, uint8_t seed) {
  Bytes data(length);
  for (size_t i = 0; i < length; ++i) data[i] = uint8_t(seed ^ (i * 3));
  return data;
}

// ---- Snapshots ------------------------------------------------------------

constexpr size_t kSnaHeaderBytes = 27;

// 48K of RAM from 0x4000: the screen of the seed, then filler.
inline Bytes Make48KMemory(uint8_t seed) {
  Bytes memory = MakeBank(uint8_t(seed + 100));
  std::memcpy(memory.data(), MakeScreen(seed).data(), kScreenBytes);
  AppendBytes(memory, MakeBank(uint8_t(seed + 101)));
  AppendBytes(memory, MakeBank(uint8_t(seed + 102)));
  return memory;
}

inline Bytes MakeSna48(uint8_t seed) {
  Bytes sna(kSnaHeaderBytes, 0);
  sna[19] = 0x01;  // IM 1
  sna[23] = 0x00;  // SP low
  sna[24] = 0xFF;  // SP high, inside the filler
  AppendBytes(sna, Make48KMemory(seed));
  return sna;
}

// A 128K machine's eight banks: each begins with a screen of its own seed
// (seed + bank), so any bank taken in error shows.
inline std::vector<Bytes> Make128KBanks(uint8_t seed) {
  std::vector<Bytes> banks;
  for (int bank = 0; bank < 8; ++bank) {
    Bytes memory = MakeBank(uint8_t(seed + 50 + bank));
    std::memcpy(memory.data(), MakeScreen(uint8_t(seed + bank)).data(), kScreenBytes);
    banks.push_back(memory);
  }
  return banks;
}

inline Bytes MakeSna128(const std::vector<Bytes>& banks, uint8_t port) {
  const int paged = port & 7;
  Bytes sna(kSnaHeaderBytes, 0);
  sna[19] = 0x01;
  AppendBytes(sna, banks[5]);
  AppendBytes(sna, banks[2]);
  AppendBytes(sna, banks[size_t(paged)]);
  AppendLittleEndian(sna, 0x8000, 2);  // PC
  sna.push_back(port);
  sna.push_back(0);  // TR-DOS not paged
  for (int bank = 0; bank < 8; ++bank)
    if (bank != 2 && bank != 5 && bank != paged) AppendBytes(sna, banks[size_t(bank)]);
  return sna;
}

// Z80 compression: ED ED nn bb for runs of five or more, and for any run of
// 0xED of two or more; the byte after a lone 0xED is never the start of a run.
inline Bytes CompressZ80(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && in[i + run] == in[i] && run < 255) ++run;
    if (run >= 5 || (in[i] == 0xED && run >= 2)) {
      AppendBytes(out, {0xED, 0xED, uint8_t(run), in[i]});
      i += run;
    } else if (in[i] == 0xED) {
      out.push_back(0xED);
      ++i;
      if (i < in.size()) out.push_back(in[i++]);
    } else {
      out.push_back(in[i++]);
    }
  }
  return out;
}

inline Bytes MakeZ80Header30(uint16_t pc, uint8_t flags) {
  Bytes header(30, 0);
  header[6] = uint8_t(pc);
  header[7] = uint8_t(pc >> 8);
  header[8] = 0x00;  // SP
  header[9] = 0xFF;
  header[12] = flags;
  header[29] = 0x01;  // IM 1
  return header;
}

constexpr uint8_t kZ80CompressedFlag = 0x20;

inline Bytes MakeZ80Version1(uint8_t seed, bool compressed) {
  Bytes z80 = MakeZ80Header30(0x8000, compressed ? kZ80CompressedFlag : 0);
  const Bytes memory = Make48KMemory(seed);
  if (compressed) {
    AppendBytes(z80, CompressZ80(memory));
    AppendBytes(z80, {0x00, 0xED, 0xED, 0x00});
  } else {
    AppendBytes(z80, memory);
  }
  return z80;
}

// A page as versions 2 and 3 store it.
inline Bytes MakeZ80Page(uint8_t number, const Bytes& memory, bool compressed) {
  Bytes page;
  if (compressed) {
    const Bytes packed = CompressZ80(memory);
    AppendLittleEndian(page, uint32_t(packed.size()), 2);
    page.push_back(number);
    AppendBytes(page, packed);
  } else {
    AppendLittleEndian(page, 0xFFFF, 2);
    page.push_back(number);
    AppendBytes(page, memory);
  }
  return page;
}

// A version 2 (extra header 23) or 3 (54 or 55) snapshot of the pages given,
// in the order given.
inline Bytes MakeZ80Paged(uint16_t extraBytes, uint8_t mode, uint8_t port,
                          const std::vector<std::pair<uint8_t, Bytes>>& pages, bool compressed) {
  Bytes z80 = MakeZ80Header30(0, 0);
  AppendLittleEndian(z80, extraBytes, 2);
  Bytes extra(extraBytes, 0);
  extra[0] = 0x00;  // PC
  extra[1] = 0x80;
  extra[2] = mode;
  extra[3] = port;
  AppendBytes(z80, extra);
  for (const auto& page : pages) AppendBytes(z80, MakeZ80Page(page.first, page.second, compressed));
  return z80;
}

// A Timex snapshot (TC2048 14, TC2068 15, TS2068 128): a 48K's pages, and the
// value last written to port 0xFF, which chooses the display, in byte 36.
inline Bytes MakeZ80Timex(uint8_t mode, uint8_t displayPort,
                          const std::vector<std::pair<uint8_t, Bytes>>& pages, bool compressed) {
  Bytes z80 = MakeZ80Paged(54, mode, 0x00, pages, compressed);
  z80[36] = displayPort;
  return z80;
}

// A 48K machine's pages 4, 5 and 8 (0x8000, 0xC000, 0x4000), screen in page 8.
inline std::vector<std::pair<uint8_t, Bytes>> MakeZ80Pages48K(uint8_t seed) {
  const Bytes memory = Make48KMemory(seed);
  auto slice = [&memory](size_t k) {
    return Bytes(memory.begin() + long(k * kBankBytes),
                 memory.begin() + long((k + 1) * kBankBytes));
  };
  return {{4, slice(1)}, {5, slice(2)}, {8, slice(0)}};
}

// A 128K machine's pages 3 to 10 (banks 0 to 7), in the scrambled order given
// by starting at bank 6 (so that bank 5 and 7 are not where order would put them).
inline std::vector<std::pair<uint8_t, Bytes>> MakeZ80Pages128K(const std::vector<Bytes>& banks) {
  std::vector<std::pair<uint8_t, Bytes>> pages;
  for (int k = 0; k < 8; ++k) {
    const int bank = (6 + k * 3) % 8;
    pages.push_back({uint8_t(bank + 3), banks[size_t(bank)]});
  }
  return pages;
}

#endif
