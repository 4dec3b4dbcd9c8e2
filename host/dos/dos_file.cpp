// Files by handle, attributes, directories and free space.
// One file on purpose, over the usual length: the handle table and the
// companion slots are one piece of state. Close, write and put-in-place
// change both together with the caught signals held, and the signal path
// (dos_signal_safe_fd, dos_remove_companions) reads both; apart, that state
// would sit in a header every part of the DOS side could write to.
#include "host/dos/dos_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_printer.h"

namespace {

// DOS gives a program 20 handles; we are more generous but still bounded.
constexpr int HANDLE_COUNT = 64;
constexpr long long CLAMP_32 = 0x7FFFFFFFLL;
// Hidden, system and archive bits live in an extended attribute; without
// one a file shows the archive bit, as a freshly written DOS file does.
constexpr const char* ATTR_XATTR = "user.dos.attrib";
constexpr uint8_t STORED_BITS = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

struct HandleEntry {
  bool used = false;
  DosDevice device = DOSDEV_NONE;
  int fd = -1;
  bool owns_fd = false;
  int access = DOS_O_READ;
  int drive = -1;
  int companion = -1;  // slot of the companion this handle writes
};

// Signals the host catches stay blocked while a companion changes state, so
// a handler never sees a slot half updated.
struct SignalsHeld {
  sigset_t old;
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

HandleEntry handles[HANDLE_COUNT];
bool handles_ready = false;
long long injected_free[26];
bool injected_set[26];

// Full-disk switch: bytes a drive still takes; read from ZB_FULL_x once.
long long full_left[26];
bool full_set[26];
bool full_read[26];

// Companions still open. The host path is kept in a plain array so that a
// signal handler can remove it with nothing but unlink.
constexpr int COMPANION_COUNT = 32;
constexpr int COMPANION_TRIES = 200;
struct CompanionSlot {
  volatile sig_atomic_t live = 0;
  pid_t owner = 0;  // a forked child never removes its parent's files
  int handle = -1;
  bool scratch = false;  // a private file: forgotten on close, removed only by a signal
  char host[PATH_MAX] = {};
};
CompanionSlot companions[COMPANION_COUNT];
std::string companion_names[COMPANION_COUNT];  // DOS names handed out
unsigned companion_serial = 0;

void init_handles() {
  if (handles_ready) return;
  handles_ready = true;
  handles[0] = {true, DOSDEV_CON, 0, false, DOS_O_READ, -1};
  handles[1] = {true, DOSDEV_CON, 1, false, DOS_O_WRITE, -1};
  handles[2] = {true, DOSDEV_CON, 2, false, DOS_O_WRITE, -1};
  handles[3] = {true, DOSDEV_AUX, -1, false, DOS_O_READWRITE, -1};
  handles[4] = {true, DOSDEV_PRN, -1, false, DOS_O_WRITE, -1};
}

HandleEntry* entry_of(int handle) {
  init_handles();
  if (handle < 0 || handle >= HANDLE_COUNT || !handles[handle].used) {
    dos_fail(DOSERR_INVALID_HANDLE);
    return nullptr;
  }
  return &handles[handle];
}

int new_handle(const HandleEntry& e) {
  init_handles();
  for (int h = 5; h < HANDLE_COUNT; ++h) {
    if (!handles[h].used) {
      handles[h] = e;
      handles[h].used = true;
      return h;
    }
  }
  if (e.owns_fd) ::close(e.fd);
  dos_fail(DOSERR_TOO_MANY_FILES);
  return -1;
}

// A failed host call: device-type errors are reported to the hook (which
// cannot make a host error go away, so there is no retry) and the call fails.
bool fail_host(int err, int drive, bool writing) {
  uint16_t code = dos_code_from_errno(err);
  if (code == DOSERR_WRITE_PROTECT || code == DOSERR_GENERAL_FAILURE)
    return dos_critical(code, drive, writing, 1 << 20);
  return dos_fail(code);
}

int fail_errno(int err, int drive, bool writing) {
  fail_host(err, drive, writing);
  return -1;
}

// A file the look-up found without its owner's write permission.
bool read_only_entry(const DosResolved& r) { return r.exists && !r.is_dir && (r.mode & S_IWUSR) == 0; }

// A symbolic link whose target (or, dangling, whatever it would create) lies
// outside its drive's host directory: writing through it would change a file
// the DOS view does not hold. What the look-up saw is no link needs no look.
bool link_leaves_drive(const DosResolved& r) {
  if (r.link_known && !r.is_link) return false;
  return dos_link_leaves_drive(r.host, r.drive);
}

bool same_entry(const DosResolved& a, const DosResolved& b) {
  return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

}  // namespace

bool dos_link_leaves_drive(const std::string& host, int drive) {
  struct stat st;
  if (drive < 0 || ::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  auto root = dos_drive_root(drive);
  if (!root) return true;
  char* real_root = ::realpath(root->c_str(), nullptr);
  char* real = ::realpath(host.c_str(), nullptr);
  bool outside = true;
  if (real_root && real) {
    size_t n = std::strlen(real_root);
    outside = !(std::strncmp(real, real_root, n) == 0 && (real[n] == '/' || (n == 1 && real_root[0] == '/')));
  }
  std::free(real_root);
  std::free(real);
  return outside;
}

namespace {

int stored_bits(const std::string& host) {
  unsigned char v = 0;
  ssize_t n = ::getxattr(host.c_str(), ATTR_XATTR, &v, 1);
  return n == 1 ? (v & STORED_BITS) : -1;
}

void store_bits(const std::string& host, uint8_t attributes) {
  unsigned char v = attributes & STORED_BITS;
  // Best effort: file systems without user attributes keep the defaults.
  ::setxattr(host.c_str(), ATTR_XATTR, &v, 1, 0);
}

int device_handle(DosDevice device, int access) {
  HandleEntry e;
  e.device = device;
  e.access = access;
  if (device == DOSDEV_CON) e.fd = access == DOS_O_READ ? 0 : 1;
  return new_handle(e);
}

int open_host(const DosResolved& r, int flags, mode_t mode, int access) {
  int fd = ::open(r.host.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return fail_errno(errno, r.drive, access != DOS_O_READ);
  if (flags & O_CREAT) dos_note_entry_change(r.host, DOS_ENTRY_MADE);
  HandleEntry e;
  e.fd = fd;
  e.owns_fd = true;
  e.access = access;
  e.drive = r.drive;
  return new_handle(e);
}

int create_common(const std::string& dos_path, int extra_flags, mode_t mode, uint8_t attributes,
                  std::string* host_out = nullptr) {
  if (DosDevice dev = dos_device_of(dos_path)) return device_handle(dev, DOS_O_READWRITE);
  DosResolved r;
  if (!dos_resolve(dos_path, true, r)) return -1;
  if (host_out) *host_out = r.host;
  if (!(extra_flags & O_EXCL) && link_leaves_drive(r)) {
    dos_fail(DOSERR_ACCESS_DENIED);
    return -1;
  }
  if (r.exists && (r.is_dir || read_only_entry(r))) {
    dos_fail((extra_flags & O_EXCL) ? DOSERR_FILE_EXISTS : DOSERR_ACCESS_DENIED);
    return -1;
  }
  if (!dos_check_writable(r)) return -1;
  int h = open_host(r, O_RDWR | O_CREAT | extra_flags, mode, DOS_O_READWRITE);
  if (h >= 0 && (attributes & STORED_BITS)) store_bits(r.host, attributes);
  return h;
}

}  // namespace

int dos_handle_host_fd(int handle) {
  HandleEntry* e = entry_of(handle);
  return e ? e->fd : -1;
}

DosDevice dos_handle_device(int handle) {
  HandleEntry* e = entry_of(handle);
  return e ? e->device : DOSDEV_NONE;
}

int dos_open(const std::string& dos_path, int access) {
  if (access < DOS_O_READ || access > DOS_O_READWRITE) {
    dos_fail(DOSERR_INVALID_ACCESS);
    return -1;
  }
  if (DosDevice dev = dos_device_of(dos_path)) return device_handle(dev, access);
  DosResolved r;
  if (!dos_resolve(dos_path, false, r)) return -1;
  if (r.is_dir) {
    dos_fail(DOSERR_ACCESS_DENIED);
    return -1;
  }
  int flags = O_RDONLY;
  if (access != DOS_O_READ) {
    // The read-only attribute holds even for a host user who could write;
    // a link out of the drive is never written through.
    if (read_only_entry(r) || link_leaves_drive(r)) {
      dos_fail(DOSERR_ACCESS_DENIED);
      return -1;
    }
    if (!dos_check_writable(r)) return -1;
    flags = access == DOS_O_WRITE ? O_WRONLY : O_RDWR;
  }
  return open_host(r, flags, 0, access);
}

int dos_create(const std::string& dos_path, uint8_t attributes) {
  mode_t mode = (attributes & DOS_ATTR_READONLY) ? 0444 : 0666;
  return create_common(dos_path, O_TRUNC, mode, attributes);
}

int dos_create_new(const std::string& dos_path) {
  if (dos_device_of(dos_path) != DOSDEV_NONE) {
    dos_fail(DOSERR_FILE_EXISTS);
    return -1;
  }
  return create_common(dos_path, O_EXCL, 0666, 0);
}

int dos_create_private(const std::string& dos_path) {
  if (dos_device_of(dos_path) != DOSDEV_NONE) {
    dos_fail(DOSERR_FILE_EXISTS);
    return -1;
  }
  std::string host;
  int slot = -1;
  for (int i = 0; i < COMPANION_COUNT && slot < 0; ++i)
    if (!companions[i].live) slot = i;
  int h = create_common(dos_path, O_EXCL | O_NOFOLLOW, 0600, 0, &host);
  if (h < 0 || slot < 0 || host.size() >= PATH_MAX) return h;
  // Scratch while open: a signal that ends the program takes it along.
  dos_catch_signals();
  SignalsHeld held;
  std::memcpy(companions[slot].host, host.c_str(), host.size() + 1);
  companions[slot].owner = ::getpid();
  companions[slot].handle = h;
  companions[slot].scratch = true;
  companions[slot].live = 1;
  handles[h].companion = slot;
  return h;
}

long dos_read(int handle, void* buffer, size_t count) {
  HandleEntry* e = entry_of(handle);
  if (!e) return -1;
  if (e->access == DOS_O_WRITE && e->device == DOSDEV_NONE) {
    dos_fail(DOSERR_ACCESS_DENIED);
    return -1;
  }
  if (e->device == DOSDEV_NUL || e->device == DOSDEV_AUX || e->device == DOSDEV_PRN) return 0;
  int fd = e->device == DOSDEV_CON ? 0 : e->fd;
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR || !dos_retry_after_eintr()) return fail_errno(errno, e->drive, false);
  }
}

namespace {

// Bytes the full-disk switch lets through on a drive; -1 when it is off.
long long full_budget(int drive) {
  if (drive < 0 || drive >= 26) return -1;
  if (!full_read[drive]) {
    full_read[drive] = true;
    char name[] = "ZB_FULL_A";
    name[8] = static_cast<char>('A' + drive);
    if (const char* env = std::getenv(name); env && *env) {
      full_set[drive] = true;
      full_left[drive] = std::atoll(env) < 0 ? 0 : std::atoll(env);
    }
  }
  return full_set[drive] ? full_left[drive] : -1;
}

}  // namespace

void dos_set_full_after(int drive, long long bytes) {
  if (drive < 0 || drive >= 26) return;
  full_read[drive] = true;
  full_set[drive] = bytes >= 0;
  full_left[drive] = bytes;
}

long dos_write(int handle, const void* buffer, size_t count) {
  HandleEntry* e = entry_of(handle);
  if (!e) return -1;
  if (e->access == DOS_O_READ && e->device == DOSDEV_NONE) {
    dos_fail(DOSERR_ACCESS_DENIED);
    return -1;
  }
  switch (e->device) {
    case DOSDEV_NUL: case DOSDEV_AUX: return static_cast<long>(count);
    case DOSDEV_PRN:
      if (!printer_sink_write(buffer, count)) return fail_errno(EIO, -1, true);
      return static_cast<long>(count);
    default: break;
  }
  // CON opened for reading still writes to the screen.
  int fd = e->device == DOSDEV_CON && e->fd == 0 ? 1 : e->fd;
  if (count == 0 && e->device == DOSDEV_NONE) {
    // A write of nothing sets the file's length to the current position.
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(fd, here) != 0) return fail_errno(errno, e->drive, true);
    return 0;
  }
  size_t wanted = count;
  long long budget = e->device == DOSDEV_NONE ? full_budget(e->drive) : -1;
  long long end_before = 0, here = 0;
  if (budget >= 0) {
    // As on a real disk only what grows the file takes space; bytes written
    // over the file's own are free.
    struct stat st;
    here = ::lseek(fd, 0, SEEK_CUR);
    end_before = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : here;
    if (here < 0) here = end_before;
    long long fits = std::max(0LL, end_before - here) + budget;
    if (static_cast<unsigned long long>(fits) < count) wanted = static_cast<size_t>(fits);
  }
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < wanted) {
    ssize_t n = ::write(fd, p + done, wanted - done);
    // What was handed over is written, signal or not; the way out comes
    // here when no host code holds buffers, else as the holder leaves.
    if (n < 0 && errno == EINTR) {
      dos_retry_after_eintr();
      continue;
    }
    if (n <= 0) {
      if (done == 0) return fail_errno(n < 0 ? errno : ENOSPC, e->drive, true);
      dos_fail(DOSERR_DISK_FULL);  // a short count, as DOS reports a full disk
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (budget >= 0) {
    full_left[e->drive] -= std::max(0LL, here + static_cast<long long>(done) - end_before);
    if (done < count) dos_fail(DOSERR_DISK_FULL);
  }
  return static_cast<long>(done);
}

long dos_seek(int handle, long offset, int whence) {
  HandleEntry* e = entry_of(handle);
  if (!e) return -1;
  if (e->device != DOSDEV_NONE) return 0;
  int w = whence == DOS_SEEK_CUR ? SEEK_CUR : whence == DOS_SEEK_END ? SEEK_END : SEEK_SET;
  if (whence < DOS_SEEK_SET || whence > DOS_SEEK_END) {
    dos_fail(DOSERR_INVALID_FUNCTION);
    return -1;
  }
  off_t pos = ::lseek(e->fd, offset, w);
  if (pos < 0) {
    dos_fail(DOSERR_SEEK);
    return -1;
  }
  return static_cast<long>(pos);
}

bool dos_close(int handle) {
  HandleEntry* e = entry_of(handle);
  if (!e) return false;
  bool ok = true;
  if (e->owns_fd && ::close(e->fd) != 0) ok = false;
  // A printer opened by name is one job: closing it hands the job over and
  // learns whether the printer took it.
  if (e->device == DOSDEV_PRN && handle != 4 && !printer_close()) ok = false;
  if (e->companion >= 0) {
    companions[e->companion].handle = -1;
    if (companions[e->companion].scratch) companions[e->companion].live = 0;
  }
  *e = HandleEntry{};
  if (!ok) return dos_fail(DOSERR_WRITE_FAULT);
  return true;
}

bool dos_commit(int handle) {
  HandleEntry* e = entry_of(handle);
  if (!e) return false;
  if (e->device == DOSDEV_PRN) return printer_flush();
  if (e->device != DOSDEV_NONE) return true;
  if (::fsync(e->fd) != 0 && errno != EINVAL) return dos_fail(dos_code_from_errno(errno));
  return true;
}

long dos_file_length(int handle) {
  HandleEntry* e = entry_of(handle);
  if (!e) return -1;
  if (e->device != DOSDEV_NONE) return 0;
  struct stat st;
  if (::fstat(e->fd, &st) != 0) return fail_errno(errno, e->drive, false);
  return static_cast<long>(st.st_size);
}

int dos_duplicate_handle(int handle) {
  HandleEntry* e = entry_of(handle);
  if (!e) return -1;
  HandleEntry copy = *e;
  copy.companion = -1;
  if (copy.owns_fd) {
    copy.fd = ::fcntl(e->fd, F_DUPFD_CLOEXEC, 3);
    if (copy.fd < 0) return fail_errno(errno, e->drive, false);
  }
  return new_handle(copy);
}

bool dos_delete(const std::string& dos_path) {
  if (dos_device_of(dos_path) != DOSDEV_NONE) return dos_fail(DOSERR_ACCESS_DENIED);
  DosResolved r;
  if (!dos_resolve(dos_path, false, r)) return false;
  if (r.is_dir || read_only_entry(r)) return dos_fail(DOSERR_ACCESS_DENIED);
  if (!dos_check_writable(r)) return false;
  if (::unlink(r.host.c_str()) != 0) return fail_host(errno, r.drive, true);
  dos_note_entry_change(r.host, DOS_ENTRY_GONE);
  return true;
}

bool dos_rename(const std::string& from, const std::string& to) {
  // A device name is no file: the DOS view could not reach an entry of it.
  if (dos_device_of(from) != DOSDEV_NONE || dos_device_of(to) != DOSDEV_NONE) return dos_fail(DOSERR_ACCESS_DENIED);
  DosResolved a, b;
  if (!dos_resolve(from, false, a)) return false;
  if (!dos_resolve(to, true, b)) return false;
  if (a.drive != b.drive) return dos_fail(DOSERR_NOT_SAME_DEVICE);
  if (b.exists) {
    // Only a change of case of the same entry may "replace" itself.
    if (!same_entry(a, b)) return dos_fail(DOSERR_ACCESS_DENIED);
    auto slash = b.host.find_last_of('/');
    auto given = to.find_last_of("\\/:");
    b.host = b.host.substr(0, slash + 1) + (given == std::string::npos ? to : to.substr(given + 1));
  }
  if (!dos_check_writable(a)) return false;
  if (::rename(a.host.c_str(), b.host.c_str()) != 0) return fail_host(errno, a.drive, true);
  dos_note_rename(a.host, b.host);
  return true;
}

bool dos_replace_file(const std::string& from, const std::string& to) {
  if (dos_device_of(from) != DOSDEV_NONE || dos_device_of(to) != DOSDEV_NONE) return dos_fail(DOSERR_ACCESS_DENIED);
  DosResolved a, b;
  if (!dos_resolve(from, false, a)) return false;
  if (!dos_resolve(to, true, b)) return false;
  if (a.drive != b.drive) return dos_fail(DOSERR_NOT_SAME_DEVICE);
  if (a.is_dir || (b.exists && (b.is_dir || read_only_entry(b)))) return dos_fail(DOSERR_ACCESS_DENIED);
  // One entry under two spellings of its name: a change of case.
  if (same_entry(a, b)) return dos_rename(from, to);
  if (!dos_check_writable(a)) return false;
  if (::rename(a.host.c_str(), b.host.c_str()) != 0) return fail_host(errno, a.drive, true);
  // Two files, not two names of one: the old name went with the rename.
  dos_note_rename(a.host, b.host, DOS_ENTRY_GONE);
  return true;
}

int dos_host_attributes(const std::string& host, const struct stat& st) {
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= DOS_ATTR_DIRECTORY;
  else if ((st.st_mode & S_IWUSR) == 0) attr |= DOS_ATTR_READONLY;
  int bits = stored_bits(host);
  if (bits >= 0) attr |= bits;
  else if (!S_ISDIR(st.st_mode)) attr |= DOS_ATTR_ARCHIVE;
  return attr;
}

int dos_get_attributes(const std::string& dos_path) {
  if (dos_device_of(dos_path) != DOSDEV_NONE) return 0;
  DosResolved r;
  if (!dos_resolve(dos_path, false, r)) return -1;
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail_errno(errno, r.drive, false);
  return dos_host_attributes(r.host, st);
}

bool dos_set_attributes(const std::string& dos_path, uint8_t attributes) {
  if (attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME)) return dos_fail(DOSERR_ACCESS_DENIED);
  DosResolved r;
  if (!dos_resolve(dos_path, false, r)) return false;
  if (link_leaves_drive(r)) return dos_fail(DOSERR_ACCESS_DENIED);
  if (!dos_check_writable(r)) return false;
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail_host(errno, r.drive, false);
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    if (attributes & DOS_ATTR_READONLY) mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    if (::chmod(r.host.c_str(), mode) != 0) return fail_host(errno, r.drive, true);
  }
  store_bits(r.host, attributes);
  return true;
}

