// Run under an X server by the window test: loads the driver with the
// window back end, draws a known picture, has xwd take the window into
// argv[1], then moves the mouse over the window and writes what the
// driver's pointer reports into argv[2], and into argv[3] what became of
// the window while a command had the screen.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/console/console_keyboard.h"
#include "host/dos/dos_command.h"
#include "host/dravix/dravix.h"

namespace {

uint16_t block[64];
uint32_t slots[16];

void call(FarPointer entry, uint16_t code, std::initializer_list<int> words) {
  int i = 0;
  for (int w : words) block[i++] = static_cast<uint16_t>(w);
  far_call(entry, code, 0, 0);
}

std::string window_events;

int note_window_event(void*, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 0;
  if (event->window.event == SDL_WINDOWEVENT_HIDDEN) window_events += "hidden ";
  if (event->window.event == SDL_WINDOWEVENT_SHOWN) window_events += "shown ";
  return 0;
}

void pump_for(int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    dravix_emu_wait_hook();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  DravixEmuSettings settings;
  settings.window = true;
  std::string error;
  if (!dravix_emu_load(settings, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  FarPointer target = far_get_vector(DRAVIX_EMU_DEFAULT_VECTOR);
  FarPointer display = far_peek_pointer(far_add(target, DRAVIX_EMU_DISPLAY_TABLE));
  FarPointer pointer = far_peek_pointer(far_add(target, DRAVIX_EMU_POINTER_TABLE));
  FarPointer at = far_register(block, sizeof block);
  far_call(display, 0, at.offset, at.segment);
  at = far_register(slots, sizeof slots);
  far_call(pointer, 0, at.offset, at.segment);

  // Four quadrants in colours 1..4 and one white pixel.
  call(display, 22, {1, 4, 0xFF00, 0, 0, 0, 0xFF00, 0, 0, 0, 0xFF00, 0xFF00, 0xFF00, 0});
  call(display, 10, {1});
  call(display, 5, {0, 0, 319, 239});
  call(display, 10, {2});
  call(display, 5, {320, 0, 639, 239});
  call(display, 10, {3});
  call(display, 5, {0, 240, 319, 479});
  call(display, 10, {4});
  call(display, 5, {320, 240, 639, 479});
  call(display, 10, {15});
  call(display, 12, {400, 100});
  pump_for(700);

  std::string command = std::string("xwd -silent -name 'DRAVIX display' -out '") + argv[1] + "'";
  if (std::system(command.c_str()) != 0) return 4;

  SDL_Window* window = SDL_GetWindowFromID(1);
  if (window == nullptr) return 5;
  SDL_WarpMouseInWindow(window, 100, 50);
  pump_for(300);
  slots[3] = 0xFFFF;
  far_call(pointer, 2, 0, 0);
  // Keys typed into the window: a character, a function key, Alt+X, b.
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof event.text.text, "A");
  SDL_PushEvent(&event);
  event = SDL_Event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_F1;
  SDL_PushEvent(&event);
  event.key.keysym.sym = SDLK_x;
  event.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&event);
  event = SDL_Event{};   // the letter echoed as text by some input methods
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof event.text.text, "x");
  SDL_PushEvent(&event);
  event = SDL_Event{};   // Alt with a digit
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_1;
  event.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&event);
  event = SDL_Event{};
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof event.text.text, "b");
  SDL_PushEvent(&event);
  event = SDL_Event{};   // and Print Screen: a snapshot in the current directory
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_PRINTSCREEN;
  SDL_PushEvent(&event);
  dravix_emu_wait_hook();
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 6;
  std::fprintf(out, "%u %u %u\n", slots[0], slots[1], slots[3]);
  uint16_t key = 0;
  // each key with the Alt of the shift flags it came with
  while (bios_peek_key(&key)) {
    const bool alt = bios_shift_flags() & SHIFT_ALT;
    std::fprintf(out, "%04X%s\n", bios_read_key(), alt ? "+alt" : "");
  }
  // An Alt+click whose press and release both come before the next read:
  // the read sees the press once, the shift flags the Alt.
  SDL_SetModState(KMOD_LALT);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    event = SDL_Event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 100;
    event.button.y = 50;
    SDL_PushEvent(&event);
  }
  dravix_emu_wait_hook();
  SDL_SetModState(KMOD_NONE);
  far_call(pointer, 2, 0, 0);
  const unsigned first = slots[3];
  far_call(pointer, 2, 0, 0);
  std::fprintf(out, "click %u %u %s\n", first, slots[3], (bios_shift_flags() & SHIFT_ALT) ? "alt" : "no-alt");
  std::fclose(out);

  // A command that writes to the screen is a child that has it.
  SDL_AddEventWatch(note_window_event, nullptr);
  dos_command("ECHO handed over");
  bool shown_after = (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) == 0;
  dos_command("ECHO kept > NUL");
  out = std::fopen(argv[3], "w");
  if (out == nullptr) return 7;
  std::fprintf(out, "%s%s\n", window_events.c_str(), shown_after ? "visible" : "still-hidden");
  std::fclose(out);
  dravix_emu_unload();
  return 0;
}
