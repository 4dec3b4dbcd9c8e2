// DOS paths over the drive map.
//
// Drives map to host directories (ZB_DRIVES="C=/srv/zb;A=/media/floppy").
// With nothing set, C: is the directory the program was started in. Each
// drive has a current directory (ZB_CWD_C=\ZB, ...). Names resolve
// component by component, case-insensitively; new files keep the case given.
#pragma once
#include <optional>
#include <string>

constexpr int DOS_MAX_DIR = 64;    // directory part, as DOS limits it
constexpr int DOS_MAX_PATH = 128;  // full path

// Drive numbers: 0 = A:, 1 = B:, 2 = C: ...
bool dos_drive_mapped(int drive);
std::optional<std::string> dos_drive_root(int drive);  // host directory
void dos_map_drive(int drive, const std::string& host_dir, bool read_only = false);
void dos_unmap_drive(int drive);
bool dos_drive_read_only(int drive);
// Mapped and its host directory present (what a disk probe would find).
bool dos_drive_ready(int drive);
// Write protection of a mapped drive (tests; ZB_WRITE_PROTECT=AB at start).
void dos_set_drive_read_only(int drive, bool read_only);
// Reads the drive map again from the environment (ZB_DRIVES, ZB_DRIVE,
// ZB_CWD_x, ZB_WRITE_PROTECT); dos_startup does this.
void dos_init_drive_map();

int dos_get_drive();                 // current drive
// Logical drives as DOS's select-disk call reports them (LASTDRIVE): the
// highest mapped drive, at least E:.
int dos_drive_count();
bool dos_set_drive(int drive);       // false and error 15 when unmapped
std::string dos_get_cwd(int drive);  // "ZB\UTILS" form, without drive and leading '\'
bool dos_chdir(const std::string& dos_path);

// "C:\ZB\UTILS\FILE.DAT": drive letter, upper-case, backslashes, no . or ..
// Fails (error 3) when a limit is passed or the name is not a valid DOS name.
std::optional<std::string> dos_full_path(const std::string& dos_path);

// Host path of a DOS path. Existing components are matched without case;
// a missing last component keeps the case given. Fails with 2/3/15 and the
// error code set. `for_create` allows the last component to be missing.
std::optional<std::string> dos_host_path(const std::string& dos_path, bool for_create = false);

// Host path to DOS form, when it lies under a mapped drive.
std::optional<std::string> dos_from_host_path(const std::string& host_path);

// A name given on a program's command line: a Linux path (with '/', spaces,
// long names) is used as it stands; a DOS-form name goes through the map.
// Returns the name a program then passes to the dos_ calls: the DOS form
// when the file lies under a drive and has one, else "\\?\/host/path",
// which the dos_ calls accept only in the directory of such a name.
std::string dos_command_line_name(const std::string& arg);

// 8.3 rules: base 1-8 and extension 0-3 characters of the DOS set.
bool dos_valid_name(const std::string& component);
// The same with the wildcards '*' and '?' admitted.
bool dos_valid_pattern(const std::string& component);
// Splits "D:\DIR\NAME.EXT" into its parts (like _splitpath).
struct DosPathParts { std::string drive, dir, name, ext; };
DosPathParts dos_split_path(const std::string& dos_path);

// Case as DOS names compare it (letters a-z only).
std::string dos_upper(std::string s);
bool dos_equal_nocase(const std::string& a, const std::string& b);
// A name (or the last component of a path) DOS takes for a character
// device in every directory, whatever the extension: NUL, CON, PRN, AUX,
// LPT1-3, COM1-4, CLOCK$.
bool dos_is_device_name(const std::string& name);
// A name in a directory as the user typed it: `dir`, then "\" unless `dir`
// is empty or already ends in "\", "/" or ":" (so "A:" + "X" is "A:X", on
// A:'s current directory), then `name`.
std::string dos_join_path(const std::string& dir, const std::string& name);
