// The launch options: switches built from the option buttons of the menu
// file and appended to a program's arguments.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

using namespace shell;

using namespace menu_dravix;

namespace {

// Turns the state of the option buttons into command-line switches. build_options points this
// variable at the caller's buffer, and the small helpers append to it, so it is meaningful only
// during that call. The command number chooses which buttons are looked at, and some switches take
// their value from a menu string or a button's text. shell_loop passes the result on to
// launch_program, which may append file names.
char* args;
// The order is shared with both PAPERS tables below: in the first, button 262 stands at index 1
// and gives " -P B", button 261 at index 3 gives " -P A4".
const char* const PAPER_SWITCHES[4] = {" -P A", " -P B", " -P A3", " -P A4"};

void add(const char* text) { shell_append(args, text); }
void add_if(int16_t button, const char* text) {
  if (is_button_selected(button)) add(text);
}
void add_string_if(int16_t button, const char* text, int16_t string) {
  if (!is_button_selected(button)) return;
  add(text);
  add(menu_string(string));
}
// The first of the buttons that is selected.
void add_first(const int16_t* buttons, const char* const* texts, int n) {
  // Stops at the first hit, so at most one paper size is given even if several buttons are
  // selected.
  for (int i = 0; i < n; ++i)
    if (is_button_selected(buttons[i])) {
      add(texts[i]);
      return;
    }
}
// Its leading decimal number, 0 when it has none.
long integer_value(const char* text) { return std::strtol(text, nullptr, 10); }
void add_number_text(const char* text, int16_t button) {
  const char* value = get_button_text(button);
  // The number is only a test; the text itself is appended. "12" gives " -ml 12", while "0", "abc"
  // and an empty text add nothing.
  if (integer_value(value) <= 0) return;
  add(text);
  add(value);
}

}  // namespace

void build_options(int16_t command, char* arguments) {
  args = arguments;
  switch (command) {
    case 1010:
    case 1020:
    case 1030:
    case 1040:
    case 1090: {
      char vector[16];
      // Vector 0x7A becomes " -I[7A]". The loop below raises the digits to upper case, the form
      // hex_digit in shell_start.cpp understands.
      std::snprintf(vector, sizeof vector, " -I[%x]", dravix_vector);
      for (char* p = vector; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      add(vector);
      return;
    }
    case 1050:
      add_if(134, " -T");
      add_if(136, " -A");
      add_string_if(137, " -", 207);
      break;
    case 1055:
      add_if(134, " -T");
      add_if(251, " -A");
      add_if(252, " -A4");
      add_if(253, " -B");
      add_if(254, " -A3");
      add_if(256, " -P");
      add_if(257, " -L");
      break;
    case 1063:
      add_if(300, " -P");
      add_if(301, " -L");
      add(" ");
      add_string_if(303, " -", 1308);
      add(" ");
      add_string_if(310, " -G", 1305);
      add(" ");
      add_string_if(306, " -I", 1312);
      break;
    case 1100: {
      static const int16_t PAPERS[4] = {260, 262, 263, 261};
      add_if(182, " -PO");
      add_if(183, " -C");
      if (is_button_selected(184) && get_button_text(185)[0] != '\0') {
        add(" -B ");
        add(get_button_text(185));
        add(" ");
      }
      // Reversed sense: the switch is given when the button is not selected.
      if (!is_button_selected(259)) add(" -D");
      add_first(PAPERS, PAPER_SWITCHES, 4);
      add_number_text(" -ml ", 265);
      add_number_text(" -mb ", 267);
      add_string_if(287, " -O ", 1482);
      break;
    }
    case 1110: {
      static const int16_t PAPERS[4] = {269, 271, 272, 270};
      add_if(277, " -PO");
      add_if(278, " -C");
      if (!is_button_selected(268)) add(" -D");
      add_string_if(284, " -O ", 1482);
      add_first(PAPERS, PAPER_SWITCHES, 4);
      add_number_text(" -ml ", 274);
      add_number_text(" -mb ", 276);
      break;
    }
    case 1120:
      add_if(209, " -S");
      add_if(210, " -F");
      add_if(230, " -A");
      break;
    case 1140:
      add(is_button_selected(189) ? " -O0" : " -O1");
      add_if(191, " -V0");
      add_if(192, " -V1");
      add_if(193, " -V3");
      add_if(194, " -V2");
      add(" -D");
      // The same string 155 is put before each file name by launch_program, so the directory
      // switch and the file arguments agree.
      add(menu_string(155));
      break;
    // No switches here; launch_program looks at the loop button itself.
    case 1160: break;
    case 1170:
      if (is_button_selected(215)) {
        add(" -r");
        add(menu_string(277));
        add("x");
        add(menu_string(278));
      }
      // Buttons 221 to 225 give " -q1" to " -q5", one switch for each selected button.
      for (int16_t b = 221; b <= 225; ++b) {
        char q[8];
        std::snprintf(q, sizeof q, " -q%d", b - 220);
        add_if(b, q);
      }
      add_if(229, " -ozbtga");
      add_string_if(231, " -o", 287);
      add_if(233, " -s");
      add_if(234, " -p");
      break;
    default: return;
  }
  // Parts the switches from file names, which some commands append without a blank of their own.
  add(" ");
}
