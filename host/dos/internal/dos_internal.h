// Shared inside the DOS side of the host layer only; programs use dos.h.
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/dos/internal/dos_internal.h is inside the host layer; programs use host/dos/dos.h"
#endif
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/dos/dos_error.h"

// Literal host path as dos_command_line_name hands it out for a Linux name
// that has no DOS form: "\\?\" followed by the absolute host path.
constexpr const char* DOS_HOST_PREFIX = "\\\\?\\";

// Sets the last error and returns false (for `return dos_fail(..)`).
bool dos_fail(uint16_t code);
// Host errno to a DOS code; device-type errors go through the hook first.
uint16_t dos_code_from_errno(int err);
// Offers a device-type failure to the critical-error hook. True when the
// caller should try again (`attempt` counts the tries made); false when the
// call is to fail (error code set).
bool dos_critical(uint16_t code, int drive, bool writing, int attempt);

// Character devices known to DOS in every directory.
enum DosDevice : int {
  DOSDEV_NONE = 0, DOSDEV_NUL, DOSDEV_CON, DOSDEV_PRN, DOSDEV_AUX,
};
// The device a path names ("NUL", "C:\X\PRN.TXT", "LPT1" ...), or NONE.
DosDevice dos_device_of(const std::string& dos_path);

// A DOS path taken apart and normalised (no drive-map lookup yet).
struct DosParsedPath {
  int drive = -1;                       // 0 = A:
  std::vector<std::string> components;  // from the root, as given (case kept)
  bool host_literal = false;            // "\\?\" form
  std::string host_path;                // for the literal form
};
// False with error 3 (or 15) on a bad name, ".." above the root, a limit passed.
bool dos_parse_path(const std::string& dos_path, DosParsedPath& out, bool last_may_be_pattern = false);

// Resolution on the host. `host` is the path found (existing components in
// their stored case). Fails with 2/3/21 (critical) and the error code set.
struct DosResolved {
  std::string host;
  int drive = -1;
  bool exists = false;
  bool is_dir = false;
  bool read_only_drive = false;
  // What the look-up saw of `host`, so callers need not look again: when
  // `exists`, the entry's device, inode and mode (links followed); when
  // `link_known`, whether the entry itself is a symbolic link (false for
  // a name with no entry).
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  bool link_known = false;
  bool is_link = false;
};
bool dos_resolve(const std::string& dos_path, bool for_create, DosResolved& out);
// Resolves an existing host directory for a list of DOS components.
bool dos_resolve_components(int drive, const std::vector<std::string>& comps, size_t count,
                            std::string& host_dir);
// Finds an entry of `host_dir` matching `name` without case (8.3 names only).
// A missing name costs a scan of the directory only when the directory
// changed since the last one: the name index (dos_path.cpp) holds the 8.3
// entries of the last eight directories looked up, each valid while the
// directory's device, inode, mtime and ctime are as it saw them, patched
// by dos_note_entry_change and dos_note_rename after our own changes (and
// scanned again a second after a patch), dropped by
// dos_forget_name_indexes.
bool dos_match_entry(const std::string& host_dir, const std::string& name, std::string& stored);
// After this process made or removed the entry at `host_path` (LOOK: the
// entry is looked at to tell), or renamed `from` to `to`: the name index
// of the directory is brought up to date instead of read again. (Not
// calling them costs one scan, never a wrong answer.) `from` is looked at
// unless the caller knows the rename took it away (GONE: `to` was no
// other name of the same file).
enum DosEntryState { DOS_ENTRY_MADE, DOS_ENTRY_GONE, DOS_ENTRY_LOOK };
void dos_note_entry_change(const std::string& host_path, DosEntryState state);
void dos_note_rename(const std::string& from, const std::string& to, DosEntryState from_state = DOS_ENTRY_LOOK);
// Drops every name index (tests).
void dos_forget_name_indexes();
// A symbolic link at `host` (on `drive`) whose target, or what it would
// create, lies outside the drive's host directory.
bool dos_link_leaves_drive(const std::string& host, int drive);
// Write access check on the drive: write-protected drives go to the hook.
bool dos_check_writable(const DosResolved& r);

// Environment handed to children: the host environment with the DOS world
// (drive map, current directories, PATH, COMSPEC) written into ZB_ settings.
std::vector<std::string> dos_child_environment();
// Host directory of our built programs (ZB_BIN, else our own directory).
std::string dos_program_bin_dir();

// DOS packed date and time of a host time stamp (local time).
void dos_pack_time(long long epoch_seconds, uint16_t& date, uint16_t& time);

// Free space set by dos_set_free_space, -1 when none.
long long dos_injected_free_space(int drive);

// Printer sink, shared by the BIOS service, PRN/LPT1 handles and COPY.
bool printer_sink_write(const void* data, size_t count);

// DOS attribute byte of a host entry.
struct stat;
int dos_host_attributes(const std::string& host, const struct stat& st);

// Host file descriptor behind a DOS handle (-1 for devices without one).
int dos_handle_host_fd(int handle);
DosDevice dos_handle_device(int handle);
// The same for a file handle, from a signal handler (no error is set).
int dos_signal_safe_fd(int handle);

// Companions for host code that knows its host directory already (the
// archive extractor): a fresh file in `host_dir` on `drive` (0 = A:, for
// the full-disk switch), removed on every way out like the others. Returns
// a read/write DOS handle (-1, error code set) and the slot.
int dos_host_companion_open(const std::string& host_dir, int drive, std::string& host_path, int& slot);
// Closes the companion's handle if open and renames the companion over
// `final_host` (a link there is replaced); with an empty `final_host`, or
// when the close fails, removes it. The slot is freed either way.
bool dos_host_companion_done(int slot, const std::string& final_host);

// Removes this process's still-open companion files. Only unlink: safe in
// a signal handler.
void dos_remove_companions();
// Removes the private files still open (scratch such as a swap file), as a
// signal ends the program. Only unlink.
void dos_remove_scratch();

// Held by host code while it changes buffers that a fatal signal writes out
// (streams, the printer). A signal that arrives meanwhile is recorded and
// ends the program when the outermost holder leaves.
struct DosSignalGuard {
  DosSignalGuard();
  ~DosSignalGuard();
  DosSignalGuard(const DosSignalGuard&) = delete;
  DosSignalGuard& operator=(const DosSignalGuard&) = delete;
};
// True while an ending signal waits for the way out: blocking host calls
// give up on EINTR instead of waiting on (see internal/host_signals.h).
bool dos_signal_pending();
// After a call failed with EINTR: takes the way out when an ending signal
// waits and no host code holds buffers; true when the call is to be tried
// again (no signal waits), false when it is to fail.
bool dos_retry_after_eintr();
// The handlers for the ending signals, installed once (also by the first
// companion of a program that never called the start-up).
void dos_catch_signals();
// Signal-safe parts of the way out: streams' pending bytes written to their
// files, the printer's bytes sent and its program waited for.
void dos_streams_write_out_now();
void printer_write_out_now();
// Whether the way out has bytes to write (or a printer to close); read by
// a handler only while no host code changes the buffers.
bool dos_streams_hold_bytes();
bool printer_holds_bytes();

// Makes sure streams and the printer are flushed when the program ends,
// also for a program that never called dos_startup.
void dos_register_exit_path();

// The drive map and current directories, as read from the environment.
void dos_init_drive_map();
void dos_ensure_init();
