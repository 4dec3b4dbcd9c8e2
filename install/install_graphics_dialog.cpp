/*
 * Lets the user pick drivers for six fields and moves the picks between those fields and
 * the_config. loadFromConfig fills the fields and points the catalogues at the drivers directory,
 * and storeToConfig writes the fields back; handleEvent calls neither, so the caller does, going
 * by confirmed and back. A pick travels from a field's chosen flag through runChosenField to
 * choose_driver, which also works without the dialog. The arrays are parallel: one field number
 * indexes labels, fields, FIELD_PLACES and FIELD_ENTRIES.
 */
#include "install/install_graphics_dialog.h"

#include <string>

#include "install/install_config_file.h"
#include "install/install_dialog_loop.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_events.h"
#include "textui/textui_status_line.h"

namespace {

constexpr int WIDTH = 75, HEIGHT = 20, BUTTON_PALETTE = 6;
// Positions in the field arrays; their order also decides which fields a first choice is copied
// to.
constexpr int MENU = 0, TWO_D = 1, THREE_D = 2, PROJECTION = 3, ANIMATION = 4, PAINT = 5;

const char* text(int number) { return main_text(number); }

struct GroupPlace {
  int caption, height, row;
};
// The frames stack without gaps: rows 3 to 5, 6 to 8, 9 to 13 and 14 to 16, which leaves 17 for
// the divider and 18 for the buttons.
const GroupPlace GROUP_PLACES[GraphicsDialog::GROUPS] = {{42, 3, 3}, {43, 3, 6}, {46, 5, 9}, {49, 3, 14}};

struct FieldPlace {
  int label, row, help, kind;
  const char* suffix;
};
const FieldPlace FIELD_PLACES[GraphicsDialog::FIELDS] = {
    {164, 4, 167, DRIVER_GRAPHICS, "I"},    {164, 7, 167, DRIVER_GRAPHICS, "I"},
    {164, 10, 167, DRIVER_GRAPHICS, "I"},   {165, 11, 168, DRIVER_PROJECTION, "P"},
    {166, 12, 169, DRIVER_ANIMATION, ""},   {164, 15, 167, DRIVER_GRAPHICS, "I"},
};
// The the_config entry of each field.
const int FIELD_ENTRIES[GraphicsDialog::FIELDS] = {ENTRY_MENU, ENTRY_2D, ENTRY_3D, ENTRY_3D, ENTRY_3D, ENTRY_PAINT};

// Indexed by DriverKind, so the order must follow that enum: projection is 1 and takes D3D*.DOC.
const char* const MASKS[] = {"DGR*.DOC", "D3D*.DOC", "DFG*.DOC", "DPO*.DOC"};

}  // namespace

// False leaves the field as it was: the load failed or the catalogue ended without a choice. The
// field is cleared after a choice is certain, and the none row leaves it so.
bool choose_driver(DriverNameField& field, DriverCatalogue& catalogue, DriverKind kind) {
  StatusLine::show(text(170));
  if (catalogue.load_failed) return false;
  // The flag is dropped even when loading fails, so later calls refuse a failed catalogue at once
  // and do not read it again.
  if (catalogue.needs_load) {
    catalogue.load_failed = catalogue.loadMask(MASKS[kind], "") ? 0 : 1;
    catalogue.needs_load = 0;
    if (catalogue.load_failed) return false;
  }
  catalogue.handleEvent();
  if (!catalogue.chosen) return false;
  field.clear();
  const char* name = catalogue.chosenName();
  if (!name) return true;  // the none row: no driver
  std::string shown = text_or_empty(catalogue.chosenDescription());
  if (kind == DRIVER_GRAPHICS || kind == DRIVER_PROJECTION) {
    if (const char* file = catalogue.init_chooser.chosenFile()) {
      field.setInitFile(file);
      shown += std::string(" [") + file + "]";
    }
  }
  field.setText(shown.c_str());
  field.setName(name);
  field.dirty = 1;
  return true;
}

