// The DRAVIX resident driver stand-in: its memory block with the two entry
// tables, the display and pointer entries, the call log and the back ends.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/console/internal/console_internal.h"
#include "host/console/term/internal/term_internal.h"
#include "host/dos/dos_process.h"
#include "host/dravix/internal/dravix_internal.h"

static bool show_and_read();

namespace {

struct DisplayOp {
  const char* name;
  uint8_t inputs;   // block words logged before the call
};

const DisplayOp DISPLAY_OPS[DRAVIX_DISPLAY_OP_COUNT] = {
    {"OPEN", 0},       {"QUERY", 0},         {"CLEAR", 1},       {"SET_WINDOW", 4},
    {"OP_4", 1},       {"FILL_RECT", 4},     {"OP_6", 1},        {"OP_7", 1},
    {"OP_8", 1},       {"SET_DRAW_MODE", 1}, {"SET_COLOUR", 1},  {"SET_LINE_PATTERN", 1},
    {"DRAW_POINT", 2}, {"DRAW_LINE", 4},     {nullptr, 0},       {nullptr, 0},
    {nullptr, 0},      {"OP_17", 3},         {"SET_FILL_COLOUR", 1}, {"OP_19", 2},
    {"READ_ROW", 7},   {"WRITE_ROW", 7},     {"SET_PALETTE", 2}, {nullptr, 0},
    {"OP_24", 1}};

// Words of the query answer: screen and drawable size, bits a pixel, the
// packed flag, planes a row transfer can address, bytes of a full row
// buffer, the largest OP_6 value, pages, and in p15 bit 0 a settable palette.
constexpr int QUERY_WORDS = 16;
constexpr uint16_t OP_6_LIMIT = 1;

// Layout of the resident block the vector points at.
constexpr size_t DRIVER_BLOCK_BYTES = 0x100;
constexpr uint16_t DISPLAY_ENTRY = 0x10;
constexpr uint16_t POINTER_ENTRY = 0x20;
constexpr size_t LOG_MEMORY_LIMIT = 8u << 20;
// The window's events cannot wake the console's poll: waits are cut into
// slices this long so its keys and mouse are read meanwhile.
constexpr int WINDOW_SLICE_MS = 20;

struct Driver {
  bool loaded = false;
  DravixEmuSettings settings;
  uint8_t memory[DRIVER_BLOCK_BYTES] = {};
  FarPointer base = FAR_NULL;
  DravixScreen screen;
  DravixPen pen;
  FarPointer display_block = FAR_NULL;
  FarPointer pointer_block = FAR_NULL;

  std::FILE* log_file = nullptr;
  bool logging = false;
  std::string log_memory;

  uint32_t snapshot_generation = 0;
  unsigned snapshot_number = 0;

