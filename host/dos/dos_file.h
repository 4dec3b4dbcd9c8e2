// Files by handle (int 21h 3Ch-42h and friends). Binary and byte-exact.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum DosAccess : int { DOS_O_READ = 0, DOS_O_WRITE = 1, DOS_O_READWRITE = 2 };
enum DosSeek : int { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };
enum DosAttribute : uint8_t {
  DOS_ATTR_READONLY = 0x01, DOS_ATTR_HIDDEN = 0x02, DOS_ATTR_SYSTEM = 0x04,
  DOS_ATTR_VOLUME = 0x08, DOS_ATTR_DIRECTORY = 0x10, DOS_ATTR_ARCHIVE = 0x20,
};

// Handles are small numbers (0-4 are the standard streams, as in DOS).
// All return -1 (or false) on failure with the error code set.
int dos_open(const std::string& dos_path, int access);
int dos_create(const std::string& dos_path, uint8_t attributes = 0);  // create or truncate
int dos_create_new(const std::string& dos_path);  // exclusive: error 80 when it exists
// Exclusive create readable by its owner only, never following a link.
// Scratch while open: a caught signal that ends the program removes it.
int dos_create_private(const std::string& dos_path);
long dos_read(int handle, void* buffer, size_t count);
long dos_write(int handle, const void* buffer, size_t count);
long dos_seek(int handle, long offset, int whence);
bool dos_close(int handle);
bool dos_commit(int handle);
// A second handle on the same open file (int 21h 45h); -1 on failure.
int dos_duplicate_handle(int handle);
long dos_file_length(int handle);

bool dos_delete(const std::string& dos_path);
bool dos_rename(const std::string& from, const std::string& to);  // error 5/80 when target exists
// The rename of a finished file over an older one of the same name, in one
// step (a delete and a rename, without the moment between them): error 5
// when the target is a directory, a device or read-only.
bool dos_replace_file(const std::string& from, const std::string& to);
int dos_get_attributes(const std::string& dos_path);  // -1 on failure
bool dos_set_attributes(const std::string& dos_path, uint8_t attributes);
bool dos_exists(const std::string& dos_path);
bool dos_mkdir(const std::string& dos_path);
bool dos_rmdir(const std::string& dos_path);
// Same file by identity (device and inode), not only by name.
bool dos_same_file(const std::string& a, const std::string& b);

// Companion files: a new file is written beside its final name and put in
// place only when complete, so a final name never holds a cut file. The host
// removes still-open companions on every way out it controls (the exit path
// and every signal it catches).
//
// dos_create_companion makes a fresh file in the final name's directory and
// returns a read/write binary handle on it (-1 on failure, error code set);
// `companion_path` receives its DOS name. The final name is checked as
// dos_create would (read-only file or directory: access denied). A device
// name opens the device instead and leaves `companion_path` empty.
int dos_create_companion(const std::string& final_path, std::string& companion_path);
// Closes the companion's handle if still open, then renames it over the final
// name: a link there is replaced, never written through. With `backup_path`
// the old final file (if any) becomes the backup at that moment, replacing an
// older backup. On failure the companion is removed and the final name and
// the backup are as they were. True for an empty companion (a device).
bool dos_put_in_place(const std::string& companion_path, const std::string& final_path,
                      const std::string& backup_path = {});
// Closes (if open), deletes and forgets a companion; nothing for "".
void dos_discard_companion(const std::string& companion_path);

// Tests: a drive (0 = A:) takes only `bytes` more bytes of file writes from
// this process (bytes that grow a file; writing over a file's own bytes is
// free); past that dos_write writes what fits and returns a short count (0
// when nothing fits) with error 39, as on a full disk. -1 = off.
// ZB_FULL_C=bytes (any drive letter) does the same from the environment.
void dos_set_full_after(int drive, long long bytes);

// Free bytes on a drive (0 = current, 1 = A: ...), clamped below 2^31.
// -1 on failure.
long dos_free_space(int drive_plus_one);
// Tests: the free bytes a drive (0 = A:) reports; -1 = the host's figure.
// ZB_FREE_C=bytes does the same from the environment.
void dos_set_free_space(int drive, long long bytes);
struct DosDiskInfo { uint16_t sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters; };
bool dos_disk_info(int drive_plus_one, DosDiskInfo& info);

// File date and time in DOS packed form.
bool dos_get_file_time(int handle, uint16_t& date, uint16_t& time);
bool dos_set_file_time(int handle, uint16_t date, uint16_t time);