GraphicsDialog::GraphicsDialog()
    : Window(WIDTH, HEIGHT, 1),
      background(WIDTH - 2, HEIGHT - 2, ' ', 2, 0, 0),
      frame(WIDTH, HEIGHT, 0, 0, 0, 2),
      title(text(160), 14, 0, 0),
      ok_button(text(110), nullptr, 0, 0, BUTTON_PALETTE),
      back_button(text(111), nullptr, 0, 0, BUTTON_PALETTE),
      cancel_button(text(101), nullptr, 0, 0, BUTTON_PALETTE),
      graphics_catalogue(text(161), ""),
      projection_catalogue(text(162), ""),
      animation_catalogue(text(163), ""),
      group_frames{{73, 3, 0, 0, 0, 2}, {73, 3, 0, 0, 0, 2}, {73, 5, 0, 0, 0, 2}, {73, 3, 0, 0, 0, 2}},
      captions{{text(42), 14, 0, 0}, {text(43), 14, 0, 0}, {text(46), 14, 0, 0}, {text(49), 14, 0, 0}},
      labels{{text(164), 2, 0, 0}, {text(164), 2, 0, 0}, {text(164), 2, 0, 0},
             {text(165), 2, 0, 0}, {text(166), 2, 0, 0}, {text(164), 2, 0, 0}},
      fields{{"", 2, 0, 0}, {"", 2, 0, 0}, {"", 2, 0, 0}, {"", 2, 0, 0}, {"", 2, 0, 0}, {"", 2, 0, 0}},
      first_choice_pending(the_install_state.first_install ? 1 : 0) {
  // Graphics and animation may be left without a driver; projection gets no none row, and
  // loadFromConfig gives it the z-buffer name when the entry is empty.
  graphics_catalogue.with_none = 1;
  graphics_catalogue.with_init = 1;
  projection_catalogue.with_init = 1;
  animation_catalogue.with_none = 1;
  frame.divider_rows.insertSorted(17);
  title.setFieldWidth(WIDTH - 2);
  title.alignCentre();
  ok_button.help_text = text(142);
  back_button.help_text = text(143);
  cancel_button.help_text = text(144);
  add(background, 1, 1);
  add(frame, 0, 0);
  add(title, 1, 1);
  for (int g = 0; g < GROUPS; ++g) {
    add(group_frames[g], 1, GROUP_PLACES[g].row);
    add(captions[g], 2, GROUP_PLACES[g].row);
  }
  for (int f = 0; f < FIELDS; ++f) {
    fields[f].help_text = text(FIELD_PLACES[f].help);
    fields[f].setFieldWidth(58);
    add(labels[f], 2, FIELD_PLACES[f].row);
    add(fields[f], 14, FIELD_PLACES[f].row);
  }
  add(ok_button, 10, 18);
  add(back_button, 30, 18);
  add(cancel_button, 52, 18);
  moveTo(column, row);
  focusable = 1;
}

GraphicsDialog::~GraphicsDialog() { close(); }

bool GraphicsDialog::choose(DriverNameField& field, DriverCatalogue& catalogue, DriverKind kind) {
  return choose_driver(field, catalogue, kind);
}

bool GraphicsDialog::chooseGraphics(DriverNameField& field) {
  return choose(field, graphics_catalogue, DRIVER_GRAPHICS);
}
bool GraphicsDialog::chooseProjection(DriverNameField& field) {
  return choose(field, projection_catalogue, DRIVER_PROJECTION);
}
bool GraphicsDialog::chooseAnimation(DriverNameField& field) {
  return choose(field, animation_catalogue, DRIVER_ANIMATION);
}

void GraphicsDialog::fieldText(DriverNameField& field, const char* suffix) {
  field.setText(text(224));
  if (!field.name[0]) return;
  std::string name = field.name;
  if (field.init_file[0]) name += text_or_empty(suffix);
  // The graphics catalogue looks up projection and animation names too; loadFromConfig gives the
  // three catalogues the same directory.
  std::string shown = graphics_catalogue.readDescription(name);
  if (field.init_file[0]) shown += std::string(" [ ") + field.init_file + " ]";
  field.setText(shown.c_str());
}

void GraphicsDialog::setField(DriverNameField& target, const DriverNameField& source) {
  target.setText(source.text);
  target.setName(source.name);
  target.setInitFile(source.init_file);
}

