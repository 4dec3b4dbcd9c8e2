// The DRAVIX resident display and pointer driver, emulated, and the bit of
// real-mode memory model its callers need to reach it.
//
// Caller side: a program finds the driver exactly as on DOS. far_get_vector
// gives the vector's target as a far address (segment 0: no driver); the
// display entry table is 0x80 bytes after it and the pointer entry table
// 0xA8 bytes after it, each slot a far pointer (offset word, segment word;
// offset 0: empty slot). far_call runs an entry with AX = operation code and
// BX:CX = the far address of the caller's parameter block, which the
// caller makes by registering its buffer with far_register. The driver keeps
// the block address given with operation 0 (open) and reads and writes the
// block's words on every later call.
//
// Emulated memory is the registered host bytes themselves, in the 8086's
// little-endian order: a block declared as uint16_t or uint32_t words is
// read correctly on a little-endian host.
//
// The driver is loaded only when ZB_DRAVIX says so (host/dravix/README.md);
// the first far_get_vector loads it from the environment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/dravix/dravix_protocol.h"

struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};
constexpr FarPointer FAR_NULL{0, 0};

constexpr FarPointer far_add(FarPointer at, uint16_t bytes) {
  return FarPointer{static_cast<uint16_t>(at.offset + bytes), at.segment};
}
constexpr bool far_is_null(FarPointer at) { return at.segment == 0 && at.offset == 0; }

// int 21h function 35h in far form: the target of an interrupt vector.
// Segment 0 when nothing is installed there.
FarPointer far_get_vector(uint8_t vector);

// Makes a host buffer visible at a far address (offset 0 of its own
// segment). Registering the same buffer again gives the same address
// unless it grew beyond its paragraphs. FAR_NULL when the size is 0 or
// above 0xFFF0 or emulated memory is full.
FarPointer far_register(void* buffer, size_t bytes);
void far_release(void* buffer);

// Reads and writes of emulated memory. Bytes outside every registered
// buffer read as 0; writes to them are dropped.
uint8_t far_peek_byte(FarPointer at);
uint16_t far_peek_word(FarPointer at);
uint32_t far_peek_dword(FarPointer at);
FarPointer far_peek_pointer(FarPointer at);   // offset word, then segment word
void far_poke_byte(FarPointer at, uint8_t value);
void far_poke_word(FarPointer at, uint16_t value);
void far_poke_dword(FarPointer at, uint32_t value);

// Far call: runs the code at `entry` with AX, BX, CX and returns AX as the
// callee leaves it. With no code at that address nothing runs and AX comes
// back unchanged.
uint16_t far_call(FarPointer entry, uint16_t ax, uint16_t bx, uint16_t cx);

// Resident side: puts host code at a far address inside registered memory
// (a fake driver in a test does this; the emulation does it for its
// entries). A null function removes it.
using FarCode = uint16_t (*)(void* context, uint16_t ax, uint16_t bx, uint16_t cx);
bool far_set_code(FarPointer at, FarCode code, void* context);

// --- The emulated driver ---------------------------------------------------

constexpr uint8_t DRAVIX_EMU_DEFAULT_VECTOR = DRAVIX_DEFAULT_VECTOR;
constexpr uint16_t DRAVIX_EMU_DISPLAY_TABLE = DRAVIX_DISPLAY_TABLE;
constexpr uint16_t DRAVIX_EMU_POINTER_TABLE = DRAVIX_POINTER_TABLE;

struct DravixEmuSettings {
  bool display = true;          // a display on display slot 0
  bool pointer = true;          // a pointer on pointer slot 0
  bool window = false;          // SDL window; its mouse is the pointer
  std::string png_dir;          // snapshots at each wait for input ("" none)
  std::string log_path;         // call log file ("-": kept in memory only)
  uint8_t vector = DRAVIX_EMU_DEFAULT_VECTOR;
  uint16_t width = 640;
  uint16_t height = 480;
  uint8_t bits_per_pixel = 8;   // 1, 2, 4 or 8
  bool packed = false;          // row buffers: packed pixels, else one plane
  uint8_t window_scale = 1;     // 1..4
  uint16_t pointer_unit = 0;    // nonzero: range reported with q8 = 1, q6 = unit
};

// Reads ZB_DRAVIX, ZB_DRAVIX_VECTOR, ZB_DRAVIX_SCREEN, ZB_DRAVIX_SCALE and
// ZB_DRAVIX_POINTER_UNIT through `lookup` (getenv when null). Returns false
// when the driver is not to be loaded; `error` is then empty for "not
// asked for" and names the bad setting otherwise.
using DravixSettingLookup = const char* (*)(const char* name);
bool dravix_emu_read_settings(DravixEmuSettings* out, std::string* error,
                              DravixSettingLookup lookup = nullptr);

// Installs the driver on its vector (replacing one loaded before; the
// environment is then no longer looked at). False,
// with the reason in `error`, when a back end cannot start (no window, PNG
// directory or log file not writable); nothing is installed then.
bool dravix_emu_load(const DravixEmuSettings& settings, std::string* error = nullptr);
// Loads from the environment once per process; later calls do nothing.
// A bad setting or a back end that fails is reported on stderr.
void dravix_emu_load_from_environment();
// Takes the driver off its vector, closes the window and the log.
void dravix_emu_unload();
bool dravix_emu_loaded();

// Shows the framebuffer in the window and reads its events, and in PNG mode
// writes a snapshot when the picture changed since the last one. A loaded
// display has the console's pump run it at every wait, so programs need not
// call it; calling it as well does no harm.
void dravix_emu_wait_hook();

// PNG of the framebuffer (8-bit indexed with the palette, top row first).
bool dravix_emu_snapshot(const std::string& path);

// State for tests: a pixel's colour index (origin bottom left, 0 outside),
// a palette entry, the screen size, the call log kept in memory.
uint8_t dravix_emu_pixel(int x, int y);
void dravix_emu_palette_entry(int index, uint8_t rgb[3]);
uint16_t dravix_emu_width();
uint16_t dravix_emu_height();
const std::string& dravix_emu_log();
void dravix_emu_clear_log();

// Scripted pointer for tests: the position (driver pixels, y up) and
// buttons that pointer reads return, in place of the real source, until the
// script is ended (or the driver loaded again).
void dravix_emu_set_pointer(int x, int y, uint16_t buttons);
void dravix_emu_end_pointer_script();
