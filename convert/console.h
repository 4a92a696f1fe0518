// Where the run's messages go: standard error, a terminal or a console, a pipe
// or a file.
#ifndef MIRN_CONVERT_CONSOLE_H
#define MIRN_CONVERT_CONSOLE_H

#include <string>

// Readies standard error for the run's messages; once, before the first.
void PrepareConsole();
// Gives the console back as the program found it, for the programs run in it
// after; at the end.
void RestoreConsole();

// Whether standard error is a terminal that the progress bar may rewrite in
// place.
bool ErrorsGoToTerminal();

// The terminal's width in columns, or 80 when it says none.
int TerminalColumns();

// Writes UTF-8 text to standard error, in the user's characters where that is a
// console. False when its reader has gone (a closed pipe).
bool WriteErrorText(const std::string& text);

#endif
