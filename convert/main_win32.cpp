// mirn-convert for Windows: the same program, given its arguments as the
// system keeps them (UTF-16) and passing them on as UTF-8.
#include <cwchar>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "convert/console.h"
#include "convert/system_win32.h"

// Neither Command Prompt nor PowerShell expands "screens\*.scr" as a POSIX shell
// does. The program expands each wildcard itself, against long names alone
// (CollectInputFiles), so the C runtime's own expansion, which matches 8.3
// names too, is left off.
extern "C" {
int _dowildcard = 0;
}

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8Text(argv[i], std::wcslen(argv[i])));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const int status = RunCommandLine(argc, pointers.data());
  RestoreConsole();
  return status;
}
