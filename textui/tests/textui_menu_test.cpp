// Menu bar and pull-down menus, driven by scripted events on a bar of three
// items whose commands and pull-downs record what they were asked to do.
#include <functional>
#include <string>
#include <vector>

#include "textui/tests/textui_fixture.h"
#include "textui/textui_menu.h"
#include "textui/tests/views_helpers.h"

using namespace views_test;

namespace {

using MenuTest = TextuiTest;

// Shared by the commands and pull-downs of all the menus here, so a test that compares it has to
// clear it before its run.
std::vector<std::string> journal;

// Stands in for a program action: being run adds its name to the journal. The bar notices
// close_requested after the command returns, so Exit also lets the open pull-down finish and write
// its closing entry.
class Command : public View {
 public:
  std::string name;
  MenuBar* closes = nullptr;   // the exit command ends the bar
  explicit Command(std::string n) : View(0, ""), name(std::move(n)) {}
  void handleEvent() override {
    journal.push_back(name);
    if (closes) closes->close_requested = 1;
  }
};

// Writes "[name" before the pull-down's own event loop and "name]" after it, so a command chosen
// inside appears between the two entries, while one run from the bar stands outside them.
class RecordingPullDown : public PullDown {
 public:
  std::string name;
  explicit RecordingPullDown(std::string n) : PullDown(8, 0), name(std::move(n)) {}
  void handleEvent() override {
    journal.push_back("[" + name);
    PullDown::handleEvent();
    journal.push_back(name + "]");
  }
};

// File (a pull-down: Open, Save, a rule, Exit), Help (a command), View (a
// pull-down: Zoom in, Zoom out).
struct Menus {
  // The items point at sibling members, and Exit points back at this bar, so the object has to
  // stay where it was built.
  MenuBar bar{3};
  RecordingPullDown file{"File"}, view{"View"};
  Command open{"open"}, save{"save"}, exit{"exit"}, help{"help"}, zoom_in{"zoom in"}, zoom_out{"zoom out"};
  MenuItem file_item{"#File", &file, "File commands"};
  MenuItem help_item{"#Help", &help, "About the program"};
  MenuItem view_item{"#View", &view, "How the drawing is shown"};
  MenuItem open_item{"#Open", &open, "Open a drawing"};
  MenuItem save_item{"#Save", &save, "Save the drawing"};
  MenuItem exit_item{"E#xit", &exit, "Leave the program"};
  MenuItem zoom_in_item{"Zoom #in", &zoom_in, "Closer"};
  MenuItem zoom_out_item{"Zoom #out further", &zoom_out, "Farther"};
  Menus() {
    exit.closes = &bar;
    file.addItem(&open_item);
    file.addItem(&save_item);
    // A null item adds a dividing rule, which takes a row but cannot be chosen.
    file.addItem(nullptr);
    file.addItem(&exit_item);
    bar.addItem(&file_item);
    bar.addItem(&help_item);
    bar.addItem(&view_item);
    // filled after it was attached: it still opens under its bar item
    view.addItem(&zoom_in_item);
    view.addItem(&zoom_out_item);
  }
  // Builds a mouse event one column inside the view, on its first row; for items that is on their
  // text. The views must already have their final positions, so this is called on finished menus.
  InputEvent at(const View& v, uint16_t code) const {
    return mouse_event(code, static_cast<uint16_t>(v.column + 1), static_cast<uint16_t>(v.row));
  }
};

// Alt codes are 0x100 plus the scan code of the letter: 0x21 for F and 0x2F for V.
const uint16_t ALT_F = 0x121, ALT_V = 0x12F;

TEST_F(MenuTest, Layout) {
  Menus m;
  EXPECT_EQ(m.bar.row, 0);
  EXPECT_EQ(m.bar.width, 80);
  EXPECT_EQ(m.file_item.column, 0);
  // Four letters plus two; the '#' marks the hot key and takes no cell. Help therefore begins at 6
  // and View at 12.
  EXPECT_EQ(m.file_item.field_width, 6);
  EXPECT_EQ(m.help_item.column, 6);
  EXPECT_EQ(m.view_item.column, 12);
  EXPECT_EQ(m.file_item.opens_pull_down, 1);
  EXPECT_EQ(m.help_item.opens_pull_down, 0);
  EXPECT_EQ(m.file.owner, &m.bar);
  // File: the widest item (4) + 4 for every item; one row per item and rule
  EXPECT_EQ(m.open_item.field_width, 8);
  EXPECT_EQ(m.exit_item.field_width, 8);
  // The eight-cell items plus one frame column on each side.
  EXPECT_EQ(m.file.width, 10);
  // Three items and the rule make four rows, and the frame adds two.
  EXPECT_EQ(m.file.height, 6);
  EXPECT_EQ(m.file.column, 0);
  EXPECT_EQ(m.file.row, 1);
  ASSERT_EQ(m.file.frame.divider_rows.count, 1);
  // Counted from the top of the pull-down, frame included: Open is 1, Save 2, the rule 3 and Exit
  // 4. The pull-down starts on row 1, which puts Exit on screen row 5.
  EXPECT_EQ(m.file.frame.divider_rows.values[0], 3);
  EXPECT_EQ(m.exit_item.row, 1 + 4);
  // View was filled after it was attached and still sits under its item;
  // its first item took the width of the wider second
  EXPECT_EQ(m.view.column, 12);
  EXPECT_EQ(m.view.row, 1);
  // "Zoom out further" has 16 characters, so adding it has to widen the item already there.
  EXPECT_EQ(m.zoom_in_item.field_width, 16 + 4);
  EXPECT_EQ(m.zoom_out_item.field_width, 16 + 4);
}

TEST_F(MenuTest, PullDownsStayOnTheScreenWithTheirShadow) {
  MenuBar bar(3);
  std::vector<std::unique_ptr<PullDown>> pulls;
  std::vector<std::unique_ptr<MenuItem>> items;
  Command cmd("c");
  MenuItem wide_item("A very wide item text here", &cmd, "");
  for (int i = 0; i < 8; ++i) {
    pulls.push_back(std::make_unique<PullDown>(8, 0));
    // Each title takes 9 + 2 = 11 cells, so eight of them need 88 and run past the 80-column bar;
    // the last pull-downs can only fit if they are moved left.
    items.push_back(std::make_unique<MenuItem>("#Menu item", pulls.back().get(), ""));
    bar.addItem(items.back().get());
  }
  // Widens the last pull-down after it was attached, so it has to be placed again at its new
  // width.
  pulls.back()->addItem(&wide_item);
  for (auto& p : pulls) {
    // Two columns at the right and one row below the frame have to stay on the screen for the
    // shadow.
    EXPECT_LE(p->column + p->width + 1, 79);
    EXPECT_LE(p->row + p->height, 24);
    EXPECT_GE(p->column, 0);
  }
  EXPECT_EQ(pulls[0]->column, 0);
  EXPECT_EQ(pulls[1]->column, 11);
}

struct Case {
  const char* what;
  // A function rather than a list, because mouse events need the positions of the menus built for
  // that very case.
  std::function<std::vector<InputEvent>(const Menus&)> events;
  std::vector<std::string> journal;
};

TEST_F(MenuTest, ScriptedRuns) {
  // Every run ends with Alt-F, x: Exit, which closes the bar.
  const std::vector<InputEvent> end = {key_event(ALT_F), key_event('x')};
  const std::vector<std::string> ended = {"[File", "exit", "File]"};
  Case cases[] = {
      {"Enter opens the first item, Enter chooses", [](const Menus&) {
         return std::vector<InputEvent>{key_event(KEYCODE_ENTER), key_event(KEYCODE_ENTER)};
       },
       {"[File", "open", "File]"}},
      {"Right on the last item wraps to the first", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_V), key_event(KEYCODE_RIGHT), key_event(KEYCODE_ESC)};
       },
       {"[View", "View]", "[File", "File]"}},
      {"an item without a pull-down reached that way closes the level", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_F), key_event(KEYCODE_RIGHT), key_event(KEYCODE_ENTER)};
       },
       {"[File", "File]", "help"}},
      {"Left wraps back", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_F), key_event(KEYCODE_LEFT), key_event(KEYCODE_ESC)};
       },
       {"[File", "File]", "[View", "View]"}},
      {"a press on the bar opens the pressed item's pull-down", [](const Menus& m) {
         return std::vector<InputEvent>{key_event(ALT_F), m.at(m.view_item, MOUSE_CODE_LEFT_PRESSED),
                                        m.at(m.view_item, MOUSE_CODE_LEFT_RELEASED), key_event(KEYCODE_ESC)};
       },
       {"[File", "File]", "[View", "View]"}},
      {"a press on the open item's own title opens it again", [](const Menus& m) {
         return std::vector<InputEvent>{key_event(ALT_F), m.at(m.file_item, MOUSE_CODE_LEFT_PRESSED),
                                        key_event(KEYCODE_ESC)};
       },
       {"[File", "File]", "[File", "File]"}},
      {"a release outside both closes the pull-down", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_F), mouse_event(MOUSE_CODE_LEFT_RELEASED, 60, 20), key_event('h')};
       },
       {"[File", "File]", "help"}},
      {"a drag moves the highlight, the release chooses", [](const Menus& m) {
         return std::vector<InputEvent>{m.at(m.file_item, MOUSE_CODE_LEFT_PRESSED),
                                        m.at(m.open_item, MOUSE_CODE_LEFT_DRAGGED),
                                        m.at(m.save_item, MOUSE_CODE_LEFT_DRAGGED),
                                        m.at(m.save_item, MOUSE_CODE_LEFT_RELEASED)};
       },
       {"[File", "save", "File]"}},
      {"Up wraps past the rule to the last item", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_F), key_event(KEYCODE_UP), key_event(KEYCODE_UP),
                                        key_event(KEYCODE_ENTER)};
       },
       {"[File", "save", "File]"}},
      {"Down skips the rule and wraps", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_F), key_event(KEYCODE_DOWN), key_event(KEYCODE_DOWN),
                                        key_event(KEYCODE_DOWN), key_event(KEYCODE_ENTER)};
       },
       {"[File", "open", "File]"}},
      {"hot keys in the bar and the pull-down", [](const Menus&) {
         return std::vector<InputEvent>{key_event('v'), key_event('o'), key_event('H')};
       },
       {"[View", "zoom out", "View]", "help"}},
      // Down opens File again; Alt-F inside it matches no item, x chooses Exit
      {"Esc closes the level, a second Esc does nothing", [](const Menus&) {
         return std::vector<InputEvent>{key_event(ALT_F), key_event(KEYCODE_ESC), key_event(KEYCODE_ESC),
                                        key_event(KEYCODE_DOWN)};
       },
       {"[File", "File]"}},
      {"Tab moves along the bar without opening", [](const Menus&) {
         return std::vector<InputEvent>{key_event(KEYCODE_TAB), key_event(KEYCODE_ENTER)};
       },
       {"help"}},
  };
  for (const Case& c : cases) {
    // New menus for each case, so neither a highlight nor a close request carries over from the
    // one before.
    Menus m;
    journal.clear();
    // All events are queued up front, because handleEvent does not return until the closing keys
    // have been used.
    for (const InputEvent& e : c.events(m)) queue(e);
    for (const InputEvent& e : end) queue(e);
    const int exhausted = console_script_exhausted_count();
    m.bar.handleEvent();
    std::vector<std::string> want = c.journal;
    want.insert(want.end(), ended.begin(), ended.end());
    EXPECT_EQ(journal, want) << c.what;
    // An unchanged count means that the bar did not ask for more input than was scripted, and the
    // empty queue checked next means that it left none over.
    EXPECT_EQ(console_script_exhausted_count(), exhausted) << c.what;
    EXPECT_EQ(the_event_queue.count, 0) << c.what;
    EXPECT_EQ(m.bar.is_open, 0) << c.what;
  }
}

