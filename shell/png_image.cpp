// PNG encoding through the Windows Imaging Component. windowscodecs and ole32 are
// bound from the system folder at the first encoding, so that start-up never
// waits for them and the program imports neither.
#include "shell/png_image.h"

#include <objbase.h>
#include <wincodec.h>

#include "core/picture/bmp_image.h"
#include "core/little_endian.h"

#include "shell/late_bound.h"

// Exported by windowscodecs.dll but declared by no header. It makes the factory
// without asking the COM registry for it.
extern "C" HRESULT WINAPI WICCreateImagingFactory_Proxy(UINT version, IWICImagingFactory** factory);

namespace {

constexpr double kImageDpi = 72.0;  // as the BMP's 2834 pixels per metre

struct ImagingLibrary {
  decltype(&::WICCreateImagingFactory_Proxy) create_factory;
  decltype(&::CreateStreamOnHGlobal) create_stream;
};

// The three identifiers the encoder needs, as wincodec.h gives them. Naming
// them here keeps out the import library's object of every WIC identifier,
// some 3 KB of the program.
constexpr GUID kPngContainer = {
    0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf}};
constexpr GUID kFourBitsIndexed = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x03}};
constexpr GUID kEightBitsIndexed = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x04}};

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

// What the encoder needs of a BMP file image, read field by field: the header
// of a file image sits at no aligned address.
struct ImageLayout {
  UINT width, height, bitsPerPixel, colours;
  uint32_t pixelOffset, rowBytes;
};

bool ReadLayout(const uint8_t* image, ImageLayout* layout) {
  const uint8_t* info = image + kInfoHeaderOffset;
  layout->width = ReadLittleEndian32(info + 4);
  layout->height = ReadLittleEndian32(info + 8);
  layout->bitsPerPixel = ReadLittleEndian16(info + 14);
  layout->colours = ReadLittleEndian32(info + 32);
  layout->pixelOffset = ReadLittleEndian32(image + kBfOffBitsOffset);
  layout->rowBytes = (layout->width * layout->bitsPerPixel + 31) / 32 * 4;
  return (layout->bitsPerPixel == 4 || layout->bitsPerPixel == 8) && layout->colours > 0 &&
         layout->colours <= (1u << layout->bitsPerPixel);
}

HRESULT SetImagePalette(IWICImagingFactory* factory, const uint8_t* image,
                        const ImageLayout& layout, IWICBitmapFrameEncode* frame) {
  WICColor colours[kMaxPictureColours];
  for (UINT i = 0; i < layout.colours; ++i) {
    const uint8_t* quad = image + kColourTableOffset + 4 * i;  // blue, green, red, 0
    colours[i] = 0xFF000000u | WICColor(quad[2]) << 16 | WICColor(quad[1]) << 8 | quad[0];
  }
  IWICPalette* palette = nullptr;
  HRESULT result = factory->CreatePalette(&palette);
  if (SUCCEEDED(result)) result = palette->InitializeCustom(colours, layout.colours);
  if (SUCCEEDED(result)) result = frame->SetPalette(palette);
  Release(palette);
  return result;
}

// The BMP's rows go bottom-up and PNG's top-down; at 4 bits both hold two pixels
// a byte, the left one in the high nibble, so each row is handed over as it is.
HRESULT WriteImageRows(const uint8_t* image, const ImageLayout& layout,
                       IWICBitmapFrameEncode* frame) {
  HRESULT result = S_OK;
  const UINT used = (layout.width * layout.bitsPerPixel + 7) / 8;
  for (UINT y = 0; y < layout.height && SUCCEEDED(result); ++y) {
    const uint32_t row = layout.pixelOffset + layout.rowBytes * (layout.height - 1 - y);
    result = frame->WritePixels(1, used, used, const_cast<BYTE*>(image + row));
  }
  return result;
}

HRESULT WritePng(IWICImagingFactory* factory, const uint8_t* image, IStream* stream) {
  ImageLayout layout;
  if (!ReadLayout(image, &layout)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  HRESULT result = factory->CreateEncoder(kPngContainer, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(result)) result = frame->Initialize(options);
  if (SUCCEEDED(result)) result = frame->SetSize(layout.width, layout.height);
  if (SUCCEEDED(result)) result = frame->SetResolution(kImageDpi, kImageDpi);
  const WICPixelFormatGUID wanted = layout.bitsPerPixel == 4 ? kFourBitsIndexed : kEightBitsIndexed;
  WICPixelFormatGUID format = wanted;
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  // An encoder may answer with a format of its own; the rows are only ever in this one.
  if (SUCCEEDED(result) && !IsEqualGUID(format, wanted))
    result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (SUCCEEDED(result)) result = SetImagePalette(factory, image, layout, frame);
  if (SUCCEEDED(result)) result = WriteImageRows(image, layout, frame);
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

bool EncodeImagePng(const uint8_t* image, void** bytes, DWORD* size) {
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