  bool scripted = false;
  DravixPointerState script{};
  DravixPointerState last_read{};
};

Driver the_driver;
bool environment_done = false;
bool exit_hook_set = false;

void log_text(const std::string& line) {
  if (!the_driver.logging) return;
  if (the_driver.log_file != nullptr) {
    std::fputs(line.c_str(), the_driver.log_file);
    std::fputc('\n', the_driver.log_file);
    std::fflush(the_driver.log_file);
  }
  if (the_driver.log_memory.size() < LOG_MEMORY_LIMIT) {
    the_driver.log_memory += line;
    the_driver.log_memory += '\n';
  }
}

// A short line from a format, then `tail` (block fields, any length).
void log_line(const std::string& tail, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_line(const std::string& tail, const char* format, ...) {
  if (!the_driver.logging) return;
  char head[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(head, sizeof head, format, args);
  va_end(args);
  log_text(head + tail);
}

// The caller's block is read and written only inside the buffer it starts
// in: a short block never lets the driver reach a neighbouring buffer.
uint8_t* block_bytes(FarPointer block, size_t offset, size_t bytes) {
  size_t available = 0;
  uint8_t* host = far_host_span(block, &available);
  return host != nullptr && offset + bytes <= available ? host + offset : nullptr;
}

// Slot `index` of `width` bytes (2 for p words, 4 for q slots), little-endian;
// 0 outside the block.
uint32_t block_get(FarPointer block, int index, int width) {
  const uint8_t* at = block_bytes(block, static_cast<size_t>(index) * width, width);
  uint32_t value = 0;
  for (int i = width - 1; at != nullptr && i >= 0; --i) value = value << 8 | at[i];
  return value;
}

void block_put(FarPointer block, int index, int width, uint32_t value) {
  uint8_t* at = block_bytes(block, static_cast<size_t>(index) * width, width);
  for (int i = 0; at != nullptr && i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// " p0=.. p1=.." for `count` words from `first`, or q slots of the pointer.
std::string block_fields(FarPointer block, char letter, int first, int count, int width) {
  std::string text;
  char field[32];
  for (int i = first; i < first + count; ++i) {
    std::snprintf(field, sizeof field, " %c%d=%u", letter, i, block_get(block, i, width));
    text += field;
  }
  return text;
}

uint16_t word(int index) {
  return static_cast<uint16_t>(block_get(the_driver.display_block, index, 2));
}
int coordinate(int index) { return static_cast<int16_t>(word(index)); }
void set_word(int index, uint16_t value) { block_put(the_driver.display_block, index, 2, value); }

void do_query() {
  const DravixScreen& s = the_driver.screen;
  uint16_t answer[QUERY_WORDS] = {};
  answer[0] = answer[2] = s.width;
  answer[1] = answer[3] = s.height;
  answer[4] = s.bits_per_pixel;
  answer[6] = s.packed ? 1 : 0;
  answer[7] = s.packed ? 1 : s.bits_per_pixel;
  // Whole words, as callers size their row buffers.
  unsigned per_word = s.packed ? 16u / s.bits_per_pixel : 16u;
  answer[8] = static_cast<uint16_t>(2 * ((s.width + per_word - 1) / per_word));
  answer[9] = OP_6_LIMIT;
  answer[10] = 1;
  answer[15] = 1;
  for (int i = 0; i < QUERY_WORDS; ++i) set_word(i, answer[i]);
}

void do_row(bool write) {
  FarPointer buffer{word(4), word(5)};
  size_t available = 0;
  uint8_t* host = far_host_span(buffer, &available);
  if (host == nullptr) return;   // not memory of the caller: nothing to move
  int x1 = coordinate(0), y = coordinate(1), x2 = coordinate(2);
  unsigned plane = word(6);
  if (write)
    dravix_write_row(&the_driver.screen, x1, x2, y, plane, host, available);
  else
    dravix_read_row(the_driver.screen, x1, x2, y, plane, host, available);
}

void do_palette() {
  unsigned first = word(0), count = word(1);
  unsigned colours = 1u << the_driver.screen.bits_per_pixel;
  for (unsigned i = 0; i < count && first + i < colours; ++i) {
    int red = static_cast<int>(2 + 3 * i);
    // Entries past the end of the caller's block are not invented.
    if (block_bytes(the_driver.display_block, 2 * static_cast<size_t>(red), 6) == nullptr) break;
    for (int c = 0; c < 3; ++c)
      the_driver.screen.palette[first + i][c] = static_cast<uint8_t>(word(red + c) >> 8);
  }
  ++the_driver.screen.generation;
}

void run_display_op(uint16_t code) {
  DravixScreen& s = the_driver.screen;
  DravixPen& pen = the_driver.pen;
  uint8_t mask = dravix_colour_mask(s);
  switch (code) {
    case DRAVIX_QUERY: do_query(); break;
    case DRAVIX_CLEAR: dravix_clear(&s, static_cast<uint8_t>(word(0))); break;
    case DRAVIX_SET_WINDOW:
      pen.window_x1 = std::max(0, std::min(coordinate(0), coordinate(2)));
      pen.window_y1 = std::max(0, std::min(coordinate(1), coordinate(3)));
      pen.window_x2 = std::min(s.width - 1, std::max(coordinate(0), coordinate(2)));
      pen.window_y2 = std::min(s.height - 1, std::max(coordinate(1), coordinate(3)));
      break;
    case DRAVIX_FILL_RECT:
      dravix_fill(&s, pen, coordinate(0), coordinate(1), coordinate(2), coordinate(3));
      break;
    case DRAVIX_SET_DRAW_MODE: {
      uint16_t mode = word(0);
      pen.draw_mode = mode == PEN_MODE_XOR || mode == PEN_MODE_DIMMED ? mode : PEN_MODE_NORMAL;
      break;
    }
    case DRAVIX_SET_COLOUR: pen.colour = static_cast<uint8_t>(word(0) & mask); break;
    case DRAVIX_SET_LINE_PATTERN: pen.line_pattern = word(0); break;
    case DRAVIX_DRAW_POINT: dravix_plot(&s, pen, coordinate(0), coordinate(1), pen.colour); break;
    case DRAVIX_DRAW_LINE:
      dravix_line(&s, pen, coordinate(0), coordinate(1), coordinate(2), coordinate(3));
      break;
    case DRAVIX_SET_FILL_COLOUR: pen.fill_colour = static_cast<uint8_t>(word(0) & mask); break;
    case DRAVIX_READ_ROW: do_row(false); break;
    case DRAVIX_WRITE_ROW: do_row(true); break;
    case DRAVIX_SET_PALETTE: do_palette(); break;
    default: break;   // DRAVIX_OP_4, _6, _7, _8, _17, _19, _24 and unknown codes: accepted
  }
}

uint16_t display_entry(void*, uint16_t ax, uint16_t bx, uint16_t cx) {
  if (ax == DRAVIX_OPEN) {
    the_driver.display_block = FarPointer{bx, cx};
    dravix_pen_init(&the_driver.pen, the_driver.screen);
    log_line("", "display 0 OPEN block=%04X:%04X", cx, bx);
    return 0;
  }
  const char* name = ax < DRAVIX_DISPLAY_OP_COUNT ? DISPLAY_OPS[ax].name : nullptr;
  if (far_is_null(the_driver.display_block)) {
    log_line("", "display %u %s (not open)", ax, name != nullptr ? name : "?");
    return 0;
  }
  FarPointer block = the_driver.display_block;
  // Programs that never wait for the pointer still get their window shown.
  if (the_driver.settings.window) dravix_window_update(the_driver.screen, true);
  if (!the_driver.logging) {
    run_display_op(ax);
    return 0;
  }
  // Inputs are logged as they were before the call, answers after it.
  int inputs = name != nullptr ? DISPLAY_OPS[ax].inputs : 0;
  if (ax == DRAVIX_SET_PALETTE) inputs = 2 + 3 * std::min<int>(word(1), 256);
  std::string fields = block_fields(block, 'p', 0, inputs, 2);
  run_display_op(ax);
  if (ax == DRAVIX_QUERY) fields += " ->" + block_fields(block, 'p', 0, QUERY_WORDS, 2);
  log_line(fields, "display %u %s", ax, name != nullptr ? name : "?");
  return 0;
}

// The text-cell grid the menu programs lay over the screen: 80 x 25 cells
// of width / 80 by height / 25 pixels. The pointer range is that grid, so
// that position x 80 / range (25 / range) is the cell drawn under it.
int cell_width() { return std::max(1, the_driver.screen.width / 80); }
int cell_height() { return std::max(1, the_driver.screen.height / 25); }

DravixPointerState terminal_pointer() {
  PointerReport report = mouse_latest_report();
  int column = std::clamp<int>(report.column, 0, 79);
  int row = std::clamp<int>(report.row, 0, 24);
  // The middle of the cell, rows counted from the bottom.
  return DravixPointerState{column * cell_width() + cell_width() / 2,
                            (24 - row) * cell_height() + cell_height() / 2, report.buttons};
}

// The scripted position while there is one, else the window's mouse (all 0
// before the mouse was first seen in it) or the terminal's latest report.
DravixPointerState read_pointer_source() {
  if (the_driver.scripted) return the_driver.script;
  if (!the_driver.settings.window) return terminal_pointer();
  DravixPointerState real{};
  dravix_window_pointer(the_driver.screen, &real);
  return real;
}

// Presses since the last read, so that a press released before the read
// (a quick tap) is seen once, as a mouse driver counts presses.
uint16_t take_presses() {
  if (the_driver.scripted) return 0;
  return the_driver.settings.window ? dravix_window_take_presses() : mouse_take_presses();
}

// A read is a poll for input: the console is pumped (terminal reports come
// in, the display is shown and its window read by the wait hook), and a few
// reads in a row that find nothing new wait for input or the next tick, so
// a program polling the pointer needs no sleeps of its own and never spins.
DravixPointerState poll_pointer() {
  const uint32_t serial = console_input_serial;
  console_pump(0);
  DravixPointerState state = read_pointer_source();
  if (serial == console_input_serial && state == the_driver.last_read) {
    console_note_empty_poll();
    state = read_pointer_source();
  }
  the_driver.last_read = state;
  state.buttons = static_cast<uint16_t>(state.buttons | take_presses());
  return state;
}

uint16_t pointer_entry(void*, uint16_t ax, uint16_t bx, uint16_t cx) {
  if (ax == DRAVIX_POINTER_OPEN) {
    the_driver.pointer_block = FarPointer{bx, cx};
    take_presses();   // what was clicked before the program looked is not its input
    // The terminal's mouse is the pointer: its reports are wanted from now on.
    if (!the_driver.settings.window) term_tty_set_mouse(true);
    log_line("", "pointer 0 OPEN block=%04X:%04X", cx, bx);
    return 0;
  }
  FarPointer block = the_driver.pointer_block;
  if (far_is_null(block)) {
    log_line("", "pointer %u (not open)", ax);
    return 0;
  }
  auto put = [block](int slot, uint32_t value) { block_put(block, slot, 4, value); };
  const DravixScreen& s = the_driver.screen;
  uint16_t unit = the_driver.settings.pointer_unit;
  if (ax == DRAVIX_POINTER_RANGE) {
    put(0, 0);
    put(1, 0);
    put(2, unit != 0 ? 11u * unit : 80u * cell_width());
    put(3, unit != 0 ? 11u * unit : 25u * cell_height());
    put(6, unit);
    put(8, unit != 0 ? 1 : 0);
    log_line(block_fields(block, 'q', 0, 4, 4) + block_fields(block, 'q', 6, 3, 4),
             "pointer 1 RANGE ->");
  } else if (ax == DRAVIX_POINTER_READ) {
    DravixPointerState state = poll_pointer();
    int x = std::clamp(state.x, 0, s.width - 1), y = std::clamp(state.y, 0, s.height - 1);
    if (unit != 0) {
      // 11 units a side over the cell grid.
      x = std::min(x * 11 * unit / (80 * cell_width()), 11 * unit);
      y = std::min(y * 11 * unit / (25 * cell_height()), 11 * unit);
    }
    put(0, static_cast<uint32_t>(x));
    put(1, static_cast<uint32_t>(y));
    put(2, 0);
    put(3, state.buttons);
    log_line("", "pointer 2 READ -> q0=%d q1=%d q3=%u", x, y, state.buttons);
  } else {
    log_line("", "pointer %u ?", ax);
  }
  return 0;
}

void put_far_pointer(size_t at, FarPointer value) {
  the_driver.memory[at] = static_cast<uint8_t>(value.offset);
  the_driver.memory[at + 1] = static_cast<uint8_t>(value.offset >> 8);
  the_driver.memory[at + 2] = static_cast<uint8_t>(value.segment);
  the_driver.memory[at + 3] = static_cast<uint8_t>(value.segment >> 8);
}

// Snapshots go on from the highest number already in the directory, so
// programs run one after another add to one sequence.
unsigned next_snapshot_number(const std::string& dir) {
  unsigned highest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    unsigned n = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "screen-%u.pn%c", &n, &tail) == 2 && tail == 'g')
      highest = std::max(highest, n);
  }
  return highest;
}

// Around a child program that takes the screen.
void hide_window() { dravix_window_set_hidden(true); }
void show_window() {
  dravix_window_set_hidden(false);
  dravix_window_update(the_driver.screen);
}

bool set_error(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

bool valid_settings(const DravixEmuSettings& s) {
  bool bits_ok = s.bits_per_pixel == 1 || s.bits_per_pixel == 2 || s.bits_per_pixel == 4 ||
                 s.bits_per_pixel == 8;
  return bits_ok && s.width >= 16 && s.width <= 4096 && s.height >= 16 && s.height <= 4096 &&
         s.window_scale >= 1 && s.window_scale <= 4 && (s.display || s.pointer) &&
         s.pointer_unit <= 5000;
}

void close_log() {
  if (the_driver.log_file != nullptr) std::fclose(the_driver.log_file);
  the_driver.log_file = nullptr;
  the_driver.logging = false;
}

}  // namespace

bool dravix_emu_load(const DravixEmuSettings& settings, std::string* error) {
  environment_done = true;   // a driver loaded by the program wins over the setting
  dravix_emu_unload();
  if (!valid_settings(settings)) return set_error(error, "DRAVIX: unusable screen settings");
  Driver& d = the_driver;
  d.settings = settings;
  d.settings.window = settings.window && settings.display;
  dravix_screen_init(&d.screen, settings.width, settings.height, settings.bits_per_pixel,
                     settings.packed);
  dravix_pen_init(&d.pen, d.screen);
  d.display_block = d.pointer_block = FAR_NULL;
  d.log_memory.clear();
  d.scripted = false;

  if (!settings.log_path.empty()) {
    if (settings.log_path != "-") {
      d.log_file = std::fopen(settings.log_path.c_str(), "w");
      if (d.log_file == nullptr)
        return set_error(error, "DRAVIX: cannot write the call log " + settings.log_path);
    }
    d.logging = true;
  }
  if (!settings.png_dir.empty() && settings.display) {
    std::error_code ec;
    std::filesystem::create_directories(settings.png_dir, ec);
    if (!std::filesystem::is_directory(settings.png_dir, ec)) {
      close_log();
      return set_error(error, "DRAVIX: no snapshot directory " + settings.png_dir);
    }
    d.snapshot_number = next_snapshot_number(settings.png_dir);
    d.snapshot_generation = d.screen.generation;
  }
  if (d.settings.window) {
    std::string reason;
    if (!dravix_window_open(d.screen, settings.window_scale, &reason)) {
      close_log();
      return set_error(error, "DRAVIX: no window: " + reason);
    }
  }

  std::memset(d.memory, 0, sizeof d.memory);
  std::memcpy(d.memory, "DRAVIX emulation", 16);
  d.base = far_register(d.memory, sizeof d.memory);
  if (far_is_null(d.base)) {
    if (d.settings.window) dravix_window_close();
    close_log();
    return set_error(error, "DRAVIX: no emulated memory left");
  }
  if (settings.display) {
    FarPointer entry = far_add(d.base, DISPLAY_ENTRY);
    far_set_code(entry, display_entry, nullptr);
    put_far_pointer(DRAVIX_EMU_DISPLAY_TABLE, entry);
  }
  if (settings.pointer) {
    FarPointer entry = far_add(d.base, POINTER_ENTRY);
    far_set_code(entry, pointer_entry, nullptr);
    put_far_pointer(DRAVIX_EMU_POINTER_TABLE, entry);
  }
  dos_set_vector(settings.vector, d.memory);
  d.loaded = true;
  d.last_read = DravixPointerState{};
  // Every wait of the program shows the picture, whatever it waits in.
  if (settings.display) console_set_wait_hook(show_and_read, d.settings.window ? WINDOW_SLICE_MS : -1);
  if (d.settings.window) console_set_child_hooks(hide_window, show_window);
  if (!exit_hook_set) {
    exit_hook_set = true;
    dos_at_exit(dravix_emu_unload);
  }
  return true;
}

void dravix_emu_load_from_environment() {
  if (environment_done) return;
  environment_done = true;
  DravixEmuSettings settings;
  std::string error;
  if (!dravix_emu_read_settings(&settings, &error)) {
    if (!error.empty()) std::fprintf(stderr, "DRAVIX: %s; the driver is not loaded\n", error.c_str());
    return;
  }
  if (!dravix_emu_load(settings, &error))
    std::fprintf(stderr, "%s; the driver is not loaded\n", error.c_str());
}

void dravix_emu_unload() {
  Driver& d = the_driver;
  if (!d.loaded) return;
  console_set_wait_hook(nullptr);
  if (d.settings.window) console_set_child_hooks(nullptr, nullptr);
  // The last picture of a run is kept too.
  if (!d.settings.png_dir.empty() && d.settings.display) dravix_emu_wait_hook();
  if (dos_get_vector(d.settings.vector) == d.memory) dos_set_vector(d.settings.vector, nullptr);
  far_release(d.memory);   // drops the entries' code with it
  if (d.settings.window) dravix_window_close();
  close_log();
  d.loaded = false;
  d.display_block = d.pointer_block = FAR_NULL;
}

bool dravix_emu_loaded() { return the_driver.loaded; }

// The next screen-NNNN.png of a directory.
void write_numbered_snapshot(const std::string& dir, unsigned* number) {
  char name[32];
  std::snprintf(name, sizeof name, "screen-%04u.png", *number + 1);
  // A program run meanwhile (a child with its own driver) went on with the
  // sequence: continue after its last one rather than overwrite it.
  std::error_code ec;
  if (std::filesystem::exists(dir + "/" + name, ec)) *number = next_snapshot_number(dir);
  std::snprintf(name, sizeof name, "screen-%04u.png", ++*number);
  std::string error;
  if (!dravix_png_write(the_driver.screen, dir + "/" + name, &error))
    log_line("", "snapshot failed: %s", error.c_str());
}

void dravix_emu_wait_hook() { show_and_read(); }

// The console's wait hook: true when the window's events brought input.
static bool show_and_read() {
  Driver& d = the_driver;
  if (!d.loaded || !d.settings.display) return false;
  bool input = false;
  if (d.settings.window) {
    input = dravix_window_update(d.screen);
    if (dravix_window_snapshot_asked()) {
      // Print Screen in the window: into the snapshot directory, else here.
      std::string dir = d.settings.png_dir.empty() ? "." : d.settings.png_dir;
      unsigned number = next_snapshot_number(dir);
      write_numbered_snapshot(dir, &number);
      if (!d.settings.png_dir.empty()) d.snapshot_number = number;
    }
  }
  if (!d.settings.png_dir.empty() && d.screen.generation != d.snapshot_generation) {
    d.snapshot_generation = d.screen.generation;
    write_numbered_snapshot(d.settings.png_dir, &d.snapshot_number);
  }
  return input;
}

bool dravix_emu_snapshot(const std::string& path) {
  if (!the_driver.loaded || !the_driver.settings.display) return false;
  std::string error;
  return dravix_png_write(the_driver.screen, path, &error);
}

uint8_t dravix_emu_pixel(int x, int y) {
  const DravixScreen& s = the_driver.screen;
  if (!the_driver.loaded || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return s.pixels[static_cast<size_t>(y) * s.width + x];
}

void dravix_emu_palette_entry(int index, uint8_t rgb[3]) {
  std::memcpy(rgb, the_driver.screen.palette[index & 0xFF], 3);
}

uint16_t dravix_emu_width() { return the_driver.loaded ? the_driver.screen.width : 0; }
uint16_t dravix_emu_height() { return the_driver.loaded ? the_driver.screen.height : 0; }
const std::string& dravix_emu_log() { return the_driver.log_memory; }
void dravix_emu_clear_log() { the_driver.log_memory.clear(); }

void dravix_emu_set_pointer(int x, int y, uint16_t buttons) {
  the_driver.scripted = true;
  the_driver.script = DravixPointerState{x, y, buttons};
}

void dravix_emu_end_pointer_script() { the_driver.scripted = false; }
