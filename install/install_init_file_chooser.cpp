/*
 * Asks for a directory, lists its files that may serve as init files, and copies the picked one
 * into the drivers directory. handleEvent runs these steps through askDirectory, listFiles and
 * copyChosenFile; chosenFile gives the result afterwards. names_ owns the strings and shown_ holds
 * pointers into them for the list. Row 0 is the none entry, so chosen set with a null chosenFile
 * means that no file is wanted.
 */
#include "install/install_init_file_chooser.h"

#include <cstring>

#include "host/dos/dos_find.h"
#include "host/dos/dos_path.h"
#include "install/install_config_file.h"
#include "install/install_directory_dialog.h"
#include "install/install_texts.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_dos.h"
#include "textui/textui_events.h"
#include "textui/textui_screen.h"
#include "textui/textui_status_line.h"

// Searched as one string by isCandidateFile, so entries need their leading dot and upper case. The
// first piece ends in the dot that starts .DCB.
const char* const product_extensions =
    ".COM.EXE.BAT.DAC.BAK.DRW.DTD.DTL.DSD.DSL.DCD.DCL.DXD.DXL.DM2.DM3.DPI.LZH.DAT.DBN.DMA.DMB.HLP.DOC.DFI.PLT.DCA.DCD.DT2."
    "DCB.DKF.DT3.DFP.EPS.000.DMV.DXF.DBF";

namespace {

constexpr int LIST_ROWS = 17;
constexpr size_t COPY_BUFFER = 16 * 1024;
constexpr uint8_t ORDINARY_FILES = 0;

const char* text(int number) { return main_text(number); }


std::string drivers_path() { return the_config.entries[ENTRY_DRIVERS].path; }

}  // namespace

