// An IStream over bytes in memory, with a name as a file stream has one, whose
// reads fail from an offset on (never, by default), and which counts the bytes
// it hands out and its references. It lives on the caller's stack: the last
// Release does not free it.
#ifndef MIRN_TESTS_THUMBS_TEST_STREAM_H
#define MIRN_TESTS_THUMBS_TEST_STREAM_H

#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace thumbtest {

class TestStream final : public IStream {
 public:
  TestStream(std::vector<uint8_t> bytes, const std::wstring& name, uint64_t failFrom = UINT64_MAX)
      : bytes_(std::move(bytes)), name_(name), failFrom_(failFrom) {}
  uint64_t bytesRead = 0;
  LONG references = 1;

  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStream) ||
        IsEqualIID(riid, IID_ISequentialStream)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override { return ULONG(++references); }
  IFACEMETHODIMP_(ULONG) Release() override { return ULONG(--references); }

  IFACEMETHODIMP Read(void* out, ULONG count, ULONG* got) override {
    if (got) *got = 0;
    const uint64_t end = std::min<uint64_t>(at_ + count, bytes_.size());
    if (end > failFrom_) return STG_E_READFAULT;
    const ULONG n = at_ < end ? ULONG(end - at_) : 0;
    if (n) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    bytesRead += n;
    if (got) *got = n;
    return n == count ? S_OK : S_FALSE;
  }
  IFACEMETHODIMP Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  IFACEMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    int64_t base = origin == STREAM_SEEK_SET   ? 0
                   : origin == STREAM_SEEK_CUR ? int64_t(at_)
                                               : int64_t(bytes_.size());
    if (base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
    at_ = uint64_t(base + move.QuadPart);
    if (position) position->QuadPart = at_;
    return S_OK;
  }
  IFACEMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  IFACEMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  IFACEMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  IFACEMETHODIMP Revert() override { return E_NOTIMPL; }
  IFACEMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  IFACEMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  IFACEMETHODIMP Stat(STATSTG* stat, DWORD flags) override {
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    if (!(flags & STATFLAG_NONAME)) {
      const size_t bytes = (name_.size() + 1) * sizeof(wchar_t);
      stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
      std::memcpy(stat->pwcsName, name_.c_str(), bytes);
    }
    return S_OK;
  }
  IFACEMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::vector<uint8_t> bytes_;
  std::wstring name_;
  uint64_t failFrom_;
  uint64_t at_ = 0;
};

}  // namespace thumbtest

#endif
