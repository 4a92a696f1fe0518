// The object Explorer makes for each file: it is handed the file's stream,
// then asked for a bitmap of a size. Its reading and drawing are core's and
// thumbnail_picture's; this is the COM shell around them.
#include <propsys.h>
#include <thumbcache.h>

#include <new>

#include "core/pages/file_pages.h"
#include "core/screen_file.h"
#include "core/win32/win32_io.h"
#include "thumbs/handler_win32.h"
#include "thumbs/thumbnail_picture.h"

namespace {

// Sides beyond this are drawn at this: a bitmap of a larger square would
// take more memory than a 32-bit process is sure to find.
constexpr UINT kLargestSide = 8192;

class ThumbnailProvider final : public IInitializeWithStream, public IThumbnailProvider {
 public:
  ThumbnailProvider() { RetainModule(); }
  ~ThumbnailProvider() {
    if (stream_) stream_->Release();
    ReleaseModule();
  }
  ThumbnailProvider(const ThumbnailProvider&) = delete;
  ThumbnailProvider& operator=(const ThumbnailProvider&) = delete;

  // The process heap, so that the C++ runtime's allocator need not be brought
  // into the DLL.
  static void* operator new(size_t bytes) noexcept { return HeapAlloc(GetProcessHeap(), 0, bytes); }
  static void operator delete(void* object) { HeapFree(GetProcessHeap(), 0, object); }

  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IInitializeWithStream))) {
      *object = static_cast<IInitializeWithStream*>(this);
    } else if (IsEqualIID(riid, __uuidof(IThumbnailProvider))) {
      *object = static_cast<IThumbnailProvider*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
  IFACEMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  IFACEMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (!stream) return E_INVALIDARG;
    if (stream_) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    stream->AddRef();
    stream_ = stream;
    return S_OK;
  }

  IFACEMETHODIMP GetThumbnail(UINT side, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) override {
    if (!bitmap || !alpha) return E_POINTER;
    *bitmap = nullptr;
    *alpha = WTSAT_UNKNOWN;
    if (!stream_) return E_UNEXPECTED;
    StreamFile file;
    if (!OpenStreamFile(stream_, &file)) return E_FAIL;
    // The largest body is too much for a thread's stack, and Explorer may keep
    // many providers alive at once: it is held only while one draws.
    auto* body = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kLargestScreenBody));
    if (!body) return E_OUTOFMEMORY;
    FileScreen screen;
    // The first page, as the viewer pages: a zip's first member by name.
    const bool read = ReadFilePage(file.source, file.name, 0, false, nullptr, body, &screen,
                                   nullptr, CompareMemberNames) == 0;
    Picture scratch, shown;
    if (read) RenderShownPicture(body, screen, ReadStoredPalette(), &scratch, &shown);
    HeapFree(GetProcessHeap(), 0, body);
    if (!read) return E_FAIL;
    const ThumbnailSize size =
        FitThumbnailSize(shown.width, shown.height, int(side < kLargestSide ? side : kLargestSide));
    if (size.width == 0) return E_INVALIDARG;
    const BITMAPINFO info = TopDownBitmapInfo(size);
    void* pixels = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!made) return E_OUTOFMEMORY;
    if (!pixels || !DrawThumbnail(shown, size, static_cast<uint32_t*>(pixels))) {
      DeleteObject(made);
      return E_OUTOFMEMORY;
    }
    *bitmap = made;
    *alpha = WTSAT_RGB;
    return S_OK;
  }

 private:
  LONG references_ = 1;
  IStream* stream_ = nullptr;
};

}  // namespace

HRESULT CreateThumbnailProvider(REFIID riid, void** object) {
  auto* provider = new ThumbnailProvider;
  if (!provider) return E_OUTOFMEMORY;
  const HRESULT result = provider->QueryInterface(riid, object);
  provider->Release();
  return result;
}
