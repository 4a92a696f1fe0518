// The Open and Save dialogs of the viewer, driven from outside its process.
#ifndef MIRN_TESTS_E2E_DIALOG_SUPPORT_H
#define MIRN_TESTS_E2E_DIALOG_SUPPORT_H

#include "tests/e2e/e2e_support.h"

namespace e2e {

constexpr int kFileNameCombo = 0x47C;  // cmb13 of the Explorer-style dialogs
constexpr int kFileNameEdit = 0x480;   // edt1 of the older ones

// The viewer's dialog (class "#32770") once it is up, or null.
inline HWND WaitForDialog(const Viewer& viewer, DWORD milliseconds = 5000) {
  HWND dialog = nullptr;
  WaitFor([&] { return (dialog = viewer.Find("#32770")) != nullptr; }, milliseconds);
  return dialog;
}

// The first window of the class under parent, at any depth.
inline HWND DescendantOfClass(HWND parent, const char* className) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == className) return child;
    if (HWND inner = DescendantOfClass(child, className)) return inner;
  }
  return nullptr;
}

// The edit box where the file name is typed: the control itself or the edit
// inside it (a ComboBoxEx32 holds a ComboBox, which holds the Edit).
inline HWND FileNameBox(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, kFileNameCombo)) {
    if (ClassOf(combo) == "Edit") return combo;
    if (HWND edit = DescendantOfClass(combo, "Edit")) return edit;
  }
  return GetDlgItem(dialog, kFileNameEdit);
}

// The text of a control of another process. GetWindowText does not ask a window
// of another process for its text, and an edit control keeps its text itself.
// In UTF-8, as the tests name files.
inline std::string TextOf(HWND control) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, &copied);
  return wintest::Utf8(text);
}

// Every control of the dialog, for a failure message.
inline std::string DescribeControls(HWND dialog) {
  std::ostringstream s;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    s << std::hex << GetDlgCtrlID(child) << ":" << ClassOf(child) << " ";
  return s.str();
}

inline testing::AssertionResult TypeFileName(HWND dialog, const std::string& name) {
  HWND box = FileNameBox(dialog);
  if (!box)
    return testing::AssertionFailure() << "no file name box among " << DescribeControls(dialog);
  const std::wstring wide = wintest::Wide(name);
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  if (TextOf(box) != name)
    return testing::AssertionFailure() << "the file name box holds \"" << TextOf(box) << "\"";
  return testing::AssertionSuccess();
}

inline WPARAM OkCommand() {
  return MAKEWPARAM(IDOK, BN_CLICKED);
}

// Types a name into the dialog's file name box and presses its OK button. The
// press is posted: the dialog may answer it with a question of its own.
inline testing::AssertionResult ChooseFile(HWND dialog, const std::string& name) {
  testing::AssertionResult typed = TypeFileName(dialog, name);
  if (typed)
    PostMessageA(dialog, WM_COMMAND, OkCommand(),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return typed;
}

// Types a folder's path and presses OK, as a user goes to a folder in the
// dialog; returns once the dialog is there.
inline testing::AssertionResult GoToFolder(HWND dialog, const std::string& folder) {
  testing::AssertionResult typed = TypeFileName(dialog, folder);
  if (!typed) return typed;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(dialog, WM_COMMAND, OkCommand(),
                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)), SMTO_ABORTIFHUNG,
                           5000, &result))
    return testing::AssertionFailure() << "the dialog did not take the folder";
  if (!IsWindow(dialog)) return testing::AssertionFailure() << "the dialog closed on a folder";
  return testing::AssertionSuccess();
}

}  // namespace e2e

#endif