// C:\ZB and A.CFG give C:\ZB\A.CFG, while C: gives C:A.CFG, which stays relative to the drive's
// current directory.
std::string join_dos_path(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

InitFileChooser::InitFileChooser()
    : Window(static_cast<int>(std::strlen(text(240))) + 4, LIST_ROWS, 1),
      list_window(nullptr, nullptr, 1),
      title(text(240), 14, 0, 0),
      empty_notice(text(242), "") {
  const int w = static_cast<int>(std::strlen(text(240))) + 4;
  list_window.help_text = text(241);
  list_window.list.help_text = text(241);
  list_window.resize(w, LIST_ROWS);
  add(list_window, 0, 0);
  title.setFieldWidth(w - 2);
  title.alignCentre();
  add(title, 1, 0);
  resize(list_window.width, LIST_ROWS);
  // With a last column of 79 and a width of 40 the left edge is 35; a last row of 24 gives a top
  // of 3.
  const int left = (screen_initialised ? the_screen.last_column : 79) - width - 4;
  const int top = (screen_initialised ? the_screen.last_row : 24) / 2 - 9;
  moveTo(left < 0 ? 0 : left, top < 0 ? 0 : top);
  focusable = 1;  // nothing focused here: a focus change draws at once
}

InitFileChooser::~InitFileChooser() {
  close();
  // The list must let go of the pointers before shown_ and names_ are destroyed.
  list_window.setItems(nullptr, 0);
}

bool InitFileChooser::isCandidateFile(const std::string& name) {
  // A name without a dot is refused; SETUP.INI passes, since .INI is not in the list.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  extension = dos_upper(extension);  // names come as stored: ".dat" is ".DAT"
  return std::strstr(product_extensions, extension.c_str()) == nullptr;
}

bool InitFileChooser::isInitCompanion(const std::string& name) {
  std::string upper = dos_upper(name);
  return upper.find("I.") != std::string::npos || upper.find("P.") != std::string::npos;
}

std::string InitFileChooser::filePattern() const { return join_dos_path(directory, "*.*"); }

void InitFileChooser::freeEntries() {
  // Detached first, because the list still points at the strings cleared next.
  list_window.setItems(nullptr, 0);
  names_.clear();
  shown_.clear();
  count = 0;
  chosen = 0;
  chosen_row_ = -1;
}

bool InitFileChooser::askDirectory() {
  // Emptied first, so a cancelled or refused entry leaves no directory behind for listFiles.
  directory.clear();
  DirectoryDialog dialog("", "", "");
  dialog.field.setText(drivers_path().c_str());
  dialog.setCaption(text(243));
  dialog.field.help_text = text(244);
  dialog.handleEvent();
  if (dialog.cancelled) return false;
  std::string entered = text_or_empty(dialog.field.text);
  if (entered.empty() || entered.size() > DIRECTORY_MAX) return false;
  entered = dos_upper(entered);
  directory = entered;
  return true;
}

// The first pass counts and the second collects; with no candidate the old list is dropped and not
// even the none row is added.
bool InitFileChooser::listFiles() {
  if (directory.empty()) return false;
  DosFindData found;
  size_t candidates = 0;
  for (bool more = dos_find_first(filePattern(), ORDINARY_FILES, found); more; more = dos_find_next(found))
    if (isCandidateFile(found.name)) ++candidates;
  freeEntries();
  if (candidates == 0) return false;
  names_.push_back(text(224));
  // another process may add files between the passes: no more than counted
  for (bool more = dos_find_first(filePattern(), ORDINARY_FILES, found); more && names_.size() < candidates + 1;
       more = dos_find_next(found)) {
    std::string name = found.name;
    name = dos_upper(name);
    if (isCandidateFile(name)) names_.push_back(name);
  }
  // Pointers are taken once names_ is complete, since growing the vector can move the strings.
  for (const std::string& n : names_) shown_.push_back(n.c_str());
  shown_.push_back(nullptr);
  count = static_cast<uint16_t>(names_.size());
  list_window.setItems(shown_.data(), width - 4);  // inside the frame and scroll bar
  list_window.resize(width, LIST_ROWS);
  list_window.moveTo(column, row);
  return true;
}

const char* InitFileChooser::chosenFile() const {
  if (!chosen || chosen_row_ <= 0 || chosen_row_ >= static_cast<int>(names_.size())) return nullptr;
  return names_[static_cast<size_t>(chosen_row_)].c_str();
}

bool InitFileChooser::copyChosenFile() {
  const char* file = chosenFile();
  if (!file) return true;
  // The file is already in place; the comparison is exact, character for character.
  if (directory == drivers_path()) return true;
  StatusLine::show(text(246));
  // the copy is written beside its name and put in place only when whole
  return the_file_service.copyFile(join_dos_path(directory, file), join_dos_path(drivers_path(), file), COPY_BUFFER);
}

void InitFileChooser::handleEvent() {
  chosen = 0;
  chosen_row_ = -1;
  list_window.list.chosen = 0;
  if (!askDirectory()) return;
  StatusLine::show(text(245));
  listFiles();
  // Empty means that no candidate was found, since the none row is added only beside candidates.
  if (names_.empty()) {
    empty_notice.handleEvent();
    return;
  }
  list_window.list.select(0);
  open();
  setCurrent(&list_window);
  list_window.list.focusOn();
  bool taken = false;
  for (;;) {
    list_window.getEvent();
    if (current_event.event_class == EVENT_KEY && current_event.code == KEYCODE_ESC) break;
    list_window.handleEvent();
    update();
    if (list_window.list.chosen) {
      list_window.list.chosen = 0;
      taken = true;
      break;
    }
  }
  if (taken && list_window.list.count > 0) {
    // chosen and the row are set before the copy because chosenFile reads them; a failed copy
    // withdraws both.
    chosen = 1;
    chosen_row_ = list_window.list.selected;
    if (!copyChosenFile()) {
      chosen = 0;
      chosen_row_ = -1;
    }
  }
  list_window.list.focusOff();
  close();
}
