// A ByteSource over the IStream Explorer hands the handler: each read seeks and
// reads just the bytes asked for, so a large file is never read whole.
#include "thumbs/handler_win32.h"

namespace {

// IStream::Read takes a ULONG count.
constexpr size_t kLargestStreamRead = 0x40000000;

size_t ReadStreamAt(void* context, uint64_t offset, void* out, size_t count) {
  auto* stream = static_cast<IStream*>(context);
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  if (offset > uint64_t(INT64_MAX) || FAILED(stream->Seek(at, STREAM_SEEK_SET, nullptr))) return 0;
  size_t done = 0;
  while (done < count) {
    const size_t left = count - done;
    ULONG got = 0;
    const HRESULT result =
        stream->Read(static_cast<uint8_t*>(out) + done,
                     ULONG(left < kLargestStreamRead ? left : kLargestStreamRead), &got);
    if (FAILED(result) || got == 0) break;
    done += got;
  }
  return done;
}

// A stream that keeps its size to itself still tells it by a seek to its end.
bool StreamSize(IStream* stream, uint64_t* size) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  ULARGE_INTEGER end;
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end))) return false;
  *size = end.QuadPart;
  return true;
}

}  // namespace

bool OpenStreamFile(IStream* stream, StreamFile* out) {
  out->name[0] = '\0';
  out->source = ByteSource{0, ReadStreamAt, stream};
  STATSTG stat = {};
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_DEFAULT))) {
    out->source.size = stat.cbSize.QuadPart;
    if (stat.pwcsName) {
      if (!WideCharToMultiByte(CP_UTF8, 0, stat.pwcsName, -1, out->name, int(kStreamNameBytes),
                               nullptr, nullptr))
        out->name[0] = '\0';
      CoTaskMemFree(stat.pwcsName);
    }
    return true;
  }
  return StreamSize(stream, &out->source.size);
}
