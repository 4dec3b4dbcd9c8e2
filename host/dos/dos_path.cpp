// Drive map, current directories and DOS names over host directories.
#include "host/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/dos/internal/dos_internal.h"

namespace fs = std::filesystem;

namespace {

constexpr int DRIVE_COUNT = 26;

struct DriveEntry {
  bool mapped = false;
  bool read_only = false;
  std::string root;  // absolute host directory
  std::string cwd;   // "ZB\UTILS", upper-case, no leading backslash
};

DriveEntry drives[DRIVE_COUNT];
int current_drive = 2;
bool initialized = false;

// Host directories of Linux names given on the command line: the only
// places a "\\?\" name may reach, so that names from files (menu files,
// batch files) cannot step out of the drive map this way.
std::vector<std::string> literal_dirs;

bool literal_allowed(const std::string& host) {
  std::string p = fs::path(host).lexically_normal().string();
  for (const std::string& dir : literal_dirs) {
    if (p == dir) return true;
    std::string prefix = dir == "/" ? dir : dir + "/";
    if (p.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool valid_name_char(unsigned char c) {
  if (c >= 128) return true;
  if (std::isalnum(c)) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool valid_part(const std::string& s, size_t max, bool pattern) {
  if (s.size() > max) return false;
  for (unsigned char c : s) {
    if (pattern && (c == '*' || c == '?')) continue;
    if (!valid_name_char(c)) return false;
  }
  return true;
}

// 8.3 check; `pattern` also admits '*' and '?'.
bool valid_component(const std::string& name, bool pattern) {
  if (name.empty()) return false;
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string::npos) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  return valid_part(base, 8, pattern) && valid_part(ext, 3, pattern);
}

// A component as int 21h takes it: a base longer than 8 characters and an
// extension longer than 3 are cut, as DOS's name parser does. Anything DOS
// refuses (a character outside its set anywhere in the name, a second dot,
// an empty base) is left for valid_component to refuse.
std::string cut_component(const std::string& name, bool pattern) {
  for (unsigned char c : name)
    if (c != '.' && !valid_name_char(c) && !(pattern && (c == '*' || c == '?'))) return name;
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  if (dot == std::string::npos) return base.substr(0, 8);
  std::string ext = name.substr(dot + 1);
  if (base.empty() || ext.empty() || ext.find('.') != std::string::npos) return name;
  return base.substr(0, 8) + "." + ext.substr(0, 3);
}

std::string join(const std::vector<std::string>& comps, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < comps.size(); ++i) {
    if (i) out += '\\';
    out += comps[i];
  }
  return out;
}

std::vector<std::string> split_dos(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

bool is_dir(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string host_cwd() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string("/") : p.string();
}

std::string absolute_host(const std::string& dir) {
  fs::path p(dir);
  if (p.is_relative()) p = fs::path(host_cwd()) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string canonical_or_self(const std::string& host) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(host), ec);
  return ec ? absolute_host(host) : p.string();
}

int drive_letter(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// Sets a drive's current directory from "\ZB\UTILS" or "ZB/UTILS" when it
// exists; otherwise the root stays current.
void set_initial_cwd(int drive, const std::string& dir) {
  DosParsedPath parsed;
  std::string spec = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
  drives[drive].cwd.clear();
  if (!dos_parse_path(spec, parsed)) return;
  std::string host;
  if (dos_resolve_components(drive, parsed.components, parsed.components.size(), host))
    drives[drive].cwd = dos_upper(join(parsed.components, parsed.components.size()));
}

}  // namespace

std::string dos_upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool dos_equal_nocase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && dos_upper(a) == dos_upper(b);
}

void dos_init_drive_map() {
  initialized = true;
  for (DriveEntry& d : drives) d = DriveEntry{};
  const char* map = std::getenv("ZB_DRIVES");
  std::string spec = map ? map : "";
  size_t pos = 0;
  while (pos <= spec.size() && !spec.empty()) {
    size_t end = spec.find(';', pos);
    if (end == std::string::npos) end = spec.size();
    std::string item = spec.substr(pos, end - pos);
    if (item.size() > 2 && item[1] == '=') {
      int d = drive_letter(item[0]);
      if (d >= 0) {
        drives[d].mapped = true;
        drives[d].root = absolute_host(item.substr(2));
      }
    }
    pos = end + 1;
  }
  bool any = false;
  for (const DriveEntry& d : drives) any = any || d.mapped;
  if (!any) {
    drives[2].mapped = true;
    drives[2].root = absolute_host(host_cwd());
  }
  if (const char* ro = std::getenv("ZB_WRITE_PROTECT")) {
    for (const char* p = ro; *p; ++p) {
      int d = drive_letter(*p);
      if (d >= 0) drives[d].read_only = true;
    }
  }
  current_drive = -1;
  if (const char* cur = std::getenv("ZB_DRIVE")) {
    int d = drive_letter(cur[0]);
    if (d >= 0 && drives[d].mapped) current_drive = d;
  }
  bool any_cwd = false;
  for (int d = 0; d < DRIVE_COUNT; ++d) {
    if (!drives[d].mapped) continue;
    std::string name = std::string("ZB_CWD_") + static_cast<char>('A' + d);
    if (const char* cwd = std::getenv(name.c_str())) {
      any_cwd = true;
      set_initial_cwd(d, cwd);
    }
  }
  if (current_drive < 0 && !any_cwd) {
    // Started from a Linux shell inside a mapped drive: that place is current.
    if (auto dos = dos_from_host_path(host_cwd())) {
      current_drive = drive_letter((*dos)[0]);
      set_initial_cwd(current_drive, dos->substr(2));
    }
  }
  if (current_drive < 0) {
    current_drive = drives[2].mapped ? 2 : 0;
    for (int d = 0; d < DRIVE_COUNT && !drives[current_drive].mapped; ++d)
      if (drives[d].mapped) current_drive = d;
  }
}

void dos_ensure_init() {
  if (!initialized) dos_init_drive_map();
}

bool dos_drive_mapped(int drive) {
  dos_ensure_init();
  return drive >= 0 && drive < DRIVE_COUNT && drives[drive].mapped;
}

std::optional<std::string> dos_drive_root(int drive) {
  if (!dos_drive_mapped(drive)) return std::nullopt;
  return drives[drive].root;
}

void dos_map_drive(int drive, const std::string& host_dir, bool read_only) {
  dos_ensure_init();
  if (drive < 0 || drive >= DRIVE_COUNT) return;
  drives[drive].mapped = true;
  drives[drive].read_only = read_only;
  drives[drive].root = absolute_host(host_dir);
  drives[drive].cwd.clear();
}

void dos_unmap_drive(int drive) {
  dos_ensure_init();
  if (drive < 0 || drive >= DRIVE_COUNT) return;
  drives[drive] = DriveEntry{};
}

bool dos_drive_read_only(int drive) {
  return dos_drive_mapped(drive) && drives[drive].read_only;
}

bool dos_drive_ready(int drive) { return dos_drive_mapped(drive) && is_dir(drives[drive].root); }

void dos_set_drive_read_only(int drive, bool read_only) {
  if (dos_drive_mapped(drive)) drives[drive].read_only = read_only;
}

int dos_get_drive() {
  dos_ensure_init();
  return current_drive;
}

int dos_drive_count() {
  dos_ensure_init();
  int count = 5;
  for (int d = 0; d < DRIVE_COUNT; ++d)
    if (drives[d].mapped && d + 1 > count) count = d + 1;
  return count;
}

bool dos_set_drive(int drive) {
  if (!dos_drive_mapped(drive)) return dos_fail(DOSERR_INVALID_DRIVE);
  current_drive = drive;
  return true;
}

std::string dos_get_cwd(int drive) {
  if (!dos_drive_mapped(drive)) {
    dos_fail(DOSERR_INVALID_DRIVE);
    return "";
  }
  return drives[drive].cwd;
}

bool dos_chdir(const std::string& dos_path) {
  DosParsedPath parsed;
  if (!dos_parse_path(dos_path, parsed)) return false;
  if (parsed.host_literal) return dos_fail(DOSERR_PATH_NOT_FOUND);
  std::string dir = join(parsed.components, parsed.components.size());
  if (static_cast<int>(dir.size()) >= DOS_MAX_DIR) return dos_fail(DOSERR_PATH_NOT_FOUND);
  std::string host;
  if (!dos_resolve_components(parsed.drive, parsed.components, parsed.components.size(), host))
    return false;
  drives[parsed.drive].cwd = dos_upper(dir);
  return true;
}

DosDevice dos_device_of(const std::string& dos_path) {
  if (dos_path.rfind(DOS_HOST_PREFIX, 0) == 0) return DOSDEV_NONE;
  size_t start = dos_path.find_last_of("\\/:");
  std::string last = start == std::string::npos ? dos_path : dos_path.substr(start + 1);
  std::string base = dos_upper(last.substr(0, last.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "NUL" || base == "CLOCK$" || base == "LPT2" || base == "LPT3") return DOSDEV_NUL;
  if (base == "CON") return DOSDEV_CON;
  if (base == "PRN" || base == "LPT1") return DOSDEV_PRN;
  if (base == "AUX" || base == "COM1" || base == "COM2" || base == "COM3" || base == "COM4")
    return DOSDEV_AUX;
  return DOSDEV_NONE;
}

bool dos_is_device_name(const std::string& name) { return dos_device_of(name) != DOSDEV_NONE; }

std::string dos_join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  if (last == '\\' || last == '/' || last == ':') return dir + name;
  return dir + "\\" + name;
}

bool dos_parse_path(const std::string& dos_path, DosParsedPath& out, bool last_may_be_pattern) {
  dos_ensure_init();
  out = DosParsedPath{};
  if (dos_path.rfind(DOS_HOST_PREFIX, 0) == 0) {
    out.host_literal = true;
    out.host_path = dos_path.substr(std::strlen(DOS_HOST_PREFIX));
    if (out.host_path.empty() || out.host_path[0] != '/' || !literal_allowed(out.host_path))
      return dos_fail(DOSERR_PATH_NOT_FOUND);
    return true;
  }
  if (dos_path.empty()) return dos_fail(DOSERR_PATH_NOT_FOUND);
  std::string rest = dos_path;
  out.drive = current_drive;
  if (rest.size() >= 2 && rest[1] == ':') {
    out.drive = drive_letter(rest[0]);
    if (out.drive < 0) return dos_fail(DOSERR_INVALID_DRIVE);
    rest = rest.substr(2);
  }
  std::vector<std::string> comps;
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!absolute && drives[out.drive].mapped && !drives[out.drive].cwd.empty())
    comps = split_dos(drives[out.drive].cwd);
  std::vector<std::string> given = split_dos(rest);
  for (size_t i = 0; i < given.size(); ++i) {
    std::string c = given[i];
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (comps.empty()) return dos_fail(DOSERR_PATH_NOT_FOUND);
      comps.pop_back();
      continue;
    }
    // "NAME." names NAME, as DOS reads it.
    if (c.back() == '.' && c.find('.') == c.size() - 1) c.pop_back();
    bool last = i + 1 == given.size();
    c = cut_component(c, last && last_may_be_pattern);
    if (!valid_component(c, last && last_may_be_pattern)) return dos_fail(DOSERR_PATH_NOT_FOUND);
    comps.push_back(c);
  }
  std::string dir = join(comps, comps.empty() ? 0 : comps.size() - 1);
  std::string full = "C:\\" + join(comps, comps.size());
  if (static_cast<int>(dir.size()) >= DOS_MAX_DIR || static_cast<int>(full.size()) >= DOS_MAX_PATH)
    return dos_fail(DOSERR_PATH_NOT_FOUND);
  out.components = std::move(comps);
  return true;
}

