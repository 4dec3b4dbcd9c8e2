// A framed group around a list picker, with a title and a vertical scroll
// bar whose arrows repeat while held and whose thumb can be dragged. One
// event per handleEvent; the owner's loop runs it.
#pragma once
#include "textui/textui_group.h"
#include "textui/textui_picker.h"
#include "textui/textui_title_text.h"
#include "textui/textui_views.h"

class ListWindow : public Group {
 public:
  Frame frame;            // children in this order
  TitleText title;
  Panel background;
  ListPicker list;        // 10 rows
  Toggle up_arrow, down_arrow;
  Panel track;
  ScrollThumb thumb;

  // `items`: a null-terminated array the caller keeps alive. Sized to the
  // list (30 x 14 without items), never wider than the screen leaves room
  // for with a window's shadow.
  ListWindow(const char* const* items, const char* title, int columns);

  void moveTo(int new_column, int new_row) override;   // view slot 3: the thumb's track moves along
  void handleEvent() override;                         // 13: one event

  void setItems(const char* const* items, int column_width);
  void resize(int width, int height);
  void syncThumb();
  void select(int index);
  void firstShown();
  void lastShown();
  void first();
  void last();

  static int widest();   // the screen's columns less a shadow's two

 private:
  void repeatArrow(Toggle& arrow);
  void dragThumb();
  void placeThumb();
};
