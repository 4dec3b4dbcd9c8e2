// A full-screen list of the driver description files (".DOC") matching a
// set of masks in one directory, shown by their description lines. View
// shows a whole file; OK returns the chosen name and description. Drivers
// that need an init file run the init file chooser before OK is taken.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "install/install_file_viewer.h"
#include "install/install_init_file_chooser.h"
#include "textui/textui_frame.h"
#include "textui/textui_list_window.h"
#include "install/install_notice_box.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_window.h"

// The longest description kept; the rest of its line is dropped.
constexpr size_t DRIVER_DESCRIPTION_MAX = 79;
// The text of a driver without a readable description.
extern const char* const UNKNOWN_DESCRIPTION;

// The description of a description file's text: blanks, "RESERVED",
// blanks, "RESERVED", blanks, then the rest of that line, at most 79
// characters. False when the text does not match.
bool parse_driver_description(const std::string& text, std::string& description);

class DriverCatalogue : public Window {
 public:
  Frame frame;
  Panel background;
  TitleText title;
  ListWindow list_window;
  PushButton ok_button;
  PushButton view_button;
  PushButton cancel_button;
  InitFileChooser init_chooser;
  NoticeBox empty_notice;
  FileViewer doc_viewer;
  std::string directory;   // empty, or ends in "\"; at most DIRECTORY_MAX characters
  uint16_t count = 0;
  int16_t chosen = 0;
  int16_t with_none = 0;
  int16_t with_init = 0;
  // Owners of several catalogues use them: read once, then kept.
  int16_t needs_load = 1;
  int16_t load_failed = 0;

  static constexpr size_t DIRECTORY_MAX = 79;

  DriverCatalogue(const char* title_text, const char* help_text);
  ~DriverCatalogue() override;

  // False (and no directory) when it would not fit with its "\".
  bool setDirectory(const std::string& dir);
  // `masks`: null-ended. 1 loaded or nothing to list (the notice shown once
  // the lists are empty), 0 failed.
  int load(const char* const* masks, const std::string& dir);
  int loadMask(const char* mask, const std::string& dir);
  // directory + base name + ".DOC" when that file exists, else "".
  std::string docPath(const std::string& name) const;
  std::string readDescription(const std::string& name) const;
  // Null for the none row and for an empty list.
  const char* selectedName() const;
  const char* chosenName() const;
  const char* chosenDescription() const;
  void showDoc();
  void freeEntries();
  void handleEvent() override;

  // Screen geometry, from the screen's last column and row.
  static int lastColumn();
  static int lastRow();

 private:
  std::vector<std::string> names_, descriptions_;
  std::vector<const char*> shown_;   // null-ended, for the list
  int16_t loaded_ = 0;
  int selectedRow() const;
  void runNotice();
};
