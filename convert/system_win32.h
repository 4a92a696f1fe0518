// The converter's contact with Windows: its text is UTF-8 everywhere inside,
// UTF-16 at the wide API; its paths go to the API in the form that takes them
// past 260 characters; its errors are errno values where C has a word for them.
#ifndef MIRN_CONVERT_SYSTEM_WIN32_H
#define MIRN_CONVERT_SYSTEM_WIN32_H

#include <windows.h>

#include <cstdint>
#include <string>

// A system error code with no errno of its own is kept as this plus the code.
constexpr int kSystemErrorBase = 0x10000;

std::wstring WideText(const std::string& text);
std::string Utf8Text(const wchar_t* text, size_t length);

// The path as the wide API takes it at any length: made whole (against the
// current folder), with backslashes, its "." and ".." parts resolved, behind
// "\\?\" (or "\\?\UNC\" for a share). Every name in it is kept as it is, so
// that a listed name (one ending in a dot or a space, "nul.scr") opens that file.
std::wstring SystemPath(const std::string& path);

// The errno for a system error code, or kSystemErrorBase + the code.
int ErrorFromSystem(DWORD code);

// A FILETIME as nanoseconds since 1970, as the POSIX build counts times.
int64_t NanosecondsSince1970(FILETIME time);
int64_t NanosecondsSince1970(LARGE_INTEGER time);

#endif
