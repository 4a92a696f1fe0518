// Reading a stored or deflated member, inflated no further than its reader asks
// for, and handing out the screens it holds.
#include "core/containers/packed_member.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/forms/screen_format.h"
#include "core/inflate.h"

// Decides whether an archive member can hold a screen, unpacks it and hands what it finds to the
// caller's callback. ListPackedMember filters by name and size, starts the unpacking and has
// WalkMember try the bytes as a screen file first, then as a container walked by its own lister.
// The unpacking source is stopped only after the walk, and so the callbacks, have returned.
extern const ContainerFormat kZipContainer;
extern const ContainerFormat kGzipContainer;

namespace {

constexpr size_t kInputChunkBytes = 4096;
// A lister reads a few bytes at a time (a tape's block lengths, its headers);
// inflating this much beyond each read keeps the calls into zlib few.
constexpr size_t kInflateAheadBytes = 4096;
constexpr size_t kFirstCapacity = 16384;
constexpr const char* kDamaged = "damaged deflate stream";
constexpr const char* kUnreadable = "member cannot be read";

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

// Room for the first bytes and one more, which a member that inflates past its
// stated size would fill.
bool Reserve(MemberReader& r, size_t bytes) {
  if (bytes <= r.capacity) return true;
  size_t capacity = r.capacity * 2 > kFirstCapacity ? r.capacity * 2 : kFirstCapacity;
  if (capacity < bytes) capacity = bytes;
  if (capacity > r.member.size + 1) capacity = size_t(r.member.size + 1);
  auto* grown = static_cast<uint8_t*>(std::realloc(r.bytes, capacity));
  if (!grown) return Fault(r, "member cannot be held");
  r.bytes = grown;
  r.capacity = capacity;
  return true;
}

// Runs zlib until the first target bytes are produced, or the stream ends or
// fails.
void InflateUpTo(MemberReader& r, size_t target) {
  z_stream& s = r.stream;
  // Negative window bits: a bare deflate stream, as zip and gzip hold it.
  if (!r.streamOpen && inflateInit2(&s, -MAX_WBITS) != Z_OK) {
    Fault(r, kDamaged);
    return;
  }
  r.streamOpen = true;
  while (r.produced < target && !r.streamEnded && !r.fault) {
    const uint64_t left = r.member.packedBytes - r.packedTaken;
    if (s.avail_in == 0 && left > 0) {
      const size_t piece = left < kInputChunkBytes ? size_t(left) : kInputChunkBytes;
      if (!ReadBytesAt(*r.member.archive, r.member.offset + r.packedTaken, r.input, piece))
        Fault(r, kUnreadable);
      r.packedTaken += piece;
      s.next_in = r.input;
      s.avail_in = uInt(piece);
    }
    s.next_out = r.bytes + r.produced;
    s.avail_out = uInt(target - r.produced);
    const int status = inflate(&s, Z_NO_FLUSH);
    const size_t made = target - r.produced - s.avail_out;
    r.produced += made;
    gBytesInflated.fetch_add(made, std::memory_order_relaxed);
    // Z_BUF_ERROR: no progress without more input, which is fine while there is more.
    if (status == Z_STREAM_END)
      r.streamEnded = true;
    else if (status != Z_OK && (status != Z_BUF_ERROR || left == 0))
      Fault(r, kDamaged);
  }
}

// Makes the first want bytes available, and a little more. Once every stated
// byte is produced, the stream must end there having used all its packed bytes,
// and the CRC must match.
bool Produce(MemberReader& r, uint64_t want) {
  const uint64_t size = r.member.size;
  if (want > size) want = size;
  if (r.produced >= want) return true;
  if (r.fault) return false;
  const size_t target = size_t(size - want < kInflateAheadBytes ? size : want + kInflateAheadBytes);
  if (!Reserve(r, target + 1)) return false;
  const size_t before = r.produced;
  if (r.member.method == PackingMethod::kDeflated) {
    InflateUpTo(r, target);
  } else if (ReadBytesAt(*r.member.archive, r.member.offset + before, r.bytes + before,
                         target - before)) {
    r.produced = target;
  } else {
    Fault(r, kUnreadable);
  }
  if (r.produced < target) Fault(r, "inflates short of its size");
  r.crc = UpdateCrc32(r.crc, r.bytes + before, r.produced - before);
  if (!r.fault && r.produced == size && r.member.method == PackingMethod::kDeflated) {
    InflateUpTo(r, target + 1);
    if (r.produced > size) Fault(r, "inflates past its size");
    if (r.packedTaken - r.stream.avail_in != r.member.packedBytes)
      Fault(r, "packed size does not fit its stream");
  }
  if (r.produced == size && r.crc != r.member.crc) Fault(r, "CRC-32 does not match");
  return !r.fault;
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
  // A largestFile of 0 sets no limit.
  if (format->largestFile != 0 && size > format->largestFile) return nullptr;
  return format;
}

struct Relay {
  ScreenFound found;
  void* context;
  bool stopped;
};

// Notes a stop in the relay, because a lister such as the DSK one returns kDone both when it
// finishes and when the callback stops it.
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
      if (reason) *reason = why ? why : "member lies";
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
  // The extension counts its dot. With capacity 16, room is 15, so averylongscreenname.scr keeps 4
  // bytes of extension and 11 of stem: averylongsc.scr.
  size_t extension = 0;
  for (size_t i = baseBytes; i-- > 0;) {
    if (base[i] == '.') {
      extension = baseBytes - i;
      break;
    }
  }
  // An extension that leaves no room for a stem is given up, and the name is cut at its end.
  if (extension >= room) extension = 0;
  const size_t stem = room - extension;
  std::memcpy(out, base, stem);
  std::memcpy(out + stem, base + baseBytes - extension, extension);
  out[room] = '\0';
}

uint64_t BytesInflatedByMembers() {
  return gBytesInflated.load(std::memory_order_relaxed);
}
