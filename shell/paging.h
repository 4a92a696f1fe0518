// The load of a path and the steps through its folder: the common load path,
// and the presses that wait for the folder's listing.
#ifndef MIRN_SHELL_PAGING_H
#define MIRN_SHELL_PAGING_H

#include "viewer/viewer_io.h"

// The common load path of Open, a drop and Next/Prev. path is a kPathBytes block.
// A picture loaded by a path of another folder makes that folder the one that
// Next and Prev page through.
void OpenScreenPath(const char* path, bool gotPath);

// The rest of that path once the screen read from path is pending.
void ShowReadScreen(const char* path);

// Makes the folder of a path, if it names one, the current directory.
void EnterFolderOf(const char* path);

// Lists the folder that Next would list on the listing thread, unless what was
// kept still holds it; once the window has the picture on show.
void ListFolderOnShow();

// A press of Next, Prev, First, Last, Next file or Prev file: taken now, or,
// while the folder is listed, once that listing has ended.
void StepTo(PagingStep step);

// The presses that came while the folder was listed, answered in turn once the
// listing has ended; called from the loop, after each message, so never inside
// a menu's, a message box's or a file dialog's modal loop.
void AnswerWaitingSteps();

// Forgets the presses still waiting for a listing: a picture of another folder came.
void DropWaitingSteps();

#endif
