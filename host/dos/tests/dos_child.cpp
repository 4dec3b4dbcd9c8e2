// Child program of the command-processor tests: reports what it sees of
// the DOS world, one fact a line, and exits with the code given by "-x N".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dos/dos.h"

#include <csignal>

int main(int argc, char** argv) {
  // "-n" first: a program that never calls dos_startup.
  if (argc < 2 || std::strcmp(argv[1], "-n") != 0) dos_startup(argc, argv);
  int code = 0;
  bool read_stdin = false;
  DosStream* out = dos_stdout();
  dos_fprintf(out, "argv0=%s\n", argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-x") == 0 && i + 1 < argc) code = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-i") == 0) read_stdin = true;
    else if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
      // To the printer a byte at a time, left for the exit path to flush.
      for (const char* p = argv[++i]; *p; ++p) bios_printer_write(0, static_cast<uint8_t>(*p));
    } else if (std::strcmp(argv[i], "-P") == 0) {
      // Numbered lines to the printer, a line a call, until a signal ends us.
      for (long n = 0; n < 100000000; ++n) {
        char line[16];
        std::snprintf(line, sizeof line, "%07ld\n", n % 10000000);
        printer_write(line, 8);
      }
    } else if (std::strcmp(argv[i], "-s") == 0) {
      // Says so on stdout, then computes without calling the host again.
      dos_fputs("spinning\n", out);
      dos_fflush(out);
      static volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    } else if (std::strcmp(argv[i], "-t") == 0) {
      std::raise(SIGTERM);
    } else if (std::strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
      std::raise(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
      // A companion of the name given, written and left open.
      std::string companion;
      int h = dos_create_companion(argv[++i], companion);
      dos_fprintf(out, "companion=%s\n", companion.c_str());
      if (h >= 0) dos_write(h, "cut", 3);
    } else if (std::strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
      // A long run into a companion stream, until a signal ends it.
      std::string companion;
      DosStream* s = dos_fopen_companion(argv[++i], "w", companion);
      for (long n = 0; s && n < 50000000; ++n) {
        dos_fputs("a line of a long output file\n", s);
        if (n % 2000 == 1999) dos_fseek(s, 0, DOS_SEEK_SET);
      }
    } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      // A companion, then a wait for input that never comes.
      std::string companion, line;
      DosStream* s = dos_fopen_companion(argv[++i], "w", companion);
      dos_fputs("waiting\n", s);
      dos_fflush(s);
      while (dos_getline(dos_stdin(), line)) {
      }
    } else if (std::strcmp(argv[i], "-w") == 0 && i + 2 < argc) {
      // Writes the text to the file, reporting the count and the close.
      int h = dos_create(argv[i + 1]);
      long n = dos_write(h, argv[i + 2], std::strlen(argv[i + 2]));
      bool closed = dos_close(h);
      dos_fprintf(out, "wrote=%ld closed=%d\n", n, closed ? 1 : 0);
      i += 2;
    } else if (std::strcmp(argv[i], "-e") == 0 && i + 1 < argc) {
      dos_exit(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "-n") == 0) {
    }
    else dos_fprintf(out, "arg=%s\n", argv[i]);
  }
  int drive = dos_get_drive();
  dos_fprintf(out, "drive=%c\n", 'A' + drive);
  dos_fprintf(out, "cwd=%s\n", dos_get_cwd(drive).c_str());
  dos_fprintf(out, "path=%s\n", dos_getenv("PATH").c_str());
  dos_fprintf(out, "self=%s dir=%s\n", dos_program_path().c_str(), dos_program_dir().c_str());
  DosVersion v = dos_version();
  dos_fprintf(out, "ver=%d.%02d country=%d\n", v.major, v.minor, dos_country_code());
  DosDate d = dos_get_date();
  dos_fprintf(out, "date=%04d-%02d-%02d\n", d.year, d.month, d.day);
  dos_fprintf(out, "readonly_a=%d\n", dos_drive_read_only(0) ? 1 : 0);
  if (dos_exists("CHILD.IN")) {
    DosStream* in = dos_fopen("CHILD.IN", "r");
    std::string line;
    while (dos_getline(in, line)) dos_fprintf(out, "in=%s\n", line.c_str());
    dos_fclose(in);
  }
  if (read_stdin) {
    std::string line;
    while (dos_getline(dos_stdin(), line)) dos_fprintf(out, "stdin=%s\n", line.c_str());
  }
  dos_fflush(out);
  return code;
}
