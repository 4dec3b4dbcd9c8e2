// A directory typed into a field, optionally made when missing. OK accepts
// only a directory that, with the installer's subdirectories and file
// names below it, stays within DOS's path limits; the field then holds its
// full path (drive, from the root).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "textui/textui_field.h"
#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_window.h"

extern const char directory_chars[];

// The longest full directory path taken: "\DRIVERS" below it stays within
// DOS's 64-character directory path, and a file name of 8.3 there within
// the 79 characters of ZB.CFG's fields.
constexpr size_t DIRECTORY_PATH_MAX = 58;

class DirectoryDialog : public Window {
 public:
  Panel background;
  Frame frame;
  TitleText caption;
  InputField field;
  PushButton ok_button;
  PushButton cancel_button;
  int16_t cancelled = 1;
  int16_t create_missing = 0;
  int16_t root_allowed = 0;   // a drive's root is taken too ("A:\\")

  DirectoryDialog(const char* caption_text, const char* text, const char* field_help);

  void setCaption(const char* text);
  void handleEvent() override;

  // The full path of an entry when it is a directory OK may accept, else
  // "" (relative entries are completed from the current directory).
  static std::string acceptablePath(const char* entry, bool root_allowed = false);

 private:
  bool accept();
};
