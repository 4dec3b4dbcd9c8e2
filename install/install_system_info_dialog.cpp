/*
 * Shows port counts, memory and hard disk sizes in a framed window until its button is chosen. The
 * constructor places the fixed parts. handleEvent then collects the disk sizes, which set the
 * height of the disk frame, opens the window and prints the values straight onto the screen at the
 * frames' positions. The draw methods therefore come after open, and drawDisksPanel also relies on
 * the arrays collectDisks has filled.
 */
#include "install/install_system_info_dialog.h"

#include <memory>
#include <new>

#include "install/install_menu_command.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"
#include "textui/textui_status_line.h"

namespace {

constexpr int WIDTH = 73, HEIGHT = 21;
constexpr int BOX_PALETTE = 2, TITLE_PALETTE = 14, BUTTON_PALETTE = 6;

}  // namespace

bool coprocessor_present() { return true; }

SystemInfoDialog::SystemInfoDialog()
    : Window(WIDTH, HEIGHT, 1),
      background(WIDTH - 2, HEIGHT - 2, ' ', BOX_PALETTE, 0, 0),
      frame(WIDTH, HEIGHT, 0, 0, 0, BOX_PALETTE),
      title(main_text(250), TITLE_PALETTE, 0, 0),
      ports_frame(27, 6, 0, 0, 0, BOX_PALETTE),
      ports_caption(main_text(256), BOX_PALETTE, 0, 0),
      memory_frame(40, 5, 0, 0, 0, BOX_PALETTE),
      memory_caption(main_text(260), BOX_PALETTE, 0, 0),
      disk_frame(40, 7, 0, 0, 0, BOX_PALETTE),
      disk_caption(main_text(264), BOX_PALETTE, 0, 0),
      ok_button(main_text(100), nullptr, 0, 0, BUTTON_PALETTE) {
  // Row 18 parts the panels from the button on row 19; row 20 is the lower border.
  frame.divider_rows.insertSorted(18);
  title.setFieldWidth(WIDTH - 2);
  title.alignCentre();
  ok_button.help_text = main_text(268);
  // Two smaller than the window each way and placed at 1, 1, so it fills the inside and leaves the
  // border free.
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, 1, 1);
  add(ports_frame, 2, 12);
  add(ports_caption, 5, 12);
  add(memory_frame, 31, 3);
  add(memory_caption, 33, 3);
  add(disk_frame, 31, 8);
  add(disk_caption, 33, 8);
  add(ok_button, 32, 19);
  moveTo(column, row);
}

SystemInfoDialog::~SystemInfoDialog() { close(); }

void SystemInfoDialog::collectDisks() {
  int collected = 0;
  for (int d = 0; d < SYSTEM_INFO_DRIVES; ++d) {
    // the drive service clamps below 2^31, so a large disk stays positive
    drive_total[d] = static_cast<int32_t>(the_drive_service.totalBytes(d + 2));
    drive_free[d] = static_cast<int32_t>(the_drive_service.freeBytes(d + 2));
    // Counts the drive that ends the loop too: with C: and D: present it stops at E: with 3.
    ++collected;
    if (drive_total[d] <= 0) break;
  }
  // Entries behind the last drive asked may still hold the sizes of an earlier call.
  for (int d = collected; d < SYSTEM_INFO_DRIVES; ++d) drive_total[d] = drive_free[d] = 0;
  // The frame needs two borders, a heading and a row per drive. Normally `collected` includes one
  // empty drive, whose place the heading takes: C: and D: give 3 + 2 = 5 rows. With all seven
  // drives present there is no empty one, so the height is 2 + 1 + 7 = 10.
  disk_frame.setHeight(collected == SYSTEM_INFO_DRIVES && drive_total[SYSTEM_INFO_DRIVES - 1] > 0 ? 10
                                                                                                  : collected + 2);
}

void SystemInfoDialog::drawPortsPanel() {
  const int c = ports_frame.column, r = ports_frame.row;
  const uint8_t a = ports_frame.attribute();
  the_screen.printAt(c + 2, r + 1, a, "%-15s : %-3d", main_text(257), the_system_service.serialPortCount());
  the_screen.printAt(c + 2, r + 2, a, "%-15s : %-3d", main_text(258), the_system_service.parallelPortCount());
  the_screen.printAt(c + 2, r + 4, a, "%s %-15s", coprocessor_present() ? "[x]" : "[ ]", main_text(259));
}

void SystemInfoDialog::drawDisksPanel() {
  const int c = disk_frame.column, r = disk_frame.row;
  const uint8_t a = disk_frame.attribute();
  the_screen.printAt(c + 10, r + 1, a, "%-10s       %-10s", main_text(266), main_text(267));
  // Index 0 is C:, matching the `d + 2` of collectDisks; a total of 0 ends the list.
  for (int i = 0; i < SYSTEM_INFO_DRIVES && drive_total[i] > 0; ++i)
    the_screen.printAt(c + 2, r + 2 + i, a, "%c:  %8.1f MByte   %8.1f MByte", 'C' + i, drive_total[i] / 1048576.0,
                       drive_free[i] / 1048576.0);
}

void SystemInfoDialog::drawMemoryPanel() {
  const int c = memory_frame.column, r = memory_frame.row;
  const uint8_t a = memory_frame.attribute();
  const SystemService& system = the_system_service;
  // The shift by 10 turns bytes into kByte, 655360 into 640. The extended memory below is already
  // given in kByte and is not shifted.
  the_screen.printAt(c + 2, r + 1, a, "%-10s : %10lu kByte", main_text(261),
                     static_cast<unsigned long>(system.conventionalBytes() >> 10));
  if (system.emsPresent())
    the_screen.printAt(c + 2, r + 2, a, "%-10s : %10lu kByte", main_text(262),
                       static_cast<unsigned long>(system.emsTotalBytes() >> 10));
  else
    the_screen.printAt(c + 2, r + 2, a, "%-10s : -", main_text(262));
  the_screen.printAt(c + 2, r + 3, a, "%-10s : %10lu kByte", main_text(263),
                     static_cast<unsigned long>(system.extendedKBytes()));
}

void SystemInfoDialog::handleEvent() {
  // The result is dropped on purpose: a choice left over from before would otherwise end the loop
  // below after its first event.
  ok_button.takeChosen();
  // the one control, current since it was added; nothing is drawn before open
  ok_button.focusOn();
  StatusLine::show(main_text(269));
  // Has to precede open, because it changes the height of the disk frame.
  collectDisks();
  open();
  drawPortsPanel();
  drawDisksPanel();
  drawMemoryPanel();
  StatusLine::show(ok_button.help_text);
  for (;;) {
    update();
    ok_button.getEvent();
    // Esc leaves nothing here: only the button ends the dialog
    if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ESC) continue;
    // The button's own key ends the dialog at once, without going through the button's
    // handleEvent.
    if (current_event.event_class == EVENT_KEY && ok_button.matchesKey(current_event.code)) break;
    ok_button.handleEvent();
    if (ok_button.takeChosen()) break;
  }
  ok_button.focusOff();
  close();
}

void system_info_action() {
  // When memory runs out, new gives null here instead of throwing, and the menu action does
  // nothing.
  std::unique_ptr<SystemInfoDialog> dialog(new (std::nothrow) SystemInfoDialog);
  if (dialog) dialog->handleEvent();
}
