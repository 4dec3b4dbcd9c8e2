// A message with one OK button.
#pragma once
#include "textui/textui_msgbox.h"
#include "textui/textui_push_button.h"
#include "textui/textui_window.h"

class NoticeBox : public Window {
 public:
  MessageBox box;
  PushButton ok_button;

  // `lines`: null-terminated; null entries read as empty.
  NoticeBox(const char* const* lines, const char* title);
  // A blank line, the text, a blank line and a rule above the button.
  NoticeBox(const char* text, const char* title);
  ~NoticeBox() override;

  void handleEvent() override;   // the box's loop

 private:
  void finish();
};
