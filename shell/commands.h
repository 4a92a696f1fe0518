// What each menu entry and shortcut does.
#ifndef MIRN_SHELL_COMMANDS_H
#define MIRN_SHELL_COMMANDS_H

// Carries out the command of a menu id, from the menu, a shortcut or a key.
void RunCommand(int id);

#endif