TEST_F(MenuTest, BarAndPullDownRestoreTheScreen) {
  Menus m;
  // A filled background makes a cell that was not restored stand out; on a blank screen it could
  // pass unnoticed.
  fill_pattern();
  const auto before = page();
  queue_key(ALT_F);
  queue_key(KEYCODE_RIGHT);
  queue_key(KEYCODE_ESC);
  queue_key(ALT_F);
  queue_key('x');
  m.bar.handleEvent();
  // Row 24 is the only one allowed to differ afterwards; the bar's row and the area under both
  // pull-downs must be back as they were.
  for (auto [column, row] : changed_cells(before, page())) EXPECT_EQ(row, 24);
}

TEST_F(MenuTest, DispatchThroughReceiverAndView) {
  Command cmd("cmd");
  MenuItem item("#Go", &cmd, "help");
  journal.clear();
  // The calls go through references to base classes to make sure that each one reaches the item's
  // own handler, and from there its target, giving one "cmd" per call.
  static_cast<EventReceiver&>(item).handleEvent();
  static_cast<View&>(item).handleEvent();
  EXPECT_EQ(journal, (std::vector<std::string>{"cmd", "cmd"}));
  // Without a target the item cannot be selected, and handling an event must simply do nothing.
  MenuItem none("#None", nullptr, nullptr);
  EXPECT_FALSE(static_cast<EventReceiver&>(none).isSelectable());
  static_cast<View&>(none).handleEvent();
  PopupWindow popup;
  EXPECT_EQ(static_cast<Window&>(popup).isPopup(), 1);
  Menus m;
  journal.clear();
  queue_key('x');
  // Runs the pull-down by itself, without the bar's loop around it; 'x' still chooses Exit and
  // closes the level.
  static_cast<EventReceiver&>(m.file).handleEvent();
  EXPECT_EQ(journal, (std::vector<std::string>{"[File", "exit", "File]"}));
  queue_key(ALT_F);
  queue_key('x');
  journal.clear();
  // The Exit just run has left close_requested set on this bar, yet both queued keys must be
  // handled, so an old request may not end a new run at once.
  static_cast<View&>(m.bar).handleEvent();
  EXPECT_EQ(journal, (std::vector<std::string>{"[File", "exit", "File]"}));
}

}  // namespace

