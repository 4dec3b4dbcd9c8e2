/*
 * Feeds scripted keys, terminal bytes, breaks and pointer reports to the headless console and
 * checks the events that come out. A script entry turns into events when console_pump,
 * console_wait, fetch_event or waitKey runs, so each test scripts first and then pumps or fetches.
 * Tests that pump look at the whole queue through drain, while those that fetch read current_event
 * one event at a time. The queue, mouse, keyboard and click state are globals, and the fixture
 * resets them before each test.
 */
#include <string>
#include <vector>

#include "textui/tests/textui_fixture.h"

namespace {

using EventsTest = TextuiTest;

InputEvent key_event(uint16_t code) { return InputEvent{EVENT_KEY, code, 0, 0, 0}; }

// Every event the queue holds, oldest first, without waiting.
std::vector<InputEvent> drain() {
  std::vector<InputEvent> out;
  for (;;) {
    InputEvent e;
    the_event_queue.poll(e);
    // An empty queue answers with class EVENT_NONE instead of blocking, and that is what ends the
    // loop.
    if (e.event_class == EVENT_NONE) return out;
    out.push_back(e);
  }
}

std::vector<uint16_t> codes_of(const std::vector<InputEvent>& events, uint16_t event_class) {
  std::vector<uint16_t> out;
  for (const InputEvent& e : events)
    if (e.event_class == event_class) out.push_back(e.code);
  return out;
}

constexpr uint32_t TICK_MS = 55;   // one BIOS tick, rounded up

}  // namespace

TEST_F(EventsTest, QueueHoldsAtMost197) {
  EventQueue& q = the_event_queue;
  // Codes start at 1 so that each event can be told apart: after one get removes code 1, the drain
  // must run from 2 to 502.
  for (uint16_t i = 0; i < 197; ++i) ASSERT_EQ(q.put(key_event(i + 1)), 1) << i;
  EXPECT_EQ(q.put(key_event(500)), 0);
  // The limit holds at both ends; pushing to the front is refused at 197 just as appending is.
  EXPECT_EQ(q.pushFront(key_event(501)), 0);
  EXPECT_EQ(q.count, 197);
  EXPECT_EQ(q.tail, 197);
  InputEvent e;
  q.get(e);
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(q.put(key_event(502)), 1);
  EXPECT_EQ(q.put(key_event(503)), 0);
  const auto rest = drain();
  ASSERT_EQ(rest.size(), 197u);
  EXPECT_EQ(rest.front().code, 2);
  EXPECT_EQ(rest.back().code, 502);
}

TEST_F(EventsTest, PushFrontAtHeadZeroUsesTheLastEntry) {
  EventQueue& q = the_event_queue;
  ASSERT_EQ(q.head, 0);
  q.put(key_event('a'));
  // Stepping back from head 0 wraps to index 199, the last slot, and the drain must then cross
  // from 199 to 0 to reach 'a'.
  EXPECT_EQ(q.pushFront(key_event(999)), 1);
  EXPECT_EQ(q.head, 199);
  EXPECT_EQ(q.entries[199].code, 999);
  const auto events = drain();
  EXPECT_EQ(codes_of(events, EVENT_KEY), (std::vector<uint16_t>{999, 'a'}));
}

TEST_F(EventsTest, PollOnAnEmptyQueueGivesClassZero) {
  // Filled with non-zero values so that a poll which left the event untouched would fail the
  // check.
  InputEvent e{EVENT_KEY, 5, 1, 1, 1};
  the_event_queue.poll(e);
  EXPECT_EQ(e.event_class, EVENT_NONE);
}

TEST_F(EventsTest, KeyWordsGiveKeyCodes) {
  struct Case {
    uint16_t word;
    uint16_t code;
  } cases[] = {
      {0x4700, 0x147}, {0x1E61, 0x61}, {0x2D00, 0x12D}, {0x1C0D, 0x0D},  {0x0F00, 0x10F},
      {0x4800, 0x148}, {0x8400, 0x184}, {0x7600, 0x176}, {0xE00D, 0x0D}, {0x352F, 0x2F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_code_of(c.word), c.code);
    console_script_key(c.word);
    fetch_event();
    EXPECT_EQ(current_event.event_class, EVENT_KEY) << std::hex << c.word;
    EXPECT_EQ(current_event.code, c.code) << std::hex << c.word;
  }
  EXPECT_FALSE(bios_key_waiting());   // keys leave the BIOS buffer as events
}

