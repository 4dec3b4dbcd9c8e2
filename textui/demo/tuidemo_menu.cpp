// "tuidemo menu [FILE]": a menu bar with three pull-downs over a title
// screen. File opens a list window of 10,000 items and a radio group; Edit
// and Help hold commands that only note that they ran; File, Exit ends.
// With FILE, every command appends a line saying what it did.
#include <cstdio>
#include <string>
#include <vector>

#include "textui/textui.h"
#include "textui/textui_menu.h"
#include "textui/textui_toggles.h"
#include "textui/textui_views.h"
#include "textui/textui_window.h"
#include "textui/demo/tuidemo.h"
#include "textui/demo/tuidemo_record.h"

namespace {

// Builds a menu bar whose pull-down items lead to command windows, and hands control to the bar. A
// command does its work in handleEvent: the list and the radio group run an event loop of their
// own, the others act at once and return. Each reports through note, which uses the path that
// run_menu stores here before the menus are built. The exit command ends the demo by way of a flag
// on the bar.
const char* record_path = nullptr;

void note(const char* line) { tuidemo_record(record_path, line); }

// A command that only notes its name.
class NoteCommand : public Window {
 public:
  // The pointer is kept, not a copy, so the text must live as long as the command; run_menu passes
  // literals.
  const char* line;
  explicit NoteCommand(const char* text) : Window(0, 0, 0), line(text) {}
  void handleEvent() override { note(line); }
};

class ExitCommand : public Window {
 public:
  MenuBar* bar;
  explicit ExitCommand(MenuBar* b) : Window(0, 0, 0), bar(b) {}
  void handleEvent() override {
    note("command=exit");
    // Raises a request and closes nothing here; the bar itself is still in use by run_menu at this
    // point.
    bar->close_requested = 1;
  }
};

// "Alpha 00001" ... "Zulu 10000": the first letters go round the alphabet.
std::vector<const char*> list_items() {
  static const char* const words[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India",
                                      "Juliett", "Kilo", "Lima", "Mike", "November", "Oscar", "Papa", "Quebec", "Romeo",
                                      "Sierra", "Tango", "Uniform", "Victor", "Whiskey", "X-ray", "Yankee", "Zulu"};
  // Static, because the returned pointers refer into these strings and must stay valid after the
  // call. Later calls reuse the strings and build just a new pointer array.
  static std::vector<std::string> texts;
  std::vector<const char*> out;
  if (texts.empty())
    for (int i = 0; i < 10000; ++i) {
      char text[24];
      // The word repeats after 26 items while the number runs on: i = 0 gives "Alpha 00001" and i
      // = 26 gives "Alpha 00027". The longest text has 14 characters, so the buffer is ample.
      std::snprintf(text, sizeof text, "%s %05d", words[i % 26], i + 1);
      texts.push_back(text);
    }
  // Pointers are taken after the last push_back, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (const std::string& t : texts) out.push_back(t.c_str());
  // The list window is given the array without a count, so this null entry marks its end.
  out.push_back(nullptr);
  return out;
}

// A shadowed window around a list window; Enter or a double click chooses,
// Esc leaves.
class ListCommand : public Window {
 public:
  // Must stay declared before the list, because members are initialised in that order and the list
  // takes items.data(). Adding items later could move the array away from under it.
  std::vector<const char*> items = list_items();
  ListWindow list{items.data(), "10,000 items", 1};

  ListCommand() : Window(0, 0, 1) {
    list.list.help_text = "Enter or a double click chooses, Esc leaves";
    add(list, 0, 0);
    // The window starts at size 0 by 0 and takes its size from the list's frame, which exists once
    // the members are built.
    resize(list.frame.width, list.frame.height);
    moveTo(column, row);
  }
  void handleEvent() override {
    // Clears the choice of an earlier run, which would otherwise end the loop after the first
    // event.
    list.list.chosen = 0;
    open();
    StatusLine::show(list.list.help_text);
    bool cancelled = false;
    for (;;) {
      list.current()->getEvent();
      // Caught before the list sees the key, so Esc leaves whatever the list is doing.
      if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ESC) {
        cancelled = true;
        break;
      }
      list.handleEvent();
      list.update();
      // Tested after the update, so the chosen item is drawn as selected before the window closes.
      if (list.list.chosen) break;
    }
    close();
    char line[64];
    // The selected item is named in both cases: Esc on the first item gives "left=Alpha 00001",
    // choosing it "chosen=Alpha 00001".
    std::snprintf(line, sizeof line, "command=list %s=%s", cancelled ? "left" : "chosen",
                  items[static_cast<size_t>(list.list.selected)]);
    note(line);
  }
};