namespace {

// A bar item drawn deactivated while its pull-down was open is drawn active
// again before the bar waits.
TEST_F(MenuTest, ItemsAreRedrawnActiveAfterTheirPullDown) {
  Menus m;
  // Put in place of the Help command to read the colours of the two titles while the bar is still
  // running; after the bar has closed, its row would be restored and there would be nothing to
  // look at.
  class Peek : public View {
   public:
    const Menus* menus = nullptr;
    uint8_t file_attribute = 0, view_attribute = 0;
    Peek() : View(0, "") {}
    void handleEvent() override {
      file_attribute = the_screen.readCell(static_cast<uint16_t>(menus->file_item.column + 2), 0).attribute;
      view_attribute = the_screen.readCell(static_cast<uint16_t>(menus->view_item.column + 2), 0).attribute;
      journal.push_back("peek");
    }
  } peek;
  peek.menus = &m;
  m.help_item.setTarget(&peek);
  journal.clear();
  // File opens, Left wraps to View, which opens; Right wraps to File, which
  // opens; Right to Help closes the level; Enter runs Help.
  for (uint16_t k : {ALT_F, KEYCODE_LEFT, KEYCODE_RIGHT, KEYCODE_RIGHT, KEYCODE_ENTER}) queue_key(k);
  queue_key(ALT_F);
  queue_key('x');
  m.bar.handleEvent();
  EXPECT_EQ(journal, (std::vector<std::string>{"[File", "File]", "[View", "View]", "[File", "File]", "peek", "[File",
                                               "exit", "File]"}));
  // Both titles must show the same active colour, including File, whose pull-down was opened twice
  // and closed last.
  EXPECT_EQ(peek.file_attribute, palette_attribute(8, true, false));
  EXPECT_EQ(peek.view_attribute, palette_attribute(8, true, false));
}

}  // namespace
