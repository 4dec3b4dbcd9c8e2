// Inside the menu library: the menu file scanner and shared helpers.
#pragma once
#include <cstdint>

#include "menu/menu.h"

struct DosStream;

struct MenuScanner {
  DosStream* in;
};

int scan_getc(MenuScanner& s);
void scan_ungetc(MenuScanner& s, int c);
int scan_nonblank(MenuScanner& s);
bool scan_token(MenuScanner& s, char* token, int size);
bool scan_int(MenuScanner& s, long& value);

// Draws the buttons of menu `menu_index` that carry BTN_REDRAW (or all),
// clearing the flag.
void menu_draw_menu_buttons(int menu_index, bool all);
