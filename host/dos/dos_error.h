// DOS error codes, the extended-error record and the critical-error hook.
#pragma once
#include <cstdint>

// Error codes as int 21h reports them.
enum DosErrorCode : uint16_t {
  DOSERR_NONE = 0,
  DOSERR_INVALID_FUNCTION = 1,
  DOSERR_FILE_NOT_FOUND = 2,
  DOSERR_PATH_NOT_FOUND = 3,
  DOSERR_TOO_MANY_FILES = 4,
  DOSERR_ACCESS_DENIED = 5,
  DOSERR_INVALID_HANDLE = 6,
  DOSERR_INSUFFICIENT_MEMORY = 8,
  DOSERR_INVALID_ACCESS = 12,
  DOSERR_INVALID_DRIVE = 15,
  DOSERR_CURRENT_DIRECTORY = 16,
  DOSERR_NOT_SAME_DEVICE = 17,
  DOSERR_NO_MORE_FILES = 18,
  DOSERR_WRITE_PROTECT = 19,
  DOSERR_UNKNOWN_UNIT = 20,
  DOSERR_DRIVE_NOT_READY = 21,
  DOSERR_CRC = 23,
  DOSERR_SEEK = 25,
  DOSERR_WRITE_FAULT = 29,
  DOSERR_READ_FAULT = 30,
  DOSERR_GENERAL_FAILURE = 31,
  DOSERR_SHARING_VIOLATION = 32,
  DOSERR_DISK_FULL = 39,        // reported by the C run time as ENOSPC
  DOSERR_FILE_EXISTS = 80,
  DOSERR_CANNOT_MAKE = 82,
};

// Extended error (int 21h function 59h).
struct DosExtendedError {
  uint16_t code = 0;
  uint8_t error_class = 0;  // 1 out of resource ... 13 unknown
  uint8_t action = 0;       // 1 retry ... 7 user intervention
  uint8_t locus = 0;        // 1 unknown, 2 block device, 3 network, 4 serial, 5 memory
};

// Last error of the calling program (per process, not per thread: programs are
// single-threaded).
DosExtendedError dos_last_error();
uint16_t dos_last_error_code();
void dos_set_last_error(uint16_t code);
void dos_clear_error();

// Device-type failures (drive not mapped or missing, write-protected medium,
// I/O error) are offered to the critical-error hook, as int 24h would be.
struct DosCriticalError {
  uint16_t code;        // DOSERR_WRITE_PROTECT, DOSERR_DRIVE_NOT_READY, ...
  int drive;            // 0 = A:, -1 when not a disk
  bool writing;
  const char* device;   // "A:" or device name
};
enum DosCriticalAnswer : int {
  DOSCRIT_IGNORE = 0,
  DOSCRIT_RETRY = 1,
  DOSCRIT_ABORT = 2,    // treated as fail: the program is never killed
  DOSCRIT_FAIL = 3,
};
// The low byte an int 24h handler was given: 0 write-protected, 2 drive not
// ready, 12 general failure ... (the extended code less 19).
inline uint8_t dos_critical_low_code(uint16_t code) {
  return code >= DOSERR_WRITE_PROTECT && code <= DOSERR_GENERAL_FAILURE
             ? static_cast<uint8_t>(code - DOSERR_WRITE_PROTECT) : static_cast<uint8_t>(12);
}
using DosCriticalHook = DosCriticalAnswer (*)(const DosCriticalError&);

// Installs a hook (nullptr removes it) and returns the previous one. With no
// hook the call fails with the error code; nothing ever prompts.
DosCriticalHook dos_set_critical_hook(DosCriticalHook hook);
