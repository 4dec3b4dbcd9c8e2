// The console demo: every glyph, every attribute, a cursor, and a log of
// the key words and mouse events received. Esc ends it.
#pragma once

struct ConsoleDemoOptions {
  bool monochrome = false;   // start in mode 7
  bool no_mouse = false;     // the "no mouse" setting
  bool headless = false;     // no terminal: scripted input only
};

// Runs the demo; returns the exit code (0 after Esc, 1 when the console
// could not be opened, with the reason on stderr).
int console_demo_run(const ConsoleDemoOptions& options);
