// A framed group showing a TextEditor with a title, a vertical scroll bar
// on its right edge and a horizontal one on its bottom edge. Keys go to the
// editor; the arrow cells repeat while the left button is held on them;
// the thumbs can be dragged.
#pragma once
#include "textui/textui_editor.h"
#include "textui/textui_frame.h"
#include "textui/textui_group.h"
#include "textui/textui_panel.h"
#include "textui/textui_scroll_thumb.h"
#include "textui/textui_static_text.h"
#include "textui/textui_toggle.h"

class TextViewer : public Group {
 public:
  static constexpr float AUTO_REPEAT_SECONDS = 0.02f;

  // Also the children, in this order.
  Frame frame;
  StaticText title;
  TextEditor editor;
  Toggle up_arrow, down_arrow;
  Panel vertical_track;
  ScrollThumb vertical_thumb;
  Toggle left_arrow, right_arrow;
  Panel horizontal_track;
  ScrollThumb horizontal_thumb;

  // 56 x 10 around a 54 x 8 editor, centred; the editor is current.
  explicit TextViewer(const char* title_text);
  ~TextViewer() override;

  // Centred on the screen; a text wider than the frame's top row widens it.
  void resize(int new_width, int new_height);
  void placeThumbTracks();
  void syncVerticalThumb();
  void syncHorizontalThumb();

  void moveTo(int new_column, int new_row) override;   // and the thumbs' tracks
  void beginWait() override;     // the editor's, after the frame and bars
  void endWait() override;
  void handleEvent() override;   // one event

 private:
  bool pointerOn(const View& view);
  void repeatArrow(View& arrow);
  void dragThumb(ScrollThumb& thumb);
  void showThumb(Panel& track, ScrollThumb& thumb, double fraction);
};
