// PNG and GIF through the Windows Imaging Component, as the viewer's Save
// writes PNG. Each worker thread enters COM and keeps one factory and one
// memory stream for all its files.
#include <objbase.h>
#include <wincodec.h>

#include <atomic>
#include <cstring>

#include "convert/encoders.h"
#include "convert/system_win32.h"

namespace {

constexpr double kImageDpi = 72.0;
// The application extension that browsers read as "loop for ever".
constexpr uint8_t kLoopApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
constexpr uint8_t kLoopForEver[] = {3, 1, 0, 0, 0};
constexpr uint8_t kDisposeDoNot = 1;

std::atomic<size_t> gifsWithoutDelays{0};

template <typename Interface>
struct Owned {
  Interface* p = nullptr;
  ~Owned() {
    if (p) p->Release();
  }
  Interface** operator&() { return &p; }
  Interface* operator->() const { return p; }
};

// One thread's way into WIC, made at its first encoding and kept until the
// process ends: the workers end only with the run, and a destructor of a
// thread's own object that calls into COM as the thread ends is not safe with
// MinGW's threads.
struct Imaging {
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
};

Imaging& ThreadImaging() {
  static thread_local Imaging* imaging = nullptr;
  if (imaging) return *imaging;
  imaging = new Imaging;
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(joined) && joined != RPC_E_CHANGED_MODE) return *imaging;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&imaging->factory))))
    imaging->factory = nullptr;
  if (imaging->factory && FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &imaging->stream)))
    imaging->stream = nullptr;
  return *imaging;
}

std::string Failure(const char* step, HRESULT status) {
  char text[64];
  std::snprintf(text, sizeof text, "%s failed (0x%08lx)", step, static_cast<unsigned long>(status));
  return text;
}

// The pictures' palette as WIC keeps one.
HRESULT MakePalette(IWICImagingFactory* factory, const Picture& picture, IWICPalette** out) {
  WICColor colours[kMaxPictureColours];
  for (int i = 0; i < picture.colours; ++i)
    colours[i] = 0xFF000000u | (UINT(picture.palette[i].r) << 16) |
                 (UINT(picture.palette[i].g) << 8) | UINT(picture.palette[i].b);
  HRESULT status = factory->CreatePalette(out);
  if (SUCCEEDED(status)) status = (*out)->InitializeCustom(colours, UINT(picture.colours));
  return status;
}

// The stream emptied for the next file.
HRESULT RewindStream(IStream* stream) {
  ULARGE_INTEGER none = {};
  LARGE_INTEGER start = {};
  HRESULT status = stream->SetSize(none);
  if (SUCCEEDED(status)) status = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return status;
}

HRESULT CopyStream(IStream* stream, std::vector<uint8_t>* out) {
  LARGE_INTEGER none = {};
  ULARGE_INTEGER end = {};
  HRESULT status = stream->Seek(none, STREAM_SEEK_CUR, &end);
  if (FAILED(status)) return status;
  HGLOBAL memory = nullptr;
  status = GetHGlobalFromStream(stream, &memory);
  if (FAILED(status)) return status;
  const void* bytes = GlobalLock(memory);
  if (!bytes) return E_OUTOFMEMORY;
  const auto* first = static_cast<const uint8_t*>(bytes);
  out->assign(first, first + end.QuadPart);
  GlobalUnlock(memory);
  return S_OK;
}

// A frame of the encoder, sized, of the picture's palette and the format given.
HRESULT StartFrame(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, const Picture& picture,
                   WICPixelFormatGUID format, bool unfiltered, IWICBitmapFrameEncode** frame) {
  Owned<IPropertyBag2> properties;
  HRESULT status = encoder->CreateNewFrame(frame, &properties);
  if (SUCCEEDED(status) && unfiltered) {
    // Indexed Spectrum pictures gain next to nothing from filtering; the
    // Linux build writes them unfiltered too.
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(L"FilterOption");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI1;
    value.bVal = WICPngFilterNone;
    properties->Write(1, &option, &value);
  }
  if (SUCCEEDED(status)) status = (*frame)->Initialize(properties.p);
  if (SUCCEEDED(status)) status = (*frame)->SetSize(UINT(picture.width), UINT(picture.height));
  if (SUCCEEDED(status)) status = (*frame)->SetResolution(kImageDpi, kImageDpi);
  WICPixelFormatGUID given = format;
  if (SUCCEEDED(status)) status = (*frame)->SetPixelFormat(&given);
  if (SUCCEEDED(status) && given != format) status = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  Owned<IWICPalette> palette;
  if (SUCCEEDED(status)) status = MakePalette(factory, picture, &palette);
  if (SUCCEEDED(status)) status = (*frame)->SetPalette(palette.p);
  return status;
}

