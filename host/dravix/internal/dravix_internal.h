// Shared between the parts of the DRAVIX emulation; not for programs.
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/dravix/internal/dravix_internal.h is inside the host layer; programs use host/dravix/dravix.h"
#endif
#include <cstdint>
#include <string>
#include <vector>

#include "host/dravix/dravix.h"

// --- Memory model ----------------------------------------------------------

// Host bytes behind a far address and how many of them there are up to the
// end of their registered buffer; null (and 0) outside every buffer.
uint8_t* far_host_span(FarPointer at, size_t* available);
// Far address of a host pointer inside a registered buffer (FAR_NULL else).
FarPointer far_from_host(const void* host);
// Forgets every registration and every piece of code (tests).
void far_reset();

// --- Framebuffer and driver state -------------------------------------------

struct DravixScreen {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bits_per_pixel = 8;
  bool packed = false;
  std::vector<uint8_t> pixels;   // colour index, row 0 at the bottom
  uint8_t palette[256][3] = {};
  uint32_t generation = 0;       // bumped on every change of picture or palette
};

constexpr uint16_t PEN_MODE_DIMMED = DRAVIX_MODE_DIMMED;
constexpr uint16_t PEN_MODE_XOR = DRAVIX_MODE_XOR;
constexpr uint16_t PEN_MODE_NORMAL = DRAVIX_MODE_NORMAL;

struct DravixPen {
  uint16_t draw_mode = PEN_MODE_NORMAL;
  uint8_t colour = 15;
  uint8_t fill_colour = 0;
  uint16_t line_pattern = 0xFFFF;
  int window_x1 = 0, window_y1 = 0, window_x2 = 0, window_y2 = 0;   // clip, inclusive
};

void dravix_screen_init(DravixScreen* screen, uint16_t width, uint16_t height, uint8_t bits,
                        bool packed);
void dravix_pen_init(DravixPen* pen, const DravixScreen& screen);
uint8_t dravix_colour_mask(const DravixScreen& screen);

// Drawing primitives, clipped to the pen's window, in its mode.
void dravix_plot(DravixScreen* screen, const DravixPen& pen, int x, int y, uint8_t colour);
void dravix_fill(DravixScreen* screen, const DravixPen& pen, int x1, int y1, int x2, int y2);
void dravix_line(DravixScreen* screen, const DravixPen& pen, int x1, int y1, int x2, int y2);
void dravix_clear(DravixScreen* screen, uint8_t colour);

// Row transfers. Planar: one bit a pixel of `plane`, packed: the screen's
// bits a pixel; both least significant bits first from x1, as a painting's
// rows hold them, so a dump copied to the screen shows unmirrored. Returns the bytes
// the row takes; no more than `capacity` bytes are touched.
size_t dravix_row_bytes(const DravixScreen& screen, int x1, int x2);
void dravix_read_row(const DravixScreen& screen, int x1, int x2, int y, unsigned plane,
                     uint8_t* buffer, size_t capacity);
void dravix_write_row(DravixScreen* screen, int x1, int x2, int y, unsigned plane,
                      const uint8_t* buffer, size_t capacity);

// --- Back ends ---------------------------------------------------------------

bool dravix_png_write(const DravixScreen& screen, const std::string& path, std::string* error);

struct DravixPointerState {
  int x;
  int y;
  uint16_t buttons;
  bool operator==(const DravixPointerState&) const = default;
};

bool dravix_window_open(const DravixScreen& screen, uint8_t scale, std::string* error);
void dravix_window_close();
// Shows the framebuffer (when it changed) and reads the window's events;
// with `only_if_due`, only when the last showing is a while ago (so long
// drawing runs are seen as they go without a copy per call). True when its
// events brought input (keys passed on, the mouse moved or clicked).
bool dravix_window_update(const DravixScreen& screen, bool only_if_due = false);
// Hidden while a child program has the screen (its own window, or the
// terminal, is then the one to look at); shown again with the picture.
void dravix_window_set_hidden(bool hidden);
// True once after Print Screen was pressed in the window.
bool dravix_window_snapshot_asked();
// Buttons pressed in the window since the last call (released or not).
uint16_t dravix_window_take_presses();
// The window's mouse in driver pixels; false before the mouse entered it.
bool dravix_window_pointer(const DravixScreen& screen, DravixPointerState* state);
