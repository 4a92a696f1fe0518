// Zip names in any charset iconv converts from; code page 437, core's own
// table, by default, since DOS and Western Windows archivers wrote it.
#include <iconv.h>

#include <cstdint>

#include "convert/names_charset.h"
#include "core/archives/zip_names.h"

namespace {

// glibc's name for the characters of wchar_t: UCS-4 in the machine's order.
constexpr char kCharacters[] = "WCHAR_T";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
const size_t kConversionFailed = static_cast<size_t>(-1);

std::string gCharset;  // set before any worker starts, then only read

// A converter keeps its state between calls: each worker thread has its own.
struct ThreadConverter {
  iconv_t handle = kNoConverter;
  ~ThreadConverter() {
    if (handle != kNoConverter) iconv_close(handle);
  }
};

size_t DecodeWithIconv(const uint8_t* bytes, size_t count, wchar_t* characters) {
  thread_local ThreadConverter converter;
  if (converter.handle == kNoConverter)
    converter.handle = iconv_open(kCharacters, gCharset.c_str());
  if (converter.handle == kNoConverter) return 0;
  iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);  // from the initial shift state
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = count;
  char* out = reinterpret_cast<char*>(characters);
  const size_t room = count * sizeof(wchar_t);
  size_t outLeft = room;
  if (iconv(converter.handle, &in, &inLeft, &out, &outLeft) == kConversionFailed ||
      iconv(converter.handle, nullptr, nullptr, &out, &outLeft) == kConversionFailed)
    return 0;
  return (room - outLeft) / sizeof(wchar_t);
}

}  // namespace

const char kNamesCharsetHelp[] =
    "any charset iconv knows (cp866, koi8-r, shift_jis); default: cp437";

bool KnowsNamesCharset(const std::string& charset) {
  const iconv_t probe = iconv_open(kCharacters, charset.c_str());
  if (probe == kNoConverter) return false;
  iconv_close(probe);
  return true;
}

void UseNamesCharset(const std::string& charset) {
  gCharset = charset;
  SetZipOemDecoder(charset.empty() ? nullptr : DecodeWithIconv);
}
