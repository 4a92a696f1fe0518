// Real input to the viewer in this process: keys and wheel turns sent as a user
// makes them (SendInput), to the viewer window in the foreground, and every
// message they make run through the viewer's loop step. Each waits for its
// input's messages to come, however long a loaded machine takes, never for a
// fixed time.
#ifndef MIRN_TESTS_SHELL_REAL_INPUT_H
#define MIRN_TESTS_SHELL_REAL_INPUT_H

#include "tests/shell/viewer_fixture.h"

#include <initializer_list>
#include <vector>

namespace shelltest {

// Longer than any loaded machine takes to deliver a few keys.
constexpr DWORD kInputMilliseconds = 20000;

// Runs the loop step on every message until done() holds or the time is up;
// true once it holds. A WM_QUIT that came is noted in *quit.
template <typename Done>
bool PumpUntil(Done done, bool* quit = nullptr, DWORD milliseconds = kInputMilliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    const bool quitted = Pump();
    if (quit) *quit |= quitted;
    if (done()) return true;
    if (GetTickCount() - start > milliseconds) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Messages that end a piece of input: a key's release, or a notch of the wheel.
inline bool EndsInput(UINT message) {
  return message == WM_KEYUP || message == WM_SYSKEYUP || message == WM_MOUSEWHEEL;
}

inline bool EndsInput(const INPUT& in) {
  return in.type == INPUT_KEYBOARD ? (in.ki.dwFlags & KEYEVENTF_KEYUP) != 0
                                   : (in.mi.dwFlags & MOUSEEVENTF_WHEEL) != 0;
}

// Runs the loop step on every message until `ends` messages that end input
// have been dispatched, then on whatever they left (a listing to wait for).
// False when they did not all come in time.
inline bool PumpInputEnds(size_t ends, bool* quit) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (ends > 0 && GetTickCount() - start < kInputMilliseconds) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      *quit = true;
      continue;
    }
    if (EndsInput(msg.message)) --ends;
    DispatchViewerMessage(&msg);
  }
  *quit |= Pump();
  return ends == 0;
}

inline void BringToTheFront() {
  for (int i = 0; i < 500 && GetForegroundWindow() != gShell.window; ++i) {
    SetForegroundWindow(gShell.window);
    Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  EXPECT_EQ(gShell.window, GetForegroundWindow()) << "input goes to the foreground window";
}

inline bool IsExtendedKey(WORD key) {
  return key == VK_RIGHT || key == VK_LEFT || key == VK_NEXT || key == VK_PRIOR || key == VK_HOME ||
         key == VK_END;
}

inline INPUT KeyInput(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
  return in;
}

inline INPUT WheelInput(int delta) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  in.mi.mouseData = DWORD(delta);
  return in;
}

// Sends the input to the viewer in the foreground and runs the loop step until
// all of it has been dispatched. True when a quit came of it.
inline bool SendRealInput(const std::vector<INPUT>& inputs) {
  BringToTheFront();
  size_t ends = 0;
  for (const INPUT& in : inputs) ends += EndsInput(in);
  std::vector<INPUT> sent = inputs;
  EXPECT_EQ(sent.size(), SendInput(UINT(sent.size()), sent.data(), sizeof(INPUT)));
  bool quit = false;
  EXPECT_TRUE(PumpInputEnds(ends, &quit)) << "the input did not all come";
  return quit;
}

// The keys' presses in order (a modifier first), then their releases in reverse.
inline std::vector<INPUT> KeyStrokes(std::initializer_list<WORD> keys, bool releases = true) {
  std::vector<INPUT> inputs;
  for (WORD k : keys) inputs.push_back(KeyInput(k, false));
  if (releases)
    for (auto k = keys.end(); k != keys.begin();) inputs.push_back(KeyInput(*--k, true));
  return inputs;
}

inline bool PressKeys(std::initializer_list<WORD> keys) {
  return SendRealInput(KeyStrokes(keys));
}

}  // namespace shelltest

#endif
