// The picture as a PNG file, made by the Windows Imaging Component, which is
// loaded only when a picture is first saved that way.
#ifndef MIRN_SHELL_PNG_IMAGE_H
#define MIRN_SHELL_PNG_IMAGE_H

#include <windows.h>

#include <cstdint>

// Encodes a BMP file image of 4 or 8 bits a pixel (its pixels and the colour
// table now in it) as the bytes of a PNG file. WIC is loaded on first use from the system folder.
// On true, *bytes (from HeapAlloc on GetProcessHeap) holds *size bytes; release with FreePngBytes.
// On false, GetLastError gives the reason.
bool EncodeImagePng(const uint8_t* image, void** bytes, DWORD* size);
void FreePngBytes(void* bytes);

#endif
