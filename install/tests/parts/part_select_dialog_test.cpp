// The part selection dialog with scripted keys on the headless console.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install/install_part_select_dialog.h"
#include "install/install_texts.h"
#include "install/tests/parts/parts_fixture.h"

namespace {

using PartSelect = PartsWorld;

TEST(PartSize, NumberAfterTheFirstColon) {
  struct Case { const char* text; uint32_t size; };
  const Case cases[] = {
      {"UTILS:1048576", 1048576}, {"A:B:7", 0}, {"no colon 55", 0}, {"X:", 0}, {"X:12 kB", 12}, {nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PartSelectDialog::partSize(c.text), c.size) << (c.text ? c.text : "null");
}

TEST_F(PartSelect, BoxLabelsShowKilobytesWithTheRemainderDropped) {
  PartSelectDialog dialog;
  Toggle& box = *dialog.boxes[0];
  struct Case { uint32_t size; const char* label; };
  const Case cases[] = {{5 * 1024, "Program (5 kB)"}, {5 * 1024 + 1023, "Program (5 kB)"}, {0, "Program "}, {1023, "Program (0 kB)"}};
  for (const Case& c : cases) {
    PartSelectDialog::setBoxLabel(box, "Program ", c.size);
    EXPECT_STREQ(box.text, c.label);
  }
}

TEST_F(PartSelect, TheRenderBoxSelectsBothRenderParts) {
  dos_set_free_space(2, 100000000);
  PartSelectDialog dialog;
  dialog.selectNone();
  // OK is current: Tab to cancel, then the four groups; Space checks the
  // render box, Enter moves to OK, Enter chooses it.
  keys({KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_SPACE, KEY_ENTER, KEY_ENTER});
  dialog.handleEvent();
  expect_keys_used();
  ASSERT_EQ(dialog.accepted, 1);
  dialog.storeSelection();
  for (int row = 2; row <= 11; ++row) EXPECT_EQ(part_table[row].selected, row >= 10 ? 1 : 0) << row;
}

TEST_F(PartSelect, OkWithNothingCheckedStaysOpen) {
  PartSelectDialog dialog;
  dialog.selectNone();
  // OK does nothing; Esc moves to cancel; a first installation asks, yes ends.
  keys({KEY_ENTER, KEY_ESC, KEY_ENTER, KEY_ENTER});
  dialog.handleEvent();
  expect_keys_used();
  EXPECT_EQ(dialog.accepted, 0);
}

TEST_F(PartSelect, CancelIsConfirmedOnlyOnAFirstInstallation) {
  the_install_state.first_install = 0;
  PartSelectDialog dialog;
  keys({KEY_ESC, KEY_ENTER});
  dialog.handleEvent();
  expect_keys_used();
  EXPECT_EQ(dialog.accepted, 0);
}

TEST_F(PartSelect, FreeSpaceEqualToTheRequiredSizeAsks) {
  uint32_t required;
  {
    PartSelectDialog probe;
    probe.selectAll();
    required = probe.requiredBytes();
  }
  // Text 40 counts once, with every box.
  uint32_t expected = 0;
  for (int t : {40, 42, 43, 44, 45, 46, 47, 48, 49, 50}) expected += PartSelectDialog::partSize(bootstrap_texts.text(t));
  EXPECT_EQ(required, expected);
  struct Case { long long free; std::initializer_list<uint16_t> keys; int16_t accepted; };
  const Case cases[] = {
      {required + 1LL, {KEY_ENTER}, 1},                         // room: no question
      {required, {KEY_ENTER, KEY_ENTER}, 1},                   // asked; the first button goes on
      {required, {KEY_ENTER, KEY_ESC, KEY_ENTER, KEY_ESC, KEY_ENTER, KEY_ENTER}, 0},  // back, then cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    dos_set_free_space(2, c.free);
    PartSelectDialog dialog;
    dialog.selectAll();
    for (uint16_t k : c.keys) console_script_key(k);
    dialog.handleEvent();
    expect_keys_used();
    EXPECT_EQ(dialog.accepted, c.accepted);
  }
}

}  // namespace

namespace {

std::string dialog_screen;
TEST_F(PartSelect, LayoutOnTheScreen) {
  dos_set_free_space(2, 100000000);
  PartSelectDialog dialog;
  dialog.selectAll();
  dialog.open();
  dialog.update();
  std::string screen = screen_text();
  if (std::getenv("SHOW_SCREEN")) std::printf("%s", screen.c_str());
  auto row_of = [&](int r) { return screen.substr(static_cast<size_t>(r) * 81, 80); };
  int top = dialog.row, left = dialog.column;
  EXPECT_NE(row_of(top + 2).find(main_text(184)), std::string::npos);
  // Group labels on their frames' top rows, two columns in.
  EXPECT_EQ(row_of(top + 4).substr(left + 4, std::strlen(main_text(43))), main_text(43));
  EXPECT_EQ(row_of(top + 10).substr(left + 39, std::strlen(main_text(51))), main_text(51));
  // A checked box shows the mark and its size.
  std::string first_box = row_of(top + 5).substr(left + 3, 32);
  EXPECT_NE(first_box.find('\xFB'), std::string::npos) << first_box;
  EXPECT_NE(first_box.find("kB)"), std::string::npos) << first_box;
  dialog.close();
}

}  // namespace
