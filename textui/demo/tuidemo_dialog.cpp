// "tuidemo dialog [FILE]": a shadowed dialog over a patterned background,
// with toggles, a scroll thumb and three buttons, one of which opens a
// message box. Enter opens the dialog, Esc ends the demo. With FILE, each
// run of the dialog appends a line: the button that ended it, the toggle
// states and the thumb's position.
#include <cstdio>
#include <cstring>
#include <string>

#include "textui/textui.h"
#include "textui/textui_msgbox.h"
#include "textui/textui_views.h"
#include "textui/textui_window.h"
#include "textui/demo/tuidemo.h"
#include "textui/demo/tuidemo_record.h"

namespace {

// Shows a modal dialog over a patterned screen and reports how it was left. run_dialog waits for
// Enter, calls the dialog's handleEvent and then appends the result line. Inside handleEvent an
// event first moves the focus or the thumb, goes on to the current view unless the dialog used it
// up, and is followed by a repaint and a poll of the buttons. One DemoDialog object serves all the
// runs, so whatever a run must start afresh is reset at the top of handleEvent.
constexpr int DIALOG_WIDTH = 50, DIALOG_HEIGHT = 16;
constexpr int TRACK_COLUMN = 12, TRACK_ROW = 8, TRACK_WIDTH = 21;
constexpr int BOX_PALETTE = 2, TITLE_PALETTE = 14, CONTROL_PALETTE = 13, BUTTON_PALETTE = 6;
const char* const STATUS_TEXT = "Enter opens the dialog   Esc ends";

// Recognises an Alt letter by its key code alone, so the hot key still counts if Alt is already up
// when the dialog reads the shift state.
bool is_alt_letter(uint16_t key) {
  for (uint16_t code : alt_letter_codes)
    if (code == key) return true;
  return false;
}

const char* const about_lines[] = {" ", "A dialog of the text-window library:", "Tab, Shift-Tab, Space, Alt letters", "and the mouse move around it.", " ", "", nullptr};

class DemoDialog : public Window {
 public:
  Panel background{DIALOG_WIDTH - 2, DIALOG_HEIGHT - 2, ' ', BOX_PALETTE, 0, 0};
  Frame frame{DIALOG_WIDTH, DIALOG_HEIGHT, 0, 0, 0, BOX_PALETTE};
  TitleText title{"Setup options", TITLE_PALETTE, 0, 0};
  Toggle fonts{"[#] Copy the typefaces", 'X', ' ', 1, CONTROL_PALETTE};
  Toggle batch{"[#] Write the start batch file", 'X', ' ', 0, CONTROL_PALETTE};
  Toggle keep{"[#] Keep the old drivers", 'X', ' ', 0, CONTROL_PALETTE};
  StaticText speed_label{"Speed", BOX_PALETTE, 0, 0};
  Panel track{TRACK_WIDTH, 1, 0xB1, BOX_PALETTE, 0, 0};
  ScrollThumb thumb{1, CONTROL_PALETTE};
  StaticText percent{"  0%", BOX_PALETTE, 0, 0};
  PushButton ok{"[ #OK ]", nullptr, 0, 0, BUTTON_PALETTE};
  PushButton cancel{"[ #Cancel ]", nullptr, 0, 0, BUTTON_PALETTE};
  MessageBox about_box{about_lines, "About", 12, 3};
  PushButton close_button{"[ C#lose ]", nullptr, 0, 0, BUTTON_PALETTE};
  PushButton about{"[ #About ]", &about_box, 0, 0, BUTTON_PALETTE};
  // Set just before either exit from the dialog loop, so a result line written after a run holds
  // "OK" or "Cancel".
  const char* ended_by = "none";

