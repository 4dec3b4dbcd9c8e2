// A full-screen window showing a text file read-only, with a close button.
#pragma once
#include <string>

#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_title_text.h"
#include "textui/textui_viewer.h"
#include "textui/textui_window.h"

constexpr int FILE_LINE_SIZE = 128;

class FileViewer : public Window {
 public:
  Frame frame;
  Panel background;
  TitleText title;
  TextViewer viewer;
  PushButton close_button;

  FileViewer();
  ~FileViewer() override;

  void setTitle(const char* text);
  bool loadFile(const std::string& path);
  // Asks to retry until the file loads (true) or the user cancels.
  bool retryLoad(const std::string& path);
  // Loads (or retries) and shows the file; false when nothing was loaded.
  bool showFile(const std::string& path);
  void handleEvent() override;
};

// The retry question of the file windows: true once `load` succeeds.
bool retry_file_load(const std::string& path, bool (*load)(void*, const std::string&), void* owner);
// The frame, background, title and viewer of a file window laid out on a
// window of the screen's size less four in each direction.
void lay_out_file_window(Window& window, Frame& frame, Panel& background, TitleText& title, TextViewer& viewer);
