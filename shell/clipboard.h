// The clipboard: a link's text and the picture on show.
#ifndef MIRN_SHELL_CLIPBOARD_H
#define MIRN_SHELL_CLIPBOARD_H

// Puts an ANSI text on the clipboard.
void PutTextOnClipboard(const char* text);

// Puts the picture on show on the clipboard as a bitmap.
void CopyPicture();

#endif
