// The swap-out executor over the host's program execution.
#include "shell/swap.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_selector.h"

SwapArea swap_area{0, -1, -1, "", false, false};

namespace {

// The shell's memory block: from its program segment to the top of
// conventional memory, less the resident stub that stays.
constexpr uint32_t STUB_BYTES = 64u * 1024u;

uint32_t image_bytes() {
  uint32_t total = static_cast<uint32_t>(bios_memory_kb()) * 1024u;
  return total > STUB_BYTES ? total - STUB_BYTES : 0;
}

}  // namespace

bool detect_ems() {
  int handle = dos_open("EMMXXXX0", DOS_O_READ);
  if (handle < 0) return false;
  dos_close(handle);
  return true;
}

// No expanded memory manager answers on this platform.
uint16_t get_ems_frame() { return 0; }
int allocate_ems_pages(int) { return -1; }
bool free_ems_handle(int) { return false; }

int get_current_drive() { return dos_get_drive(); }

double get_free_bytes(int drive) { return menu_disk_free(drive + 1); }

void swap_release() {
  if (swap_area.ems_reserved) free_ems_handle(swap_area.ems_handle);
  if (swap_area.file_reserved) {
    dos_close(swap_area.file_handle);
    dos_set_attributes(swap_area.file_name, 0);
    dos_delete(swap_area.file_name);
  }
  swap_area.ems_reserved = swap_area.file_reserved = false;
  swap_area.ems_handle = swap_area.file_handle = -1;
}

bool swap_prepare(const char* name) {
  swap_release();
  swap_area.bytes = image_bytes();
  if (swap_area.bytes == 0 || name == nullptr || name[0] == '\0') return false;
  if (std::strlen(name) >= sizeof swap_area.file_name) return false;
  // in the current directory of its drive: the drive letter of the name, else the current one
  int drive = (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
                  ? std::toupper(static_cast<unsigned char>(name[0])) - 'A'
                  : get_current_drive();
  std::snprintf(swap_area.file_name, sizeof swap_area.file_name, "%s", name);
  int handle = dos_create_new(name);
  if (handle < 0) return false;
  dos_set_attributes(name, DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM);
  swap_area.file_handle = handle;
  swap_area.file_reserved = true;
  if (get_free_bytes(drive) <= static_cast<double>(swap_area.bytes)) {
    swap_release();
    return false;
  }
  return true;
}

int swap_exec(const char* program, const uint8_t* tail) {
  std::string text(reinterpret_cast<const char*>(tail + 1), tail[0]);
  return dos_exec(program, dos_split_command_line(text));
}

int swap_run(const char* program, const char* arguments) {
  size_t program_length = std::strlen(program);
  // one blank and the arguments; a longer name or tail would run something else
  size_t tail_length = 1 + std::strlen(arguments);
  if (program_length > SWAP_PROGRAM_MAX || tail_length > SWAP_TAIL_MAX) return -1;
  uint8_t tail[SWAP_TAIL_MAX + 2];
  tail[0] = static_cast<uint8_t>(tail_length);
  tail[1] = ' ';
  std::memcpy(tail + 2, arguments, tail_length - 1);
  tail[tail_length + 1] = '\r';
  if (!swap_prepare(SWAP_FILE_NAME)) {
    menu_alert(MSG_SWAP_FAILED, 0, nullptr);
    return -1;
  }
  int result = swap_exec(program, tail);
  swap_release();
  return result;
}
