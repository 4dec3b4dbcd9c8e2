// The int 33h mouse driver as the programs use it.
#include <vector>

#include "host/console/tests/console_fixture.h"

namespace {

using MouseTest = ConsoleTest;

// One call of the event subroutine as the driver made it. The shift flags are not an argument of
// that call, so record_event adds them.
struct Call {
  uint16_t conditions, buttons;
  int16_t x, y;
  uint8_t shift;
};
// Both lists outlive a single test and the fixture does not empty them, so a test clears the ones
// it uses before it scripts input.
std::vector<Call> calls;
std::vector<PointerReport> reports;

// The shift flags must be read here, inside the call: one pump can handle several reports, and
// afterwards the flags no longer tell which event they belonged to. The two unnamed arguments are
// not recorded.
void record_event(uint16_t conditions, uint16_t buttons, int16_t x, int16_t y, int16_t, int16_t) {
  calls.push_back({conditions, buttons, x, y, bios_shift_flags()});
}
void record_report(const PointerReport& report) { reports.push_back(report); }

TEST_F(MouseTest, ResetReportsTheDriverAndItsDefaults) {
  uint16_t buttons = 0;
  EXPECT_EQ(mouse_reset(&buttons), 0xFFFF);
  EXPECT_EQ(buttons, 3);
  EXPECT_FALSE(mouse_visible());
  const MouseState state = mouse_get_state();
  // The reset position is the middle cell of 80 x 25 in pixels: column 40 * 8 = 320, row 12 * 8 =
  // 96.
  EXPECT_EQ(state.x, 320);
  EXPECT_EQ(state.y, 96);
  EXPECT_EQ(mouse_get_page(), 0);
  // Show and hide count: two hides need two shows; shows never go past visible.
  mouse_show();
  EXPECT_TRUE(mouse_visible());
  mouse_show();
  // The second show was not stored up, so this single hide is enough.
  mouse_hide();
  EXPECT_FALSE(mouse_visible());
  mouse_hide();
  mouse_show();
  EXPECT_FALSE(mouse_visible());
  mouse_show();
  EXPECT_TRUE(mouse_visible());
}

TEST_F(MouseTest, ReportsMoveThePointerInPixelsAndCountButtons) {
  // Terminal reports count cells from 1 and the driver counts pixels from 0, 8 to a cell: 11;6
  // becomes (10 * 8, 5 * 8) = 80,40 and 21;4 becomes 160,24. A final M is a press, a final m a
  // release.
  console_script_bytes("\x1b[<0;11;6M\x1b[<0;11;6m\x1b[<0;21;4M");
  console_pump(0);
  const MouseState state = mouse_get_state();
  EXPECT_EQ(state.buttons, MOUSE_LEFT);
  EXPECT_EQ(state.x, 160);
  EXPECT_EQ(state.y, 24);
  MouseButtonInfo press = mouse_press_info(0);
  EXPECT_EQ(press.count, 2);
  EXPECT_EQ(press.x, 160);   // the last press
  EXPECT_EQ(press.y, 24);
  EXPECT_EQ(mouse_press_info(0).count, 0);   // cleared by reading
  const MouseButtonInfo release = mouse_release_info(0);
  EXPECT_EQ(release.count, 1);
  EXPECT_EQ(release.x, 80);
  EXPECT_EQ(release.y, 40);
  EXPECT_EQ(mouse_press_info(1).count, 0);
  EXPECT_EQ(mouse_press_info(7).count, 0);   // no such button
  int16_t mx = 0, my = 0;
  mouse_read_motion(&mx, &my);
  // Motion adds up from the reset position over both moves: 320 to 80 to 160 gives -240 + 80 =
  // -160. Reading it starts the count again from 0.
  EXPECT_EQ(mx, 160 - 320);
  EXPECT_EQ(my, 2 * (24 - 96));   // 16 mickeys per 8 pixels vertically
  mouse_read_motion(&mx, &my);
  EXPECT_EQ(mx, 0);
}

TEST_F(MouseTest, EventSubroutineGetsTheConditionsOfItsMask) {
  calls.clear();
  mouse_set_event_handler(MOUSE_EVENT_LEFT_DOWN | MOUSE_EVENT_LEFT_UP | MOUSE_EVENT_RIGHT_DOWN, record_event);
  // The first number is a sum: 32 for motion, 8 for Alt, and the button in the low two bits, where
  // 3 means none. So 35 is a bare move and 10 is Alt with the right button.
  console_script_bytes("\x1b[<35;5;5M"     // move only: not in the mask
                       "\x1b[<0;5;5M"      // left down
                       "\x1b[<32;6;5M"     // drag: move, not in the mask
                       "\x1b[<0;6;5m"      // left up
                       "\x1b[<10;6;5M");   // right down with Alt
  console_pump(0);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].conditions, MOUSE_EVENT_LEFT_DOWN);
  EXPECT_EQ(calls[0].buttons, MOUSE_LEFT);
  EXPECT_EQ(calls[0].x, 32);
  EXPECT_EQ(calls[1].conditions, MOUSE_EVENT_LEFT_UP);
  EXPECT_EQ(calls[1].x, 40);
  EXPECT_EQ(calls[2].conditions, MOUSE_EVENT_RIGHT_DOWN);
  EXPECT_EQ(calls[2].buttons, MOUSE_RIGHT);
  EXPECT_EQ(calls[2].shift & SHIFT_ALT, SHIFT_ALT);
  EXPECT_EQ(calls[0].shift & SHIFT_ALT, 0);
  // Press and move in one report give both conditions.
  calls.clear();
  mouse_set_event_handler(MOUSE_EVENT_ALL, record_event);
  // The second call names only what its own report changed, so the earlier right press is not
  // among its conditions.
  console_script_bytes("\x1b[<2;30;10m\x1b[<0;40;20M");
  console_pump(0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].conditions, MOUSE_EVENT_MOVED | MOUSE_EVENT_LEFT_DOWN);
  // Mask 0 removes the subroutine; so does reset.
  calls.clear();
  // The function is still passed, so it is the zero mask alone that stops the calls.
  mouse_set_event_handler(0, record_event);
  console_script_bytes("\x1b[<0;40;20m");
  console_pump(0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MouseTest, RangesClampThePointer) {
  mouse_set_x_range(400, 80);   // swapped
  mouse_set_y_range(16, 64);
  // Row 24 is pixel 192, beyond the lower limit, so y stops at 64; x is raised from 0 to 80.
  console_script_pointer(0, 24, 0);
  console_pump(0);
  MouseState state = mouse_get_state();
  EXPECT_EQ(state.x, 80);
  EXPECT_EQ(state.y, 64);
  mouse_set_position(1000, -5);
  state = mouse_get_state();
  EXPECT_EQ(state.x, 400);
  EXPECT_EQ(state.y, 16);
}

