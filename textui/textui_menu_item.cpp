// The menu item.
#include "textui/textui_menu_item.h"

// A menu item passes being chosen on to its target's handleEvent.
MenuItem::MenuItem(const char* new_text, View* new_target, const char* help, uint16_t extra_key1,
                   uint16_t extra_key2)
    : HotKeyText(new_text, extra_key1, extra_key2, 8) {
  hot_palette = 9;
  help_text = text_or_empty(help);
  setTarget(new_target);
}

MenuItem::~MenuItem() = default;

void MenuItem::setTarget(View* new_target) {
  target = new_target;
  // Follows the target on each change, so the menu bar's focusable test keeps it from choosing an
  // item with nothing to run.
  focusable = target ? 1 : 0;
}

void MenuItem::handleEvent() {
  if (target) static_cast<EventReceiver*>(target)->handleEvent();
}