HRESULT SetBytes(IWICMetadataQueryWriter* writer, const wchar_t* name, const uint8_t* bytes,
                 size_t count) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_UI1 | VT_VECTOR;
  value.caub.cElems = ULONG(count);
  value.caub.pElems = const_cast<UCHAR*>(bytes);
  return writer->SetMetadataByName(name, &value);
}

HRESULT SetNumber(IWICMetadataQueryWriter* writer, const wchar_t* name, VARTYPE type,
                  unsigned number) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = type;
  if (type == VT_UI1)
    value.bVal = UCHAR(number);
  else
    value.uiVal = USHORT(number);
  return writer->SetMetadataByName(name, &value);
}

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>* out, std::string* error) {
  Imaging& imaging = ThreadImaging();
  if (!imaging.stream) {
    *error = "the Windows Imaging Component cannot be used";
    return false;
  }
  IWICImagingFactory* factory = imaging.factory;
  Owned<IWICBitmapEncoder> encoder;
  Owned<IWICBitmapFrameEncode> frame;
  const WICPixelFormatGUID format =
      picture.bitsPerPixel == 4 ? GUID_WICPixelFormat4bppIndexed : GUID_WICPixelFormat8bppIndexed;
  HRESULT status = RewindStream(imaging.stream);
  if (SUCCEEDED(status))
    status = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(status)) status = encoder->Initialize(imaging.stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(status)) status = StartFrame(factory, encoder.p, picture, format, true, &frame);
  if (SUCCEEDED(status))
    status =
        frame->WritePixels(UINT(picture.height), UINT(picture.RowBytes()),
                           UINT(picture.pixels.size()), const_cast<BYTE*>(picture.pixels.data()));
  if (SUCCEEDED(status)) status = frame->Commit();
  if (SUCCEEDED(status)) status = encoder->Commit();
  if (SUCCEEDED(status)) status = CopyStream(imaging.stream, out);
  if (FAILED(status)) *error = Failure("the PNG encoder", status);
  return SUCCEEDED(status);
}

bool EncodeGif(const Picture* frames, int frameCount, int delayCentiseconds,
               std::vector<uint8_t>* out, std::string* error) {
  Imaging& imaging = ThreadImaging();
  if (!imaging.stream) {
    *error = "the Windows Imaging Component cannot be used";
    return false;
  }
  IWICImagingFactory* factory = imaging.factory;
  Owned<IWICBitmapEncoder> encoder;
  HRESULT status = RewindStream(imaging.stream);
  if (SUCCEEDED(status))
    status = factory->CreateEncoder(GUID_ContainerFormatGif, nullptr, &encoder);
  if (SUCCEEDED(status)) status = encoder->Initialize(imaging.stream, WICBitmapEncoderNoCache);
  bool delaysSet = true;
  if (SUCCEEDED(status) && frameCount > 1) {
    Owned<IWICMetadataQueryWriter> whole;
    if (SUCCEEDED(encoder->GetMetadataQueryWriter(&whole))) {
      SetBytes(whole.p, L"/appext/Application", kLoopApplication, sizeof kLoopApplication);
      SetBytes(whole.p, L"/appext/Data", kLoopForEver, sizeof kLoopForEver);
    }
  }
  // Every frame has the first frame's palette, at 8 bits a pixel.
  const Picture& first = frames[0];
  std::vector<uint8_t> pixels(size_t(first.width) * size_t(first.height));
  for (int f = 0; SUCCEEDED(status) && f < frameCount; ++f) {
    const Picture& picture = frames[f];
    Owned<IWICBitmapFrameEncode> frame;
    status = StartFrame(factory, encoder.p, first, GUID_WICPixelFormat8bppIndexed, false, &frame);
    if (SUCCEEDED(status) && frameCount > 1) {
      Owned<IWICMetadataQueryWriter> writer;
      HRESULT asked = frame->GetMetadataQueryWriter(&writer);
      if (SUCCEEDED(asked))
        asked = SetNumber(writer.p, L"/grctlext/Delay", VT_UI2, UINT(delayCentiseconds));
      if (SUCCEEDED(asked)) SetNumber(writer.p, L"/grctlext/Disposal", VT_UI1, kDisposeDoNot);
      if (FAILED(asked)) delaysSet = false;
    }
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        pixels[size_t(y) * size_t(picture.width) + size_t(x)] =
            uint8_t(PictureIndexAt(picture, x, y));
    if (SUCCEEDED(status))
      status = frame->WritePixels(UINT(picture.height), UINT(picture.width), UINT(pixels.size()),
                                  pixels.data());
    if (SUCCEEDED(status)) status = frame->Commit();
  }
  if (SUCCEEDED(status)) status = encoder->Commit();
  if (SUCCEEDED(status)) status = CopyStream(imaging.stream, out);
  if (FAILED(status)) {
    *error = Failure("the GIF encoder", status);
    return false;
  }
  if (!delaysSet) gifsWithoutDelays.fetch_add(1);
  return true;
}

size_t GifsWithoutDelays() {
  return gifsWithoutDelays.load();
}
