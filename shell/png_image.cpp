// PNG encoding through the Windows Imaging Component. windowscodecs and ole32 are
// bound from the system folder at the first encoding, so that start-up never
// waits for them and the program imports neither.
#include "shell/png_image.h"

#include <objbase.h>
#include <wincodec.h>

#include "shell/late_bound.h"

// Exported by windowscodecs.dll but declared by no header. It makes the factory
// without asking the COM registry for it.
extern "C" HRESULT WINAPI WICCreateImagingFactory_Proxy(UINT version, IWICImagingFactory** factory);

namespace {

constexpr UINT kPaletteColours = kColourTableBytes / 4;
constexpr double kImageDpi = 72.0;  // as the BMP's 2834 pixels per metre

struct ImagingLibrary {
  decltype(&::WICCreateImagingFactory_Proxy) create_factory;
  decltype(&::CreateStreamOnHGlobal) create_stream;
};

// Binds the libraries and enters COM once; the answer holds for the rest of the run.
const ImagingLibrary* BindImaging() {
  static bool tried = false;
  static ImagingLibrary library;
  static bool usable = false;
  if (tried) return usable ? &library : nullptr;
  tried = true;
  constexpr char kOle[] = "ole32.dll";
  const auto initialize = BindSystemFunction<decltype(&::CoInitializeEx)>(kOle, "CoInitializeEx");
  if (!initialize) return nullptr;
  // The encoder is made by CoCreateInstance inside the factory, so the thread needs
  // COM. The reference taken here is kept until the process ends. A thread
  // already in the multithreaded apartment answers RPC_E_CHANGED_MODE and is
  // just as usable.
  const HRESULT entered = initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(entered) && entered != RPC_E_CHANGED_MODE) return nullptr;
  library.create_stream =
      BindSystemFunction<decltype(&::CreateStreamOnHGlobal)>(kOle, "CreateStreamOnHGlobal");
  library.create_factory = BindSystemFunction<decltype(&::WICCreateImagingFactory_Proxy)>(
      "windowscodecs.dll", "WICCreateImagingFactory_Proxy");
  usable = library.create_stream && library.create_factory;
  return usable ? &library : nullptr;
}

template <typename Interface>
void Release(Interface* object) {
  if (object) object->Release();
}

HRESULT SetImagePalette(IWICImagingFactory* factory, const ScreenImage& image,
                        IWICBitmapFrameEncode* frame) {
  WICColor colours[kPaletteColours];
  for (UINT i = 0; i < kPaletteColours; ++i) {
    const uint8_t* quad = image.bytes + kColourTableOffset + 4 * i;  // blue, green, red, 0
    colours[i] = 0xFF000000u | WICColor(quad[2]) << 16 | WICColor(quad[1]) << 8 | quad[0];
  }
  IWICPalette* palette = nullptr;
  HRESULT result = factory->CreatePalette(&palette);
  if (SUCCEEDED(result)) result = palette->InitializeCustom(colours, kPaletteColours);
  if (SUCCEEDED(result)) result = frame->SetPalette(palette);
  Release(palette);
  return result;
}

// The BMP's rows go bottom-up and PNG's top-down; both hold two pixels a byte, the
// left one in the high nibble, so each row is handed over as it is.
HRESULT WriteImageRows(const ScreenImage& image, IWICBitmapFrameEncode* frame) {
  HRESULT result = S_OK;
  for (int y = 0; y < kScreenHeight && SUCCEEDED(result); ++y) {
    const uint32_t row = kPixelOffset + kImageRowBytes * uint32_t(kScreenHeight - 1 - y);
    result =
        frame->WritePixels(1, kImageRowBytes, kImageRowBytes, const_cast<BYTE*>(image.bytes + row));
  }
  return result;
}

HRESULT WritePng(IWICImagingFactory* factory, const ScreenImage& image, IStream* stream) {
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  HRESULT result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(result)) result = frame->Initialize(options);
  if (SUCCEEDED(result)) result = frame->SetSize(kScreenWidth, kScreenHeight);
  if (SUCCEEDED(result)) result = frame->SetResolution(kImageDpi, kImageDpi);
  WICPixelFormatGUID format = GUID_WICPixelFormat4bppIndexed;
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  // An encoder may answer with a format of its own; the rows are only ever in this one.
  if (SUCCEEDED(result) && !IsEqualGUID(format, GUID_WICPixelFormat4bppIndexed))
    result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (SUCCEEDED(result)) result = SetImagePalette(factory, image, frame);
  if (SUCCEEDED(result)) result = WriteImageRows(image, frame);
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  Release(options);
  Release(frame);
  Release(encoder);
  return result;
}

// Copies what the encoder wrote into a block of the caller's.
bool TakeStreamBytes(IStream* stream, void** bytes, DWORD* size) {
  STATSTG stat;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.HighPart != 0 ||
      stat.cbSize.LowPart == 0)
    return false;
  const DWORD length = stat.cbSize.LowPart;
  LARGE_INTEGER start = {};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  void* block = HeapAlloc(GetProcessHeap(), 0, length);
  if (!block) return false;
  ULONG read = 0;
  if (FAILED(stream->Read(block, length, &read)) || read != length) {
    HeapFree(GetProcessHeap(), 0, block);
    return false;
  }
  *bytes = block;
  *size = length;
  return true;
}

}  // namespace

bool EncodeImagePng(const ScreenImage& image, void** bytes, DWORD* size) {
  *bytes = nullptr;
  *size = 0;
  const ImagingLibrary* library = BindImaging();
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
  HRESULT result = library->create_factory(WINCODEC_SDK_VERSION, &factory);
  if (SUCCEEDED(result)) result = library->create_stream(nullptr, TRUE, &stream);
  if (SUCCEEDED(result)) result = WritePng(factory, image, stream);
  if (SUCCEEDED(result) && !TakeStreamBytes(stream, bytes, size)) result = E_OUTOFMEMORY;
  Release(stream);
  Release(factory);
  // The reason, for the message of a failed Save: a system error where the
  // result carries one, else the result itself.
  if (FAILED(result))
    SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : DWORD(result));
  return SUCCEEDED(result);
}

void FreePngBytes(void* bytes) {
  if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
}