namespace {

// Name index of the directories names were last looked up in by another
// spelling than the stored one, so that a missing name (a file about to be
// made) costs two stat calls instead of a directory scan. An index holds
// the directory's 8.3 entries by upper-case name and answers only while
// the directory's device, inode, mtime and ctime are those it was built
// (or last patched) at: a change from outside shows in them and makes the
// next look-up scan again. Our own creates, renames and deletes patch the
// index through dos_note_entry_change. A patch takes the directory's new
// stamp, which would also take in an outside change made in the same
// moment; a patched index is therefore scanned again once it is a second
// old. dos_forget_name_indexes drops them all.
struct NameIndex {
  std::string host_dir;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  std::chrono::steady_clock::time_point scanned_at;
  bool patched = false;
  long used_at = 0;
  // Entries by upper-case name, each list in sorted order.
  std::unordered_map<std::string, std::vector<std::string>> names;
};

constexpr int NAME_INDEXES = 8;
constexpr auto PATCHED_INDEX_LIFE = std::chrono::seconds(1);
NameIndex name_indexes[NAME_INDEXES];
long name_index_clock = 0;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool stamp_matches(const NameIndex& ix, const struct stat& st) {
  return ix.dev == st.st_dev && ix.ino == st.st_ino && same_time(ix.mtime, st.st_mtim) &&
         same_time(ix.ctime, st.st_ctim);
}

void take_stamp(NameIndex& ix, const struct stat& st) {
  ix.dev = st.st_dev;
  ix.ino = st.st_ino;
  ix.mtime = st.st_mtim;
  ix.ctime = st.st_ctim;
}

NameIndex* find_index(const std::string& host_dir) {
  for (NameIndex& ix : name_indexes)
    if (!ix.host_dir.empty() && ix.host_dir == host_dir) return &ix;
  return nullptr;
}

void add_name(NameIndex& ix, const std::string& entry) {
  std::vector<std::string>& list = ix.names[dos_upper(entry)];
  auto at = std::lower_bound(list.begin(), list.end(), entry);
  if (at == list.end() || *at != entry) list.insert(at, entry);
}

void remove_name(NameIndex& ix, const std::string& entry) {
  auto it = ix.names.find(dos_upper(entry));
  if (it == ix.names.end()) return;
  std::vector<std::string>& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), entry), list.end());
  if (list.empty()) ix.names.erase(it);
}

