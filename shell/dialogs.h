// The Open and Save dialogs.
#ifndef MIRN_SHELL_DIALOGS_H
#define MIRN_SHELL_DIALOGS_H

// Open: the dialog, then the file chosen, if any, through the common load path.
void OpenFile();

// What the Save dialog gave: nothing, a name with no UTF-8 form, or a name.
enum class SaveChoice { kNone, kUnnamed, kChosen };

// The Save dialog, starting from the name in path (kPathBytes); on kChosen,
// path holds the name chosen and filterIndex the type chosen.
SaveChoice ChooseSaveFile(char* path, int* filterIndex);

#endif
