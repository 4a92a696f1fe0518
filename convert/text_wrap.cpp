// Breaking paragraphs of help text at spaces.
#include "convert/text_wrap.h"

std::string WrapText(const std::string& text, size_t width) {
  std::string out;
  size_t lineStart = 0;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t newline = text.find('\n', begin);
    const size_t end = newline == std::string::npos ? text.size() : newline;
    size_t at = begin;
    while (at < end) {
      size_t wordEnd = text.find(' ', at);
      if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
      const std::string word = text.substr(at, wordEnd - at);
      if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
        out += '\n';
        lineStart = out.size();
      } else if (out.size() > lineStart) {
        out += ' ';
      }
      out += word;
      at = wordEnd + 1;
    }
    if (newline == std::string::npos) break;
    out += '\n';
    lineStart = out.size();
    begin = newline + 1;
  }
  return out;
}
