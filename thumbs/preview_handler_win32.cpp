// The object the preview pane makes for the file on show: handed the file's
// stream and the window to draw in, then told to show it, to follow the
// pane's size and colours, and to let it go. Its drawing and paging are the
// pane window's; this is the COM shell around them.
#include <shobjidl.h>

#include "thumbs/handler_win32.h"
#include "thumbs/preview_pane_win32.h"

namespace {

class PreviewHandler final : public IPreviewHandler,
                             public IInitializeWithStream,
                             public IObjectWithSite,
                             public IOleWindow,
                             public IPreviewHandlerVisuals {
 public:
  PreviewHandler() { RetainModule(); }
  ~PreviewHandler() {
    Unload();
    SetSite(nullptr);
    ReleaseModule();
  }
  PreviewHandler(const PreviewHandler&) = delete;
  PreviewHandler& operator=(const PreviewHandler&) = delete;

  // The process heap, so that the C++ runtime's allocator need not be brought
  // into the DLL.
  static void* operator new(size_t bytes) noexcept { return HeapAlloc(GetProcessHeap(), 0, bytes); }
  static void operator delete(void* object) { HeapFree(GetProcessHeap(), 0, object); }

  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IPreviewHandler))) {
      *object = static_cast<IPreviewHandler*>(this);
    } else if (IsEqualIID(riid, __uuidof(IInitializeWithStream))) {
      *object = static_cast<IInitializeWithStream*>(this);
    } else if (IsEqualIID(riid, __uuidof(IObjectWithSite))) {
      *object = static_cast<IObjectWithSite*>(this);
    } else if (IsEqualIID(riid, __uuidof(IOleWindow))) {
      *object = static_cast<IOleWindow*>(this);
    } else if (IsEqualIID(riid, __uuidof(IPreviewHandlerVisuals))) {
      *object = static_cast<IPreviewHandlerVisuals*>(this);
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

  // IInitializeWithStream
  IFACEMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (!stream) return E_INVALIDARG;
    if (stream_) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    stream->AddRef();
    stream_ = stream;
    return S_OK;
  }

  // IPreviewHandler
  IFACEMETHODIMP SetWindow(HWND parent, const RECT* rect) override {
    if (!parent || !rect) return E_INVALIDARG;
    parent_ = parent;
    rect_ = *rect;
    PlacePaneWindow(&pane_, parent_, rect_);
    return S_OK;
  }
  IFACEMETHODIMP SetRect(const RECT* rect) override {
    if (!rect) return E_INVALIDARG;
    rect_ = *rect;
    PlacePaneWindow(&pane_, parent_, rect_);
    return S_OK;
  }
  IFACEMETHODIMP DoPreview() override {
    if (pane_.window) return S_OK;
    if (!stream_ || !parent_) return E_UNEXPECTED;
    // A file that shows no screen leaves the pane as it was.
    if (!ReadPaneFirstPage(&pane_, stream_)) {
      ClosePane(&pane_);
      return E_FAIL;
    }
    if (!OpenPaneWindow(&pane_, parent_, rect_)) {
      ClosePane(&pane_);
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  IFACEMETHODIMP Unload() override {
    ClosePane(&pane_);
    if (stream_) stream_->Release();
    stream_ = nullptr;
    return S_OK;
  }
  IFACEMETHODIMP SetFocus() override {
    if (!pane_.window) return S_FALSE;
    ::SetFocus(pane_.window);
    return S_OK;
  }
  IFACEMETHODIMP QueryFocus(HWND* focus) override {
    if (!focus) return E_INVALIDARG;
    *focus = GetFocus();
    return *focus ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  }
  // Space and Backspace are the pane's own (they page), so they are left for
  // its window; any other key goes to the frame, whose accelerators it may be.
  IFACEMETHODIMP TranslateAccelerator(MSG* message) override {
    if (!message) return E_INVALIDARG;
    const bool paging = message->hwnd == pane_.window && message->message == WM_KEYDOWN &&
                        (message->wParam == VK_SPACE || message->wParam == VK_BACK);
    if (paging || !frame_) return S_FALSE;
    return frame_->TranslateAccelerator(message);
  }

  // IObjectWithSite
  IFACEMETHODIMP SetSite(IUnknown* site) override {
    if (frame_) frame_->Release();
    frame_ = nullptr;
    if (site_) site_->Release();
    site_ = site;
    if (site_) {
      site_->AddRef();
      site_->QueryInterface(__uuidof(IPreviewHandlerFrame), reinterpret_cast<void**>(&frame_));
    }
    return S_OK;
  }
  IFACEMETHODIMP GetSite(REFIID riid, void** site) override {
    if (!site) return E_POINTER;
    *site = nullptr;
    return site_ ? site_->QueryInterface(riid, site) : E_FAIL;
  }

  // IOleWindow
  IFACEMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_INVALIDARG;
    *window = parent_;
    return S_OK;
  }
  IFACEMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IPreviewHandlerVisuals: the text's font and colour do not matter to a
  // picture.
  IFACEMETHODIMP SetBackgroundColor(COLORREF colour) override {
    SetPaneBackground(&pane_, colour);
    return S_OK;
  }
  IFACEMETHODIMP SetFont(const LOGFONTW*) override { return S_OK; }
  IFACEMETHODIMP SetTextColor(COLORREF) override { return S_OK; }

 private:
  LONG references_ = 1;
  IStream* stream_ = nullptr;
  IUnknown* site_ = nullptr;
  IPreviewHandlerFrame* frame_ = nullptr;
  HWND parent_ = nullptr;
  RECT rect_ = {0, 0, 0, 0};
  PreviewPane pane_;
};

}  // namespace

HRESULT CreatePreviewHandler(REFIID riid, void** object) {
  auto* handler = new PreviewHandler;
  if (!handler) return E_OUTOFMEMORY;
  const HRESULT result = handler->QueryInterface(riid, object);
  handler->Release();
  return result;
}
