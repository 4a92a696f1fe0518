// The directory search behind Next and Prev.
#include <cstring>

#include "core/command_line.h"
#include "core/neighbour.h"
#include "core/win32_io.h"

namespace {

int CompareNames(const char* a, const char* b) {
  return lstrcmpiA(a, b);
}

}  // namespace

bool FindNeighbourFile(int direction, const char* currentName, char* name) {
  NeighbourSearch search;
  BeginNeighbourSearch(&search, direction, currentName, CompareNames);
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  // The first entry counts too: in a drive's root folder it is a real file, not ".".
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      OfferNeighbourEntry(&search, entry.cFileName,
                          uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow);
  } while (FindNextFileA(find, &entry));
  FindClose(find);

  // A candidate that fails the probe (locked, or changed since the listing) is
  // passed over for the next nearest. A search that could not keep every
  // candidate might pick the wrong file, so it finds none.
  bool found = false;
  while (search.complete && !found && TakeNearestCandidate(&search, name)) {
    ScreenProbe probe;
    found = ProbeScreenFile(name, &probe);
    if (found) CloseHandle(probe.file);
  }
  EndNeighbourSearch(&search);
  if (!found) std::memset(name, 0, kPathBytes);
  return found;
}
