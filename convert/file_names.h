// Names as the file system of the outputs takes them: which two it holds for
// one, which it keeps for its devices, and which a wildcard of the command line
// matches. The rules are pure; each system's part says which of them it follows.
#ifndef MIRN_CONVERT_FILE_NAMES_H
#define MIRN_CONVERT_FILE_NAMES_H

#include <cstdint>
#include <string>

// Below 0, 0 or above 0 as a comes before, is or comes after b, where 0 means
// that the file system takes the two for one name: on Linux, letters A to Z
// in either case, so that a collection's outputs are named alike on every
// system; on Windows, the system's own comparison without case
// (CompareStringOrdinal), which folds every alphabet's letters as NTFS does.
int CompareOutputNames(const std::string& a, const std::string& b);

// Whether the file system takes two characters (code points) for one, by the
// same rule.
bool SameNameCharacter(uint32_t a, uint32_t b);

// The name an output file or folder takes on this system: on Windows, one
// whose part before its first dot is a device's is changed by AvoidDeviceName.
std::string UsableFileName(const std::string& name);

// True for the names Windows keeps for its devices, in any case: nul, con, prn,
// aux, com1 to com9 and lpt1 to lpt9.
bool IsDosDeviceName(const std::string& text);

// The name with '_' after its part before the first dot (spaces at that part's
// end aside) when that part is a device's name: "nul.png" becomes "nul_.png".
// Any other name is returned as it is.
std::string AvoidDeviceName(const std::string& name);

// True when a name holds '*' or '?', which no Windows file name holds.
bool HasWildcard(const std::string& name);

// Whether the name matches the pattern: '*' any run of characters, '?' any
// one, and every other character one that SameNameCharacter takes for it. A
// pattern ending in ".*" also matches a name without an extension ("x.*"
// matches "x"), as Windows' own tools match.
bool MatchesWildcard(const std::string& pattern, const std::string& name);

#endif
