// The window back end: the framebuffer in an SDL window, its mouse as the
// DRAVIX pointer, and keys typed into it passed on to the BIOS keyboard.
// SDL is loaded only when a window is asked for: programs in text mode
// neither load it nor need it installed.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/console/internal/console_internal.h"
#include "host/console/console_keyboard.h"
#include "host/dravix/internal/dravix_internal.h"

namespace {

// The SDL calls used here, found in the library at run time.
#define SDL_CALLS(X)                                                                              \
  X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_Quit) X(SDL_GetError)           \
  X(SDL_GetCurrentVideoDriver) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetWindowSize)     \
  X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface) X(SDL_HideWindow) X(SDL_ShowWindow)         \
  X(SDL_CreateRGBSurfaceWithFormat) X(SDL_FreeSurface) X(SDL_LockSurface) X(SDL_UnlockSurface)   \
  X(SDL_SetPaletteColors) X(SDL_UpperBlitScaled) X(SDL_PollEvent) X(SDL_GetTicks) X(SDL_GetModState)

struct Sdl {
  void* library = nullptr;
#define SDL_POINTER(name) decltype(&::name) name = nullptr;
  SDL_CALLS(SDL_POINTER)
#undef SDL_POINTER
};

Sdl sdl;

bool load_sdl(std::string* error) {
  if (sdl.library != nullptr) return true;
  void* library = nullptr;
  for (const char* name : {"libSDL2-2.0.so.0", "libSDL2.so"})
    if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  if (library == nullptr) {
    const char* why = dlerror();
    *error = std::string("SDL2 is not installed (") + (why ? why : "libSDL2-2.0.so.0") + ")";
    return false;
  }
  Sdl found;
  found.library = library;
  bool all = true;
#define SDL_LOOKUP(name)                                                      \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, #name)); \
  all = all && found.name != nullptr;
  SDL_CALLS(SDL_LOOKUP)
#undef SDL_LOOKUP
  if (!all) {
    dlclose(library);
    *error = "the SDL2 library lacks a function this program needs";
    return false;
  }
  sdl = found;
  return true;
}

// SDL's stand-in video drivers show nothing: there is no display then.
bool shows_nothing(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;   // 8-bit indexed copy, top row first
  uint8_t scale = 1;
  uint32_t shown_generation = 0;
  uint32_t shown_at = 0;          // SDL ticks
  bool must_redraw = true;
  bool mouse_seen = false;
  int mouse_x = 0, mouse_y = 0;   // window coordinates
  uint16_t buttons = 0;
  uint16_t pressed = 0;           // since dravix_window_take_presses
  char swallow_text = 0;          // letter of an Alt or Ctrl key already passed on
  bool snapshot_asked = false;    // Print Screen
};

Window the_window;

// US layout scan codes of the printable characters 32..126.
const uint8_t SCAN_OF_CHAR[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D,
    0x34, 0x35, 0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A,
    0x2B, 0x1B, 0x07, 0x0C, 0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24,
    0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15,
    0x2C, 0x1A, 0x2B, 0x1B, 0x29};

uint16_t key_of_char(char c) {
  auto code = static_cast<uint8_t>(c);
  if (code < 32 || code > 126) return 0;
  return static_cast<uint16_t>(SCAN_OF_CHAR[code - 32] << 8 | code);
}

// Shift, Ctrl and Alt of the window as the BIOS shift flags, which come
// with each key and click as they do from the terminal.
uint8_t shift_flags(uint16_t mod) {
  uint8_t flags = 0;
  if (mod & KMOD_LSHIFT) flags |= SHIFT_LEFT_SHIFT;
  if (mod & KMOD_RSHIFT) flags |= SHIFT_RIGHT_SHIFT;
  if (mod & KMOD_CTRL) flags |= SHIFT_CTRL;
  if (mod & KMOD_ALT) flags |= SHIFT_ALT;
  return flags;
}

