// The viewer state's contact with Windows: reading screen files, the settings
// value in the registry, and the directory search for Next and Prev.
#ifndef MIRN_CORE_WIN32_IO_H
#define MIRN_CORE_WIN32_IO_H

#include <windows.h>

#include <cstdint>

// A file recognised as a screen, left open, and where its screen bytes begin.
struct ScreenProbe {
  HANDLE file;
  uint32_t offset;
};

// Opens the file unshared and recognises it. On false nothing is left open.
// The caller closes the file of a true result.
bool ProbeScreenFile(const char* path, ScreenProbe* probe);

// On true the screen bytes are pending and the viewer is loaded; on false the
// viewer state is untouched.
bool ReadScreenFile(const char* path);

void LoadSettings();
void SaveSettings();

// The Flash choice: on only for a REG_DWORD of exactly 1.
void LoadFlashChoice();
void SaveFlashChoice();

// The neighbour of the current file in the process's current directory, by name
// in direction kNext or kPrev; false when there is none. name is kPathBytes.
bool FindNeighbourFile(int direction, const char* currentName, char* name);

#endif