  DemoDialog() : Window(DIALOG_WIDTH, DIALOG_HEIGHT, 1) {
    title.setFieldWidth(DIALOG_WIDTH - 2);
    title.alignCentre();
    fonts.help_text = "Copy the typefaces to the hard disk";
    batch.help_text = "Write ZB.BAT from its template";
    keep.help_text = "Keep the drivers that are installed now";
    thumb.help_text = "Left and Right, or the mouse, set the speed";
    ok.help_text = "Accept these options";
    cancel.help_text = "Leave the options as they were";
    about.help_text = "What this dialog is";
    close_button.help_text = "Close this box";
    // The divider row lies between the track on row 8 and the buttons on row 13.
    frame.divider_rows.insertSorted(11);
    add(background, 1, 1);
    add(frame, 0, 0);
    add(title, 1, 1);
    add(fonts, 4, 3);
    add(batch, 4, 4);
    add(keep, 4, 5);
    add(speed_label, 4, TRACK_ROW);
    add(track, TRACK_COLUMN, TRACK_ROW);
    add(thumb, TRACK_COLUMN, TRACK_ROW);
    add(percent, TRACK_COLUMN + TRACK_WIDTH + 2, TRACK_ROW);
    add(ok, 8, 13);
    add(cancel, 19, 13);
    add(about, 34, 13);
    moveTo(column, row);
    // Both ends are cells of the track: 21 cells from column c end at c + 20, the same span that
    // onTrack accepts. The range is worked out from the track's current column, so it follows the
    // placing of the dialog above.
    thumb.setRange(track.column, track.column + TRACK_WIDTH - 1);
    thumb.setColumnOffset(TRACK_COLUMN);
    about_box.addButton(&close_button);
    about_box.cancel_button = &close_button;
  }

  // The dialog loop: Tab order, hot keys with a button current or Alt held,
  // Enter to OK from a control, Esc to Cancel.
  void handleEvent() override {
    // Throws away a choice still pending from an earlier run; otherwise the checks at the end of
    // the loop could close the dialog on its first event.
    for (PushButton* b : {&ok, &cancel, &about}) b->takeChosen();
    open();
    setCurrent(&fonts);
    StatusLine::show(current()->help_text);
    for (;;) {
      current()->getEvent();
      // Set when the dialog has dealt with the event itself. The view that is current by then does
      // not get it, so a Tab that moved the focus is not also handled by the view it arrived at.
      bool consumed = false;
      const InputEvent& e = current_event;
      if (e.event_class == EVENT_MOUSE) {
        // Tested before the general click below, so the mouse drives the thumb anywhere on the
        // track and not just on the thumb's own cell.
        if ((e.code == MOUSE_CODE_LEFT_PRESSED || e.code == MOUSE_CODE_LEFT_DRAGGED) && onTrack(e)) {
          setCurrent(&thumb);
          thumb.followMouse();
          consumed = true;
        } else if (e.code == MOUSE_CODE_LEFT_PRESSED) {
          // The press is left unconsumed on purpose: the child that becomes current here receives
          // the same click further down, so one click both selects and operates it.
          if (View* child = childAtMouse()) setCurrent(child);
        }
      } else if (e.event_class == EVENT_KEY) {
        switch (e.code) {
          case KEYCODE_TAB:
            setCurrent(focusNext());
            consumed = true;
            break;
          case KEYCODE_SHIFT_TAB:
            setCurrent(focusPrevious());
            consumed = true;
            break;
          case KEYCODE_ENTER:
            // From a control, Enter goes no further than making OK current, and a second Enter
            // reaches the button. With a button already current the key is not consumed and goes
            // straight to it.
            if (!isButton(current())) {
              setCurrent(&ok);
              consumed = true;
            }
            break;
          case KEYCODE_ESC:
            // Esc moves the focus to Cancel and is used up by that; the loop runs on until the
            // button reports that it was chosen.
            setCurrent(&cancel);
            consumed = true;
            break;
          case KEYCODE_LEFT:
          case KEYCODE_RIGHT:
            // With another view current the arrows stay unconsumed and are passed to that view.
            if (current() == &thumb) {
              thumb.setPosition(thumb.column + (e.code == KEYCODE_LEFT ? -1 : 1));
              consumed = true;
            }
            break;
          default:
            // A plain letter counts as a hot key while a button is current; from a toggle or the
            // thumb it takes Alt, which is bit 0x08 of the shift state. The key is not consumed,
            // so the child it selects then handles it too.
            if (isButton(current()) || (the_keyboard.shiftState() & 0x08) || is_alt_letter(e.code))
              if (View* child = childForKey(e.code)) setCurrent(child);
            break;
        }
      }
      // Uses current() afresh, because the code above may have changed the focus since the event
      // was fetched.
      if (!consumed) current()->handleEvent();
      showPercent();
      // A moved thumb leaves its old cell to the track; draw what changed.
      if (thumb.dirty == 1) track.dirty = 1;
      update();
      // About does not end the dialog. The status line is written again for the view that is
      // current, since the message box has been up in between.
      if (about.takeChosen()) StatusLine::show(current()->help_text);
      if (ok.takeChosen()) {
        ended_by = "OK";
        break;
      }
      if (cancel.takeChosen()) {
        ended_by = "Cancel";
        break;
      }
    }
    current()->focusOff();
    close();
  }

