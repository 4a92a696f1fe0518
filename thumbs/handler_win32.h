// The thumbnail handler's pieces inside the DLL: its class, the module-wide
// count that decides when the DLL may go, the object Explorer asks for, and
// the registration of both.
#ifndef MIRN_THUMBS_HANDLER_WIN32_H
#define MIRN_THUMBS_HANDLER_WIN32_H

#include <windows.h>
#include <ole2.h>

#include "core/byte_source.h"
#include "thumbs/class_id.h"

// Every live object of the DLL (the class factory's references included) and
// every LockServer lock counts once.
void RetainModule();
void ReleaseModule();
bool IsModuleInUse();

// A new thumbnail provider, as the interface riid.
HRESULT CreateThumbnailProvider(REFIID riid, void** object);

// Per-user registration under HKEY_CURRENT_USER\Software\Classes.
HRESULT RegisterThumbnailHandler(HMODULE module);
HRESULT UnregisterThumbnailHandler();

// A stream read at offsets, with the name and size it reports.
constexpr size_t kStreamNameBytes = 3 * MAX_PATH;
struct StreamFile {
  char name[kStreamNameBytes];  // UTF-8; empty for a stream with no name
  ByteSource source;
};
bool OpenStreamFile(IStream* stream, StreamFile* out);

// The palette the viewer last stored for the user, or its default.
int ReadStoredPalette();

#endif
