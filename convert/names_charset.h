// The charset of the zip member names that say nothing of theirs, as
// --names-charset names it: the last step of core's rule for zip names
// (core/archives/zip_names.h), after the UTF-8 flag, Info-ZIP's Unicode Path
// and names that are UTF-8 themselves. Each system has its own conversion.
#ifndef MIRN_CONVERT_NAMES_CHARSET_H
#define MIRN_CONVERT_NAMES_CHARSET_H

#include <string>

// What --help says of the option: its values and its default.
extern const char kNamesCharsetHelp[];

// True when this system converts names from the charset: on Linux any that
// iconv knows (cp866, koi8-r), on Windows a code page (cp866 or 866).
bool KnowsNamesCharset(const std::string& charset);

// Reads such names in the charset from now on; empty, in the system's default.
// Called once, before any archive is read.
void UseNamesCharset(const std::string& charset);

#endif
