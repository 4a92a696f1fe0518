// Telling the user what could not be done to a file, and why.
#include "shell/report_failure.h"

#include "core/win32/win32_io.h"
#include "shell/ascii_text.h"
#include "shell/shell_state.h"

namespace {

constexpr char kMessageCaption[] = "Mirn";

}  // namespace

void ReportFileFailure(const char* what, const char* path, DWORD error) {
  static wchar_t reason[512];
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                      reason, sizeof reason / sizeof reason[0], nullptr))
    wsprintfW(reason, L"Error 0x%08lX.", static_cast<unsigned long>(error));
  // The path may be as long as the system allows: the text is put together
  // here, not by wsprintf, which stops at 1024 characters.
  static wchar_t text[kWidePathUnits + 1024];
  wchar_t* end = text;
  for (const char* p = what; *p; ++p) *end++ = wchar_t(*p);
  *end++ = L'\n';
  if (!WidenText(path, end, kWidePathUnits)) *end = 0;
  end += lstrlenW(end);
  *end++ = L'\n';
  *end++ = L'\n';
  lstrcpyW(end, reason);
  wchar_t caption[sizeof kMessageCaption];
  WidenAscii(kMessageCaption, sizeof kMessageCaption, caption);
  MessageBoxW(gShell.window, text, caption, MB_OK | MB_ICONERROR);
}
