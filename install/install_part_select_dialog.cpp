#include "install/install_part_select_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install/install_config_file.h"
#include "install/install_dialog_loop.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_msgbox.h"
#include "textui/textui_dos.h"
#include "textui/textui_status_line.h"

namespace {

constexpr int WIDTH = 74, HEIGHT = 18, BOX_PALETTE = 2, LABEL_PALETTE = 14;
constexpr uint8_t CHECK_MARK = 0xFB, BLANK = ' ';

struct GroupLayout {
  int frame_width, frame_height, frame_column, frame_row;
  int label_text, group_column, group_row, help;
};
constexpr GroupLayout GROUPS[PART_GROUP_COUNT] = {
    {34, 5, 2, 4, 43, 3, 5, 185},
    {35, 5, 37, 4, 46, 38, 5, 186},
    {34, 4, 2, 10, 49, 3, 11, 187},
    {35, 3, 37, 10, 51, 38, 11, 188},
};

struct BoxLayout {
  int group, label_text, size_text, row, second_row;
};
constexpr BoxLayout BOXES[PART_BOX_COUNT] = {
    {0, 180, 42, 2, -1}, {0, 181, 43, 3, -1}, {0, 182, 44, 4, -1},
    {1, 180, 45, 5, -1}, {1, 181, 46, 6, -1}, {1, 182, 47, 7, -1},
    {2, 180, 48, 8, -1}, {2, 183, 49, 9, -1},
    {3, 180, 50, PART_RENDER_1, PART_RENDER_2},
};
// The size text of the parts that are always installed.
constexpr int ALWAYS_SIZE_TEXT = 40;

uint32_t drive_of(const std::string& path) {
  char d = path.size() >= 2 && path[1] == ':' ? path[0] : 'C';
  if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
  return static_cast<uint32_t>(d - 'A');
}

}  // namespace

PartSelectDialog::PartSelectDialog()
    : Window(0, 0, 1),
      background(WIDTH - 2, HEIGHT - 2, ' ', BOX_PALETTE, 0, 0),
      frame(WIDTH, HEIGHT, 0, 0, 0, BOX_PALETTE),
      title(main_text(184), LABEL_PALETTE, 0, 0),
      group_frames{{GROUPS[0].frame_width, GROUPS[0].frame_height, 0, 0, 0, BOX_PALETTE},
                   {GROUPS[1].frame_width, GROUPS[1].frame_height, 0, 0, 0, BOX_PALETTE},
                   {GROUPS[2].frame_width, GROUPS[2].frame_height, 0, 0, 0, BOX_PALETTE},
                   {GROUPS[3].frame_width, GROUPS[3].frame_height, 0, 0, 0, BOX_PALETTE}},
      group_labels{{main_text(GROUPS[0].label_text), LABEL_PALETTE, 0, 0},
                   {main_text(GROUPS[1].label_text), LABEL_PALETTE, 0, 0},
                   {main_text(GROUPS[2].label_text), LABEL_PALETTE, 0, 0},
                   {main_text(GROUPS[3].label_text), LABEL_PALETTE, 0, 0}},
      groups{{0, 0}, {0, 0}, {0, 0}, {0, 0}},
      ok_button(main_text(102), nullptr, 0, 0, BUTTON_TEXT_PALETTE),
      cancel_button(main_text(101), nullptr, 0, 0, BUTTON_TEXT_PALETTE) {
  frame.divider_rows.insertSorted(15);
  title.setFieldWidth(WIDTH - 2);
  title.alignCentre();
  for (int row = 2; row <= PART_RENDER_1; ++row) sizes[row] = partSize(bootstrap_text(row + 40));
  // Rows 1, 12 and 13 are covered by text 40 with row 0.
  sizes[PART_UTILS] = partSize(bootstrap_text(ALWAYS_SIZE_TEXT));
  ok_button.help_text = main_text(189);
  cancel_button.help_text = main_text(190);
  ok_button.hot_palette = cancel_button.hot_palette = BUTTON_LETTER_PALETTE;
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, 1, 2);
  for (int g = 0; g < PART_GROUP_COUNT; ++g) {
    const GroupLayout& l = GROUPS[g];
    add(group_frames[g], l.frame_column, l.frame_row);
    add(group_labels[g], l.frame_column + 2, l.frame_row);
    groups[g].help_text = main_text(l.help);
  }
  int in_group[PART_GROUP_COUNT] = {};
  for (int b = 0; b < PART_BOX_COUNT; ++b) {
    const BoxLayout& l = BOXES[b];
    boxes[b] = new Toggle("", CHECK_MARK, BLANK, 0, BOX_PALETTE);
    setBoxLabel(*boxes[b], main_text(l.label_text), partSize(bootstrap_text(l.size_text)));
    groups[l.group].add(boxes[b], 0, in_group[l.group]++);
  }
  for (int g = 0; g < PART_GROUP_COUNT; ++g) {
    groups[g].setOnChar(CHECK_MARK);
    groups[g].setOffChar(BLANK);
    groups[g].setFieldWidth(GROUPS[g].frame_width - 2);
    // The first box is the group's current one. Chosen without setCurrent,
    // which draws: the dialog is not open yet, and what it drew would be
    // saved as the screen under it and put back when it closes.
    for (int b = 0; b < PART_BOX_COUNT; ++b)
      if (BOXES[b].group == g) {
        groups[g].children.seek(groups[g].children.indexOf(boxes[b]));
        break;
      }
    add(groups[g], GROUPS[g].group_column, GROUPS[g].group_row);
  }
  add(ok_button, 15, 16);
  add(cancel_button, 45, 16);
  resize(WIDTH, HEIGHT);
  moveTo(column, row);
  focusable = 1;
}