TEST_F(EventsTest, TerminalKeysAndAltLetters) {
  struct Case {
    const char* bytes;
    std::vector<uint16_t> classes;   // in order
    std::vector<uint16_t> keys;
  } cases[] = {
      {"\x1b[H", {EVENT_KEY}, {0x147}},
      {"\x1bx", {EVENT_ALT_DOWN, EVENT_KEY}, {0x12D}},
      {"\x1b" "a" "b", {EVENT_ALT_DOWN, EVENT_KEY, EVENT_ALT_UP, EVENT_KEY}, {0x11E, 'b'}},
      {"\x1b[C", {EVENT_KEY}, {0x14D}},
  };
  for (const Case& c : cases) {
    the_keyboard.flush();
    console_script_bytes(c.bytes);
    console_script_key(KEY_ENTER);   // ends a lone escape; also drops Alt again
    console_pump(0);
    console_wait(100);
    auto events = drain();
    // Enter and the Alt release it may cause belong to the test's own terminator, so both are
    // taken off before comparing.
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back().code, 0x0D);
    events.pop_back();
    if (!events.empty() && events.back().event_class == EVENT_ALT_UP) events.pop_back();
    std::vector<uint16_t> classes;
    for (const InputEvent& e : events) classes.push_back(e.event_class);
    // The message skips the leading escape byte, which would otherwise reach the terminal raw.
    EXPECT_EQ(classes, c.classes) << c.bytes + 1;
    EXPECT_EQ(codes_of(events, EVENT_KEY), c.keys) << c.bytes + 1;
  }
  EXPECT_EQ(KeyboardHook::altLetterCode('x'), 0x12D);
  EXPECT_EQ(KeyboardHook::altLetterCode('A'), 0x11E);
  EXPECT_EQ(KeyboardHook::altLetterCode('1'), 0);
}

TEST_F(EventsTest, AltIsSeenInTheShiftStateDuringAnAltKey) {
  console_script_bytes("\x1bq");
  fetch_event();
  EXPECT_EQ(current_event.event_class, EVENT_ALT_DOWN);
  fetch_event();
  EXPECT_EQ(current_event.code, 0x110);
  // 0x08 is the Alt bit of the BIOS shift state; it has to be set still after the key itself was
  // fetched.
  EXPECT_NE(the_keyboard.shiftState() & 0x08, 0);
}

TEST_F(EventsTest, CtrlBreakComesOnceAheadOfQueuedKeys) {
  console_script_key(0x1E61);
  console_script_key(0x3062);
  console_script_break();
  console_script_key(0x2E63);
  console_pump(0);
  const auto events = drain();
  // The break was scripted after 'a' and 'b' but comes out first, as code 999, and just once.
  EXPECT_EQ(codes_of(events, EVENT_KEY), (std::vector<uint16_t>{999, 'a', 'b', 'c'}));
  EXPECT_FALSE(bios_key_waiting());
}

TEST_F(EventsTest, CtrlBreakRefusedByAFullQueueComesFirstOnceThereIsRoom) {
  for (uint16_t i = 0; i < 197; ++i) the_event_queue.put(key_event('k'));
  console_script_break();
  console_pump(0);
  EXPECT_EQ(the_event_queue.count, 197);
  InputEvent e;
  // The full queue has no slot for the break. This get frees one and still returns a 'k'; the
  // break then goes to the front, so the next get returns 999 and 196 of the 197 keys remain.
  the_event_queue.get(e);
  EXPECT_EQ(e.code, 'k');
  the_event_queue.get(e);
  EXPECT_EQ(e.code, 999);
  const auto rest = drain();
  EXPECT_EQ(rest.size(), 196u);
  for (const InputEvent& r : rest) EXPECT_EQ(r.code, 'k');
}

TEST_F(EventsTest, WaitKeyGivesTheRawWord) {
  console_script_key(0x4700);
  // waitKey returns the BIOS word unconverted, 0x4700 and not the event code 0x147, though a break
  // is still 999.
  EXPECT_EQ(the_keyboard.waitKey(), 0x4700);
  console_script_break();
  EXPECT_EQ(the_keyboard.waitKey(), 999);
}