// The directory read into an index (the least recently used one), or null
// when it cannot be read.
NameIndex* scan_into_index(const std::string& host_dir, NameIndex* ix) {
  if (ix == nullptr) {
    ix = &name_indexes[0];
    for (NameIndex& other : name_indexes)
      if (other.used_at < ix->used_at) ix = &other;
  }
  ix->host_dir.clear();
  ix->names.clear();
  DIR* dir = ::opendir(host_dir.c_str());
  if (dir == nullptr) return nullptr;
  struct stat st;
  // The stamp before the entries: a change while they are read shows next time.
  if (::fstat(::dirfd(dir), &st) != 0) {
    ::closedir(dir);
    return nullptr;
  }
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (valid_component(entry, false)) add_name(*ix, entry);
  }
  ::closedir(dir);
  ix->host_dir = host_dir;
  take_stamp(*ix, st);
  ix->scanned_at = std::chrono::steady_clock::now();
  ix->patched = false;
  return ix;
}

// An entry as lstat sees it, followed when it is a link: one call for
// what is not a link, and what stat would say of it either way.
enum class Probe { NONE, ENTRY, LINK, DANGLING };

Probe probe(const std::string& path, struct stat& st) {
  if (::lstat(path.c_str(), &st) != 0) return Probe::NONE;
  if (!S_ISLNK(st.st_mode)) return Probe::ENTRY;
  return ::stat(path.c_str(), &st) == 0 ? Probe::LINK : Probe::DANGLING;
}