PartSelectDialog::~PartSelectDialog() {
  close();
  for (ToggleGroup& g : groups) g.children.removeAll();
  for (Toggle*& t : boxes) {
    delete t;
    t = nullptr;
  }
}

uint32_t PartSelectDialog::partSize(const char* text) {
  if (text == nullptr) return 0;
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return 0;
  return static_cast<uint32_t>(std::strtoul(colon + 1, nullptr, 10));
}

void PartSelectDialog::setBoxLabel(Toggle& box, const char* text, uint32_t size) {
  std::string label = text ? text : "";
  if (size > 0) {
    char kb[24];
    std::snprintf(kb, sizeof kb, "(%ld kB)", static_cast<long>(size / 1024));
    label += kb;
  }
  box.setText(label.c_str());
}

void PartSelectDialog::storeSelection() {
  for (int b = 0; b < PART_BOX_COUNT; ++b) {
    uint16_t on = boxes[b]->state ? 1 : 0;
    part_table[BOXES[b].row].selected = on;
    if (BOXES[b].second_row >= 0) part_table[BOXES[b].second_row].selected = on;
  }
}

void PartSelectDialog::selectAll() {
  for (ToggleGroup& g : groups) g.checkAll();
}

void PartSelectDialog::selectNone() {
  for (ToggleGroup& g : groups) g.uncheckAll();
}

bool PartSelectDialog::anyChecked() {
  for (ToggleGroup& g : groups)
    if (g.anyChecked()) return true;
  return false;
}

uint32_t PartSelectDialog::requiredBytes() {
  uint32_t required = 0;
  for (int b = 0; b < PART_BOX_COUNT; ++b)
    if (boxes[b]->state) required += sizes[BOXES[b].row];
  // Once: text 40 covers every part that is always installed.
  if (the_install_state.first_install) required += sizes[PART_UTILS];
  return required;
}

bool PartSelectDialog::checkSpace() {
  uint32_t required = requiredBytes();
  if (required >= free_bytes) return confirmLowSpace(required, free_bytes);
  return true;
}

bool PartSelectDialog::confirmLowSpace(uint32_t required, uint32_t free) {
  char need[160], have[160];
  std::snprintf(need, sizeof need, "%s%8.1f MByte", main_text(192), required / 1048576.0);
  std::snprintf(have, sizeof have, "%s%8.1f MByte", main_text(195), free / 1048576.0);
  const char* lines[] = {" ", need, have, " ", "", nullptr};
  MessageBox box(lines, "", 12, 3);
  box.setPalette(3);
  PushButton go_on(main_text(110), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  PushButton stop(main_text(111), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  go_on.help_text = main_text(193);
  stop.help_text = main_text(194);
  go_on.hot_palette = stop.hot_palette = BUTTON_LETTER_PALETTE;
  box.addButton(&go_on);
  box.addButton(&stop);
  box.cancel_button = &stop;
  box.handleEvent();
  box.close();
  return box.chosen_button == 1;
}

void PartSelectDialog::handleEvent() {
  free_bytes = the_drive_service.freeBytes(static_cast<int>(drive_of(the_config.base_dir)));
  accepted = 1;
  DialogLoop loop(*this);
  loop.first = &ok_button;
  loop.ok_button = &ok_button;
  loop.cancel_button = &cancel_button;
  loop.addButton(ok_button);
  loop.addButton(cancel_button);
  loop.decide = [this](PushButton* chosen) {
    if (chosen == &ok_button) {
      if (!anyChecked()) return false;
      if (checkSpace()) return true;
      if (current()) StatusLine::show(current()->help_text);
      return false;
    }
    if (chosen == &cancel_button) {
      if (the_install_state.first_install && !confirm_box.run()) return false;
      accepted = 0;
      return true;
    }
    return false;
  };
  loop.run();
}
