// A full-screen window for editing a text file (C:\AUTOEXEC.BAT,
// C:\CONFIG.SYS): leave, edit and save buttons below the text.
#pragma once
#include <cstdint>
#include <string>

#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_viewer.h"
#include "textui/textui_window.h"

class FileEditor : public Window {
 public:
  Frame frame;
  Panel background;
  TitleText title;
  TextViewer viewer;
  PushButton leave_button;
  PushButton save_button;
  PushButton edit_button;
  std::string path;          // at most 79 characters
  int16_t confirmed = 0;     // save chosen with the text modified

  FileEditor();
  ~FileEditor() override;

  void setTitle(const char* text);
  bool retryLoad(const std::string& file);
  // Loads and edits the file; when saved with changes, writes it all or
  // nothing, the previous file kept as ".BAC". 1 when it was written; a
  // failed save leaves the file as it was and says so.
  int editFile(const std::string& file);
  void handleEvent() override;

 private:
  bool load(const std::string& file);
  int save();
};
