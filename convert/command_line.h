// The command line of mirn-convert, parsed and run.
#ifndef MIRN_CONVERT_COMMAND_LINE_H
#define MIRN_CONVERT_COMMAND_LINE_H

// The exit status of the whole program. A run that a signal stopped ends the
// process by that signal instead, once it has cleaned up.
int RunCommandLine(int argc, char** argv);

#endif
