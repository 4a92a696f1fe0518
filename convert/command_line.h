// The command line of mirn-convert, parsed and run.
#ifndef MIRN_CONVERT_COMMAND_LINE_H
#define MIRN_CONVERT_COMMAND_LINE_H

// The exit status of the whole program.
int RunCommandLine(int argc, char** argv);

#endif
