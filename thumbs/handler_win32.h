// The handlers' pieces inside the DLL: their classes, the module-wide count
// that decides when the DLL may go, the objects Explorer asks for, and their
// registration.
#ifndef MIRN_THUMBS_HANDLER_WIN32_H
#define MIRN_THUMBS_HANDLER_WIN32_H

#include <windows.h>
#include <ole2.h>

#include "core/byte_source.h"
#include "thumbs/class_id.h"
#include "thumbs/thumbnail_picture.h"

// Every live object of the DLL (the class factory's references included) and
// every LockServer lock counts once.
void RetainModule();
void ReleaseModule();
bool IsModuleInUse();

// The DLL itself, for its window class and its registered path.
HMODULE ThisModule();

// A new thumbnail provider or preview handler, as the interface riid.
HRESULT CreateThumbnailProvider(REFIID riid, void** object);
HRESULT CreatePreviewHandler(REFIID riid, void** object);

// Per-user registration of both handlers, under HKEY_CURRENT_USER.
HRESULT RegisterHandlers(HMODULE module);
HRESULT UnregisterHandlers(HMODULE module);

// A stream read at offsets, with the name and size it reports.
constexpr size_t kStreamNameBytes = 3 * MAX_PATH;
struct StreamFile {
  char name[kStreamNameBytes];  // UTF-8; empty for a stream with no name
  ByteSource source;
};
bool OpenStreamFile(IStream* stream, StreamFile* out);

// A 32-bit top-down DIB of this size, as both handlers draw into.
BITMAPINFO TopDownBitmapInfo(ThumbnailSize size);

// The palette the viewer last stored for the user, or its default.
int ReadStoredPalette();

#endif
