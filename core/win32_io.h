// Core's contact with Windows: reading screen files, the settings value in the
// registry, and the directory search for Next and Prev.
#ifndef MIRN_CORE_WIN32_IO_H
#define MIRN_CORE_WIN32_IO_H

#include <windows.h>

#include <cstdint>

#include "core/screen_file.h"
#include "core/settings.h"

// Opens the file unshared and reads its first screen into body
// (kLargestScreenBody bytes). False when it cannot be opened or holds none.
bool ReadScreenFileInto(const char* path, uint8_t* body, FileScreen* screen);

// True when the file can be opened unshared and holds a screen.
bool ProbeScreenFile(const char* path);

// The settings record and the Flash choice, read and written with one opening
// of the viewer's key. A missing or unreadable value leaves what the caller
// gave; the Flash value is written only when writeFlash is set.
void ReadStoredSettings(ViewerSettings* settings, bool* flash);
void StoreSettings(const ViewerSettings& settings, bool writeFlash, bool flash);

// The neighbour of the current file in the process's current directory, by name
// in direction kNext or kPrev; false when there is none. name is kPathBytes.
// The first call lists the folder and watches it; later calls in the same folder
// choose from that listing until the system reports a change there.
bool FindNeighbourFile(int direction, const char* currentName, char* name);

// The folder's first screen (end kPrev) or its last (kNext), by the rules of
// Next and Prev; false when there is none or the current file is that screen.
bool FindFolderEndFile(int end, const char* currentName, char* name);

// The same choice as FindNeighbourFile from a listing of its own, which is
// neither kept nor taken from what was kept.
bool FindNeighbourFileAfresh(int direction, const char* currentName, char* name);

// Drops what the last listing kept and closes the watch on its folder.
void ForgetFolderListing();

// True while a folder is watched for changes.
bool IsWatchingFolder();

// How many times Next, Prev, First and Last have listed a folder since start.
uint32_t FolderListingsMade();

#endif
