// A file's thumbnail as a PNG file image: its first page in core's order (a
// zip's first member by name, a disk's first 'C' screen, a tape's first
// screen), as the viewer shows it at zoom 1 in palette 1, fitted to a side.
#ifndef MIRN_THUMBS_LINUX_FILE_THUMBNAIL_H
#define MIRN_THUMBS_LINUX_FILE_THUMBNAIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/picture/picture.h"

// True for a file that may carry a screen's name but is another machine's:
// a Windows program ("MZ", a screensaver named .scr) or a Commodore tape
// ("C64-TAPE-RAW", named .tap). start holds the file's first bytes, or all of
// a shorter file.
bool IsForeignFile(const uint8_t* start, size_t bytes);

// The shown picture fitted to side (thumbs/thumbnail_picture.h) as a PNG: at
// zoom 1 or a whole factor, indexed in the picture's own colours; reduced, in
// true colour.
bool EncodeThumbnailPng(const Picture& shown, int side, std::vector<uint8_t>* png,
                        std::string* problem);

// The thumbnail of a file called name (its extension tells its kind), or
// false with the problem in a few words: a foreign file, one that shows no
// screen, or one whose picture cannot be fitted.
bool MakeFileThumbnail(const ByteSource& file, const char* name, int side,
                       std::vector<uint8_t>* png, std::string* problem);

#endif
