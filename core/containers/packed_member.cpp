// Reading a stored or deflated member, inflated no further than its reader asks
// for, and handing out the screens it holds.
#include "core/containers/packed_member.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/containers/cursor.h"
#include "core/forms/screen_format.h"
#include "core/inflate.h"

extern const ContainerFormat kZipContainer;
extern const ContainerFormat kGzipContainer;

namespace {

constexpr size_t kInputChunkBytes = 4096;
// A lister reads a few bytes at a time (a tape's block lengths, its headers);
// inflating this much beyond each read keeps the calls into zlib few.
constexpr size_t kInflateAheadBytes = 4096;
constexpr size_t kFirstCapacity = 16384;

std::atomic<uint64_t> gBytesInflated{0};

struct MemberReader {
  PackedMember member;
  z_stream stream;
  bool streamOpen;
  bool streamEnded;
  uint8_t* bytes;  // the member's first produced bytes, unpacked
  size_t capacity;
  size_t produced;
  uint64_t packedTaken;  // packed bytes handed to zlib so far
  uint32_t crc;          // of the produced bytes
  const char* fault;     // why the member does not fit what is stated; null while it does
  uint8_t input[kInputChunkBytes];
};

bool Fault(MemberReader& r, const char* text) {
  if (!r.fault) r.fault = text;
  return false;
}

bool Reserve(MemberReader& r, size_t bytes) {
  if (bytes <= r.capacity) return true;
  size_t capacity = r.capacity ? r.capacity : kFirstCapacity;
  while (capacity < bytes) capacity *= 2;
  if (capacity > r.member.size) capacity = size_t(r.member.size);
  auto* grown = static_cast<uint8_t*>(std::realloc(r.bytes, capacity));
  if (!grown) return false;
  r.bytes = grown;
  r.capacity = capacity;
  return true;
}

// Hands zlib the next piece of the packed bytes once it has used the last.
bool FeedInput(MemberReader& r) {
  if (r.stream.avail_in > 0 || r.packedTaken == r.member.packedBytes) return true;
  const uint64_t left = r.member.packedBytes - r.packedTaken;
  const size_t piece = left < kInputChunkBytes ? size_t(left) : kInputChunkBytes;
  if (!ReadBytesAt(*r.member.archive, r.member.offset + r.packedTaken, r.input, piece))
    return Fault(r, "packed bytes cannot be read");
  r.packedTaken += piece;
  r.stream.next_in = r.input;
  r.stream.avail_in = uInt(piece);
  return true;
}

// One step of zlib into out; false when the member is at fault or the stream
// ended.
bool InflateStep(MemberReader& r, uint8_t* out, size_t room, size_t* made) {
  *made = 0;
  if (!FeedInput(r)) return false;
  r.stream.next_out = out;
  r.stream.avail_out = uInt(room);
  const int status = inflate(&r.stream, Z_NO_FLUSH);
  *made = room - r.stream.avail_out;
  if (status == Z_STREAM_END) {
    r.streamEnded = true;
    return false;
  }
  if (status == Z_BUF_ERROR && r.stream.avail_in == 0 && r.packedTaken == r.member.packedBytes)
    return Fault(r, "deflate stream runs past the member's packed bytes");
  if (status != Z_OK && status != Z_BUF_ERROR) return Fault(r, "damaged deflate stream");
  return true;
}

void InflateUpTo(MemberReader& r, size_t target) {
  if (!r.streamOpen) {
    // Negative window bits: a bare deflate stream, as zip and gzip hold it.
    if (inflateInit2(&r.stream, -MAX_WBITS) != Z_OK) {
      Fault(r, "cannot inflate");
      return;
    }
    r.streamOpen = true;
  }
  while (r.produced < target) {
    size_t made = 0;
    const bool more = InflateStep(r, r.bytes + r.produced, target - r.produced, &made);
    r.produced += made;
    gBytesInflated += made;
    if (!more) break;
  }
  if (r.streamEnded && r.produced < r.member.size)
    Fault(r, "inflates to less than its stated size");
}

// Once every stated byte is produced: the stream must end there and use all of
// its packed bytes, and the CRC must match.
void CheckWholeMember(MemberReader& r) {
  if (r.member.method == PackingMethod::kDeflated) {
    uint8_t beyond = 0;
    size_t made = 0;
    while (!r.fault && !r.streamEnded) {
      const bool more = InflateStep(r, &beyond, sizeof beyond, &made);
      if (made > 0) Fault(r, "inflates past its stated size");
      if (!more) break;
    }
    if (!r.fault && r.packedTaken - r.stream.avail_in != r.member.packedBytes)
      Fault(r, "packed length does not match its deflate stream");
  }
  if (!r.fault && r.crc != r.member.crc) Fault(r, "CRC-32 does not match");
}

// Makes the first want bytes available, and a little more.
bool Produce(MemberReader& r, uint64_t want) {
  const uint64_t size = r.member.size;
  if (want > size) want = size;
  if (r.produced >= want) return true;
  if (r.fault) return false;
  const size_t target = size_t(size - want < kInflateAheadBytes ? size : want + kInflateAheadBytes);
  if (!Reserve(r, target)) return Fault(r, "too large to hold");
  const size_t before = r.produced;
  if (r.member.method == PackingMethod::kStored) {
    if (ReadBytesAt(*r.member.archive, r.member.offset + before, r.bytes + before, target - before))
      r.produced = target;
    else
      Fault(r, "stored bytes cannot be read");
  } else {
    InflateUpTo(r, target);
  }
  r.crc = UpdateCrc32(r.crc, r.bytes + before, r.produced - before);
  if (!r.fault && r.produced == size) CheckWholeMember(r);
  return !r.fault && r.produced >= want;
}

size_t ReadMember(void* context, uint64_t offset, void* out, size_t count) {
  auto* r = static_cast<MemberReader*>(context);
  if (offset >= r->member.size) return 0;
  const uint64_t end = count < r->member.size - offset ? offset + count : r->member.size;
  Produce(*r, end);
  if (r->fault || r->produced <= offset) return 0;
  const size_t n = size_t((r->produced < end ? r->produced : end) - offset);
  std::memcpy(out, r->bytes + offset, n);
  return n;
}

void ReleaseReader(MemberReader& r) {
  if (r.streamOpen) inflateEnd(&r.stream);
  std::free(r.bytes);
}

bool IsArchive(const ContainerFormat* format) {
  return format == &kZipContainer || format == &kGzipContainer;
}

// The member's container for its name, unless it is an archive or too large.
const ContainerFormat* ContainerToOpen(const char* name, uint64_t size) {
  const ContainerFormat* format = ContainerForName(name);
  if (!format || IsArchive(format)) return nullptr;
  if (format->largestFile != 0 && size > format->largestFile) return nullptr;
  return format;
}

struct Relay {
  ScreenFound found;
  void* context;
  bool stopped;
};

bool RelayScreen(void* context, const ContainerScreen& screen) {
  auto* relay = static_cast<Relay*>(context);
  if (relay->found(relay->context, screen)) return true;
  relay->stopped = true;
  return false;
}

MemberStep WalkMember(MemberReader& r, const char* name, ScreenFound found, void* context,
                      const char** reason) {
  const uint64_t size = r.member.size;
  if (MayBeScreenFile(name, size) && Produce(r, size)) {
    IdentifiedScreen identified;
    if (IdentifyScreenBytes(r.bytes, size_t(size), name, &identified)) {
      ContainerScreen screen = {};
      CopyMemberBaseName(name, std::strlen(name), screen.name, sizeof screen.name);
      screen.bytes = r.bytes;
      screen.size = size_t(size);
      return found(context, screen) ? MemberStep::kGoOn : MemberStep::kStop;
    }
  }
  const ContainerFormat* container = r.fault ? nullptr : ContainerToOpen(name, size);
  if (container) {
    const ByteSource source = {size, ReadMember, &r};
    Relay relay = {found, context, false};
    const char* why = nullptr;
    const ContainerResult result = container->list(source, RelayScreen, &relay, &why);
    if (relay.stopped) return MemberStep::kStop;
    if (!r.fault && result == ContainerResult::kLies) {
      if (reason) *reason = why ? why : "member does not fit its own format";
      return MemberStep::kLies;
    }
  }
  if (r.fault) {
    if (reason) *reason = r.fault;
    return MemberStep::kLies;
  }
  return MemberStep::kGoOn;
}

}  // namespace

