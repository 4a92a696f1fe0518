// The comparison of a zip's member names that the viewer and the thumbnails
// share, so that both put a zip's members in one order.
#include "core/command_line.h"
#include "core/win32_io.h"

int CompareMemberNames(const char* a, const char* b) {
  WCHAR wideA[kPathBytes], wideB[kPathBytes];
  // A name too long for the room is compared by what fits; one that is not
  // UTF-8 at all falls back on its bytes.
  if (!MultiByteToWideChar(CP_UTF8, 0, a, -1, wideA, kPathBytes)) wideA[kPathBytes - 1] = 0;
  if (!MultiByteToWideChar(CP_UTF8, 0, b, -1, wideB, kPathBytes)) wideB[kPathBytes - 1] = 0;
  wideA[kPathBytes - 1] = wideB[kPathBytes - 1] = 0;
  return lstrcmpiW(wideA, wideB);
}