TEST_F(EventsTest, APasteOfAThousandCharactersLosesNothing) {
  std::string paste;
  for (int i = 0; i < 1000; ++i) paste += static_cast<char>('a' + i % 26);
  console_script_bytes(paste);
  console_pump(0);
  // One pump fills the queue to its limit, and the other 803 characters have to wait until
  // fetching makes room.
  EXPECT_EQ(the_event_queue.count, 197);
  std::string got;
  while (got.size() < paste.size()) {
    fetch_event();
    ASSERT_EQ(current_event.event_class, EVENT_KEY);
    got += static_cast<char>(current_event.code);
  }
  EXPECT_EQ(got, paste);
  // Zero means that no fetch went on asking for input after the script had run out.
  EXPECT_EQ(console_script_exhausted_count(), 0);
  EXPECT_EQ(the_event_queue.count, 0);
}

TEST_F(EventsTest, MouseCodesAndCells) {
  struct Step {
    int column, row;
    uint16_t buttons;
    std::vector<uint16_t> codes;   // posted by this report
  } steps[] = {
      {5, 5, 0, {0}},
      {5, 5, 0, {}},                      // same cell: nothing
      {5, 5, MOUSE_LEFT, {1}},            // press without movement
      {6, 5, MOUSE_LEFT, {5}},
      {6, 5, MOUSE_LEFT | MOUSE_MIDDLE, {}},   // the middle button makes no code
      {6, 5, MOUSE_MIDDLE, {4}},
      {6, 5, 0, {}},
      {6, 5, MOUSE_RIGHT, {2}},
      {7, 6, MOUSE_RIGHT, {10}},
      {7, 6, MOUSE_RIGHT | MOUSE_LEFT, {11}},
      {8, 6, MOUSE_RIGHT | MOUSE_LEFT, {15}},
      {8, 6, 0, {12}},
      {3, 3, 0, {0}},
      {5, 5, MOUSE_LEFT, {1}},
      {3, 3, MOUSE_LEFT, {5}},    // back to the last move's cell: posted, a click came between
      {3, 3, 0, {4}},
      {3, 3, 0, {}},
  };
  for (const Step& s : steps) {
    console_script_pointer(s.column, s.row, s.buttons);
    console_pump(0);
    const auto events = drain();
    EXPECT_EQ(codes_of(events, EVENT_MOUSE), s.codes) << s.column << "," << s.row << " " << s.buttons;
    for (const InputEvent& e : events) {
      EXPECT_EQ(e.column, s.column);
      EXPECT_EQ(e.row, s.row);
    }
  }
}

TEST_F(EventsTest, NoDriverNoMouseEvents) {
  // The mouse is shut down before the driver's presence changes and started again afterwards, so
  // that its start-up meets the new state.
  exit_the_mouse();
  mouse_set_present(false);
  init_the_mouse();
  EXPECT_EQ(the_mouse.driver_present, 0);
  EXPECT_EQ(the_mouse.page(), 255);
  EXPECT_FALSE(the_mouse.leftDown());
  EXPECT_EQ(the_mouse.saveDriverState(), 0);
  console_script_pointer(3, 3, MOUSE_LEFT);
  console_script_pointer(4, 3, 0);
  console_pump(0);
  EXPECT_TRUE(codes_of(drain(), EVENT_MOUSE).empty());
  exit_the_mouse();
  mouse_set_present(true);
  init_the_mouse();
}

TEST_F(EventsTest, MouseDriverStateSavedAndRestored) {
  // Nothing has been saved yet, so the restore must fail and record code 1 with origin 2; after a
  // save the same call succeeds.
  EXPECT_EQ(the_mouse.restoreDriverState(), 0);
  EXPECT_EQ(the_error_record.pending, 1);
  EXPECT_EQ(the_error_record.code, 1);
  EXPECT_EQ(the_error_record.origin, 2);
  EXPECT_EQ(the_mouse.saveDriverState(), 1);
  EXPECT_EQ(the_mouse.restoreDriverState(), 1);
  the_mouse.moveTo(10, 4);
  the_mouse.readState();
  // Driver coordinates count eight units to a cell in both directions: column 10 gives 80 and row
  // 4 gives 32.
  EXPECT_EQ(the_mouse.x, 80);
  EXPECT_EQ(the_mouse.y, 32);
}