bool dos_exists(const std::string& dos_path) {
  if (dos_device_of(dos_path) != DOSDEV_NONE) return true;
  DosResolved r;
  return dos_resolve(dos_path, false, r) && r.exists;
}

bool dos_mkdir(const std::string& dos_path) {
  if (dos_device_of(dos_path) != DOSDEV_NONE) return dos_fail(DOSERR_ACCESS_DENIED);
  DosResolved r;
  if (!dos_resolve(dos_path, true, r)) return false;
  if (r.exists) return dos_fail(DOSERR_ACCESS_DENIED);
  auto full = dos_full_path(dos_path);
  if (full && static_cast<int>(full->size()) - 3 >= DOS_MAX_DIR) return dos_fail(DOSERR_PATH_NOT_FOUND);
  if (!dos_check_writable(r)) return false;
  if (::mkdir(r.host.c_str(), 0777) != 0) return fail_host(errno, r.drive, true);
  dos_note_entry_change(r.host, DOS_ENTRY_MADE);
  return true;
}

bool dos_rmdir(const std::string& dos_path) {
  DosResolved r;
  if (!dos_resolve(dos_path, false, r)) return false;
  if (!r.is_dir) return dos_fail(DOSERR_PATH_NOT_FOUND);
  auto full = dos_full_path(dos_path);
  if (!full || full->size() <= 3) return dos_fail(DOSERR_ACCESS_DENIED);
  if (r.drive >= 0) {
    std::string cwd = dos_upper(dos_get_cwd(r.drive));
    std::string target = full->substr(3);
    if (cwd == target || cwd.rfind(target + "\\", 0) == 0) return dos_fail(DOSERR_CURRENT_DIRECTORY);
  }
  if (!dos_check_writable(r)) return false;
  if (::rmdir(r.host.c_str()) != 0) return fail_host(errno, r.drive, true);
  dos_note_entry_change(r.host, DOS_ENTRY_GONE);
  return true;
}