// What a look-up saw of the entry it chose (`stored`).
struct EntrySeen {
  struct stat st{};        // links followed; valid when `found`
  bool found = false;      // there, and not a link to nothing
  bool link_known = false;  // `is_link` tells of the stored entry
  bool is_link = false;
  bool exact_none = false;  // the name as spelt has no entry at all
  bool by_index = false;    // the name index was asked, in a directory of stat `dir_st`
  bool index_patched = false;  // and answered from entries patched in, not read
  struct stat dir_st{};
};

// dos_match_entry, also handing back what was seen. With `dir_st` the
// directory's stat is taken as given; `exact_none` says the name as spelt
// is known to have no entry (its probe is then skipped).
bool match_entry(const std::string& host_dir, const std::string& name, std::string& stored, EntrySeen& seen,
                 const struct stat* dir_st = nullptr, bool exact_none = false) {
  seen = EntrySeen{};
  if (!exact_none) {
    Probe p = probe(host_dir + "/" + name, seen.st);
    if (p == Probe::ENTRY || p == Probe::LINK) {
      stored = name;
      seen.found = seen.link_known = true;
      seen.is_link = p == Probe::LINK;
      return true;
    }
    exact_none = p == Probe::NONE;
  }
  seen.exact_none = exact_none;
  struct stat st;
  if (dir_st == nullptr) {
    if (::stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    dir_st = &st;
  }
  seen.by_index = true;
  seen.dir_st = *dir_st;
  NameIndex* ix = find_index(host_dir);
  if (ix == nullptr || !stamp_matches(*ix, *dir_st) ||
      (ix->patched && std::chrono::steady_clock::now() - ix->scanned_at >= PATCHED_INDEX_LIFE))
    ix = scan_into_index(host_dir, ix);
  if (ix == nullptr) return false;
  ix->used_at = ++name_index_clock;
  seen.index_patched = ix->patched;
  auto it = ix->names.find(dos_upper(name));
  if (it == ix->names.end()) return false;
  stored = it->second.front();  // the first in sorted order, as a scan picks it
  Probe p = probe(host_dir + "/" + stored, seen.st);
  seen.found = p == Probe::ENTRY || p == Probe::LINK;
  seen.link_known = true;
  seen.is_link = p == Probe::LINK || p == Probe::DANGLING;
  return true;
}

// Directories resolved with a component found by another spelling than
// the one given, so that such a path is not looked up component by
// component on every call. A memo holds the host directory and the stamps
// (device, inode, mtime, ctime) of each directory whose name index chose
// a component: while those are unchanged no entry there was made, removed
// or renamed, so the same look-up would choose the same entries, and one
// stat of the directory found proves the rest of the path as spelt. A
// memo taken from a patched index lasts only as long as that index would.
struct DirMemo {
  int drive = -1;
  std::string root;  // the drive's host directory then
  std::string key;   // the components as given, joined by '\'
  std::string host;
  struct Stamp {
    std::string dir;
    dev_t dev;
    ino_t ino;
    timespec mtime, ctime;
  };
  std::vector<Stamp> chosen_in;
  long used_at = 0;
  bool until_set = false;
  std::chrono::steady_clock::time_point until{};
};

constexpr int DIR_MEMOS = 8;
DirMemo dir_memos[DIR_MEMOS];
long dir_memo_clock = 0;

bool memo_holds(const DirMemo& m, struct stat& dir_st) {
  if (m.until_set && std::chrono::steady_clock::now() >= m.until) return false;
  struct stat st;
  for (const DirMemo::Stamp& s : m.chosen_in)
    if (::stat(s.dir.c_str(), &st) != 0 || st.st_dev != s.dev || st.st_ino != s.ino || !same_time(st.st_mtim, s.mtime) ||
        !same_time(st.st_ctim, s.ctime))
      return false;
  return ::stat(m.host.c_str(), &dir_st) == 0 && S_ISDIR(dir_st.st_mode);
}

DirMemo* find_memo(int drive, const std::string& key) {
  for (DirMemo& m : dir_memos)
    if (m.drive == drive && m.key == key && m.root == drives[drive].root) return &m;
  return nullptr;
}

}  // namespace

