// A view that holds other views (its children), places them by offsets from
// its own position, passes drawing and state changes on, and keeps one child
// as the current one. A group never frees its children: whoever embeds or
// allocates a child frees it, after taking it out of the group.
#pragma once
#include "textui/textui_status_line.h"
#include "textui/textui_view.h"

class Group : public View {
 public:
  LinkedList children;      // insertion order; its current node is the current child
  StatusLine status_line;

  Group(int row_offset, int column_offset);

  bool isDirty() override;                            // view slot 0: any child dirty
  int setDirty(int value) override;                   // 1: every child's flag
  void update() override;                             // 2: every child
  void moveTo(int new_column, int new_row) override;  // 3: and every child by its offsets
  bool containsMouse() override;                      // 4: a selectable child does
  int focusOff() override;                            // 6
  int activate() override;                            // 7
  int deactivate() override;                          // 8
  void draw() override;                               // 9: every child in order
  bool isSelectable() override;                       // 12 (receiver 4): the current child's
  void handleEvent() override;                        // 13 (receiver 8): to the current child

  // Appends the child (it becomes current) at the offsets; it keeps its
  // screen position until the next moveTo of the group.
  void add(View* child, int column_offset, int row_offset);
  void add(View& child, int column_offset, int row_offset) { add(&child, column_offset, row_offset); }
  // Stores the palette into every child; nothing becomes dirty.
  void setPalette(int new_palette);
  // Refused for the current child, an unselectable one or a stranger.
  View* setCurrent(View* child);
  View* current() const;
  uint16_t currentIndex() const;   // 1-based
  View* childAt(uint16_t index) const;
  View* childAtMouse();
  // The next (previous) selectable child, wrapping; the current child when
  // there is no other; null for an empty group.
  View* focusNext();
  View* focusPrevious();
  View* childForKey(uint16_t key);
  bool hasHotKey(uint16_t key);

 private:
  template <class Each>
  void forEach(Each each);
  View* walk(bool forward);
};
