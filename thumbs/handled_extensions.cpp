// The extensions of the form and container tables, each taken once.
#include "thumbs/handled_extensions.h"

#include <cstring>

#include "core/container.h"
#include "core/forms/screen_format.h"

namespace {

// A standard screen is .scr, and one behind a Hobeta header usually .$c.
constexpr const char* kScreenFileExtensions = "scr;$c";

void AddExtension(const char* name, size_t length, HandledExtensions* out) {
  if (length == 0 || length >= kExtensionBytes) return;
  for (size_t i = 0; i < out->count; ++i) {
    if (std::strlen(out->names[i]) == length && std::memcmp(out->names[i], name, length) == 0)
      return;
  }
  if (out->count == kMostHandledExtensions) return;
  std::memcpy(out->names[out->count], name, length);
  out->names[out->count][length] = '\0';
  ++out->count;
}

// A list is lower case with ';' between its extensions.
void AddExtensionList(const char* list, HandledExtensions* out) {
  while (list && *list) {
    const char* end = std::strchr(list, ';');
    const size_t length = end ? size_t(end - list) : std::strlen(list);
    AddExtension(list, length, out);
    list = end ? end + 1 : nullptr;
  }
}

}  // namespace

void ListHandledExtensions(HandledExtensions* out) {
  out->count = 0;
  AddExtensionList(kScreenFileExtensions, out);
  size_t forms = 0;
  const ScreenFormat* const* form = ScreenFormats(&forms);
  for (size_t i = 0; i < forms; ++i) AddExtensionList(form[i]->extensions, out);
  size_t containers = 0;
  const ContainerFormat* const* container = ContainerFormats(&containers);
  for (size_t i = 0; i < containers; ++i) AddExtensionList(container[i]->extensions, out);
}