bool dos_match_entry(const std::string& host_dir, const std::string& name, std::string& stored) {
  EntrySeen seen;
  return match_entry(host_dir, name, stored, seen);
}

namespace {

std::string parent_of(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : host_path.substr(0, slash);
}

void patch_name(NameIndex& ix, const std::string& host_path, DosEntryState state) {
  const std::string entry = host_path.substr(host_path.find_last_of('/') + 1);
  struct stat st;
  if (state == DOS_ENTRY_LOOK) state = ::lstat(host_path.c_str(), &st) == 0 ? DOS_ENTRY_MADE : DOS_ENTRY_GONE;
  if (state == DOS_ENTRY_GONE) remove_name(ix, entry);
  else if (valid_component(entry, false)) add_name(ix, entry);
}

// The index of `dir` after our own changes in it: patched, with the
// directory's new stamp (dropped when the directory is another one now).
void note_changes(const std::string& dir, std::initializer_list<std::pair<const std::string*, DosEntryState>> changes) {
  NameIndex* ix = find_index(dir);
  if (ix == nullptr) return;
  struct stat dir_st;
  if (::stat(ix->host_dir.c_str(), &dir_st) != 0 || dir_st.st_dev != ix->dev || dir_st.st_ino != ix->ino) {
    ix->host_dir.clear();
    ix->names.clear();
    return;
  }
  for (const auto& [path, state] : changes) patch_name(*ix, *path, state);
  take_stamp(*ix, dir_st);
  ix->patched = true;
}

}  // namespace