bool MayHoldPackedScreen(const char* name, uint64_t size) {
  return size > 0 && (MayBeScreenFile(name, size) || ContainerToOpen(name, size));
}

MemberStep ListPackedMember(const PackedMember& member, const char* name, ScreenFound found,
                            void* context, const char** reason) {
  if (!MayHoldPackedScreen(name, member.size)) return MemberStep::kGoOn;
  static_assert(sizeof(size_t) >= 4, "a member's bytes are held in memory");
  MemberReader* r = static_cast<MemberReader*>(std::calloc(1, sizeof(MemberReader)));
  if (!r) return MemberStep::kGoOn;
  r->member = member;
  const MemberStep step = WalkMember(*r, name, found, context, reason);
  ReleaseReader(*r);
  std::free(r);
  return step;
}

void CopyMemberBaseName(const char* name, size_t length, char* out, size_t capacity) {
  if (capacity == 0) return;
  size_t start = 0;
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '/' || name[i] == '\\') start = i + 1;
  const char* base = name + start;
  const size_t baseBytes = length - start;
  const size_t room = capacity - 1;
  if (baseBytes <= room) {
    std::memcpy(out, base, baseBytes);
    out[baseBytes] = '\0';
    return;
  }
  size_t extension = 0;
  for (size_t i = baseBytes; i-- > 0;) {
    if (base[i] == '.') {
      extension = baseBytes - i;
      break;
    }
  }
  if (extension >= room) extension = 0;
  const size_t stem = room - extension;
  std::memcpy(out, base, stem);
  std::memcpy(out + stem, base + baseBytes - extension, extension);
  out[room] = '\0';
}

uint64_t BytesInflatedByMembers() {
  return gBytesInflated.load(std::memory_order_relaxed);
}
