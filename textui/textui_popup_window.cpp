// The popup window.
#include "textui/textui_popup_window.h"

// Makes an empty shadowed window that answers 1 to isPopup.
PopupWindow::PopupWindow() : Window(0, 0, 1) {}
PopupWindow::~PopupWindow() = default;
int PopupWindow::isPopup() { return 1; }
