// Drive map, current directories and DOS names over host directories.
#include "host/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

bool dos_match_entry(const std::string& host_dir, const std::string& name, std::string& stored) {
  struct stat st;
  std::string exact = host_dir + "/" + name;
  if (::stat(exact.c_str(), &st) == 0) {
    stored = name;
    return true;
  }
  DIR* dir = ::opendir(host_dir.c_str());
  if (dir == nullptr) return false;
  std::string wanted = dos_upper(name);
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (entry.size() != wanted.size() || dos_upper(entry) != wanted) continue;
    if (!valid_component(entry, false)) continue;
    if (!found || entry < stored) stored = entry;
    found = true;
  }
  ::closedir(dir);
  return found;
}

bool dos_resolve_components(int drive, const std::vector<std::string>& comps, size_t count,
                            std::string& host_dir) {
  for (int attempt = 0;; ++attempt) {
    if (drive >= 0 && drive < DRIVE_COUNT && drives[drive].mapped && is_dir(drives[drive].root))
      break;
    if (!dos_critical(DOSERR_DRIVE_NOT_READY, drive, false, attempt)) return false;
  }
  std::string host = drives[drive].root;
  for (size_t i = 0; i < count; ++i) {
    std::string stored;
    if (!dos_match_entry(host, comps[i], stored)) return dos_fail(DOSERR_PATH_NOT_FOUND);
    host += "/" + stored;
    if (!is_dir(host)) return dos_fail(DOSERR_PATH_NOT_FOUND);
  }
  host_dir = host;
  return true;
}

bool dos_resolve(const std::string& dos_path, bool for_create, DosResolved& out) {
  out = DosResolved{};
  DosParsedPath parsed;
  if (!dos_parse_path(dos_path, parsed)) return false;
  struct stat st;
  if (parsed.host_literal) {
    out.host = parsed.host_path;
    if (::stat(out.host.c_str(), &st) == 0) {
      out.exists = true;
      out.is_dir = S_ISDIR(st.st_mode);
    } else if (!for_create || !is_dir(fs::path(out.host).parent_path().string())) {
      uint16_t code = for_create ? static_cast<uint16_t>(DOSERR_PATH_NOT_FOUND) : dos_code_from_errno(errno);
      return dos_fail(code);
    }
    return true;
  }
  out.drive = parsed.drive;
  const auto& comps = parsed.components;
  std::string dir;
  size_t parents = comps.empty() ? 0 : comps.size() - 1;
  if (!dos_resolve_components(parsed.drive, comps, parents, dir)) return false;
  out.read_only_drive = drives[parsed.drive].read_only;
  if (comps.empty()) {
    out.host = dir;
    out.exists = true;
    out.is_dir = true;
    return true;
  }
  std::string stored;
  if (dos_match_entry(dir, comps.back(), stored)) {
    out.host = dir + "/" + stored;
    out.exists = ::stat(out.host.c_str(), &st) == 0;
    out.is_dir = out.exists && S_ISDIR(st.st_mode);
    if (out.exists) return true;
  }
  out.host = dir + "/" + comps.back();
  if (!for_create) return dos_fail(DOSERR_FILE_NOT_FOUND);
  return true;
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
