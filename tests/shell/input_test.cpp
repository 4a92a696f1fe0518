// Real key strokes to the viewer in process, through its own loop step: what the
// accelerators take goes no further, keys the table does not hold do nothing,
// and paging after a drop stays in the current folder.
#include "tests/shell/real_input.h"

#include <initializer_list>

#include "shell/late_bound.h"
#include "shell/menu_ids.h"

namespace {

using shelltest::ViewerTest;

// Counts the keyboard-menu requests (WM_SYSCOMMAND, SC_KEYMENU) that reach the
// viewer window, whoever sends them, on their way to its own procedure. Default
// processing of an Alt shortcut's WM_SYSCHAR makes one for the key, which a
// window without a menu bar answers with the default beep; Wine's makes one for
// no key (lParam 0) when Alt comes up after a key it did not see go down.
class KeyMenuWatch {
 public:
  explicit KeyMenuWatch(HWND window) : window_(window) {
    count_ = 0;
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Record)));
  }
  ~KeyMenuWatch() {
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  }
  KeyMenuWatch(const KeyMenuWatch&) = delete;
  KeyMenuWatch& operator=(const KeyMenuWatch&) = delete;

  int count() const { return count_; }

 private:
  static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) ++count_;
    return CallWindowProcA(original_, window, message, wParam, lParam);
  }
  static int count_;
  static WNDPROC original_;
  HWND window_;
};

int KeyMenuWatch::count_;
WNDPROC KeyMenuWatch::original_;

using shelltest::PressKeys;

int WrongPixels(const std::vector<uint8_t>& screen) {
  return shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen, 1);
}

TEST_F(ViewerTest, AltShortcutsRunTheirCommandAndGoNoFurther) {
  Start(shelltest::TestCardPath());
  KeyMenuWatch watch(gShell.window);
  const struct {
    const char* name;
    WORD key;
    int palette;
    bool quits;
  } cases[] = {
      {"Alt+2", '2', 2, false},
      {"Alt+3", '3', 3, false},
      {"Alt+1", '1', 1, false},
      {"Alt+X", 'X', 1, true},
  };
  for (const auto& c : cases) {
    shelltest::MenuCloser closer;
    EXPECT_EQ(c.quits, PressKeys({VK_MENU, c.key})) << c.name;
    EXPECT_EQ(c.palette, gViewer.settings.Palette) << c.name;
    EXPECT_FALSE(gShell.refreshRequested) << c.name << ": the loop step refreshes";
    EXPECT_EQ(0, watch.count()) << c.name << " went on to the keyboard menu";
    EXPECT_FALSE(closer.opened) << c.name << " opened the context menu";
  }
  // The test card in palette 1 again, after the three palette changes.
  EXPECT_EQ(0, WrongPixels(shelltest::TestCard()));
}

// Counts the dialogs the viewer asks for, and answers each with a cancel.
int gDialogsAsked;
BOOL WINAPI CancelDialog(OPENFILENAMEW*) {
  ++gDialogsAsked;
  return FALSE;
}

TEST_F(ViewerTest, ShiftSpaceCtrlBackspaceAndAltODoNothing) {
  wintest::TempFolder dir;
  const std::vector<uint8_t> a = ref::RandomScreen(61), b = ref::RandomScreen(62),
                             c = ref::RandomScreen(63);
  wintest::WriteBytes(dir / "a.scr", a);
  wintest::WriteBytes(dir / "b.scr", b);
  wintest::WriteBytes(dir / "c.scr", c);
  wintest::CurrentDirectory here(dir.path());
  Start(dir / "b.scr");
  gDialogsAsked = 0;
  SetFileDialogsForTests(CancelDialog, CancelDialog);
  shelltest::DialogWatch watch;
  const struct {
    const char* name;
    WORD modifier, key;
  } cases[] = {
      {"Shift+Space", VK_SHIFT, VK_SPACE},
      {"Ctrl+Backspace", VK_CONTROL, VK_BACK},
      {"Alt+O", VK_MENU, 'O'},
  };
  for (const auto& k : cases) {
    shelltest::MenuCloser closer;
    EXPECT_FALSE(PressKeys({k.modifier, k.key})) << k.name;
    EXPECT_EQ(" Mirn - b.scr", WindowTitle()) << k.name;
    EXPECT_EQ(dir / "b.scr", gViewer.currentPath) << k.name;
    EXPECT_EQ(0, WrongPixels(b)) << k.name;
    EXPECT_FALSE(closer.opened) << k.name << " opened the context menu";
  }
  // The keys alone do their work: the keys above did reach the viewer.
  PressKeys({VK_SPACE});
  EXPECT_EQ(" Mirn - c.scr", WindowTitle());
  EXPECT_EQ(0, WrongPixels(c));
  SetFileDialogsForTests(nullptr, nullptr);
  EXPECT_EQ(0, gDialogsAsked);
  EXPECT_FALSE(watch.opened);
}

// Paging follows the picture: a drop from another folder makes that folder the
// one Space and Backspace page through. (Until paging followed the picture, this
// test held the opposite: the process's old folder.)
TEST_F(ViewerTest, SpaceAfterADropFromAnotherFolderPagesTheDroppedFilesFolder) {
  wintest::TempFolder current, other;
  const std::vector<uint8_t> a = ref::RandomScreen(64), b = ref::RandomScreen(65),
                             c = ref::RandomScreen(66), d = ref::RandomScreen(67);
  wintest::WriteBytes(current / "a.scr", a);
  wintest::WriteBytes(current / "d.scr", d);
  // Next after b.scr in the dropped file's own folder: the one to take.
  wintest::WriteBytes(other / "b.scr", b);
  wintest::WriteBytes(other / "c.scr", c);
  wintest::CurrentDirectory here(current.path());
  Start(current / "a.scr");

  SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({other / "b.scr"})), 0);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  ASSERT_EQ(" Mirn - b.scr", WindowTitle());
  ASSERT_EQ(0, WrongPixels(b));

  PressKeys({VK_SPACE});
  EXPECT_EQ(" Mirn - c.scr", WindowTitle());
  EXPECT_EQ(0, WrongPixels(c));
  EXPECT_STREQ("c.scr", gViewer.currentPath);
  PressKeys({VK_BACK});
  EXPECT_EQ(" Mirn - b.scr", WindowTitle());
  EXPECT_EQ(0, WrongPixels(b));
  PressKeys({VK_BACK});
  EXPECT_EQ(" Mirn - b.scr", WindowTitle()) << "a.scr lies in the folder left behind";
}

}  // namespace