// Each script: reports a tick or more apart, and the click count after each.
TEST_F(EventsTest, ClickCounts) {
  struct Report {
    uint32_t ticks_after;   // ticks after the previous report
    uint16_t buttons;
    uint16_t count;
  };
  struct Case {
    const char* name;
    std::vector<Report> reports;
  } cases[] = {
      {"press, release, press", {{20, MOUSE_LEFT, 1}, {3, 0, 2}, {8, MOUSE_LEFT, 3}}},
      {"release 4 ticks after the press", {{20, MOUSE_LEFT, 1}, {4, 0, 0}}},
      {"second press too late", {{20, MOUSE_LEFT, 1}, {1, 0, 2}, {9, MOUSE_LEFT, 1}}},
      {"slow first press", {{20, MOUSE_LEFT, 1}, {2, 0, 2}, {2, MOUSE_LEFT, 3}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    // Releases a button the previous case may have left down; without this the first press would
    // not be seen as a press.
    console_script_pointer(1, 1, 0);   // buttons up, away from the cell used
    console_pump(0);
    drain();
    click_count = 0;
    for (const Report& r : c.reports) {
      // The cast drops the fraction of a millisecond, and the added one keeps the pause from
      // falling short of the wanted tick.
      console_script_pause(static_cast<uint32_t>(r.ticks_after * 1000 / TICKS_PER_SECOND) + 1);
      console_script_pointer(0, 0, r.buttons);
    }
    for (const Report& r : c.reports) {
      fetch_event();
      ASSERT_EQ(current_event.event_class, EVENT_MOUSE) << c.name;
      EXPECT_EQ(click_count, r.count) << c.name << " code " << current_event.code;
    }
  }
}

TEST_F(EventsTest, ClickCountRules) {
  struct Case {
    uint16_t before;
    InputEvent event;
    uint32_t last_ticks;
    uint16_t after;
  } cases[] = {
      {0, {EVENT_MOUSE, 1, 0, 0, 100}, 92, 1},   {1, {EVENT_MOUSE, 1, 0, 0, 100}, 92, 2},
      {2, {EVENT_MOUSE, 1, 0, 0, 100}, 91, 1},   {1, {EVENT_MOUSE, 4, 0, 0, 100}, 97, 2},
      {1, {EVENT_MOUSE, 4, 0, 0, 100}, 96, 0},   {2, {EVENT_MOUSE, 4, 0, 0, 100}, 99, 0},
      {3, {EVENT_MOUSE, 0, 0, 0, 100}, 99, 0},   {3, {EVENT_KEY, 'a', 0, 0, 100}, 99, 0},
      {3, {EVENT_ALT_DOWN, 0, 0, 0, 100}, 99, 3}, {0, {EVENT_MOUSE, 1, 0, 0, 2}, 0xFFFFFFFE, 1},
  };
  for (const Case& c : cases) {
    click_count = c.before;
    last_mouse_ticks = c.last_ticks;
    count_click(c.event);
    EXPECT_EQ(click_count, c.after) << c.before << " code " << c.event.code;
    if (c.event.event_class == EVENT_MOUSE) {
      EXPECT_EQ(last_mouse_ticks, c.event.ticks);
    }
  }
}

TEST_F(EventsTest, EventsCarryTheTicksOfTheirPosting) {
  bios_ticks_set(5000);
  console_script_key(0x1E61);
  console_script_pause(10 * 55);
  console_script_key(0x1E61);
  fetch_event();
  EXPECT_EQ(current_event.ticks, 5000u);
  fetch_event();
  EXPECT_GE(current_event.ticks, 5010u);
  // 550 ms is slightly more than ten BIOS ticks, so depending on where in a tick the first key
  // fell, ten or eleven have passed.
  EXPECT_LE(current_event.ticks, 5011u);
}

TEST_F(EventsTest, ExitTakesTheHooksAway) {
  textui_exit();
  console_script_key(0x1E61);
  console_pump(0);
  // With the hooks gone the key stays in the BIOS buffer instead of becoming an event.
  EXPECT_TRUE(bios_key_waiting());
  textui_init(CONSOLE_HEADLESS);   // the start flushes the buffer
  EXPECT_FALSE(bios_key_waiting());
}
