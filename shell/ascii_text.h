// The program's own ASCII texts as the wide functions of Windows take them.
#ifndef MIRN_SHELL_ASCII_TEXT_H
#define MIRN_SHELL_ASCII_TEXT_H

#include <cstddef>

// The program's own texts (captions, the dialogs' filters) are ASCII: each
// byte, the zeros between a filter's captions and patterns included, is one unit.
inline void WidenAscii(const char* text, size_t bytes, wchar_t* wide) {
  for (size_t i = 0; i < bytes; ++i) wide[i] = wchar_t(text[i]);
}

#endif