void dos_note_entry_change(const std::string& host_path, DosEntryState state) {
  note_changes(parent_of(host_path), {{&host_path, state}});
}

void dos_note_rename(const std::string& from, const std::string& to, DosEntryState from_state) {
  // The old name may stay (a rename between two links of one file does
  // nothing), so it is looked at unless the caller knows; the new one is there.
  const std::string from_dir = parent_of(from), to_dir = parent_of(to);
  if (from_dir == to_dir) {
    note_changes(from_dir, {{&from, from_state}, {&to, DOS_ENTRY_MADE}});
  } else {
    note_changes(from_dir, {{&from, from_state}});
    note_changes(to_dir, {{&to, DOS_ENTRY_MADE}});
  }
}

void dos_forget_name_indexes() {
  for (NameIndex& ix : name_indexes) {
    ix.host_dir.clear();
    ix.names.clear();
  }
  for (DirMemo& m : dir_memos) m = DirMemo{};
}

namespace {

// The host directory of the first `count` components, and its stat. When
// every component is there as spelt, one stat of the whole path proves it:
// the walk passes each component as the look-up would take it (the spelling
// given is tried first, links followed). A path resolved before by other
// spellings is taken from its memo while that holds. Anything else takes
// the look-up component by component, which also reports a missing drive.
bool resolve_dir(int drive, const std::vector<std::string>& comps, size_t count, std::string& host_dir,
                 struct stat& dir_st) {
  std::string key;
  if (count > 0 && drive >= 0 && drive < DRIVE_COUNT && drives[drive].mapped) {
    key = join(comps, count);
    if (DirMemo* m = find_memo(drive, key)) {
      if (memo_holds(*m, dir_st)) {
        m->used_at = ++dir_memo_clock;
        host_dir = m->host;
        return true;
      }
      *m = DirMemo{};
    }
    std::string host = drives[drive].root;
    for (size_t i = 0; i < count; ++i) host += "/" + comps[i];
    if (::stat(host.c_str(), &dir_st) == 0 && S_ISDIR(dir_st.st_mode)) {
      host_dir = std::move(host);
      return true;
    }
  }
  for (int attempt = 0;; ++attempt) {
    if (drive >= 0 && drive < DRIVE_COUNT && drives[drive].mapped && ::stat(drives[drive].root.c_str(), &dir_st) == 0 &&
        S_ISDIR(dir_st.st_mode))
      break;
    if (!dos_critical(DOSERR_DRIVE_NOT_READY, drive, false, attempt)) return false;
  }
  std::string host = drives[drive].root;
  std::vector<DirMemo::Stamp> chosen_in;
  bool patched = false;  // a patched index answered: it is read again soon
  for (size_t i = 0; i < count; ++i) {
    std::string stored;
    EntrySeen seen;
    if (!match_entry(host, comps[i], stored, seen)) return dos_fail(DOSERR_PATH_NOT_FOUND);
    patched = patched || seen.index_patched;
    if (seen.by_index)
      chosen_in.push_back({host, seen.dir_st.st_dev, seen.dir_st.st_ino, seen.dir_st.st_mtim, seen.dir_st.st_ctim});
    host += "/" + stored;
    if (!seen.found || !S_ISDIR(seen.st.st_mode)) return dos_fail(DOSERR_PATH_NOT_FOUND);
    dir_st = seen.st;
  }
  if (!chosen_in.empty()) {
    DirMemo* m = &dir_memos[0];
    for (DirMemo& other : dir_memos)
      if (other.used_at < m->used_at) m = &other;
    *m = DirMemo{drive, drives[drive].root, key, host, std::move(chosen_in), ++dir_memo_clock};
    if (patched) {
      m->until_set = true;
      m->until = std::chrono::steady_clock::now() + PATCHED_INDEX_LIFE;
    }
  }
  host_dir = host;
  return true;
}

void take_entry(DosResolved& out, const struct stat& st) {
  out.exists = true;
  out.is_dir = S_ISDIR(st.st_mode);
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.mode = st.st_mode;
}

// The last component in its directory, as found by match_entry.
bool resolve_last(const std::string& dir, const std::string& name, bool for_create, DosResolved& out,
                  const struct stat* dir_st, bool exact_none) {
  std::string stored;
  EntrySeen seen;
  if (match_entry(dir, name, stored, seen, dir_st, exact_none) && seen.found) {
    out.host = dir + "/" + stored;
    take_entry(out, seen.st);
    out.link_known = seen.link_known;
    out.is_link = seen.is_link;
    return true;
  }
  out.host = dir + "/" + name;
  // The name as spelt had no entry: nothing there to be a link.
  out.link_known = seen.exact_none;
  if (!for_create) return dos_fail(DOSERR_FILE_NOT_FOUND);
  return true;
}

}  // namespace

