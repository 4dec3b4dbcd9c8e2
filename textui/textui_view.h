// The event receiver and the view base: every visible element of the
// library is a View, a rectangle of cells with a palette, a dirty flag and
// the receiver's three state flags.
//
// Every operation is declared once, in the class that introduces it; a
// derived class overrides it there, so a call through EventReceiver& and a
// call through View& reach the same override. The slot numbers in the
// comments are the order in which the operations were introduced; the
// installer's notes refer to them ("slot 13").
#pragma once
#include <cstddef>
#include <cstdint>

#include "textui/textui_list.h"

class EventReceiver {
 public:
  int16_t active = 1;
  int16_t focused = 0;
  int16_t focusable = 0;   // controls that take input set it to 1

  EventReceiver() = default;
  virtual ~EventReceiver() = default;
  EventReceiver(const EventReceiver&) = delete;
  EventReceiver& operator=(const EventReceiver&) = delete;

  virtual int focusOn();              // receiver slot 0: focused = 1
  virtual int focusOff();             // 1: focused = 0
  virtual int activate();             // 2: active = 1
  virtual int deactivate();           // 3: active = 0
  virtual bool isSelectable();        // 4: active and focusable
  virtual void beginWait();           // 5: shows the mouse pointer
  virtual void endWait();             // 6: hides it
  virtual void spare();               // 7: empty, never overridden
  virtual void handleEvent();         // 8: acts on current_event; empty here

  // beginWait, the blocking fetch with click counting, endWait.
  void getEvent();
  // Waits until IDLE_TICKS have passed since the call; an event queued
  // before then gets one handleEvent (the event stays queued) and ends the
  // wait at once. Returns the tick count at return.
  uint32_t idleWait();
};

constexpr uint32_t IDLE_TICKS = 3;

class View : public ListNode, public EventReceiver {
 public:
  int row = 0, column = 0;             // top-left cell on the screen
  int width = 0, height = 0;
  int row_offset = 0, column_offset = 0;   // position inside the holding group
  int16_t dirty = 1;                   // exactly 1: must be drawn
  uint8_t palette = 0;                 // 0 to 14
  const char* help_text;               // not copied; never null
  char hot_letter = 0;
  uint16_t key1 = 0, key2 = 0;         // extra key codes that select the view
  uint16_t alt_code = 0;               // Alt plus the hot-key letter

  // A palette above 14 becomes 0; a null help text is an empty one.
  View(int palette, const char* help_text);

  virtual bool isDirty();                      // view slot 0
  virtual int setDirty(int value);             // 1
  virtual void update();                       // 2: draws when dirty is 1
  virtual void moveTo(int new_column, int new_row);   // 3
  virtual bool containsMouse();                // 4
  int focusOn() override;                      // 5 (receiver 0): returns the new attribute
  int focusOff() override;                     // 6 (receiver 1)
  int activate() override;                     // 7 (receiver 2)
  int deactivate() override;                   // 8 (receiver 3)
  virtual void draw();                         // 9: empty here
  void beginWait() override;                   // 10 (receiver 5): update, then the pointer
  void endWait() override;                     // 11 (receiver 6): the pointer, then update
  // Derived classes continue with slot 12.

  // A column or row of -1 centres the view on the screen; a view larger
  // than the screen is placed at 0.
  void setBounds(int new_width, int new_height, int new_column, int new_row);
  // Each marks the view dirty when the value changes.
  void setRow(int value);
  void setColumn(int value);
  void setWidth(int value);
  void setHeight(int value);
  void setRowOffset(int value);
  void setColumnOffset(int value);

  uint16_t hotKey() const;   // key1, else key2, else the hot letter
  bool matchesKey(uint16_t key) const;

  // The colour rule: palette_table[palette * 8 + mono * 4 + active * 2 + focused].
  uint8_t attribute() const;
  uint8_t attributeOf(int palette_number) const;   // the same rule, another row

 private:
  int changeState(int16_t& flag, int16_t value);
};

// Text memory of the views (texts, save buffers, message lines): fails when
// the test hook says so, as a DOS allocation would.
char* view_allocate(size_t bytes);
// Tests: the nth allocation the views make from now on fails (1 = the next
// one); 0 lets every allocation through.
void view_fail_allocation(int nth);
// A missing text reads as an empty one.
inline const char* text_or_empty(const char* text) { return text ? text : ""; }