// A radio group that keeps one choice; Enter takes it, Esc leaves.
class RadioCommand : public Window {
 public:
  Panel background{32, 7, ' ', 2, 0, 0};
  Frame frame{34, 9, 0, 0, 0, 2};
  TitleText title{"Display", 14, 0, 0};
  ToggleGroup group{1, 1};
  // One toggle starts with state 1 and the other three with 0, so the group opens with a single
  // choice made.
  Toggle colour{"(#) Colour screen", 0x07, ' ', 1, 13};
  Toggle mono{"(#) Monochrome screen", 0x07, ' ', 0, 13};
  Toggle laptop{"(#) Laptop screen", 0x07, ' ', 0, 13};
  Toggle none{"(#) No screen at all", 0x07, ' ', 0, 13};

  RadioCommand() : Window(34, 9, 1) {
    colour.help_text = "Sixteen colours";
    mono.help_text = "Black and white";
    laptop.help_text = "Shades of grey";
    none.help_text = "Text on the printer";
    // A common field width makes the four toggles equally wide although their labels differ in
    // length.
    for (Toggle* t : {&colour, &mono, &laptop, &none}) t->setFieldWidth(24);
    add(background, 1, 1);
    add(frame, 0, 0);
    add(title, (34 - title.width) / 2, 0);
    add(group, 0, 0);
    // The toggles belong to the group and not to the window, because the event loop below works
    // through the group.
    group.add(colour, 4, 2);
    group.add(mono, 4, 3);
    group.add(laptop, 4, 4);
    group.add(none, 4, 5);
    moveTo(column, row);
  }
  void handleEvent() override {
    open();
    // The group's position is set before current() is asked for, so each opening starts from the
    // same place, whichever toggle was set last.
    group.children.seek(1);
    group.current()->focusOn();
    StatusLine::show(group.current()->help_text);
    bool cancelled = false;
    for (;;) {
      group.getEvent();
      if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ESC) {
        cancelled = true;
        break;
      }
      // Enter is taken here and not passed to the group, so it accepts the state of the toggles as
      // it stands.
      if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ENTER) break;
      group.handleEvent();
    }
    group.current()->focusOff();
    close();
    // Turns the toggles into a number from 1 to 4 in the order listed, or 0 if none is on; with
    // Monochrome on, n is 2 and so is choice. Esc reports the number as well, after the word
    // "left".
    int choice = 0, n = 0;
    for (Toggle* t : {&colour, &mono, &laptop, &none}) {
      ++n;
      if (t->state == 1) choice = n;
    }
    char line[48];
    std::snprintf(line, sizeof line, "command=radio %s=%d", cancelled ? "left" : "chosen", choice);
    note(line);
  }
};

void draw_title_screen() {
  // Rows 0 and 24 are left out of the pattern. Neighbouring cells alternate between two shades:
  // row 1, column 0 has an odd sum and gets 0xB0 with attribute 0x14.
  for (int r = 1; r < 24; ++r)
    for (int c = 0; c < 80; ++c)
      the_screen.putCells(c, r, (c + r) % 2 ? 0xB0 : 0xB1, static_cast<uint8_t>(0x13 + (r % 3)), 1);
  the_screen.fillRect(20, 8, 59, 14, ' ', 0x1F);
  the_screen.drawBox(20, 8, 59, 14, 0x1F, 1);
  the_screen.putString(27, 10, 0x1E, "ZB text-window library", 0);
  the_screen.putString(24, 12, 0x1F, "menus, list pickers and toggles", 0);
}

int run_menu(int argc, char** argv) {
  record_path = argc > 1 ? argv[1] : nullptr;
  textui_init();
  // Bar, pull-downs, commands and items are linked by pointers, so they are all locals of this
  // function and outlive the bar's handleEvent. The bar comes first because the exit command needs
  // its address.
  MenuBar bar(8);
  PullDown file(8, 0), edit(8, 0), help(8, 0);
  ListCommand list_command;
  RadioCommand radio_command;
  ExitCommand exit_command(&bar);
  NoteCommand copy("command=copy"), paste("command=paste"), about("command=about");
  MenuItem list_item("#List 10,000 items", &list_command, "A list window of ten thousand items");
  MenuItem radio_item("#Radio choice", &radio_command, "A radio group that keeps one choice");
  MenuItem exit_item("E#xit", &exit_command, "Leave the demo");
  MenuItem copy_item("#Copy", &copy, "Copy (notes that it ran)");
  MenuItem paste_item("#Paste", &paste, "Paste (notes that it ran)");
  MenuItem about_item("#About", &about, "About (notes that it ran)");
  MenuItem file_item("#File", &file, "Lists, choices and the way out");
  MenuItem edit_item("#Edit", &edit, "Copy and paste");
  MenuItem help_item("#Help", &help, "About the demo");
  file.addItem(&list_item);
  file.addItem(&radio_item);
  file.addItem(nullptr);
  file.addItem(&exit_item);
  edit.addItem(&copy_item);
  edit.addItem(&paste_item);
  help.addItem(&about_item);
  bar.addItem(&file_item);
  bar.addItem(&edit_item);
  bar.addItem(&help_item);
  draw_title_screen();
  bar.handleEvent();
  textui_exit();
  return 0;
}

const bool registered = tuidemo_register("menu", run_menu);

}  // namespace
