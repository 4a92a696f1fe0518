// The registry of screen forms: each form is one descriptor, and one routine
// tells which form a file is, bare or behind a Hobeta or +3DOS header. The
// viewer and mirn-convert both ask it, so they cannot disagree on a file.
#ifndef MIRN_CORE_FORMS_SCREEN_FORMAT_H
#define MIRN_CORE_FORMS_SCREEN_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/picture/picture.h"

// What a renderer is asked for. palette is the viewer's selection (1, 2, any
// other value 3); forms with colours of their own ignore it. flashPhase 1 shows
// flash cells with ink and paper exchanged. frame chooses, in a form of several
// screens shown in turn, one of them (0 to frames - 1); kBlendFrames asks for
// what the eye sees of them together.
struct RenderOptions {
  int palette = 1;
  int flashPhase = 0;
  int frame = kBlendFrames;
  static constexpr int kBlendFrames = -1;
};

// A form's body is what follows any wrapper header: the bytes its renderer reads.
struct ScreenFormat {
  const char* name;        // short, for messages and help: "standard", "ULAplus"
  const char* extensions;  // its usual extensions, lower case, ';' between: "scr"
  // Bodies of exactly this many bytes are of this form; 0 for a form that only
  // its probe proves, whatever its size. A form with both has this size and
  // its header too.
  uint32_t bytes;
  // True when the body's own header proves the form; null for a form known by
  // size. head holds the body's first bytes (up to kFormHeadBytes, fewer when
  // the body is shorter), bodyBytes its whole length.
  bool (*probe)(const uint8_t* head, size_t headBytes, uint64_t bodyBytes);
  // A form that shares its size with another is chosen only when the file's
  // extension is one of its own.
  bool byExtension;
  // The rendered picture; for a form whose header gives the size, the largest.
  int width, height;
  // How many times the viewer shows each picture line, so that a picture of
  // 512 columns keeps the Spectrum's shape.
  int lineRepeat;
  int colours;  // palette entries the picture uses: 16 at most means 4 bits a pixel
  // How many screens the form shows in turn, each alone when asked for by
  // RenderOptions::frame: 2 for the gigascreen-like forms, 3 for tricolour
  // (red, green, blue); 1 for a still picture.
  int frames;
  // True, with the smallest rectangle around them, when the body has cells that
  // flash (bounds may be null); null for a form without a flash bit.
  bool (*findFlash)(const uint8_t* body, size_t bodyBytes, PixelBounds* bounds);
  void (*render)(const uint8_t* body, size_t bodyBytes, const RenderOptions& options, Picture* out);
};

enum class ScreenWrapper { kBare, kHobeta, kPlus3Dos };

struct IdentifiedScreen {
  const ScreenFormat* format;
  ScreenWrapper wrapper;
  uint32_t bodyOffset;  // where the body begins in the file
  uint32_t bodyBytes;
};

// No form shows more screens in turn.
constexpr int kMostFormFrames = 3;

constexpr uint32_t kHobetaHeaderBytes = 17;
constexpr uint32_t kPlus3DosHeaderBytes = 128;
// Form headers that prove a form lie within this many bytes of the body's start.
constexpr uint32_t kFormHeadBytes = 256;
// No form's body is larger: a form that its header proves keeps within it. The
// largest is a picture of 255 x 255 character cells of two frames, 18 bytes a
// cell behind a 7-byte header: 1,170,457 bytes.
constexpr uint32_t kLargestScreenBody = 0x120000;
// What identification reads of any file at most: a wrapper and a form header.
constexpr uint32_t kIdentifyHeadBytes = kPlus3DosHeaderBytes + kFormHeadBytes;

// Every form, in the order identification tries them.
const ScreenFormat* const* ScreenFormats(size_t* count);

// The form of a file: a wrapper header is unwrapped first; then a form whose
// header proves it, then the body's size, and where forms share a size, the
// extension of name (which may be null or a whole path). Reads at most
// kIdentifyHeadBytes. False when the file is no screen.
bool IdentifyScreen(const ByteSource& file, const char* name, IdentifiedScreen* out);

// The same over a file in memory.
bool IdentifyScreenBytes(const uint8_t* file, size_t size, const char* name, IdentifiedScreen* out);

// True when a file of this size could be a screen of some form, so that a
// listing can turn every other file away before opening it. Forms known by
// their header alone allow any size.
bool MayBeScreenSize(uint64_t size);

// The same for a listed file, before it is opened: a fixed size of some form,
// or the extension of a form that its header proves, within that form's bounds.
bool MayBeScreenFile(const char* name, uint64_t size);

// The disk rule, for a file of a disk's catalogue once identified: a disk's
// screens are its standard screens, and a file of another form only when its
// own header proves the form or its name has the form's extension. A length
// alone, a catalogue's or a wrapper header's, makes no other file a picture:
// disks are full of data files of a gallery form's length.
bool IsDiskScreen(const IdentifiedScreen& screen, const char* name);

// The same rule before a file is read, for a file that cannot be: true when
// its length alone would make it a disk's screen, the standard screen's or a
// length of a form known by size whose extension its name has.
bool IsDiskScreenByName(const char* name, uint64_t bytes);

// A +3DOS header: its signature and checksum, whatever length it states.
bool IsPlus3DosHeader(const uint8_t* header);
// The file length a +3DOS header states, the header's 128 bytes included.
uint32_t Plus3DosFileBytes(const uint8_t* header);

// The largest body any form has, and the largest screen file with its wrapper.
uint32_t LargestScreenBody();
uint32_t LargestScreenFile();

// Short names for messages: "bare", "Hobeta", "+3DOS".
const char* ScreenWrapperName(ScreenWrapper wrapper);

// The standard screen: the Spectrum's 6912-byte display file.
extern const ScreenFormat kStandardScreen;

#endif
