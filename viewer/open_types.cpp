// The Open dialog's filter from the tables of forms and containers.
#include "viewer/open_types.h"

#include <cstring>

#include "core/container.h"
#include "core/forms/screen_format.h"

namespace {

struct FilterWriter {
  char* out;
  size_t size, used;
  bool fits;
};

void Put(FilterWriter* w, const char* text, size_t length) {
  if (!w->fits || w->used + length > w->size) {
    w->fits = false;
    return;
  }
  std::memcpy(w->out + w->used, text, length);
  w->used += length;
}

void PutText(FilterWriter* w, const char* text) {
  Put(w, text, std::strlen(text));
}

// Appends "*.a;*.b" for each extension of a ';' list not already in patterns.
void PutPatterns(const char* extensions, char* patterns, size_t size) {
  for (const char* p = extensions; *p;) {
    const char* end = std::strchr(p, ';');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    char pattern[32] = "*.";
    if (n + 3 < sizeof pattern) {
      std::memcpy(pattern + 2, p, n);
      pattern[n + 2] = 0;
      // A pattern already listed, or one the screen files' type has, is not repeated.
      char bounded[40];
      std::strcpy(bounded, ";");
      std::strcat(bounded, pattern);
      std::strcat(bounded, ";");
      char listed[kOpenFilterBytes + 2] = ";";
      std::strcat(listed, patterns);
      std::strcat(listed, ";");
      char screens[sizeof kScreenFilesPattern + 2] = ";";
      std::strcat(screens, kScreenFilesPattern);
      std::strcat(screens, ";");
      if (!std::strstr(listed, bounded) && !std::strstr(screens, bounded) &&
          std::strlen(patterns) + n + 4 < size) {
        if (*patterns) std::strcat(patterns, ";");
        std::strcat(patterns, pattern);
      }
    }
    p += n + (end ? 1 : 0);
  }
}

void PutType(FilterWriter* w, const char* caption, const char* patterns) {
  if (!*patterns) return;
  PutText(w, caption);
  PutText(w, " (");
  PutText(w, patterns);
  PutText(w, ")");
  Put(w, "", 1);
  PutText(w, patterns);
  Put(w, "", 1);
}

}  // namespace

bool MakeOpenFilter(char* out, size_t size) {
  FilterWriter w = {out, size, 0, true};
  PutText(&w, kScreenFilesType);
  Put(&w, "", 1);
  PutText(&w, kScreenFilesPattern);
  Put(&w, "", 1);

  char patterns[kOpenFilterBytes / 2] = "";
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  for (size_t i = 0; i < count; ++i) PutPatterns(forms[i]->extensions, patterns, sizeof patterns);
  PutType(&w, kOtherFormsType, patterns);

  patterns[0] = 0;
  const ContainerFormat* const* containers = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i)
    PutPatterns(containers[i]->extensions, patterns, sizeof patterns);
  PutType(&w, kContainersType, patterns);

  PutText(&w, kAllFilesType);
  Put(&w, "", 1);
  Put(&w, "*.*", 4);
  Put(&w, "", 1);
  return w.fits;
}
