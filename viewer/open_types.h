// The types the Open dialog offers, made from the tables of forms and
// containers: screen files first, as they always were, then the further
// forms, then tapes, disks and snapshots, and "All Files" last.
#ifndef MIRN_VIEWER_OPEN_TYPES_H
#define MIRN_VIEWER_OPEN_TYPES_H

#include <cstddef>

constexpr char kScreenFilesType[] = "ZX Screen Files (*.scr;*.$c)";
constexpr char kScreenFilesPattern[] = "*.scr;*.$c";
constexpr char kOtherFormsType[] = "Other screen forms";
constexpr char kContainersType[] = "Tapes, disks and snapshots";
constexpr char kAllFilesType[] = "All Files";
constexpr size_t kOpenFilterBytes = 1024;

// The dialog's filter: pairs of a caption and its patterns, each ending in a
// zero, and one more zero after the last pair. False when it does not fit.
bool MakeOpenFilter(char* out, size_t size);

#endif