uint16_t special_key(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE: return KEY_ESC;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_TAB: return (key.mod & KMOD_SHIFT) ? KEY_SHIFT_TAB : KEY_TAB;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    case SDLK_PAGEUP: return KEY_PGUP;
    case SDLK_PAGEDOWN: return KEY_PGDN;
    case SDLK_INSERT: return KEY_INS;
    case SDLK_DELETE: return KEY_DEL;
    default: break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F12) return key_f(key.sym - SDLK_F1 + 1);
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
    uint16_t scan = key_of_char(static_cast<char>(key.sym)) & 0xFF00;
    if (key.mod & KMOD_ALT) return scan;
    if (key.mod & KMOD_CTRL) return static_cast<uint16_t>(scan | (key.sym - SDLK_a + 1));
  }
  // Alt with a digit: the BIOS codes 7800h (1) .. 8100h (0)
  if ((key.mod & KMOD_ALT) && key.sym >= SDLK_0 && key.sym <= SDLK_9)
    return static_cast<uint16_t>((key.sym == SDLK_0 ? 0x81 : 0x78 + (key.sym - SDLK_1)) << 8);
  return 0;   // a plain character: it comes as text input
}

// True when the event is input for the program (a key, the pointer).
bool take_event(const SDL_Event& event) {
  Window& w = the_window;
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window asks the program to leave, as Esc would.
      bios_stuff_key(KEY_ESC);
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        w.must_redraw = true;
      return false;
    case SDL_MOUSEMOTION:
      w.mouse_seen = true;
      w.mouse_x = event.motion.x;
      w.mouse_y = event.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                     : event.button.button == SDL_BUTTON_RIGHT ? 2
                     : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                : 0;
      w.mouse_seen = true;
      w.mouse_x = event.button.x;
      w.mouse_y = event.button.y;
      keyboard_note_modifiers(shift_flags(sdl.SDL_GetModState()));   // Alt+click asks for help
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        w.buttons = static_cast<uint16_t>(w.buttons | bit);
        w.pressed = static_cast<uint16_t>(w.pressed | bit);
      } else {
        w.buttons = static_cast<uint16_t>(w.buttons & ~bit);
      }
      return true;
    }
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_PRINTSCREEN) w.snapshot_asked = true;
      if (uint16_t key = special_key(event.key.keysym); key != 0) {
        keyboard_deliver(key, shift_flags(event.key.keysym.mod));
        // Some input methods also send the letter of Alt+X as text.
        bool letter = event.key.keysym.sym >= SDLK_a && event.key.keysym.sym <= SDLK_z;
        w.swallow_text = letter ? static_cast<char>(event.key.keysym.sym) : 0;
        return true;
      }
      return false;   // a plain character comes as text input; Print Screen is not input
    case SDL_TEXTINPUT: {
      const char* text = event.text.text;
      char lower = static_cast<char>(text[0] | 0x20);
      bool echo = w.swallow_text != 0 && text[1] == '\0' && lower == w.swallow_text;
      w.swallow_text = 0;
      if (echo) return false;
      const uint8_t flags = shift_flags(sdl.SDL_GetModState());
      for (const char* c = text; *c != '\0'; ++c)
        if (uint16_t key = key_of_char(*c); key != 0) keyboard_deliver(key, flags);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool dravix_window_open(const DravixScreen& screen, uint8_t scale, std::string* error) {
  Window& w = the_window;
  // Without a display to go to SDL would end up on a driver that shows
  // nothing (after the others have said why they could not start).
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if ((forced == nullptr || *forced == '\0') && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    *error = "no display to open a window on (DISPLAY is not set)";
    return false;
  }
  if (!load_sdl(error)) return false;
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // Ctrl-Break belongs to the console
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = sdl.SDL_GetError();
    return false;
  }
  if (const char* driver = sdl.SDL_GetCurrentVideoDriver(); shows_nothing(driver)) {
    *error = std::string("no display to open a window on (SDL video driver ") + (driver ? driver : "none") + ")";
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl.SDL_Quit();
    return false;
  }
  w = Window{};
  w.scale = scale;
  w.window = sdl.SDL_CreateWindow("DRAVIX display", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              screen.width * scale, screen.height * scale, SDL_WINDOW_SHOWN);
  if (w.window != nullptr)
    w.frame = sdl.SDL_CreateRGBSurfaceWithFormat(0, screen.width, screen.height, 8,
                                             SDL_PIXELFORMAT_INDEX8);
  if (w.window == nullptr || w.frame == nullptr) {
    *error = sdl.SDL_GetError();
    dravix_window_close();
    return false;
  }
  dravix_window_update(screen);
  return true;
}