bool dos_resolve_components(int drive, const std::vector<std::string>& comps, size_t count,
                            std::string& host_dir) {
  struct stat st;
  return resolve_dir(drive, comps, count, host_dir, st);
}

bool dos_resolve(const std::string& dos_path, bool for_create, DosResolved& out) {
  out = DosResolved{};
  DosParsedPath parsed;
  if (!dos_parse_path(dos_path, parsed)) return false;
  struct stat st;
  if (parsed.host_literal) {
    out.host = parsed.host_path;
    if (::stat(out.host.c_str(), &st) == 0) {
      take_entry(out, st);
    } else if (!for_create || !is_dir(fs::path(out.host).parent_path().string())) {
      uint16_t code = for_create ? static_cast<uint16_t>(DOSERR_PATH_NOT_FOUND) : dos_code_from_errno(errno);
      return dos_fail(code);
    }
    return true;
  }
  out.drive = parsed.drive;
  const auto& comps = parsed.components;
  size_t parents = comps.empty() ? 0 : comps.size() - 1;
  if (!comps.empty() && drives[parsed.drive].mapped &&
      (parents == 0 || find_memo(parsed.drive, join(comps, parents)) == nullptr)) {
    // The whole path as spelt first: an entry found proves every directory
    // above it as resolve_dir's stat would; a missing one costs the stat of
    // its directory, which the name index needs anyway.
    std::string dir = drives[parsed.drive].root;
    for (size_t i = 0; i < parents; ++i) dir += "/" + comps[i];
    std::string exact = dir + "/" + comps.back();
    Probe p = probe(exact, st);
    if (p == Probe::ENTRY || p == Probe::LINK) {
      out.read_only_drive = drives[parsed.drive].read_only;
      out.host = std::move(exact);
      take_entry(out, st);
      out.link_known = true;
      out.is_link = p == Probe::LINK;
      return true;
    }
    if (p == Probe::NONE && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      out.read_only_drive = drives[parsed.drive].read_only;
      return resolve_last(dir, comps.back(), for_create, out, &st, true);
    }
  }
  std::string dir;
  if (!resolve_dir(parsed.drive, comps, parents, dir, st)) return false;
  out.read_only_drive = drives[parsed.drive].read_only;
  if (comps.empty()) {
    out.host = dir;
    take_entry(out, st);
    return true;
  }
  return resolve_last(dir, comps.back(), for_create, out, &st, false);
}

