// Start-up, exit path, environment, version, country, clock, vectors, BIOS facts.
#include "host/dos/dos_process.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_printer.h"
#include "host/dos/dos_stream.h"
#include "host/console/console_clock.h"
#include "host/dos/internal/host_signals.h"

// The console side is optional for DOS programs.
#pragma weak clock_fake_epoch_ms

extern char** environ;

namespace {

constexpr int EXIT_HOOK_COUNT = 32;

std::string program_path;
// Filled from index 0 by dos_at_exit and run from the last entry back, so the newest hook goes
// first.
void (*exit_hooks[EXIT_HOOK_COUNT])();
int exit_hook_count = 0;
bool exit_done = false;

// False while neither a valid ZB_DOS_VERSION nor dos_set_version has supplied a value; `version`
// then holds the default 5.0.
bool version_set = false;
DosVersion version = {5, 0};
bool country_set = false;
int country = 1;

long long clock_fixed = 0;      // 0: the real clock
// Added to whichever clock source is in force, so setting the date or time never touches the
// host's clock.
long long clock_offset_ms = 0;  // what this program set, relative to the clock

void* vectors[256];
uint16_t memory_kb = 640;
uint16_t extended_kb = 0;
bool memory_read = false;

// Empty when the link cannot be read; callers then fall back to argv[0] or ".".
std::string self_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// Reached from dos_exit and again from the atexit handler, so everything after the signal check
// must run once only.
void run_exit_path() {
  // An ending signal still waiting ends the program by that signal.
  host_handle_pending_signal();
  if (exit_done) return;
  // Set before the hooks run, so a hook that itself ends the program does not start the sequence
  // again.
  exit_done = true;
  // Hooks go before the flush and the printer close, so what they still write is carried out too.
  for (int i = exit_hook_count - 1; i >= 0; --i) exit_hooks[i]();
  dos_flush_all_streams();
  printer_close();
  dos_remove_companions();
}

}  // namespace

// Called by dos_startup and also when the printer sink opens, so buffered print output is written
// at exit even in a program that skipped dos_startup.
void dos_register_exit_path() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(run_exit_path);
}

namespace {

volatile int* break_flag = nullptr;

}  // namespace

namespace {

// Tries three sources in turn: an argv[0] already in drive form, the executable's host directory
// seen through the drive map, and last the current directory of the current drive. The drive map
// must be set up before this runs.
std::string compute_program_path(const char* argv0) {
  std::string a = argv0 ? argv0 : "";
  if (a.size() >= 2 && a[1] == ':') {
    if (auto full = dos_full_path(a)) return *full;
  }
  std::string exe = self_executable();
  std::string base = std::filesystem::path(exe.empty() ? a : exe).filename().string();
  std::string name = dos_upper(base);
  // A host binary "zbtool" becomes "ZBTOOL.EXE"; a name with a dot keeps its extension.
  if (name.find('.') == std::string::npos) name += ".EXE";
  if (!exe.empty()) {
    if (auto dos = dos_from_host_path(std::filesystem::path(exe).parent_path().string())) {
      std::string dir = dos_upper(*dos);
      if (dir.back() != '\\') dir += '\\';
      // A name that breaks the 8.3 rules is not joined to its real directory but goes on to the
      // fallback below.
      if (dos_valid_name(name)) return dir + name;
    }
  }
  int drive = dos_get_drive();
  std::string cwd = dos_get_cwd(drive);
  // With drive 2 and current directory "ZB\UTILS" this gives "C:\ZB\UTILS", and the separator
  // follows; in the root it is already "C:\", so no second backslash is added.
  std::string out = std::string(1, static_cast<char>('A' + drive)) + ":\\" + cwd;
  if (!cwd.empty()) out += '\\';
  return out + name;
}

void read_version_setting() {
  if (const char* v = std::getenv("ZB_DOS_VERSION")) {
    int major = std::atoi(v);
    const char* dot = std::strchr(v, '.');
    int minor = 0;
    if (dot) {
      minor = std::atoi(dot + 1);
      if (std::strlen(dot + 1) == 1) minor *= 10;  // "3.1" is reported as 3.10
    }
    // A value out of range is ignored as a whole and the previous version stays. "5" gives 5.0 and
    // "3.31" gives 3.31.
    if (major > 0 && major < 256 && minor >= 0 && minor < 100) {
      version = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
      version_set = true;
    }
  }
}

void read_settings() {
  read_version_setting();
  if (const char* v = std::getenv("ZB_COUNTRY")) {
    int c = std::atoi(v);
    if (c > 0) {
      country = c;
      country_set = true;
    }
  }
  if (const char* v = std::getenv("ZB_CLOCK")) clock_fixed = std::atoll(v);
}

struct TerritoryCode { const char* territory; int code; };
constexpr TerritoryCode TERRITORIES[] = {
  {"US", 1}, {"CA", 2}, {"NL", 31}, {"BE", 32}, {"FR", 33}, {"ES", 34}, {"HU", 36},
  {"IT", 39}, {"RO", 40}, {"CH", 41}, {"CZ", 42}, {"AT", 43}, {"GB", 44}, {"DK", 45},
  {"SE", 46}, {"NO", 47}, {"PL", 48}, {"DE", 49}, {"MX", 52}, {"BR", 55}, {"AU", 61},
  {"NZ", 64}, {"JP", 81}, {"KR", 82}, {"CN", 86}, {"TR", 90}, {"IN", 91}, {"PT", 351},
  {"IE", 353}, {"IS", 354}, {"FI", 358}, {"RU", 7}, {"GR", 30}, {"ZA", 27},
};

// The first variable that is set and not empty decides alone, even if it names no territory:
// LC_ALL=C gives 1 whatever LANG says. "de_AT.UTF-8" yields "AT" and so 43. Unknown territories
// also give 1.
int country_from_locale() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (!v || !*v) continue;
    const char* us = std::strchr(v, '_');
    if (!us || std::strlen(us) < 3) return 1;
    std::string t = dos_upper(std::string(us + 1, 2));
    for (const TerritoryCode& tc : TERRITORIES)
      if (t == tc.territory) return tc.code;
    return 1;
  }
  return 1;
}

