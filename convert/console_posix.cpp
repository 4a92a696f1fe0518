// Messages on a POSIX standard error: the bytes as they are.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "convert/console.h"

namespace {

constexpr int kDefaultTerminalColumns = 80;

}  // namespace

void PrepareConsole() {}

void RestoreConsole() {}

bool ErrorsGoToTerminal() {
  return isatty(STDERR_FILENO);
}

int TerminalColumns() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultTerminalColumns;
}

bool WriteErrorText(const std::string& text) {
  return !(std::fputs(text.c_str(), stderr) < 0 && errno == EPIPE);
}