bool dos_same_file(const std::string& a, const std::string& b) {
  DosResolved ra, rb;
  return dos_resolve(a, false, ra) && dos_resolve(b, false, rb) && same_entry(ra, rb);
}

void dos_set_free_space(int drive, long long bytes) {
  if (drive < 0 || drive >= 26) return;
  injected_set[drive] = bytes >= 0;
  injected_free[drive] = bytes;
}

long long dos_injected_free_space(int drive) {
  if (drive < 0 || drive >= 26 || !injected_set[drive]) return -1;
  return injected_free[drive];
}

namespace {

// Free and total bytes of a drive (0 = current, 1 = A:), unclamped.
bool drive_space(int drive_plus_one, long long& free_bytes, long long& total_bytes) {
  int drive = drive_plus_one == 0 ? dos_get_drive() : drive_plus_one - 1;
  if (!dos_drive_mapped(drive)) return dos_fail(DOSERR_INVALID_DRIVE);
  std::string root = *dos_drive_root(drive);
  struct statvfs vfs;
  for (int attempt = 0; ::statvfs(root.c_str(), &vfs) != 0; ++attempt)
    if (!dos_critical(DOSERR_DRIVE_NOT_READY, drive, false, attempt)) return false;
  free_bytes = static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
  total_bytes = static_cast<long long>(vfs.f_blocks) * static_cast<long long>(vfs.f_frsize);
  if (injected_set[drive]) {
    free_bytes = injected_free[drive];
    if (total_bytes < free_bytes) total_bytes = free_bytes;
  } else if (const char* env = std::getenv((std::string("ZB_FREE_") + char('A' + drive)).c_str())) {
    free_bytes = std::atoll(env);
    if (total_bytes < free_bytes) total_bytes = free_bytes;
  }
  return true;
}

}  // namespace

