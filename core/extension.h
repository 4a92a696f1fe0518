// A file name's extension, as forms and containers are chosen by it.
#ifndef MIRN_CORE_EXTENSION_H
#define MIRN_CORE_EXTENSION_H

#include <cstddef>

// What follows the last '.' of the name's last component, or "" when none.
const char* ExtensionOf(const char* name);

// True when name's extension, in any case, is one of the list (lower case, ';'
// between: "tap;tzx"). A null name has none.
bool HasExtensionIn(const char* name, const char* extensions);

// The same for an extension as ExtensionOf gives it and its length, for a
// name asked about against many lists.
bool ExtensionIsIn(const char* extension, size_t length, const char* extensions);

#endif