void dravix_window_close() {
  Window& w = the_window;
  if (sdl.library == nullptr) return;
  if (w.frame != nullptr) sdl.SDL_FreeSurface(w.frame);
  if (w.window != nullptr) sdl.SDL_DestroyWindow(w.window);
  w.frame = nullptr;
  w.window = nullptr;
  sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.SDL_Quit();
}

bool dravix_window_update(const DravixScreen& screen, bool only_if_due) {
  constexpr uint32_t REFRESH_MS = 40;
  Window& w = the_window;
  if (w.window == nullptr) return false;
  if (only_if_due && sdl.SDL_GetTicks() - w.shown_at < REFRESH_MS) return false;
  SDL_Event event;
  bool input = false;
  while (sdl.SDL_PollEvent(&event)) input = take_event(event) || input;
  if (!w.must_redraw && w.shown_generation == screen.generation) return input;
  w.must_redraw = false;
  w.shown_generation = screen.generation;
  w.shown_at = sdl.SDL_GetTicks();

  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = SDL_Color{screen.palette[i][0], screen.palette[i][1], screen.palette[i][2], 255};
  sdl.SDL_SetPaletteColors(w.frame->format->palette, colours, 0, 256);
  sdl.SDL_LockSurface(w.frame);
  auto* rows = static_cast<uint8_t*>(w.frame->pixels);
  for (int y = 0; y < screen.height; ++y)
    std::memcpy(rows + static_cast<size_t>(y) * w.frame->pitch,
                &screen.pixels[static_cast<size_t>(screen.height - 1 - y) * screen.width],
                screen.width);
  sdl.SDL_UnlockSurface(w.frame);
  SDL_Surface* target = sdl.SDL_GetWindowSurface(w.window);
  if (target == nullptr) return input;
  sdl.SDL_UpperBlitScaled(w.frame, nullptr, target, nullptr);
  sdl.SDL_UpdateWindowSurface(w.window);
  return input;
}

void dravix_window_set_hidden(bool hidden) {
  Window& w = the_window;
  if (w.window == nullptr) return;
  if (hidden) {
    sdl.SDL_HideWindow(w.window);
  } else {
    sdl.SDL_ShowWindow(w.window);
    w.must_redraw = true;
  }
}

bool dravix_window_snapshot_asked() {
  bool asked = the_window.snapshot_asked;
  the_window.snapshot_asked = false;
  return asked;
}

uint16_t dravix_window_take_presses() {
  uint16_t pressed = the_window.pressed;
  the_window.pressed = 0;
  return pressed;
}

bool dravix_window_pointer(const DravixScreen& screen, DravixPointerState* state) {
  const Window& w = the_window;
  if (w.window == nullptr || !w.mouse_seen) return false;
  int window_width = 0, window_height = 0;
  sdl.SDL_GetWindowSize(w.window, &window_width, &window_height);
  if (window_width <= 0 || window_height <= 0) return false;
  // The window may have been resized: map its size onto the screen's.
  state->x = w.mouse_x * screen.width / window_width;
  state->y = screen.height - 1 - w.mouse_y * screen.height / window_height;
  state->buttons = w.buttons;
  return true;
}
