// The name the Save dialog suggests for the picture on show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/command_line.h"
#include "viewer/save_name.h"

namespace {

TEST(SaveName, TitleUpToItsFirstDotAfterTheFirstCharacterThenBmp) {
  // The longest base that leaves the path block room for ".bmp".
  const std::string base(kMaxPathChars - 4, 'g');
  struct Case {
    std::string title, suggestion;
  } cases[] = {
      {"GAME.SCR", "GAME.bmp"},
      {"my.game.scr", "my.bmp"},
      {"noextension", "noextension.bmp"},
      {".hidden.scr", ".hidden.bmp"},  // a leading dot is kept
      {".scr", ".scr.bmp"},
      {"..scr", "..bmp"},
      {"a.", "a.bmp"},
      {"", ".bmp"},
      {"Экран заставки.scr", "Экран заставки.bmp"},  // UTF-8, as titles are held
      {"Игра.v2.scr", "Игра.bmp"},
      {"Папка [1] (x) & b.scr", "Папка [1] (x) & b.bmp"},
      {base, base + ".bmp"},        // just fits the block
      {base + "x", base + ".bmp"},  // one too many: shortened
      {std::string(kPathBytes + 10, 'z') + ".scr", std::string(base.size(), 'z') + ".bmp"},
  };
  for (const Case& c : cases) {
    char out[kPathBytes];
    std::memset(out, 'x', sizeof out);
    SuggestSaveName(c.title.c_str(), out);
    EXPECT_EQ(c.suggestion, out) << c.title;
    EXPECT_EQ(0, out[kPathBytes - 1]);
  }
}

TEST(SaveName, PngByItsNameWhateverTheTypeElseByTheType) {
  struct Case {
    const char* path;
    int type;
    bool png;
  } cases[] = {
      {"C:\\shots\\Manic Miner (1983)(Bug-Byte)[a].png", kSaveAsBmp, true},
      {"C:\\shots\\Manic Miner (1983)(Bug-Byte)[a].png", kSaveAsPng, true},
      {"x.PNG", kSaveAsBmp, true},
      {"x.bmp", kSaveAsPng, false},
      {"x.Bmp", kSaveAsBmp, false},
      {"x", kSaveAsPng, true},
      {"x", kSaveAsBmp, false},
      {"x.png.bmp", kSaveAsPng, false},
      {"x.bmp.png", kSaveAsBmp, true},
      {"png", kSaveAsBmp, false},
      {".png", kSaveAsBmp, true},
      {"x.scr", 0, false},  // a dialog that gives no type: the first
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.png, SavesAsPng(c.path, c.type)) << c.path << " " << c.type;
}

}  // namespace
