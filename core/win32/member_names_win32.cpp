// The comparison of a zip's member names that the viewer and the thumbnails
// share, so that both put a zip's members in one order.
#include "core/win32/win32_io.h"

namespace {

// Characters after which a comparison may start afresh: what two names share
// up to one of them weighs the same in both, at every level of the system's
// comparison, so only what follows decides.
bool IsCut(char c) {
  return c == ' ' || c == '/';
}

bool IsAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// Names longer than this are compared by what fits: the system fills the
// room before it says that the name needs more.
constexpr int kComparedUnits = 1024;

void Widen(const char* name, WCHAR* wide) {
  if (!MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, kComparedUnits))
    wide[kComparedUnits - 1] = 0;
}

}  // namespace

int CompareMemberNames(const char* a, const char* b) {
  // Names of one folder share a long start, and the system's comparison costs
  // by the character: it is asked about the rest after the last separator they
  // share, where both go on in plain ASCII, which nothing can join to what
  // came before.
  size_t cut = 0;
  for (size_t i = 0; a[i] && a[i] == b[i]; ++i)
    if (IsCut(a[i]) && IsAscii(a[i + 1]) && IsAscii(b[i + 1])) cut = i + 1;
  WCHAR wideA[kComparedUnits], wideB[kComparedUnits];
  Widen(a + cut, wideA);
  Widen(b + cut, wideB);
  return lstrcmpiW(wideA, wideB);
}