long long clock_now_ms() {
  // A fixed clock stands still: it is held in seconds, scaled to milliseconds here, and moves only
  // through the offset. It takes precedence over a faked console clock.
  if (clock_fixed != 0) return clock_fixed * 1000 + clock_offset_ms;
  // A faked console clock is the one source of time.
  int64_t faked = 0;
  // The function is a weak symbol, so its address is null when the console side is not linked in
  // and must be tested before the call.
  if (clock_fake_epoch_ms && clock_fake_epoch_ms(&faked)) return faked + clock_offset_ms;
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + clock_offset_ms;
}

struct tm local_of(long long ms) {
  time_t t = static_cast<time_t>(ms / 1000);
  struct tm out;
  localtime_r(&t, &out);
  return out;
}

// Moves this program's clock so that `wanted` is the local time now.
bool move_clock_to(struct tm wanted, long long ms_part) {
  // Lets mktime work out daylight saving for the wanted date; the flag copied from the present
  // date may be wrong for another season.
  wanted.tm_isdst = -1;
  time_t t = std::mktime(&wanted);
  if (t == static_cast<time_t>(-1)) return false;
  long long now = clock_now_ms();
  // `now` already contains the old offset, so the difference is added, not assigned. With offset
  // 60000 and a wanted time 5000 ms ahead of `now`, the new offset is 65000.
  clock_offset_ms += static_cast<long long>(t) * 1000 + ms_part - now;
  return true;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// The order matters: the program path is worked out through the drive map, so the map is read
// first. The exit path is registered before signals are caught.
void dos_startup(int argc, char** argv) {
  dos_init_drive_map();
  read_settings();
  program_path = compute_program_path(argc > 0 ? argv[0] : nullptr);
  dos_register_exit_path();
  dos_catch_signals();
}

// Only the pointer is kept, so the caller's flag must outlive its use here; null withdraws it.
void dos_set_break_flag(volatile int* flag) { break_flag = flag; }
volatile int* dos_break_flag() { return break_flag; }

const std::string& dos_program_path() {
  // Serves callers that come before dos_startup, which later computes the path again with argv[0].
  if (program_path.empty()) program_path = compute_program_path(nullptr);
  return program_path;
}

// Cuts at the last backslash, so the result never ends in one: "C:\ZB\X.EXE" gives "C:\ZB".
std::string dos_program_dir() {
  const std::string& p = dos_program_path();
  size_t slash = p.find_last_of('\\');
  if (slash == std::string::npos) return p;
  if (slash == 2) return p.substr(0, 2);  // "C:" for a program in the root
  return p.substr(0, slash);
}

void dos_exit(int code) {
  // Run here so that the hooks and flushes come before other atexit handlers and static
  // destructors. The registered handler then finds exit_done set.
  run_exit_path();
  std::exit(code);
}

// A null hook, or one beyond the 32 slots, is dropped without notice.
void dos_at_exit(void (*hook)()) {
  if (hook && exit_hook_count < EXIT_HOOK_COUNT) exit_hooks[exit_hook_count++] = hook;
}

// PATH and COMSPEC are read from ZB_PATH and ZB_COMSPEC, so the host's own PATH is never shown as
// the DOS one. Those two match in any case; other names are looked up exactly as given. Unset and
// empty both return "", except that an unset COMSPEC has a default.
std::string dos_getenv(const std::string& name) {
  std::string n = dos_upper(name);
  const char* v = nullptr;
  if (n == "PATH") v = std::getenv("ZB_PATH");
  else if (n == "COMSPEC") v = std::getenv("ZB_COMSPEC");
  else v = std::getenv(name.c_str());
  if (!v && n == "COMSPEC") return "C:\\COMMAND.COM";
  return v ? v : "";
}

bool dos_has_env(const std::string& name) {
  std::string n = dos_upper(name);
  // Always present, because dos_getenv supplies a default when it is unset.
  if (n == "COMSPEC") return true;
  if (n == "PATH") return std::getenv("ZB_PATH") != nullptr;
  return std::getenv(name.c_str()) != nullptr;
}

void dos_setenv(const std::string& name, const std::string& value) {
  std::string n = dos_upper(name);
  std::string host = n == "PATH" ? "ZB_PATH" : n == "COMSPEC" ? "ZB_COMSPEC" : name;
  if (host.empty() || host.find('=') != std::string::npos) return;
  // An empty value removes the variable; for COMSPEC this brings the default back.
  if (value.empty()) ::unsetenv(host.c_str());
  else ::setenv(host.c_str(), value.c_str(), 1);
}

std::string dos_program_bin_dir() {
  if (const char* v = std::getenv("ZB_BIN")) {
    if (*v) return v;
  }
  std::string exe = self_executable();
  return exe.empty() ? std::string(".") : std::filesystem::path(exe).parent_path().string();
}

// Builds the environment from the present state, not the one at start-up, so a child sees drives
// mapped, directories changed and a printer target chosen since then. The inherited copies of
// these settings are left out first, or the child would get two entries for one name. A setting
// added to the list must also be written out again below.
std::vector<std::string> dos_child_environment() {
  std::vector<std::string> env;
  auto ours = [](const char* e) {
    return std::strncmp(e, "ZB_DRIVES=", 10) == 0 || std::strncmp(e, "ZB_DRIVE=", 9) == 0 ||
           std::strncmp(e, "ZB_CWD_", 7) == 0 || std::strncmp(e, "ZB_WRITE_PROTECT=", 17) == 0 ||
           std::strncmp(e, "ZB_FREE_", 8) == 0 || std::strncmp(e, "ZB_LPT1=", 8) == 0 ||
           std::strncmp(e, "ZB_BIN=", 7) == 0;
  };
  for (char** e = environ; e && *e; ++e)
    if (!ours(*e)) env.emplace_back(*e);
  std::string map, protect;
  for (int d = 0; d < 26; ++d) {
    if (!dos_drive_mapped(d)) continue;
    char letter = static_cast<char>('A' + d);
    if (!map.empty()) map += ';';
    // With A: and C: mapped this builds "A=/media/floppy;C=/srv/zb", the form ZB_DRIVES is read
    // in.
    map += std::string(1, letter) + "=" + *dos_drive_root(d);
    if (dos_drive_read_only(d)) protect += letter;
    env.push_back(std::string("ZB_CWD_") + letter + "=\\" + dos_get_cwd(d));
  }
  env.push_back("ZB_DRIVES=" + map);
  env.push_back(std::string("ZB_DRIVE=") + static_cast<char>('A' + dos_get_drive()));
  if (!protect.empty()) env.push_back("ZB_WRITE_PROTECT=" + protect);
  for (int d = 0; d < 26; ++d) {
    long long injected = dos_injected_free_space(d);
    // A negative value means that no free space was injected for the drive.
    if (injected >= 0) env.push_back(std::string("ZB_FREE_") + static_cast<char>('A' + d) + "=" +
                                     std::to_string(injected));
  }
  env.push_back("ZB_LPT1=" + printer_target());
  env.push_back("ZB_BIN=" + dos_program_bin_dir());
  return env;
}

DosVersion dos_version() {
  static bool read = false;
  // Covers programs that ask without dos_startup. The environment is tried once at most, and not
  // at all after dos_set_version.
  if (!read && !version_set) {
    read = true;
    read_version_setting();
  }
  return version;
}

void dos_set_version(DosVersion v) {
  version = v;
  version_set = true;
  ::setenv("ZB_DOS_VERSION", (std::to_string(v.major) + "." + std::to_string(v.minor)).c_str(), 1);
}

int dos_country_code() {
  // A code set by the program or read at start-up wins; otherwise ZB_COUNTRY and then the locale
  // are looked at on each call.
  if (country_set) return country;
  if (const char* v = std::getenv("ZB_COUNTRY")) {
    if (std::atoi(v) > 0) return std::atoi(v);
  }
  return country_from_locale();
}

void dos_set_country_code(int code) {
  country = code;
  country_set = true;
}

DosDate dos_get_date() {
  struct tm t = local_of(clock_now_ms());
  return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint8_t>(t.tm_mon + 1),
          static_cast<uint8_t>(t.tm_mday), static_cast<uint8_t>(t.tm_wday)};
}