long dos_free_space(int drive_plus_one) {
  long long free_bytes = 0, total_bytes = 0;
  if (!drive_space(drive_plus_one, free_bytes, total_bytes)) return -1;
  return static_cast<long>(free_bytes > CLAMP_32 ? CLAMP_32 : free_bytes);
}

bool dos_disk_info(int drive_plus_one, DosDiskInfo& info) {
  long long free_bytes = 0, total_bytes = 0;
  if (!drive_space(drive_plus_one, free_bytes, total_bytes)) return false;
  // Smallest cluster that keeps the cluster counts in 16 bits (as FAT16),
  // and the product below 2^31.
  info.bytes_per_sector = 512;
  info.sectors_per_cluster = 1;
  long long total = total_bytes > CLAMP_32 ? CLAMP_32 : total_bytes;
  long long free_b = free_bytes > CLAMP_32 ? CLAMP_32 : free_bytes;
  while (info.sectors_per_cluster < 64 && total / (512LL * info.sectors_per_cluster) > 65535)
    info.sectors_per_cluster = static_cast<uint16_t>(info.sectors_per_cluster * 2);
  long long cluster = 512LL * info.sectors_per_cluster;
  long long tc = total / cluster, fc = free_b / cluster;
  info.total_clusters = static_cast<uint16_t>(tc > 65535 ? 65535 : tc);
  info.free_clusters = static_cast<uint16_t>(fc > 65535 ? 65535 : fc);
  return true;
}

