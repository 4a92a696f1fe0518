// Save: the picture on show into a file the user names.
#ifndef MIRN_SHELL_SAVE_PICTURE_H
#define MIRN_SHELL_SAVE_PICTURE_H

// Names the page's own file, asks the Save dialog, and writes the BMP or the
// PNG that the name or the type chosen asks for; tells the user of a failure.
void SavePicture();

#endif