DosTime dos_get_time() {
  long long ms = clock_now_ms();
  struct tm t = local_of(ms);
  // Hundredths come from the same reading as the seconds, so they belong together: 379 ms gives
  // 37.
  return {static_cast<uint8_t>(t.tm_hour), static_cast<uint8_t>(t.tm_min),
          static_cast<uint8_t>(t.tm_sec), static_cast<uint8_t>((ms % 1000) / 10)};
}

bool dos_set_date(const DosDate& d) {
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Checked before the table lookup below, which needs a month from 1 to 12.
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  int days = DAYS[d.month - 1] + (d.month == 2 && is_leap(d.year) ? 1 : 0);
  if (d.day > days) return false;
  long long ms = clock_now_ms();
  struct tm t = local_of(ms);
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  // The milliseconds are carried over, so changing the date leaves the time of day as it was.
  return move_clock_to(t, ms % 1000);
}

bool dos_set_time(const DosTime& tv) {
  if (tv.hour > 23 || tv.minute > 59 || tv.second > 59 || tv.hundredths > 99) return false;
  struct tm t = local_of(clock_now_ms());
  t.tm_hour = tv.hour;
  t.tm_min = tv.minute;
  t.tm_sec = tv.second;
  return move_clock_to(t, tv.hundredths * 10);
}

