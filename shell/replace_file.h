// Replacing a file whole, never leaving it half written.
#ifndef MIRN_SHELL_REPLACE_FILE_H
#define MIRN_SHELL_REPLACE_FILE_H

#include <windows.h>

// Puts bytes in the place of a file only once all of them are written: they go
// to a new file beside it first, so a failed write never costs the old file.
// On false, GetLastError gives the reason.
bool ReplaceFileContents(const char* target, const void* bytes, DWORD size);

#endif
