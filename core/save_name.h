// The file name that the Save dialog suggests for the picture on show.
#ifndef MIRN_CORE_SAVE_NAME_H
#define MIRN_CORE_SAVE_NAME_H

constexpr char kBmpExtension[] = ".bmp";

// The title up to the first '.' after its first character, then ".bmp", into
// out (kPathBytes). A base too long to leave room for ".bmp" is shortened.
void SuggestSaveName(const char* title, char* out);

#endif
