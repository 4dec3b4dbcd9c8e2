// Stand-in for the DOS host layer while it is not linkable: the few calls
// the painting programs make, over the C library. Built only when the
// host_dos target does not exist.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos_file.h"
#include "dos_path.h"
#include "dos_printer.h"
#include "dos_process.h"
#include "dos_stream.h"

struct DosStream {
  FILE* file;
  bool text;
};

static DosStream* wrap(FILE* f, const char* mode) {
  if (f == nullptr) return nullptr;
  // The caller owns the wrapper until dos_fclose deletes it. The text flag comes from the caller's
  // full mode, before any letters are dropped.
  return new DosStream{f, std::strchr(mode, 'b') == nullptr};
}

DosStream* dos_fopen(const std::string& path, const char* mode) {
  std::string m;
  // The letters t and b are taken out before the C library sees the mode, so "rt" opens as "r".
  for (const char* c = mode; *c; ++c)
    if (*c != 't' && *c != 'b') m += *c;
  return wrap(std::fopen(path.c_str(), m.c_str()), mode);
}
// Only handles 1 and 2 can be wrapped; any other gives null.
DosStream* dos_fdopen(int handle, const char* mode) {
  if (handle == 1) return wrap(stdout, mode);
  if (handle == 2) return wrap(stderr, mode);
  return nullptr;
}
int dos_fclose(DosStream* s) {
  // The standard streams are flushed and left open, so the process can go on writing to them. The
  // wrapper is deleted in either case and must not be used afterwards.
  int r = (s->file == stdout || s->file == stderr) ? std::fflush(s->file) : std::fclose(s->file);
  delete s;
  return r == 0 ? 0 : -1;
}
size_t dos_fread(void* b, size_t size, size_t count, DosStream* s) { return std::fread(b, size, count, s->file); }
size_t dos_fwrite(const void* b, size_t size, size_t count, DosStream* s) {
  return std::fwrite(b, size, count, s->file);
}
int dos_fgetc(DosStream* s) { return std::fgetc(s->file); }
int dos_fputc(int c, DosStream* s) { return std::fputc(c, s->file); }
int dos_fputs(const char* t, DosStream* s) { return std::fputs(t, s->file); }
int dos_vfprintf(DosStream* s, const char* f, va_list a) { return std::vfprintf(s->file, f, a); }
int dos_fprintf(DosStream* s, const char* f, ...) {
  va_list a;
  va_start(a, f);
  int r = std::vfprintf(s->file, f, a);
  va_end(a);
  return r;
}
int dos_fflush(DosStream* s) { return std::fflush(s->file); }
bool dos_exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }
bool dos_delete(const std::string& p) { return unlink(p.c_str()) == 0; }
// Device and inode are compared, so two spellings or hard links of one file match. If either name
// cannot be looked up the answer is false.
bool dos_same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
std::string dos_command_line_name(const std::string& arg) { return arg; }
std::string dos_getenv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // An unset variable and an empty one look the same to the caller.
  return v ? v : "";
}
void dos_startup(int, char**) {}
void dos_exit(int code) {
  std::fflush(stdout);
  std::exit(code);
}

// The file is opened at the first use and kept for the whole process, so ZB_LPT1 must be set
// before anything is printed. Mode "wb" empties an existing file; without the variable the output
// goes to LPT1.PRN in the current directory.
static FILE* printer_sink() {
  static FILE* f = [] {
    const char* p = std::getenv("ZB_LPT1");
    return std::fopen(p ? p : "LPT1.PRN", "wb");
  }();
  return f;
}
bool printer_write(const void* data, size_t count) {
  return std::fwrite(data, 1, count, printer_sink()) == count;
}
bool printer_flush() { return std::fflush(printer_sink()) == 0; }
// The status reports a selected printer that is not busy, whatever the port number, so a caller
// polling it never has to wait.
uint8_t bios_printer_write(int, uint8_t byte) {
  std::fputc(byte, printer_sink());
  return PRN_SELECTED | PRN_NOT_BUSY;
}