void GraphicsDialog::loadFromConfig() {
  const std::string drivers = the_config.entries[ENTRY_DRIVERS].path;
  graphics_catalogue.setDirectory(drivers);
  projection_catalogue.setDirectory(drivers);
  animation_catalogue.setDirectory(drivers);
  const ProgramEntry& three_d = the_config.entries[ENTRY_3D];
  for (int f = 0; f < FIELDS; ++f) {
    const ProgramEntry& entry = the_config.entries[FIELD_ENTRIES[f]];
    DriverNameField& field = fields[f];
    if (f == PROJECTION) {
      field.setName(three_d.projection.empty() ? ConfigFile::zbufferProjectionName() : three_d.projection.c_str());
      field.setInitFile(three_d.projection_init.c_str());
    } else if (f == ANIMATION) {
      field.setName(three_d.animation.c_str());
      field.setInitFile("");
    } else {
      field.setName(entry.graphics.c_str());
      field.setInitFile(entry.graphic_init.c_str());
    }
    fieldText(field, FIELD_PLACES[f].suffix);
  }
}

// The 3D entry is filled from three fields: its graphics in the loop, projection and animation
// after it.
void GraphicsDialog::storeToConfig() {
  for (int f : {MENU, TWO_D, THREE_D, PAINT}) {
    the_config.setGraphicsDriver(FIELD_ENTRIES[f], fields[f].name);
    the_config.entries[FIELD_ENTRIES[f]].graphic_init = fields[f].init_file;
  }
  the_config.setProjectionDriver(ENTRY_3D, fields[PROJECTION].name);
  the_config.entries[ENTRY_3D].projection_init = fields[PROJECTION].init_file;
  the_config.entries[ENTRY_3D].animation = fields[ANIMATION].name;
}

bool GraphicsDialog::runChosenField() {
  int asked = -1;
  // With several flags set, the lowest field is served and the others wait for the next call.
  for (int f = 0; f < FIELDS && asked < 0; ++f)
    if (fields[f].chosen) asked = f;
  if (asked < 0) return false;
  DriverNameField& field = fields[asked];
  // Cleared at once, or the same field would open its catalogue again on the next call.
  field.chosen = 0;
  bool taken = false;
  if (FIELD_PLACES[asked].kind == DRIVER_GRAPHICS)
    taken = chooseGraphics(field);
  else if (asked == PROJECTION)
    taken = chooseProjection(field);
  else
    taken = chooseAnimation(field);
  // On a first installation the first accepted graphics choice is copied to the graphics fields
  // after it: from the menu to 2D, 3D and PAINT, but from 3D (2) to PAINT (5) alone. A choice made
  // for PAINT, projection or animation leaves the copying pending.
  if (taken && first_choice_pending && (asked == MENU || asked == TWO_D || asked == THREE_D)) {
    first_choice_pending = 0;
    for (int later : {TWO_D, THREE_D, PAINT})
      if (later > asked) setField(fields[later], field);
  }
  // choose_driver overwrote the status line, so the current view's help goes back.
  if (current()) StatusLine::show(current()->help_text);
  update();
  return true;
}

void GraphicsDialog::handleEvent() {
  confirmed = back = 0;
  DialogLoop loop(*this);
  loop.first = &ok_button;
  loop.ok_button = &ok_button;
  loop.cancel_button = &cancel_button;
  loop.addButton(ok_button);
  loop.addButton(back_button);
  loop.addButton(cancel_button);
  loop.decide = [this](PushButton* chosen) {
    // A field's request is handled first and keeps the dialog open; the buttons count when no
    // field asked.
    if (runChosenField()) return false;
    if (chosen == &ok_button) confirmed = 1;
    if (chosen == &back_button) back = 1;
    if (chosen == &ok_button || chosen == &back_button) return true;
    if (chosen != &cancel_button) return false;
    // Cancelling a first installation must be confirmed; otherwise the help text is put back and
    // the dialog goes on.
    if (!the_install_state.first_install || confirm_box.run()) return true;
    if (current()) StatusLine::show(current()->help_text);
    return false;
  };
  loop.run();
}
