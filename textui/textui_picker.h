// A list of strings in one or more columns of equal width, with one item
// selected (drawn in a palette of its own), scrolled so that the selection
// stays visible; moved by keys, pages, columns and first letters, chosen by
// Enter or a double click. The strings are the caller's: it keeps the array
// (ended by a null pointer) alive.
#pragma once
#include <cstdint>

#include "textui/textui_view.h"

class ListPicker : public View {
 public:
  const char* const* items = nullptr;
  int count = 0;         // items before the null entry
  int selected = 0;      // 0 for an empty list
  int first_shown = 0;   // item in the top-left cell
  int columns;
  int column_width = 0;
  int gap = 1;
  int16_t chosen = 0;    // set by Enter or a double click; the owner clears it
  uint8_t selected_palette = 12;

  // A column width of 0 takes the longest item's. Centred on the screen
  // until its owner moves it.
  ListPicker(const char* const* items, int columns, int column_width, int rows);

  int focusOn() override;       // view slot 5
  int focusOff() override;      // 6
  int activate() override;      // 7
  int deactivate() override;    // 8
  void draw() override;         // 9
  void handleEvent() override;  // 12: respond() without its result

  // One event: Enter and Esc give their key code, anything else 0.
  int respond();

  void setItems(const char* const* new_items, int new_column_width);
  void select(int index);
  void setGap(int value);
  void setColumnWidth(int value);
  int page() const;   // rows x columns
  // Movement: 1 when it selected, else 0.
  int firstShown();
  int lastShown();
  int up();
  int down();
  int left();
  int right();
  int first();
  int last();
  int pageUp();
  int pageDown();
  int searchLetter(uint16_t key);
  // The item under the mouse (may lie past the last one), -1 in a gap.
  int itemAtMouse() const;

 private:
  template <class Change>
  int withSelectedColour(Change change);
};
