// The internal commands that work on files: COPY, DEL, TYPE and DIR, and
// the name matching they share with IF EXIST.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_find.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_printer.h"
#include "host/dos/dos_stream.h"
#include "host/dos/internal/dos_command_internal.h"
#include "host/dos/internal/dos_internal.h"

namespace command_processor {

namespace {

// Turns names and patterns into lists of files through matching_files for COPY and DEL, while DIR
// runs the search itself because it shows directories and needs each entry's size and date. A copy
// passes through open_target, copy_bytes and close_target in that order, with a CopyTarget
// carrying the open handle between them. Only close_target decides whether the written companion
// takes the target's name or is discarded. When several sources are joined, one CopyTarget stays
// open over the whole loop.
constexpr size_t COPY_BUFFER = 32768;

// Best effort: a path without a host counterpart, or a failing stat or utimensat, leaves the new
// file's time as it is and does not fail the copy.
void keep_file_time(const std::string& from, const std::string& to) {
  auto src = dos_host_path(from), dst = dos_host_path(to);
  struct stat st;
  if (!src || !dst || ::stat(src->c_str(), &st) != 0) return;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, dst->c_str(), times, 0);
}

constexpr const char* PRINTER_ERROR = "Error writing to the printer\n";

// Copies one file's bytes onto an open handle; false with a message.
bool copy_bytes(const Io& io, const std::string& from, int to, DosDevice device) {
  int in = dos_open(from, DOS_O_READ);
  if (in < 0) {
    say(io, "File not found - " + from + "\n");
    return false;
  }
  std::vector<char> buffer(COPY_BUFFER);
  bool ok = true;
  for (;;) {
    long n = dos_read(in, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // A short write counts as a failure too, since a full disk may take only part of the buffer.
    if (dos_write(to, buffer.data(), static_cast<size_t>(n)) != n) {
      say(io, device == DOSDEV_PRN ? PRINTER_ERROR : "Insufficient disk space\n");
      ok = false;
      break;
    }
  }
  // Only the source is closed here; the target handle stays with the caller, which may append
  // further files to it.
  dos_close(in);
  return ok;
}

// The count is printed after a failure as well; ok alone decides the result.
int copied(const Io& io, int count, bool ok) {
  say(io, "        " + std::to_string(count) + " file(s) copied\n");
  return ok ? 0 : 1;
}

// Where COPY writes: a device, or a companion put in place when whole, so
// that a failed copy leaves the old target and a link is replaced, never
// written through.
struct CopyTarget {
  // The companion name is filled in by open_target and stays empty for a device.
  std::string name, companion;
  DosDevice device = DOSDEV_NONE;
  // Negative means not open. internal_copy opens a target only in this state, so close_target has
  // to restore it.
  int handle = -1;
};

// The caller sets name and device first; this fills in the handle and, for a file, the companion.
bool open_target(const Io& io, CopyTarget& t) {
  t.handle = t.device != DOSDEV_NONE ? dos_open(t.name, DOS_O_WRITE) : dos_create_companion(t.name, t.companion);
  if (t.handle >= 0) return true;
  say(io, dos_last_error_code() == DOSERR_PATH_NOT_FOUND ? "Invalid directory\n" : "Access denied - " + t.name + "\n");
  return false;
}

// Closes the target; a whole copy is put in place. False with a message.
bool close_target(const Io& io, CopyTarget& t, bool whole) {
  // The close result counts, because a write error may surface only here; a file that did not
  // close properly must not replace the old target.
  bool closed = dos_close(t.handle);
  t.handle = -1;
  if (t.device == DOSDEV_PRN && whole && !closed) {
    say(io, PRINTER_ERROR);
    return false;
  }
  // A device has no companion to move or discard.
  if (t.device != DOSDEV_NONE) return whole;
  if (!whole || !closed) {
    // Speaks up only when the bytes were all written and the close failed; an earlier failure is
    // not blamed on disk space.
    if (whole) say(io, "Insufficient disk space\n");
    dos_discard_companion(t.companion);
    return false;
  }
  if (!dos_put_in_place(t.companion, t.name)) {
    say(io, "Access denied - " + t.name + "\n");
    return false;
  }
  return true;
}

std::string dir_line(const DosFindData& f) {
  // "." and ".." are kept from the splitter, which would look for an extension in their dots.
  DosPathParts parts = dos_split_path(f.name == "." || f.name == ".." ? "" : f.name);
  std::string base = f.name == "." || f.name == ".." ? f.name : parts.name;
  std::string ext = parts.ext.empty() ? "" : parts.ext.substr(1);
  char line[80];
  // The packed time holds the hour in the top 5 bits and the minute in the next 6: 26784 is 13 and
  // 5, shown as " 1:05p".
  int hour = f.time >> 11, minute = (f.time >> 5) & 63;
  char size[16];
  // Both forms fill nine columns, so the dates line up.
  if (f.attributes & DOS_ATTR_DIRECTORY) std::snprintf(size, sizeof size, "%-9s", "<DIR>");
  else std::snprintf(size, sizeof size, "%9u", f.size);
  // The year field counts from 1980: 44 gives (44 + 80) % 100 = 24 for 2024. Hours 0 and 12 both
  // show as 12, told apart by 'a' and 'p'.
  std::snprintf(line, sizeof line, "%-8s %-3s %s %02d-%02d-%02d  %2d:%02d%c\n", dos_upper(base).c_str(),
                dos_upper(ext).c_str(), size, (f.date >> 5) & 15, f.date & 31, ((f.date >> 9) + 80) % 100,
                hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
  return line;
}

}  // namespace

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The separator is kept so that a file name can be appended directly: "C:\A\X.TXT" gives "C:\A\",
// "B:X" gives "B:", and "X" gives an empty string.
std::string dir_part(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

bool is_directory(const std::string& dos_path) {
  int attr = dos_get_attributes(dos_path);
  // A negative value means the attributes could not be read, and has to be excluded before the bit
  // test.
  return attr >= 0 && (attr & DOS_ATTR_DIRECTORY);
}

// Plain files matching a name or pattern; a directory stands for its files.
std::vector<std::string> matching_files(std::string spec) {
  std::vector<std::string> out;
  if (!has_wildcards(spec) && is_directory(spec)) spec = dos_join_path(spec, "*.*");
  DosFindData f;
  // Taken after the directory case has extended spec, so "SUB" yields names beginning with "SUB\".
  std::string dir = dir_part(spec);
  // The search gives bare names, so the directory is put back in front. The list is complete
  // before it is returned, so COPY and DEL do not change a directory while it is being searched.
  for (bool ok = dos_find_first(spec, 0, f); ok; ok = dos_find_next(f)) out.push_back(dir + f.name);
  return out;
}

int internal_copy(const Command& cmd, const Io& io) {
  std::vector<std::string> names;
  for (size_t i = 1; i < cmd.words.size(); ++i) {
    const std::string& w = cmd.words[i];
    if (w.size() >= 2 && w[0] == '/') continue;  // /A /B /V /Y: binary copies only
    names.push_back(w);
  }
  if (names.empty() || names.size() > 2) {
    say(io, names.empty() ? "Required parameter missing\n" : "Too many parameters\n");
    return 1;
  }
  std::string source = names[0];
  // Without a second name the files go to the current directory.
  std::string target = names.size() > 1 ? names[1] : std::string(".");
  std::vector<std::string> sources = matching_files(source);
  if (sources.empty()) {
    say(io, "File not found - " + source + "\n");
    return copied(io, 0, false);
  }
  // A pattern lists its names even if it matches just one file.
  bool list_names = sources.size() > 1 || has_wildcards(source);
  DosDevice device = dos_device_of(target);
  // A trailing separator or colon marks a directory without checking that it exists, so "COPY
  // A.TXT NODIR\" tries NODIR\A.TXT and never makes a file called NODIR.
  bool to_dir = device == DOSDEV_NONE &&
                (target.back() == '\\' || target.back() == '/' || target.back() == ':' || is_directory(target));
  // Several files into one name are joined, as DOS does.
  bool join = !to_dir && device == DOSDEV_NONE && sources.size() > 1;
  int count = 0;
  bool ok = true;
  CopyTarget joined;
  for (const std::string& from : sources) {
    std::string file_name = from.substr(dir_part(from).size());
    std::string to = to_dir ? dos_join_path(target, file_name) : target;
    if (list_names) say(io, from + "\n");
    // Tested before the target is opened. Either comparison is enough, and a match ends the whole
    // command, not just this file.
    if (device == DOSDEV_NONE && dos_exists(to) &&
        (dos_same_file(from, to) || dos_full_path(from) == dos_full_path(to))) {
      say(io, "File cannot be copied onto itself\n");
      ok = false;
      break;
    }
    CopyTarget single;
    CopyTarget& t = join ? joined : single;
    // A single target is new in each round and always opened; the joined one is opened for the
    // first source only, and later sources add to it.
    if (t.handle < 0) {
      t.name = to;
      t.device = device;
      if (!open_target(io, t)) {
        ok = false;
        break;
      }
    }
    bool done = copy_bytes(io, from, t.handle, device);
    if (!join) {
      done = close_target(io, t, done);
      // The time is set once the file is in place, since before that the name may still belong to
      // the old target. A joined file takes no source's time.
      if (done && device == DOSDEV_NONE) keep_file_time(from, to);
    }
    if (!done) {
      ok = false;
      break;
    }
    // A joined target counts as one file, however many sources went into it.
    if (!join || count == 0) ++count;
  }
  // The joined target is closed even after a break; ok is then false, which discards the companion
  // and keeps the old file.
  if (joined.handle >= 0 && !close_target(io, joined, ok)) ok = false;
  if (device == DOSDEV_PRN) printer_flush();
  return copied(io, count, ok);
}

int internal_del(const Command& cmd, const Io& io) {
  if (cmd.words.size() < 2) {
    say(io, "Required parameter missing\n");
    return 1;
  }
  int status = 0;
  for (size_t i = 1; i < cmd.words.size(); ++i) {
    if (cmd.words[i][0] == '/') continue;
    // A directory name expands to its files, so "DEL SUB" deletes the plain files in SUB without
    // asking.
    std::vector<std::string> files = matching_files(cmd.words[i]);
    if (files.empty()) {
      say(io, "File not found\n");
      // A failure is remembered but does not stop the loop: with A.TXT missing, "DEL A.TXT B.TXT"
      // still deletes B.TXT and returns 1.
      status = 1;
    }
    for (const std::string& f : files) {
      if (!dos_delete(f)) {
        say(io, "Access denied - " + f + "\n");
        status = 1;
      }
    }
  }
  return status;
}


int internal_type(const Command& cmd, const Io& io) {
  if (cmd.words.size() < 2) {
    say(io, "Required parameter missing\n");
    return 1;
  }
  // The name is opened as given, without pattern matching, and further words are ignored.
  DosStream* s = dos_fopen(cmd.words[1], "r");
  if (!s) {
    say(io, "File not found - " + cmd.words[1] + "\n");
    return 1;
  }
  std::string line;
  while (dos_getline(s, line)) say(io, line + "\n");
  dos_fclose(s);
  return 0;
}

int internal_dir(const Command& cmd, const Io& io) {
  // Stands when no name is given; with several names the last one wins.
  std::string spec = "*.*";
  for (size_t i = 1; i < cmd.words.size(); ++i)
    if (cmd.words[i][0] != '/') spec = cmd.words[i];
  if (!has_wildcards(spec) && is_directory(spec)) spec = dos_join_path(spec, "*.*");
  else if (!spec.empty() && (spec.back() == ':' || spec.back() == '\\')) spec += "*.*";
  std::string dir = dir_part(spec);
  // The added dot names the directory itself: "C:\A\" is resolved as "C:\A\.", while "C:" is
  // passed on unchanged.
  if (!dir.empty() && dir.back() != ':') dir += '.';
  auto full = dos_full_path(dir.empty() ? "." : dir);
  if (!full) {
    say(io, "Invalid directory\n");
    return 1;
  }
  const std::string& where = *full;
  say(io, std::string(" Volume in drive ") + where[0] + " has no label\n Directory of " + where + "\n\n");
  DosFindData f;
  int files = 0;
  // Wider than one file's size, as the sum can pass 32 bits.
  unsigned long long bytes = 0;
  // The attribute adds directories to the plain files, and they are counted in the total as well.
  for (bool ok = dos_find_first(spec, DOS_ATTR_DIRECTORY, f); ok; ok = dos_find_next(f)) {
    say(io, dir_line(f));
    ++files;
    bytes += f.size;
  }
  if (files == 0) say(io, "File not found\n");
  say(io, "       " + std::to_string(files) + " file(s) " + std::to_string(bytes) + " bytes\n");
  // Drives count from 1 in this call, so C gives 3.
  say(io, "                " + std::to_string(dos_free_space((*full)[0] - 'A' + 1)) + " bytes free\n");
  return files == 0 ? 1 : 0;
}

}  // namespace command_processor
