// A file packed inside another (a zip or gzip member, an SZX page, the snapshot
// inside an RZX recording), seen as a file of its own and unpacked no further
// than its reader asks: a tape's loading screen near its start costs a few
// kilobytes of inflating, and a reader may step back to bytes it has passed.
#ifndef MIRN_CORE_ARCHIVES_PACKED_SOURCE_H
#define MIRN_CORE_ARCHIVES_PACKED_SOURCE_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

enum class Packing {
  kStored,   // the bytes as they are
  kDeflate,  // a bare deflate stream, as zip and gzip hold it
  kZlib,     // a deflate stream behind zlib's header, as SZX and RZX hold it
};

// What one probe may inflate, across every packed file it reads: finding a
// file's first screen, drawing a thumbnail, turning one page. No real archive
// needs more to reach a screen; a small zip that names one huge member many
// times would otherwise keep a probe busy for minutes.
//
// The rule: each probe, thumbnail and page step starts one budget
// (ProbeInflateBudget) and hands it down, to every member it opens and,
// through the source an archive inside an archive is read from
// (InsideArchiveSource), to that archive's own lister; nothing renews it on
// the way. A lister of an archive that lies inside none starts its own, since
// its walk is then the probe. mirn-convert starts one for each member it
// reads, so that an archive as a whole is not bounded. Once a read would
// overspend it, it is spent: the probe or step ends as if the archive held no
// further screen.
constexpr uint64_t kProbeInflateBytes = uint64_t(16) << 20;

struct InflateBudget {
  uint64_t left;
};

inline InflateBudget ProbeInflateBudget() {
  return InflateBudget{kProbeInflateBytes};
}

// True once a read was refused for want of budget: nothing more is inflated
// on it.
inline bool InflateBudgetSpent(const InflateBudget* budget) {
  return budget && budget->left == 0;
}

struct PackedFile {
  const ByteSource* outer;
  uint64_t offset;       // where its packed bytes begin in outer
  uint64_t packedBytes;  // how many outer says they are
  uint64_t size;         // its length unpacked, as stated
  Packing packing;
  bool crcStated;  // zip and gzip state the CRC-32 of the unpacked bytes
  uint32_t crc;
  // Deflate's output is drawn from this, when given; once it is spent the file
  // faults as one that cannot be read.
  InflateBudget* budget = nullptr;
};

struct PackedSource;

// Null when no memory can be had for it. The file's bytes are kept as they are
// unpacked, up to its stated size.
PackedSource* StartUnpacking(const PackedFile& file);
void StopUnpacking(PackedSource* source);

// The file as a source of its stated size. Once it is found not to fit what is
// stated (damaged, unreadable, ending short of its size or going on past it,
// ending before or after its packed bytes do, or, once read whole, of another
// CRC-32), every read gives nothing.
ByteSource UnpackedSource(PackedSource* source);

// The file's first bytes, unpacked as far as that; null when they cannot be had.
const uint8_t* UnpackFirst(PackedSource* source, uint64_t bytes);

// Why the file does not fit what is stated; null while it does.
const char* UnpackingFault(const PackedSource* source);

// The budget the file's inflating draws on: the one its PackedFile was given.
InflateBudget* PackedBudget(const PackedSource* source);

// The fault of a file whose inflating would overspend its budget.
extern const char kBudgetSpent[];

// Every byte inflated in this process so far: the difference across a probe is
// what it inflated.
uint64_t BytesInflated();

#endif