bool dos_check_writable(const DosResolved& r) {
  if (r.drive < 0) return true;
  for (int attempt = 0; drives[r.drive].read_only; ++attempt)
    if (!dos_critical(DOSERR_WRITE_PROTECT, r.drive, true, attempt)) return false;
  return true;
}

std::optional<std::string> dos_full_path(const std::string& dos_path) {
  DosParsedPath parsed;
  if (!dos_parse_path(dos_path, parsed)) return std::nullopt;
  if (parsed.host_literal) return dos_path;
  if (!drives[parsed.drive].mapped) {
    dos_fail(DOSERR_INVALID_DRIVE);
    return std::nullopt;
  }
  std::string out = std::string(1, static_cast<char>('A' + parsed.drive)) + ":\\";
  return out + dos_upper(join(parsed.components, parsed.components.size()));
}

std::optional<std::string> dos_host_path(const std::string& dos_path, bool for_create) {
  DosResolved r;
  if (!dos_resolve(dos_path, for_create, r)) return std::nullopt;
  return r.host;
}

std::optional<std::string> dos_from_host_path(const std::string& host_path) {
  dos_ensure_init();
  fs::path wanted = fs::path(canonical_or_self(absolute_host(host_path)));
  int best = -1;
  size_t best_len = 0;
  std::string best_rel;
  for (int d = 0; d < DRIVE_COUNT; ++d) {
    if (!drives[d].mapped) continue;
    fs::path root = fs::path(canonical_or_self(drives[d].root));
    fs::path rel = wanted.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") continue;
    if (root.string().size() >= best_len) {
      best = d;
      best_len = root.string().size();
      best_rel = rel.string();
    }
  }
  if (best < 0) return std::nullopt;
  std::vector<std::string> comps;
  for (const auto& part : fs::path(best_rel)) {
    std::string c = part.string();
    if (c == "." || c.empty()) continue;
    if (!valid_component(c, false)) return std::nullopt;
    comps.push_back(c);
  }
  std::string dir = join(comps, comps.empty() ? 0 : comps.size() - 1);
  std::string out = std::string(1, static_cast<char>('A' + best)) + ":\\" + join(comps, comps.size());
  if (static_cast<int>(dir.size()) >= DOS_MAX_DIR || static_cast<int>(out.size()) >= DOS_MAX_PATH)
    return std::nullopt;
  return out;
}

std::string dos_command_line_name(const std::string& arg) {
  dos_ensure_init();
  if (arg.empty()) return arg;
  bool has_drive = arg.size() >= 2 && arg[1] == ':' && drive_letter(arg[0]) >= 0;
  if (has_drive || arg.find('\\') != std::string::npos) return arg;
  bool linux_form = arg.find('/') != std::string::npos;
  if (!linux_form && arg != "." && arg != "..") {
    std::string name = arg;
    if (name.back() == '.' && name.find('.') == name.size() - 1) name.pop_back();
    linux_form = !valid_component(name, true);
  }
  if (!linux_form) return arg;
  std::string host = absolute_host(arg);
  if (auto dos = dos_from_host_path(host)) return *dos;
  std::string dir = fs::path(host).parent_path().string();
  if (std::find(literal_dirs.begin(), literal_dirs.end(), dir) == literal_dirs.end())
    literal_dirs.push_back(dir);
  return std::string(DOS_HOST_PREFIX) + host;
}

bool dos_valid_name(const std::string& component) { return valid_component(component, false); }

bool dos_valid_pattern(const std::string& component) { return valid_component(component, true); }

DosPathParts dos_split_path(const std::string& dos_path) {
  DosPathParts parts;
  std::string rest = dos_path;
  if (rest.rfind(DOS_HOST_PREFIX, 0) != 0 && rest.size() >= 2 && rest[1] == ':') {
    parts.drive = rest.substr(0, 2);
    rest = rest.substr(2);
  }
  size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    parts.dir = rest.substr(0, slash + 1);
    rest = rest.substr(slash + 1);
  }
  size_t dot = rest.find_last_of('.');
  if (dot != std::string::npos) {
    parts.ext = rest.substr(dot);
    rest = rest.substr(0, dot);
  }
  parts.name = rest;
  return parts;
}
