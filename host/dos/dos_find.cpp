// Directory search over the DOS view of a host directory.
#include "host/dos/dos_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"

// Snapshot of the matches, filled once by dos_find_first. Copies of a DosFindData share it through
// the pointer, so advancing one copy advances them all.
struct DosFindState {
  std::vector<DosFindData> entries;
  size_t next = 0;
};

namespace {

// Read-only and archive are left out, so those bits never keep an entry from being returned.
constexpr uint8_t SPECIAL_BITS = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;

// Name as the eleven blank-padded characters of a directory entry.
void to_fcb(const std::string& name, char out[11], bool pattern) {
  std::fill(out, out + 11, ' ');
  std::string base = name, ext;
  // Splitting at the first dot would leave these two an empty base, so they stay whole in the base
  // field.
  if (name != "." && name != "..") {
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
      base = name.substr(0, dot);
      ext = name.substr(dot + 1);
    }
  }
  auto put = [&](const std::string& part, char* field, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      char c = part[i];
      if (pattern && c == '*') {
        std::fill(field + i, field + width, '?');
        return;
      }
      field[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  };
  put(base, out, 8);
  put(ext, out + 8, 3);
}

DosFindData make_entry(const std::string& name, const std::string& host, const struct stat& st) {
  DosFindData d;
  d.name = name;
  d.attributes = dos_host_attributes(host, st);
  d.size = S_ISDIR(st.st_mode) ? 0
           : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  dos_pack_time(st.st_mtime, d.date, d.time);
  return d;
}

bool take_next(DosFindData& found) {
  std::shared_ptr<DosFindState> state = found.state;
  if (!state || state->next >= state->entries.size()) return dos_fail(DOSERR_NO_MORE_FILES);
  DosFindData d = state->entries[state->next++];
  // The stored entries carry no state pointer; one kept inside the list would make the state own
  // itself and never be freed.
  d.state = state;
  found = d;
  return true;
}

}  // namespace

// A '?' also matches the blank padding, so "A?.TXT" finds "A.TXT", while "*" alone has a blank
// extension and finds only names without one.
bool dos_wildcard_match(const std::string& pattern, const std::string& name) {
  char p[11], n[11];
  to_fcb(pattern, p, true);
  to_fcb(name, n, false);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

bool dos_find_first(const std::string& pattern, uint8_t attributes, DosFindData& found) {
  found = DosFindData{};
  DosParsedPath parsed;
  if (!dos_parse_path(pattern, parsed, true)) return false;
  if (parsed.host_literal || parsed.components.empty()) return dos_fail(DOSERR_NO_MORE_FILES);
  std::string dir;
  const auto& comps = parsed.components;
  if (!dos_resolve_components(parsed.drive, comps, comps.size() - 1, dir)) return false;
  auto state = std::make_shared<DosFindState>();
  // Only the volume bit by itself ends here; combined with other bits it goes through the normal
  // search.
  if (attributes == DOS_ATTR_VOLUME) {
    found.state = state;  // no volume labels on host drives
    return take_next(found);
  }
  const std::string& mask = comps.back();
  std::vector<std::string> names;
  if (comps.size() > 1) {
    names.push_back(".");
    names.push_back("..");
  }
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == ".." || !dos_valid_name(n)) continue;
      names.push_back(n);
    }
    ::closedir(d);
  } else {
    return dos_fail(DOSERR_PATH_NOT_FOUND);
  }
  // The dot entries stay in front. Names differing only in case can coexist on the host, so the
  // exact spelling breaks the tie.
  std::stable_sort(names.begin() + (comps.size() > 1 ? 2 : 0), names.end(),
                   [](const std::string& a, const std::string& b) {
                     std::string ua = dos_upper(a), ub = dos_upper(b);
                     return ua != ub ? ua < ub : a < b;
                   });
  for (const std::string& n : names) {
    if (!dos_wildcard_match(mask, n)) continue;
    std::string host = n == "." ? dir : n == ".." ? dir + "/.." : dir + "/" + n;
    struct stat st;
    // Links are followed, so one that points to nothing is skipped, as is a file deleted since the
    // directory was read.
    if (::stat(host.c_str(), &st) != 0) continue;
    DosFindData entry = make_entry(n, host, st);
    // Every special bit must be asked for: a hidden directory (0x12) searched with 0x10 leaves
    // 0x02 and is skipped.
    if ((entry.attributes & SPECIAL_BITS & ~attributes) != 0) continue;
    state->entries.push_back(entry);
  }
  found.state = state;
  return take_next(found);
}

bool dos_find_next(DosFindData& found) { return take_next(found); }
