// Last error, extended-error classes and the critical-error hook.
#include "host/dos/dos_error.h"

#include <cerrno>

#include "host/dos/internal/dos_internal.h"

namespace {

DosExtendedError last_error;
DosCriticalHook critical_hook = nullptr;

// A retried device failure that does not clear stops after this many tries:
// a host drive does not change its state while the program waits.
constexpr int CRITICAL_RETRY_LIMIT = 8;

struct ErrorTraits { uint16_t code; uint8_t error_class, action, locus; };

// Class: 1 out of resource, 3 authorization, 5 hardware, 7 application,
// 8 not found, 10 locked, 11 media, 12 already exists, 13 unknown.
// Action: 1 retry, 2 delay retry, 3 user, 4 abort, 7 user intervention.
// Locus: 1 unknown, 2 block device, 5 memory.
constexpr ErrorTraits ERROR_TRAITS[] = {
  {DOSERR_INVALID_FUNCTION, 7, 4, 1},
  {DOSERR_FILE_NOT_FOUND, 8, 3, 2},
  {DOSERR_PATH_NOT_FOUND, 8, 3, 2},
  {DOSERR_TOO_MANY_FILES, 1, 4, 1},
  {DOSERR_ACCESS_DENIED, 3, 3, 2},
  {DOSERR_INVALID_HANDLE, 7, 4, 1},
  {DOSERR_INSUFFICIENT_MEMORY, 1, 4, 5},
  {DOSERR_INVALID_ACCESS, 7, 4, 1},
  {DOSERR_INVALID_DRIVE, 8, 3, 2},
  {DOSERR_CURRENT_DIRECTORY, 3, 3, 2},
  {DOSERR_NOT_SAME_DEVICE, 13, 3, 2},
  {DOSERR_NO_MORE_FILES, 8, 3, 2},
  {DOSERR_WRITE_PROTECT, 11, 7, 2},
  {DOSERR_UNKNOWN_UNIT, 4, 4, 2},
  {DOSERR_DRIVE_NOT_READY, 5, 7, 2},
  {DOSERR_CRC, 11, 1, 2},
  {DOSERR_SEEK, 11, 1, 2},
  {DOSERR_WRITE_FAULT, 5, 1, 2},
  {DOSERR_READ_FAULT, 5, 1, 2},
  {DOSERR_GENERAL_FAILURE, 13, 4, 1},
  {DOSERR_SHARING_VIOLATION, 10, 2, 2},
  {DOSERR_DISK_FULL, 1, 4, 2},
  {DOSERR_FILE_EXISTS, 12, 3, 2},
  {DOSERR_CANNOT_MAKE, 1, 4, 2},
};

}  // namespace

DosExtendedError dos_last_error() { return last_error; }
uint16_t dos_last_error_code() { return last_error.code; }

void dos_set_last_error(uint16_t code) {
  last_error = DosExtendedError{};
  last_error.code = code;
  if (code == DOSERR_NONE) return;
  last_error.error_class = 13;
  last_error.action = 4;
  last_error.locus = 1;
  for (const ErrorTraits& t : ERROR_TRAITS) {
    if (t.code == code) {
      last_error.error_class = t.error_class;
      last_error.action = t.action;
      last_error.locus = t.locus;
      break;
    }
  }
}

void dos_clear_error() { last_error = DosExtendedError{}; }

DosCriticalHook dos_set_critical_hook(DosCriticalHook hook) {
  DosCriticalHook previous = critical_hook;
  critical_hook = hook;
  return previous;
}

bool dos_fail(uint16_t code) {
  dos_set_last_error(code);
  return false;
}

uint16_t dos_code_from_errno(int err) {
  switch (err) {
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return DOSERR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case ENOTEMPTY: case EBUSY: case ETXTBSY:
      return DOSERR_ACCESS_DENIED;
    case EEXIST: return DOSERR_FILE_EXISTS;
    case EMFILE: case ENFILE: return DOSERR_TOO_MANY_FILES;
    case ENOSPC: case EDQUOT: case EFBIG: return DOSERR_DISK_FULL;
    case EROFS: return DOSERR_WRITE_PROTECT;
    case EIO: return DOSERR_GENERAL_FAILURE;
    case EBADF: return DOSERR_INVALID_HANDLE;
    case ENOMEM: return DOSERR_INSUFFICIENT_MEMORY;
    case EXDEV: return DOSERR_NOT_SAME_DEVICE;
    case EINVAL: return DOSERR_INVALID_ACCESS;
    default: return DOSERR_GENERAL_FAILURE;
  }
}

bool dos_critical(uint16_t code, int drive, bool writing, int attempt) {
  // Static: a hook may keep the record after it returns.
  static char device[3];
  device[0] = drive >= 0 ? static_cast<char>('A' + drive) : '?';
  device[1] = ':';
  if (critical_hook != nullptr) {
    DosCriticalError e{code, drive, writing, device};
    DosCriticalAnswer answer = critical_hook(e);
    if (answer == DOSCRIT_RETRY && attempt < CRITICAL_RETRY_LIMIT) return true;
  }
  dos_set_last_error(code);
  return false;
}
