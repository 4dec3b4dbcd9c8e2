// The window.
#include "textui/textui_window.h"

#include "host/console/console_video.h"
#include "textui/textui_error.h"
#include "textui/textui_screen.h"

namespace {
// Saves the screen cells a window covers so that closing can put them back. open allocates the
// buffer if needed, saves the cells, shades the shadow and draws; close restores the cells and
// keeps the buffer for the next open. Both compute the rectangle from the current position and
// size, so these must not change in between, and resize closes first.
constexpr uint8_t SHADOW_ATTRIBUTE = 0x08;

int last_column() { return screen_initialised ? the_screen.last_column : VIDEO_COLUMNS - 1; }
int last_row() { return screen_initialised ? the_screen.last_row : VIDEO_ROWS - 1; }
}  // namespace

Window::Window(int new_width, int new_height, int shadow) : Group(0, 0), has_shadow(static_cast<int16_t>(shadow != 0)) {
  setBounds(new_width, new_height, -1, -1);
  place();
  allocateBuffer();
}

Window::~Window() {
  // Must precede the delete, since restoring reads the buffer.
  close();
  delete[] save_buffer;
}

int Window::isPopup() { return 0; }

int Window::allocateBuffer() {
  // A window without area succeeds with no buffer; saving and restoring then do nothing.
  if (save_buffer || width <= 0 || height <= 0) return 1;
  // Two bytes a cell: 20 x 5 with a shadow is 22 * 6 = 132 cells, 264 bytes.
  const size_t cells = has_shadow ? static_cast<size_t>(width + 2) * (height + 1) : static_cast<size_t>(width) * height;
  save_buffer = reinterpret_cast<uint8_t*>(view_allocate(cells * 2));
  if (!save_buffer) {
    ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_WINDOW);
    return 0;
  }
  return 1;
}

// Centring leaves a shadow two columns and one row beyond the window; keep
// that on the screen when it can be.
void Window::place() {
  if (!has_shadow) return;
  // On 80 columns a width of 78 centres at 1, putting the shadow's edge at 80, so the column
  // becomes 0.
  if (column + width + 1 > last_column()) column = last_column() - width - 1 < 0 ? 0 : last_column() - width - 1;
  if (row + height > last_row()) row = last_row() - height < 0 ? 0 : last_row() - height;
}

void Window::savedRect(int& right, int& bottom) const {
  right = has_shadow ? column + width + 1 : column + width - 1;
  bottom = has_shadow ? row + height : row + height - 1;
}

void Window::saveUnder() {
  if (!save_buffer) return;
  int right, bottom;
  savedRect(right, bottom);
  the_screen.saveRect(column, row, right, bottom, save_buffer);
}

void Window::restoreUnder() {
  if (!save_buffer) return;
  int right, bottom;
  savedRect(right, bottom);
  the_screen.restoreRect(column, row, right, bottom, save_buffer);
}

int Window::open() {
  if (!allocateBuffer()) return 0;
  // Saving again would overwrite the kept cells with the window's own.
  if (is_open) return 0;
  saveUnder();
  // Shades the whole shifted rectangle; draw then covers all but the right and bottom strips.
  if (has_shadow && width > 0 && height > 0)
    the_screen.fillAttributes(column + 2, row + 1, column + width + 1, row + height, SHADOW_ATTRIBUTE);
  draw();
  setDirty(0);
  is_open = 1;
  return 1;
}

int Window::close() {
  if (!is_open) return 0;
  restoreUnder();
  is_open = 0;
  return 1;
}

int Window::resize(int new_width, int new_height) {
  // The saved cells belong to the old rectangle: put them back first.
  close();
  delete[] save_buffer;
  save_buffer = nullptr;
  setBounds(new_width, new_height, -1, -1);
  place();
  return allocateBuffer();
}

int Window::setShadow(int flag) {
  // The buffer's size depends on the flag, so it is fixed while a buffer exists.
  if (!save_buffer) has_shadow = static_cast<int16_t>(flag != 0);
  return has_shadow;
}