void dos_pack_time(long long epoch_seconds, uint16_t& date, uint16_t& time) {
  time_t t = static_cast<time_t>(epoch_seconds);
  struct tm tmv;
  localtime_r(&t, &tmv);
  int year = tmv.tm_year + 1900;
  if (year < 1980) { year = 1980; tmv.tm_mon = 0; tmv.tm_mday = 1; tmv.tm_hour = tmv.tm_min = tmv.tm_sec = 0; }
  if (year > 2107) year = 2107;
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
  time = static_cast<uint16_t>((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
}

bool dos_get_file_time(int handle, uint16_t& date, uint16_t& time) {
  HandleEntry* e = entry_of(handle);
  if (!e) return false;
  if (e->device != DOSDEV_NONE) return dos_fail(DOSERR_INVALID_HANDLE);
  struct stat st;
  if (::fstat(e->fd, &st) != 0) return fail_host(errno, e->drive, false);
  dos_pack_time(st.st_mtime, date, time);
  return true;
}

bool dos_set_file_time(int handle, uint16_t date, uint16_t time) {
  HandleEntry* e = entry_of(handle);
  if (!e) return false;
  if (e->device != DOSDEV_NONE) return dos_fail(DOSERR_INVALID_HANDLE);
  struct tm tmv{};
  tmv.tm_year = ((date >> 9) & 127) + 80;
  tmv.tm_mon = ((date >> 5) & 15) - 1;
  tmv.tm_mday = date & 31;
  tmv.tm_hour = time >> 11;
  tmv.tm_min = (time >> 5) & 63;
  tmv.tm_sec = (time & 31) * 2;
  tmv.tm_isdst = -1;
  time_t t = std::mktime(&tmv);
  if (t == static_cast<time_t>(-1) || tmv.tm_mon < 0) return dos_fail(DOSERR_INVALID_FUNCTION);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = t;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (::futimens(e->fd, times) != 0) return fail_host(errno, e->drive, true);
  return true;
}

namespace {

int companion_slot_of(const std::string& dos_name) {
  if (dos_name.empty()) return -1;
  for (int i = 0; i < COMPANION_COUNT; ++i)
    if (companions[i].live && !companions[i].scratch && companions[i].owner == ::getpid() &&
        companion_names[i] == dos_name)
      return i;
  return -1;
}

// Closes the slot's handle if the caller left it open; false on a failed close.
bool close_companion_handle(int slot) {
  int h = companions[slot].handle;
  if (h < 0) return true;
  return dos_close(h);
}

void forget_companion(int slot, bool remove_file) {
  std::string removed;
  {
    SignalsHeld held;
    if (remove_file) {
      ::unlink(companions[slot].host);
      removed = companions[slot].host;
    }
    companions[slot].live = 0;
    companions[slot].handle = -1;
    companion_names[slot].clear();
  }
  if (!removed.empty()) dos_note_entry_change(removed, DOS_ENTRY_LOOK);
}

// The DOS directory part of a path, with its separator ("C:\X\", "C:", "").
std::string dos_dir_prefix(const std::string& dos_path) {
  size_t cut = dos_path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : dos_path.substr(0, cut + 1);
}

// The first companion slot not in use, or -1 with the error set.
int free_companion_slot() {
  for (int i = 0; i < COMPANION_COUNT; ++i)
    if (!companions[i].live) return i;
  dos_fail(DOSERR_TOO_MANY_FILES);
  return -1;
}

// A fresh companion in `dir` (a host directory ending in '/') taken into
// `slot`, with a handle on `drive`. Its host path goes to `host_path`.
// Returns the handle, or -1 with the error set (`too_long` when the path
// would not fit) and the slot left free.
int open_companion(int slot, const std::string& dir, int drive, uint16_t too_long, std::string& host_path) {
  for (int attempt = 0; attempt < COMPANION_TRIES; ++attempt) {
    unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + (companion_serial++) * 40503u;
    char name[16];
    std::snprintf(name, sizeof name, "~Z%06X.$$$", mix & 0xFFFFFFu);
    std::string host = dir + name;
    if (host.size() >= PATH_MAX) {
      dos_fail(too_long);
      return -1;
    }
    int fd;
    {
      SignalsHeld held;
      fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        std::memcpy(companions[slot].host, host.c_str(), host.size() + 1);
        companions[slot].owner = ::getpid();
        companions[slot].handle = -1;
        companions[slot].scratch = false;
        companions[slot].live = 1;
      }
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail_errno(errno, drive, true);
    }
    dos_note_entry_change(host, DOS_ENTRY_MADE);
    HandleEntry e;
    e.fd = fd;
    e.owns_fd = true;
    e.access = DOS_O_READWRITE;
    e.drive = drive;
    e.companion = slot;
    int h = new_handle(e);
    if (h < 0) {
      uint16_t code = dos_last_error_code();
      forget_companion(slot, true);
      dos_fail(code);
      return -1;
    }
    companions[slot].handle = h;
    host_path = host;
    return h;
  }
  dos_fail(DOSERR_CANNOT_MAKE);
  return -1;
}

}  // namespace

int dos_create_companion(const std::string& final_path, std::string& companion_path) {
  companion_path.clear();
  if (DosDevice dev = dos_device_of(final_path)) return device_handle(dev, DOS_O_READWRITE);
  DosResolved target;
  if (!dos_resolve(final_path, true, target)) return -1;
  if (target.exists && (target.is_dir || read_only_entry(target))) {
    dos_fail(DOSERR_ACCESS_DENIED);
    return -1;
  }
  if (!dos_check_writable(target)) return -1;
  const int slot = free_companion_slot();
  if (slot < 0) return -1;
  dos_register_exit_path();
  dos_catch_signals();
  const std::string dir = target.host.substr(0, target.host.find_last_of('/') + 1);
  std::string host;
  const int h = open_companion(slot, dir, target.drive, DOSERR_PATH_NOT_FOUND, host);
  if (h < 0) return -1;
  companion_names[slot] = dos_dir_prefix(final_path) + host.substr(dir.size());
  companion_path = companion_names[slot];
  return h;
}

bool dos_put_in_place(const std::string& companion_path, const std::string& final_path,
                      const std::string& backup_path) {
  if (companion_path.empty()) {
    if (dos_device_of(final_path) != DOSDEV_NONE) return true;
    return dos_fail(DOSERR_FILE_NOT_FOUND);
  }
  int slot = companion_slot_of(companion_path);
  if (slot < 0) return dos_fail(DOSERR_FILE_NOT_FOUND);
  auto fail = [slot](uint16_t code) {
    forget_companion(slot, true);
    return dos_fail(code);
  };
  if (!close_companion_handle(slot)) return fail(dos_last_error_code());
  DosResolved target;
  if (!dos_resolve(final_path, true, target)) return fail(dos_last_error_code());
  if (target.exists && (target.is_dir || read_only_entry(target))) return fail(DOSERR_ACCESS_DENIED);
  std::string companion_host = companions[slot].host;
  std::string companion_dir = companion_host.substr(0, companion_host.find_last_of('/'));
  if (target.host.substr(0, target.host.find_last_of('/')) != companion_dir) {
    // Companions are made beside their final name; elsewhere a rename might
    // cross file systems.
    struct stat a, b;
    if (::stat(companion_dir.c_str(), &a) != 0 ||
        ::stat(target.host.substr(0, target.host.find_last_of('/')).c_str(), &b) != 0 || a.st_dev != b.st_dev)
      return fail(DOSERR_NOT_SAME_DEVICE);
  }
  if (!dos_check_writable(target)) return fail(dos_last_error_code());
  std::string backup_host;
  struct stat lst;
  bool keep_backup = !backup_path.empty() && ::lstat(target.host.c_str(), &lst) == 0;
  if (keep_backup) {
    DosResolved b;
    if (!dos_resolve(backup_path, true, b)) return fail(dos_last_error_code());
    if (b.exists && (b.is_dir || read_only_entry(b))) return fail(DOSERR_ACCESS_DENIED);
    backup_host = b.host;
  }
  {
    SignalsHeld held;
    if (keep_backup && ::rename(target.host.c_str(), backup_host.c_str()) != 0) {
      int err = errno;
      forget_companion(slot, true);
      return fail_host(err, target.drive, true);
    }
    if (::rename(companion_host.c_str(), target.host.c_str()) != 0) {
      int err = errno;
      if (keep_backup) ::rename(backup_host.c_str(), target.host.c_str());
      forget_companion(slot, true);
      return fail_host(err, target.drive, true);
    }
    forget_companion(slot, false);
  }
  if (!backup_host.empty()) dos_note_rename(target.host, backup_host);
  // The companion was made afresh (O_EXCL): no other name of it stood there.
  dos_note_rename(companion_host, target.host, DOS_ENTRY_GONE);
  return true;
}

void dos_discard_companion(const std::string& companion_path) {
  int slot = companion_slot_of(companion_path);
  if (slot < 0) return;
  close_companion_handle(slot);
  forget_companion(slot, true);
}

int dos_host_companion_open(const std::string& host_dir, int drive, std::string& host_path, int& slot) {
  slot = free_companion_slot();
  if (slot < 0) return -1;
  dos_register_exit_path();
  const int h = open_companion(slot, host_dir + "/", drive, DOSERR_CANNOT_MAKE, host_path);
  if (h < 0) slot = -1;
  return h;
}

bool dos_host_companion_done(int slot, const std::string& final_host) {
  if (slot < 0 || slot >= COMPANION_COUNT || !companions[slot].live) return false;
  bool closed = close_companion_handle(slot);
  if (final_host.empty() || !closed) {
    forget_companion(slot, true);
    return false;
  }
  const std::string companion_host = companions[slot].host;
  {
    SignalsHeld held;
    if (::rename(companions[slot].host, final_host.c_str()) != 0) {
      int err = errno;
      forget_companion(slot, true);
      return fail_host(err, -1, true);
    }
    forget_companion(slot, false);
  }
  dos_note_rename(companion_host, final_host, DOS_ENTRY_GONE);
  return true;
}

namespace {

void remove_slots(bool scratch) {
  pid_t self = ::getpid();
  for (CompanionSlot& c : companions) {
    if (!c.live || c.scratch != scratch || c.owner != self) continue;
    ::unlink(c.host);
    c.live = 0;
  }
}

}  // namespace

void dos_remove_companions() { remove_slots(false); }
void dos_remove_scratch() { remove_slots(true); }

int dos_signal_safe_fd(int handle) {
  if (handle < 0 || handle >= HANDLE_COUNT || !handles_ready || !handles[handle].used) return -1;
  return handles[handle].device == DOSDEV_NONE ? handles[handle].fd : -1;
}