 private:
  bool isButton(View* v) const { return v == &ok || v == &cancel || v == &about; }
  bool onTrack(const InputEvent& e) const {
    return e.row == track.row && e.column >= track.column && e.column < track.column + TRACK_WIDTH;
  }
  void showPercent() {
    char text[8];
    // Adding 0.5 before the cast rounds to the nearest whole number: a fraction of 0.347 becomes
    // 35.2, then 35, shown as " 35%". The fixed width of three digits lets a shorter number cover
    // a longer one.
    std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(thumb.fraction() * 100 + 0.5));
    percent.setText(text);
  }
};

// Rows of shaded blocks with a band of text, so that whatever the dialog
// covers differs from cell to cell.
void draw_background() {
  static const uint8_t shades[] = {0xB0, 0xB1, 0xB2};
  // The shade changes every four columns and the colour every eight, both shifted by one per row.
  // At row 1, column 9 the shade index is (2 + 1) % 3 = 0 and the attribute 0x10 + (1 + 1) = 0x12.
  // Row 24 is not painted.
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 80; ++c)
      the_screen.putCells(c, r, shades[(c / 4 + r) % 3], static_cast<uint8_t>(0x10 + ((c / 8 + r) % 6)), 1);
  the_screen.putString(2, 0, 0x1F, " tuidemo dialog: the text-window library's views and windows ", 0);
  for (int r = 2; r < 24; r += 5) the_screen.printAt(1, r, 0x4E, " row %02d ", r);
}

void append_result(const char* path, const DemoDialog& d) {
  char line[96];
  // The thumb is logged as its distance from the left end of the track, so the number does not
  // depend on where the dialog stands on the screen.
  std::snprintf(line, sizeof line, "button=%s toggles=%d%d%d thumb=%d", d.ended_by, d.fonts.state, d.batch.state,
                d.keep.state, d.thumb.column - d.thumb.minimum);
  tuidemo_record(path, line);
}

int run_dialog(int argc, char** argv) {
  const char* result_path = argc > 1 ? argv[1] : nullptr;
  textui_init();
  DemoDialog dialog;
  draw_background();
  StatusLine::show(STATUS_TEXT);
  EventReceiver screen;   // the waits of the main screen draw nothing
  for (;;) {
    screen.getEvent();
    if (current_event.event_class != EVENT_KEY) continue;
    if (current_event.code == KEYCODE_ESC) break;
    if (current_event.code != KEYCODE_ENTER) continue;
    dialog.handleEvent();
    // The dialog used the status line for its help texts, so the main screen's text has to be put
    // back.
    StatusLine::show(STATUS_TEXT);
    append_result(result_path, dialog);
  }
  textui_exit();
  return 0;
}

const bool registered = tuidemo_register("dialog", run_dialog);

}  // namespace
