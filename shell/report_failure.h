// Telling the user what could not be done to a file.
#ifndef MIRN_SHELL_REPORT_FAILURE_H
#define MIRN_SHELL_REPORT_FAILURE_H

#include <windows.h>

// Tells the user, in a message box owned by the viewer, what could not be done
// to which file, and the system's reason for the error code.
void ReportFileFailure(const char* what, const char* path, DWORD error);

#endif
