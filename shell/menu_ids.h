// Resource and command identifiers shared by res/mirn.rc and the code.
// Plain #defines only: the resource compiler reads this file too.
#ifndef MIRN_SHELL_MENU_IDS_H
#define MIRN_SHELL_MENU_IDS_H

// Resources of the program file.
#define IDR_VIEWER_MENU 101
#define IDR_VIEWER_ACCEL 101
#define IDI_VIEWER_GROUP 2

// Loading and exporting.
#define IDM_OPEN 40001
#define IDM_SAVE 40002
#define IDM_COPY 40003
#define IDM_EXIT 40006

// Paging through the folder.
#define IDM_NEXT 11842
#define IDM_PREV 11843
#define IDM_FIRST 11844
#define IDM_LAST 11845
#define IDM_NEXT_FILE 11846
#define IDM_PREV_FILE 11847

// Options: always on top, zoom group, palette group, flash and the grid.
#define IDM_ON_TOP 40008
#define IDM_ZOOM_1 40009
#define IDM_ZOOM_2 40010
#define IDM_ZOOM_3 40011
#define IDM_PALETTE_1 40012
#define IDM_PALETTE_2 40013
#define IDM_PALETTE_3 40014
#define IDM_FLASH 40024
#define IDM_GRID 40025

// About submenu: the two bold entries and the maker's contacts.
#define IDM_CREDIT 40016
#define IDM_MAIL_1 40017
#define IDM_MAIL_2 40019
#define IDM_NODE_1 40020
#define IDM_VERSION 40021
#define IDM_NODE_2 40022
#define IDM_WEB 40023

#endif
