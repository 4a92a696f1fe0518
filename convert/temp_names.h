// The names of the files an output is written under until it is whole, where
// the file system has no unnamed files, and the leftovers of a run that ended
// before it could rename or remove them.
#ifndef MIRN_CONVERT_TEMP_NAMES_H
#define MIRN_CONVERT_TEMP_NAMES_H

#include <cstdint>
#include <string>

// Every such name begins so; a listing passes such files by.
constexpr char kTempPrefix[] = ".mirn-convert-";

// The prefix, this process's number and '-': what a temporary name in the
// folder begins with, before a part that makes it unique.
std::string TempNameStart(const std::string& folder);

// The process that made a temporary file, read off its name
// (".mirn-convert-<process>-<letters or digits>"); 0 for any other name.
int64_t TempNameProcess(const std::string& name);

// Removes the leftovers in a folder the run writes its outputs in: files of a
// temporary name whose process no longer runs on this machine, owned by this
// user, and last changed before the run began (runStartSeconds). A file of a
// run still going, here or on another machine sharing the folder, is younger
// than that or names a live process, and is kept.
void RemoveLeftovers(const std::string& folder, int64_t runStartSeconds);

// The same, once a folder: at the run's first output there.
void RemoveLeftoversOnce(const std::string& folder, int64_t runStartSeconds);

#endif
