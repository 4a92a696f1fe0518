// The window shell's state and the requests left in it.
#include "shell/shell_state.h"

ShellState gShell;

void RequestRefresh() {
  gShell.refreshRequested = true;
}
void RequestShellTarget(const char* target) {
  gShell.shellTarget = target;
}
