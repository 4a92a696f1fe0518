// The signals that stop a run: one thread waits for them and tells the workers,
// which stop between files, so that a stopped run leaves only whole outputs
// behind without any work in a signal handler.
#ifndef MIRN_CONVERT_SIGNALS_H
#define MIRN_CONVERT_SIGNALS_H

#include <cstddef>

// Blocks the stop signals in this thread, and so in every thread made after,
// and starts the thread that waits for them. Nested calls only count.
void StartSignalWatch();
// Ends that thread and restores the signal mask, at the last nested call.
void FinishSignalWatch();

// The signal that stopped the run, or 0.
int StopSignal();
bool StopRequested();

// Stops the run as that signal would have.
void RequestStop(int signal);

// Stops the run as a write into a pipe whose reader has gone would have.
void StopForClosedPipe();

// How --help tells that status, in parentheses.
extern const char kStopStatusHelp[];

// The exit status of a run that a stop ended: 128 + the signal's number on a
// POSIX system; on Windows that of a console program that Ctrl+C ended
// (STATUS_CONTROL_C_EXIT).
int StopStatus();

// What a stop must also reach, called on the thread that asks for it: once at
// once when a stop was asked for already. A null listener is none. When this
// returns, the listener it replaced is not running and is never called again,
// so that what its context points at may end.
using StopListener = void (*)(void* context);
void ListenForStop(StopListener listener, void* context);

// Ends the process by the signal, as it would have ended without the watch:
// its default action restored and the signal raised again, so that whoever
// started the run sees it killed by the signal. Returns only for a signal
// whose default action does not end a process.
void EndBySignal(int signal);

// For the tests of a stopped run, which need it stopped at a known point by a
// real signal: after this many outputs the run sends itself the signal, and the
// worker that sent it waits for the stop. Only a test build calls it.
void ArmTestStop(size_t afterConverted, int signal);
// Called with the number of outputs so far, at each new one.
void NoteConverted(size_t converted);

#endif
