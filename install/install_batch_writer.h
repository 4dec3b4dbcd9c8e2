// Rewrites every start batch file from its template in the UTILS directory.
#pragma once
#include "textui/textui_status_line.h"

class BatchWriter {
 public:
  // Shows its progress on the status line, then writes the batch file of
  // every "*.DEF" in UTILS; a template that fails is skipped.
  virtual void run();
  virtual ~BatchWriter() = default;

 private:
  StatusLine status_;
};
