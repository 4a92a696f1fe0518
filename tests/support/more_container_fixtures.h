// SZX and RZX snapshots, SP snapshots, PZX tapes, TZX loading screen blocks and
// +3 disks built in memory from their public descriptions, for the container
// tests, the libspectrum cross-check, the programs' tests and the fuzz seeds.
// Screens and banks come from container_fixtures.h, so a screen taken from the
// wrong page, block or file shows.
#ifndef MIRN_TESTS_SUPPORT_MORE_CONTAINER_FIXTURES_H
#define MIRN_TESTS_SUPPORT_MORE_CONTAINER_FIXTURES_H

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/container_fixtures.h"

// Appends by resizing and copying: GCC's bounds warnings misread an insert into
// a vector that was made at a fixed size just before.
inline void AppendAll(Bytes& out, const Bytes& more) {
  const size_t at = out.size();
  out.resize(at + more.size());
  if (!more.empty()) std::memcpy(&out[at], more.data(), more.size());
}

inline Bytes CompressZlib(const Bytes& in) {
  uLongf size = compressBound(uLong(in.size()));
  Bytes out(size);
  compress2(out.data(), &size, in.data(), uLong(in.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// ---- SZX ------------------------------------------------------------------

constexpr uint8_t kSzx48K = 1;
constexpr uint8_t kSzx128K = 2;
constexpr uint8_t kSzxPlus3 = 5;
constexpr uint8_t kSzxPentagon128 = 7;
constexpr uint8_t kSzxTc2048 = 8;

inline Bytes MakeSzxBlock(const char* id, const Bytes& body) {
  Bytes block(id, id + 4);
  AppendLittleEndian(block, uint32_t(body.size()), 4);
  AppendAll(block, body);
  return block;
}

// SPCR: border, port 0x7FFD, port 0x1FFD, port 0xFE, four reserved bytes.
inline Bytes MakeSzxPaging(uint8_t port) {
  return MakeSzxBlock("SPCR", {7, port, 0, 0, 0, 0, 0, 0});
}

inline Bytes MakeSzxPage(uint8_t number, const Bytes& page, bool compressed) {
  Bytes body;
  AppendLittleEndian(body, compressed ? 1 : 0, 2);
  body.push_back(number);
  AppendAll(body, compressed ? CompressZlib(page) : page);
  return MakeSzxBlock("RAMP", body);
}

inline Bytes MakeSzxHeader(uint8_t machine) {
  return {'Z', 'X', 'S', 'T', 1, 4, machine, 0};
}

// A snapshot of the blocks in order, behind the header; a register block first,
// as emulators write it.
inline Bytes MakeSzx(uint8_t machine, const std::vector<Bytes>& blocks) {
  Bytes szx = MakeSzxHeader(machine);
  AppendAll(szx, MakeSzxBlock("Z80R", Bytes(37, 0)));
  for (const Bytes& block : blocks) AppendAll(szx, block);
  return szx;
}

// A 48K machine's pages 5, 2 and 0, the screen of seed in page 5.
inline Bytes MakeSzx48(uint8_t seed, bool compressed, uint8_t machine = kSzx48K) {
  const Bytes memory = Make48KMemory(seed);
  auto slice = [&memory](size_t k) {
    return Bytes(memory.begin() + long(k * kBankBytes),
                 memory.begin() + long((k + 1) * kBankBytes));
  };
  return MakeSzx(machine,
                 {MakeSzxPaging(0), MakeSzxPage(5, slice(0), compressed),
                  MakeSzxPage(2, slice(1), compressed), MakeSzxPage(0, slice(2), compressed)});
}

// A 128K machine's eight banks in scrambled order, SPCR before them or after.
inline Bytes MakeSzx128(const std::vector<Bytes>& banks, uint8_t port, bool compressed,
                        uint8_t machine = kSzx128K, bool pagingLast = false) {
  std::vector<Bytes> blocks;
  if (!pagingLast) blocks.push_back(MakeSzxPaging(port));
  for (int k = 0; k < 8; ++k) {
    const int bank = (6 + k * 3) % 8;
    blocks.push_back(MakeSzxPage(uint8_t(bank), banks[size_t(bank)], compressed));
  }
  if (pagingLast) blocks.push_back(MakeSzxPaging(port));
  return MakeSzx(machine, blocks);
}

// ---- RZX ------------------------------------------------------------------

inline Bytes MakeRzxHeader() {
  Bytes rzx = {'R', 'Z', 'X', '!', 0, 13};
  AppendLittleEndian(rzx, 0, 4);
  return rzx;
}

inline Bytes MakeRzxBlock(uint8_t id, const Bytes& body) {
  Bytes block = {id};
  AppendLittleEndian(block, uint32_t(body.size() + 5), 4);
  AppendAll(block, body);
  return block;
}

// The creator block: a 20-byte name and a version.
inline Bytes MakeRzxCreator() {
  Bytes body(20, 0);
  std::memcpy(body.data(), "Mirn tests", 10);
  AppendLittleEndian(body, 1, 2);
  AppendLittleEndian(body, 0, 2);
  return MakeRzxBlock(0x10, body);
}

inline Bytes MakeRzxSnapshot(const char* extension, const Bytes& snapshot, bool compressed,
                             bool external = false) {
  Bytes body;
  AppendLittleEndian(body, (compressed ? 2 : 0) | (external ? 1 : 0), 4);
  for (size_t i = 0; i < 4; ++i)
    body.push_back(i < std::strlen(extension) ? uint8_t(extension[i]) : 0);
  AppendLittleEndian(body, uint32_t(snapshot.size()), 4);
  AppendAll(body, compressed ? CompressZlib(snapshot) : snapshot);
  return MakeRzxBlock(0x30, body);
}

// An input recording block of one frame that reads no port.
inline Bytes MakeRzxInput() {
  Bytes body;
  AppendLittleEndian(body, 1, 4);      // frames
  body.push_back(0);                   // reserved
  AppendLittleEndian(body, 0, 4);      // T-states at the start
  AppendLittleEndian(body, 0, 4);      // flags
  AppendLittleEndian(body, 69888, 2);  // instructions in the frame
  AppendLittleEndian(body, 0, 2);      // port reads
  return MakeRzxBlock(0x80, body);
}

inline Bytes MakeRzx(const std::vector<Bytes>& blocks) {
  Bytes rzx = MakeRzxHeader();
  for (const Bytes& block : blocks) AppendAll(rzx, block);
  return rzx;
}

// ---- SP -------------------------------------------------------------------

// "SP", the length and start of the memory, the registers, then the memory.
inline Bytes MakeSp(const Bytes& memory, uint16_t start) {
  Bytes sp = {'S', 'P'};
  AppendLittleEndian(sp, uint32_t(memory.size()), 2);
  AppendLittleEndian(sp, start, 2);
  Bytes registers(32, 0);
  registers[22] = 0x00;  // SP, inside the filler
  registers[23] = 0xFF;
  registers[24] = 0x00;  // PC
  registers[25] = 0x80;
  registers[28] = 7;  // border
  AppendAll(sp, registers);
  AppendAll(sp, memory);
  return sp;
}

inline Bytes MakeSp48(uint8_t seed) {
  return MakeSp(Make48KMemory(seed), 0x4000);
}

// ---- PZX ------------------------------------------------------------------

inline Bytes MakePzxBlock(const char* tag, const Bytes& body) {
  Bytes block(tag, tag + 4);
  AppendLittleEndian(block, uint32_t(body.size()), 4);
  AppendAll(block, body);
  return block;
}

inline Bytes MakePzxHeaderBlock() {
  Bytes body = {1, 0};
  const char title[] = "Title\0Mirn tests";
  body.insert(body.end(), title, title + sizeof title);
  return MakePzxBlock("PZXT", body);
}

// A pilot tone and syncs, as the ROM saves them before a block.
inline Bytes MakePzxPilot(bool header) {
  Bytes body;
  AppendLittleEndian(body, 0x8000 | (header ? 8063 : 3223), 2);
  AppendLittleEndian(body, 2168, 2);
  AppendLittleEndian(body, 667, 2);
  AppendLittleEndian(body, 735, 2);
  return MakePzxBlock("PULS", body);
}

// A DATA block of the ROM's bit pulses; bits may stop short of the last byte.
inline Bytes MakePzxData(const Bytes& block, uint32_t bits = 0) {
  Bytes body;
  AppendLittleEndian(body, 0x80000000u | (bits ? bits : uint32_t(block.size() * 8)), 4);
  AppendLittleEndian(body, 945, 2);  // tail
  body.push_back(2);
  body.push_back(2);
  for (uint32_t pulse : {855u, 855u, 1710u, 1710u}) AppendLittleEndian(body, pulse, 2);
  AppendAll(body, block);
  return MakePzxBlock("DATA", body);
}

inline Bytes MakePzxPause() {
  Bytes body;
  AppendLittleEndian(body, 3500000, 4);
  return MakePzxBlock("PAUS", body);
}

inline Bytes MakePzx(const std::vector<Bytes>& blocks) {
  Bytes pzx = MakePzxHeaderBlock();
  for (const Bytes& block : blocks) AppendAll(pzx, block);
  return pzx;
}

// The usual saving of a ROM block: pilot, data, pause.
inline std::vector<Bytes> MakePzxSaved(const Bytes& block) {
  return {MakePzxPilot(block.size() == 19 && block[0] == 0), MakePzxData(block), MakePzxPause()};
}

// ---- TZX loading screens --------------------------------------------------

// A custom info block (0x35) of a 16-character identifier and the data.
inline Bytes MakeTzxCustom(const char* identifier, const Bytes& data) {
  Bytes out = {0x35};
  for (size_t i = 0; i < 16; ++i)
    out.push_back(i < std::strlen(identifier) ? uint8_t(identifier[i]) : ' ');
  AppendLittleEndian(out, uint32_t(data.size()), 4);
  AppendAll(out, data);
  return out;
}

// The loading screen: the description's length and text, the border, the screen.
inline Bytes MakeTzxLoadingScreen(const Bytes& screen, const std::string& description = "",
                                  uint8_t border = 1) {
  Bytes data = {uint8_t(description.size())};
  data.insert(data.end(), description.begin(), description.end());
  data.push_back(border);
  AppendAll(data, screen);
  return MakeTzxCustom("Spectrum Screen", data);
}

// ---- +3 disks -------------------------------------------------------------

// A file as +3DOS saves it: the 128-byte header, then the bytes.
inline Bytes WithPlus3DosHeader(const Bytes& body, uint8_t type = 3, uint16_t start = 0x4000) {
  Bytes file(128, 0);
  std::memcpy(file.data(), "PLUS3DOS\x1A\x01\x00", 11);
  const uint32_t length = uint32_t(body.size() + 128);
  for (int i = 0; i < 4; ++i) file[size_t(11 + i)] = uint8_t(length >> (8 * i));
  file[15] = type;
  file[16] = uint8_t(body.size());
  file[17] = uint8_t(body.size() >> 8);
  file[18] = uint8_t(start);
  file[19] = uint8_t(start >> 8);
  uint32_t sum = 0;
  for (size_t i = 0; i < 127; ++i) sum += file[i];
  file[127] = uint8_t(sum);
  AppendAll(file, body);
  return file;
}

struct Plus3File {
  std::string name;  // "NAME.TYP"
  Bytes data;        // padded to whole records on the disk
  uint8_t user = 0;
};

// The disk's geometry as the format record gives it.
struct Plus3Geometry {
  uint8_t tracks = 40;
  uint8_t sectors = 9;
  uint8_t firstId = 1;
  uint8_t reservedTracks = 1;
  uint8_t directoryBlocks = 2;
  bool writeFormatRecord = true;  // else track 0 sector 1 holds filler
};

// The CPC data format: IDs from 0xC1, no reserved tracks, no format record.
inline Plus3Geometry CpcDataGeometry() {
  Plus3Geometry g;
  g.firstId = 0xC1;
  g.reservedTracks = 0;
  g.writeFormatRecord = false;
  return g;
}

// Sectors of a whole one-sided disk of 512-byte sectors, by logical number.
struct Plus3Disk {
  Plus3Geometry geometry;
  std::vector<Bytes> sectors;
};

inline void WriteBlock(Plus3Disk& disk, uint32_t block, const Bytes& bytes, size_t from) {
  const size_t first = size_t(disk.geometry.reservedTracks) * disk.geometry.sectors + block * 2;
  for (size_t s = 0; s < 2; ++s)
    for (size_t i = 0; i < 512; ++i) {
      const size_t at = from + s * 512 + i;
      disk.sectors[first + s][i] = at < bytes.size() ? bytes[at] : 0x1A;
    }
}

// Lays the files out one after another from block 2 (after the directory), with
// 1K blocks and one directory entry per 16K, as +3DOS does.
inline Plus3Disk LayOutPlus3(const std::vector<Plus3File>& files, Plus3Geometry geometry = {}) {
  Plus3Disk disk{geometry,
                 std::vector<Bytes>(size_t(geometry.tracks) * geometry.sectors, Bytes(512, 0xE5))};
  if (geometry.writeFormatRecord) {
    const uint8_t record[16] = {0,
                                0,
                                geometry.tracks,
                                geometry.sectors,
                                2,
                                geometry.reservedTracks,
                                3,
                                geometry.directoryBlocks,
                                0x2A,
                                0x52};
    std::memcpy(disk.sectors[0].data(), record, sizeof record);
  }
  Bytes directory(size_t(geometry.directoryBlocks) * 1024, 0xE5);
  size_t entry = 0;
  uint32_t block = geometry.directoryBlocks;
  for (const Plus3File& file : files) {
    const size_t records = (file.data.size() + 127) / 128;
    const size_t extents = records == 0 ? 1 : (records + 127) / 128;
    for (size_t x = 0; x < extents; ++x, ++entry) {
      uint8_t* e = &directory[entry * 32];
      std::memset(e, 0, 32);
      e[0] = file.user;
      const size_t dot = file.name.find('.');
      const std::string stem = file.name.substr(0, dot);
      const std::string type = dot == std::string::npos ? "" : file.name.substr(dot + 1);
      for (size_t i = 0; i < 8; ++i) e[1 + i] = i < stem.size() ? uint8_t(stem[i]) : ' ';
      for (size_t i = 0; i < 3; ++i) e[9 + i] = i < type.size() ? uint8_t(type[i]) : ' ';
      e[12] = uint8_t(x & 0x1F);
      e[14] = uint8_t(x >> 5);
      const size_t left = records - x * 128;
      e[15] = uint8_t(left > 128 ? 128 : left);
      const size_t blocks = (std::min<size_t>(left, 128) * 128 + 1023) / 1024;
      for (size_t k = 0; k < blocks; ++k, ++block) {
        e[16 + k] = uint8_t(block);
        WriteBlock(disk, block, file.data, x * 16384 + k * 1024);
      }
    }
  }
  for (uint32_t b = 0; b < geometry.directoryBlocks; ++b) WriteBlock(disk, b, directory, b * 1024);
  return disk;
}

// The CPC disk image of the sectors: standard, or extended with each sector's
// stored length. Sectors are stored in an interleaved order (1, 6, 2, 7, ...)
// so that a reader taking them in image order rather than by ID goes wrong.
inline Bytes MakeDskImage(const Plus3Disk& disk, bool extended) {
  const Plus3Geometry& g = disk.geometry;
  const size_t trackBytes = 256 + size_t(g.sectors) * 512;
  Bytes image(256, 0);
  const char* signature = extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n"
                                   : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
  std::memcpy(image.data(), signature, 34);
  std::memcpy(image.data() + 34, "Mirn tests", 10);
  image[0x30] = g.tracks;
  image[0x31] = 1;
  if (extended) {
    for (size_t t = 0; t < g.tracks; ++t) image[0x34 + t] = uint8_t(trackBytes / 256);
  } else {
    image[0x32] = uint8_t(trackBytes);
    image[0x33] = uint8_t(trackBytes >> 8);
  }
  std::vector<size_t> order;
  for (size_t k = 0; k < g.sectors; ++k)
    order.push_back(k % 2 == 0 ? k / 2 : (g.sectors + 1) / 2 + k / 2);
  for (size_t t = 0; t < g.tracks; ++t) {
    Bytes track(256, 0);
    std::memcpy(track.data(), "Track-Info\r\n", 12);
    track[0x10] = uint8_t(t);
    track[0x11] = 0;
    track[0x14] = 2;
    track[0x15] = g.sectors;
    track[0x16] = 0x4E;
    track[0x17] = 0xE5;
    for (size_t k = 0; k < g.sectors && 0x18 + k * 8 + 8 <= track.size(); ++k) {
      uint8_t* info = &track[0x18 + k * 8];
      info[0] = uint8_t(t);
      info[1] = 0;
      info[2] = uint8_t(g.firstId + order[k]);
      info[3] = 2;
      if (extended) {
        info[6] = 0x00;
        info[7] = 0x02;
      }
    }
    for (size_t k = 0; k < g.sectors; ++k) AppendAll(track, disk.sectors[t * g.sectors + order[k]]);
    AppendAll(image, track);
  }
  return image;
}

inline Bytes MakePlus3Dsk(const std::vector<Plus3File>& files, bool extended = false,
                          Plus3Geometry geometry = {}) {
  return MakeDskImage(LayOutPlus3(files, geometry), extended);
}

#endif
