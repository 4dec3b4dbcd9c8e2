/*
 * Answers questions about the machine from DOS and BIOS values and runs other programs from within
 * the text interface. Both ways of running one keep a copy of the screen in a local object whose
 * destructor draws it back. runCommand also takes the library's mouse, error and keyboard hooks
 * out for the time of the command.
 */
#include "textui/textui_system_service.h"

#include <cstdint>
#include <memory>
#include <new>

#include "host/dos/dos.h"
#include "textui/textui_error.h"
#include "textui/textui_events.h"
#include "textui/textui_init.h"
#include "textui/textui_screen.h"

SystemService the_system_service;

namespace {

// The whole screen, kept while a child runs (nothing when memory is short).
class SavedScreen {
 public:
  SavedScreen() {
    if (!screen_initialised) return;
    right_ = static_cast<uint16_t>(the_screen.columns() - 1);
    bottom_ = static_cast<uint16_t>(the_screen.rows() - 1);
    // The copy is allocated without throwing; if that fails, the program still runs and the screen
    // is simply not put back.
    cells_.reset(new (std::nothrow) uint8_t[(right_ + 1u) * (bottom_ + 1u) * 2u]);
    if (cells_) the_screen.saveRect(0, 0, right_, bottom_, cells_.get());
  }
  ~SavedScreen() {
    if (cells_) the_screen.restoreRect(0, 0, right_, bottom_, cells_.get());
  }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  std::unique_ptr<uint8_t[]> cells_;
  uint16_t right_ = 0, bottom_ = 0;
};

}  // namespace

int SystemService::countryCode() const { return dos_country_code(); }

int SystemService::findFreeVector(int first, int last) const {
  if (first < 0) first = 0;
  for (int v = first; v <= last && v <= 0xFF; ++v)
    if (dos_get_vector(static_cast<uint8_t>(v)) == nullptr) return v;
  // No free vector is reported as one past the range: a full 60h to 67h gives 68h, so callers
  // compare the result with last.
  return last + 1;
}

bool SystemService::compareVectors20And29() const {
  return reinterpret_cast<uintptr_t>(dos_get_vector(0x29)) > reinterpret_cast<uintptr_t>(dos_get_vector(0x20));
}

uint32_t SystemService::conventionalBytes() const { return uint32_t{bios_memory_kb()} * 1024u; }

// The host puts no bound on the heap below what DOS would give a program.
uint32_t SystemService::farHeapLeft() const { return conventionalBytes(); }

bool SystemService::emsPresent() const { return false; }
uint32_t SystemService::emsTotalBytes() const { return 0; }
uint32_t SystemService::emsUsedBytes() const { return 0; }

uint32_t SystemService::extendedKBytes() const { return bios_extended_memory_kb(); }

// The count is in bits 9 to 11, that of the parallel ports in bits 14 and 15: 4400h means two
// serial ports and one parallel.
int SystemService::serialPortCount() const { return (bios_equipment_word() >> 9) & 7; }
int SystemService::parallelPortCount() const { return (bios_equipment_word() >> 14) & 3; }

int SystemService::runProgram(const std::string& path, const std::string& argument) const {
  SavedScreen screen;
  return dos_exec(path, dos_split_command_line(argument));
}

int SystemService::runCommand(const std::string& command_line) const {
  SavedScreen screen;
  // each hook goes back only when it was there before
  const bool running = textui_running();
  // The state is noted before anything is removed, and the hooks are looked at only while the
  // library is running.
  const bool mouse = running && the_mouse.handler_installed != 0;
  const bool handler = running && the_error_handler.installed();
  const bool keyboard = running && the_keyboard.installed();
  if (mouse) the_mouse.removeHandler();
  if (handler) the_error_handler.remove();
  if (keyboard) the_keyboard.remove();
  int result = dos_command(command_line);
  // The hooks go back in the reverse order of their removal, before the saved screen is drawn
  // again on return.
  if (keyboard) the_keyboard.install();
  if (handler) the_error_handler.install();
  if (mouse) the_mouse.installHandler();
  return result;
}
