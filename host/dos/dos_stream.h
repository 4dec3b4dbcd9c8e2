// Buffered streams in the manner of the DOS C run time's stdio, with DOS
// text mode: CR LF reads as LF and Ctrl-Z ends the file; LF writes as CR LF.
// Modes as fopen takes them: "r", "w", "a", "r+", "w+", "a+", with "t" or
// "b" (text is the default, as in the DOS run time).
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

struct DosStream;  // opaque

DosStream* dos_fopen(const std::string& dos_path, const char* mode);
DosStream* dos_fdopen(int handle, const char* mode);  // stream on a handle number
// A write stream ("w", "wb", "w+" ...) on a new companion of `final_path`
// (see dos_create_companion). Close it with dos_fclose, then dos_put_in_place
// when every write and the close succeeded, else dos_discard_companion.
DosStream* dos_fopen_companion(const std::string& final_path, const char* mode, std::string& companion_path);
int dos_fclose(DosStream* stream);                    // 0, or EOF (-1) on a failed flush or close
size_t dos_fread(void* buffer, size_t size, size_t count, DosStream* stream);
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosStream* stream);
int dos_fgetc(DosStream* stream);                     // -1 at end
int dos_ungetc(int c, DosStream* stream);
int dos_fputc(int c, DosStream* stream);
char* dos_fgets(char* buffer, int size, DosStream* stream);
// Reads one line (without its LF) into `line`; false at end of file.
bool dos_getline(DosStream* stream, std::string& line);
int dos_fputs(const char* text, DosStream* stream);
int dos_fprintf(DosStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int dos_vfprintf(DosStream* stream, const char* format, va_list args);
// Reads as fscanf does (d i u o x c s [ ] e f g n, widths, h l ll L, '*').
int dos_fscanf(DosStream* stream, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int dos_vfscanf(DosStream* stream, const char* format, va_list args);
int dos_fseek(DosStream* stream, long offset, int whence);
long dos_ftell(DosStream* stream);
int dos_fflush(DosStream* stream);
bool dos_feof(DosStream* stream);
bool dos_ferror(DosStream* stream);
int dos_fileno(DosStream* stream);
void dos_clearerr(DosStream* stream);
// Flushes every open stream (also done on every exit path).
void dos_flush_all_streams();

// The standard streams on handles 0, 1, 2 and 4 (PRN). stdin and stdprn are
// in text mode; stdout and stderr pass bytes unchanged to the host terminal.
DosStream* dos_stdin();
DosStream* dos_stdout();
DosStream* dos_stderr();
DosStream* dos_stdprn();