TEST_F(MouseTest, StateSaveAndRestoreRoundTrip) {
  calls.clear();
  mouse_set_event_handler(MOUSE_EVENT_LEFT_DOWN, record_event);
  mouse_set_x_range(8, 320);
  mouse_set_position(100, 50);
  mouse_show();
  std::vector<uint8_t> saved(mouse_state_size());
  ASSERT_GE(saved.size(), 8u);
  mouse_save_state(saved.data());
  // The reset in between hides the pointer and drops the settings, so what is found afterwards
  // must come from the saved buffer.
  uint16_t buttons = 0;
  mouse_reset(&buttons);
  EXPECT_FALSE(mouse_visible());
  mouse_restore_state(saved.data());
  EXPECT_TRUE(mouse_visible());
  EXPECT_EQ(mouse_get_state().x, 100);
  // Column 50 is pixel 400, which only the restored range cuts to 320.
  console_script_pointer(50, 3, MOUSE_LEFT);
  console_pump(0);
  ASSERT_EQ(calls.size(), 1u);           // the subroutine came back with the state
  EXPECT_EQ(calls[0].x, 320);            // and so did the range
}

TEST_F(MouseTest, NoMouseSettingSilencesTheDriverButNotThePointer) {
  reports.clear();
  calls.clear();
  pointer_set_listener(record_report);
  mouse_set_event_handler(MOUSE_EVENT_ALL, record_event);
  mouse_set_present(false);
  // Starts non-zero so that the 0 below shows the call wrote it.
  uint16_t buttons = 7;
  EXPECT_EQ(mouse_reset(&buttons), 0);
  EXPECT_EQ(buttons, 0);
  mouse_show();
  EXPECT_FALSE(mouse_visible());
  EXPECT_EQ(mouse_state_size(), 0);
  console_script_bytes("\x1b[<0;9;9M");
  console_pump(0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(mouse_get_state().buttons, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].column, 8);
  // The pointer layer still sees the held button while the driver reports none.
  EXPECT_EQ(pointer_latest().buttons, MOUSE_LEFT);
  mouse_set_present(true);
}

}  // namespace
