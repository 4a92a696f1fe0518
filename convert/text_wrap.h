// Help text laid out for a terminal of a given width.
#ifndef MIRN_CONVERT_TEXT_WRAP_H
#define MIRN_CONVERT_TEXT_WRAP_H

#include <cstddef>
#include <string>

// Each paragraph (a line of text) broken into lines of at most width
// characters at its spaces; a word longer than that stands on a line of its own.
std::string WrapText(const std::string& text, size_t width);

#endif
