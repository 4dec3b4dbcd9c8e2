// The program's own DOS facts: start-up, environment, exit, version,
// country, date and time, the interrupt-vector table, BIOS facts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Call first in main: sets up the drive map from the environment, the
// program's DOS name and directory, and the exit path that flushes the
// printer sink and restores the console.
void dos_startup(int argc, char** argv);
const std::string& dos_program_path();   // "C:\ZB\ZB_MENU.EXE" form
std::string dos_program_dir();           // "C:\ZB"
[[noreturn]] void dos_exit(int code);    // runs the exit hooks
void dos_at_exit(void (*hook)());        // run on dos_exit and normal return, not as a signal ends us
// A program's own Ctrl-Break handler (int 23h): once a flag is given,
// Ctrl-Break (SIGINT) sets it at once, from the signal, instead of ending
// the program; with a terminal console the pump also calls the break hook.
// nullptr gives the default back.
void dos_set_break_flag(volatile int* flag);
volatile int* dos_break_flag();

// Environment as DOS programs see it (PATH with ';', COMSPEC).
std::string dos_getenv(const std::string& name);  // "" when unset
bool dos_has_env(const std::string& name);
void dos_setenv(const std::string& name, const std::string& value);

// DOS version (5.0 unless ZB_DOS_VERSION=major.minor).
struct DosVersion { uint8_t major, minor; };
DosVersion dos_version();
void dos_set_version(DosVersion v);

// Country code (from the locale, ZB_COUNTRY overrides).
int dos_country_code();
void dos_set_country_code(int code);

// Date and time: setting them moves only this program's offset.
struct DosDate { uint16_t year; uint8_t month, day, weekday; };
struct DosTime { uint8_t hour, minute, second, hundredths; };
DosDate dos_get_date();
DosTime dos_get_time();
bool dos_set_date(const DosDate& d);
bool dos_set_time(const DosTime& t);
// Tests: a fixed clock (seconds since the epoch, local time), 0 = real clock.
// ZB_CLOCK=seconds does the same from the environment.
void dos_fix_clock(long long epoch_seconds);
// This program's clock in milliseconds since the epoch (with its offset).
long long dos_clock_ms();

// Interrupt-vector table: empty unless something registers. A vector holds
// an opaque pointer to the resident service (the DRAVIX emulation puts its
// entry tables here).
void* dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, void* target);

// BIOS facts with settable defaults.
uint16_t bios_equipment_word();
uint16_t bios_memory_kb();                // 640
uint16_t bios_extended_memory_kb();
void bios_set_memory_kb(uint16_t conventional, uint16_t extended);
// The BIOS single-drive byte (0050h:0004h): 1 while the one floppy drive of
// a machine serves as B:, 0 while it serves as A: (ZB_SINGLE_FLOPPY=1).
uint8_t bios_single_floppy_byte();
void bios_set_single_floppy_byte(uint8_t value);
