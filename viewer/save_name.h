// The file name that the Save dialog suggests for the picture on show.
#ifndef MIRN_VIEWER_SAVE_NAME_H
#define MIRN_VIEWER_SAVE_NAME_H

#include <cstddef>
#include <cstdint>

constexpr char kBmpExtension[] = ".bmp";
constexpr char kPngExtension[] = ".png";

// The types of the Save dialog, as its filter index counts them.
constexpr int kSaveAsBmp = 1;
constexpr int kSaveAsPng = 2;

// The title up to the first '.' after its first character, then ".bmp", into
// out (kPathBytes). A base too long to leave room for ".bmp" is shortened.
void SuggestSaveName(const char* title, char* out);

// Writes n in decimal at out, with no terminating zero; returns the characters
// written (at most 10).
size_t WriteDecimal(uint32_t n, char* out);

// The same for one page of a file of several: with number > 0, "-number" goes
// before ".bmp", as mirn-convert --all numbers a tape's or a disk's screens
// ("Game.trd", 2 gives "Game-2.bmp"). 0 gives SuggestSaveName's name.
// Of title, only its first titleChars characters are read.
void SuggestPageSaveName(const char* title, uint32_t number, char* out,
                         size_t titleChars = SIZE_MAX);

// True when a saved name and the dialog's chosen type ask for a PNG: a name
// ending in ".png" does whatever the type, one ending in ".bmp" never does, any
// other follows the type.
bool SavesAsPng(const char* path, int filterIndex);

#endif