// Zero returns to the running clock. Any offset set by the program is dropped either way.
void dos_fix_clock(long long epoch_seconds) {
  clock_fixed = epoch_seconds;
  clock_offset_ms = 0;
}

long long dos_clock_ms() { return clock_now_ms(); }

// The 8-bit index cannot pass the end of the 256-entry table; an entry is null until it is set.
void* dos_get_vector(uint8_t vector) { return vectors[vector]; }
void dos_set_vector(uint8_t vector, void* target) { vectors[vector] = target; }

uint16_t bios_equipment_word() {
  // Replaces the whole word; base 0 accepts decimal, 0x hex and leading-zero octal.
  if (const char* v = std::getenv("ZB_EQUIPMENT")) return static_cast<uint16_t>(std::strtoul(v, nullptr, 0));
  int floppies = (dos_drive_mapped(0) ? 1 : 0) + (dos_drive_mapped(1) ? 1 : 0);
  uint16_t word = 0x0020;  // 80 x 25 colour
  // Bits 6 and 7 hold the number of floppies less one, and bit 0 says there are any. Two floppies
  // give 0x4061 with the other bits, one gives 0x4021, none 0x4020.
  if (floppies > 0) word |= 0x0001 | static_cast<uint16_t>((floppies - 1) << 6);
  word |= 1 << 14;  // one parallel port
  return word;
}

namespace {
// Reads the environment once; values out of range leave the defaults of 640 and 0 in place.
void read_memory_settings() {
  if (memory_read) return;
  memory_read = true;
  if (const char* v = std::getenv("ZB_MEMORY_KB")) {
    int kb = std::atoi(v);
    if (kb > 0 && kb <= 640) memory_kb = static_cast<uint16_t>(kb);
  }
  if (const char* v = std::getenv("ZB_EXTENDED_KB")) {
    long kb = std::atol(v);
    if (kb >= 0 && kb <= 65535) extended_kb = static_cast<uint16_t>(kb);
  }
}
}  // namespace

uint16_t bios_memory_kb() {
  read_memory_settings();
  return memory_kb;
}

uint16_t bios_extended_memory_kb() {
  read_memory_settings();
  return extended_kb;
}

void bios_set_memory_kb(uint16_t conventional, uint16_t extended) {
  // Marks the settings as read, so a later query does not overwrite these values from the
  // environment.
  memory_read = true;
  memory_kb = conventional;
  extended_kb = extended;
}

namespace {
// An int, so that -1 stays distinct from every byte value that can be set.
int single_floppy = -1;  // -1: not yet read from the environment
}  // namespace

uint8_t bios_single_floppy_byte() {
  if (single_floppy < 0) {
    const char* v = std::getenv("ZB_SINGLE_FLOPPY");
    // Only the value 1 counts as set here, while bios_set_single_floppy_byte stores any byte
    // unchanged.
    single_floppy = v && std::strtoul(v, nullptr, 0) == 1 ? 1 : 0;
  }
  return static_cast<uint8_t>(single_floppy);
}

void bios_set_single_floppy_byte(uint8_t value) { single_floppy = value; }
