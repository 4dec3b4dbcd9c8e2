// Which floppy drive holds the distribution disks: a message box with a
// button per drive (one or two floppy drives) and cancel.
#pragma once
#include <cstdint>

#include "textui/textui_msgbox.h"
#include "textui/textui_push_button.h"
#include "textui/textui_window.h"

class SourceDriveDialog : public Window {
 public:
  MessageBox box;
  PushButton drive_a_button;
  PushButton drive_b_button;
  PushButton cancel_button;
  uint8_t floppy_count;
  char drive = 'A';
  int16_t cancelled = 0;

  // An empty title asks the catalogue's question.
  explicit SourceDriveDialog(const char* title);
  ~SourceDriveDialog() override;

  void handleEvent() override;

 private:
  PushButton* single_ = nullptr;   // the one drive button of a one-drive computer
};
