// Start-up and exit of the text-window library.
#pragma once
#include "host/console/console.h"

// Runs the start-up entries in order (after dos_startup): opens the console
// when it is not open (failing that: the reason on standard output and
// exit code 1), then builds the screen, cursor, colour choice, clock, error
// handler, event queue, keyboard, mouse and speaker, then the entries added
// with textui_add_entries. Registers textui_exit with dos_at_exit.
void textui_init(ConsoleBackend backend = CONSOLE_AUTO);
// Runs the exit entries, last built first destroyed; safe to call twice.
void textui_exit();
bool textui_running();

// More start-up and exit entries (the catalogues, for one), run after the
// library's own, in the order added; exits in reverse. Either may be null.
void textui_add_entries(void (*init)(), void (*exit)());
