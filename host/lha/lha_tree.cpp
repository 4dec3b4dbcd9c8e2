/*
 * Finds or makes the host path for a member's DOS components and puts finished files there.
 * lha_tree_write has lha_tree_dir make the parent directories first, and both look names up in the
 * listings kept in the tree. As a listing is read only once, each name created must be entered in
 * it, or later members would not find it.
 */
#include "host/lha/internal/lha_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"

namespace {

// The reference stays good while other directories are added, since a map does not move its
// elements. A directory that cannot be opened is kept as an empty listing.
std::map<std::string, std::string>& entries_of(LhaTree& tree, const std::string& host_dir) {
  auto it = tree.entries.find(host_dir);
  if (it != tree.entries.end()) return it->second;
  auto& names = tree.entries[host_dir];
  if (DIR* d = ::opendir(host_dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (!dos_valid_name(n)) continue;
      std::string key = dos_upper(n);
      auto found = names.find(key);
      // Of names differing only in case the first in order wins, as the
      // DOS view resolves them.
      if (found == names.end() || n < found->second) names[key] = n;
    }
    ::closedir(d);
  }
  return names;
}

// The stored name for a component, or the upper-case name when new.
std::string stored_name(LhaTree& tree, const std::string& host_dir, const std::string& comp,
                        bool& exists) {
  auto& names = entries_of(tree, host_dir);
  std::string key = dos_upper(comp);
  auto it = names.find(key);
  // This speaks for the listing alone, so callers still ask the disk.
  exists = it != names.end();
  return exists ? it->second : key;
}

}  // namespace

bool lha_tree_dir(LhaTree& tree, const std::vector<std::string>& comps, size_t count,
                  std::string& host_dir, std::string& why) {
  std::string dir = tree.root;
  for (size_t i = 0; i < count; ++i) {
    bool exists;
    std::string name = stored_name(tree, dir, comps[i], exists);
    std::string next = dir + "/" + name;
    struct stat st;
    // stat follows links, so a link to a directory counts as a directory. A listed name that has
    // since gone from the disk is made again.
    if (exists && ::stat(next.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return why = "a file is in the way of directory " + name, false;
    } else {
      if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST)
        return why = "cannot make directory " + name + ": " + std::strerror(errno), false;
      entries_of(tree, dir)[dos_upper(name)] = name;
    }
    dir = next;
  }
  host_dir = dir;
  return true;
}

bool lha_tree_write(LhaTree& tree, const std::vector<std::string>& comps,
                    const std::function<bool(int handle, std::string& why)>& fill, std::string& why) {
  std::string dir;
  // All but the last component are directories: for SUB\A.TXT only SUB is made.
  if (!lha_tree_dir(tree, comps, comps.size() - 1, dir, why)) return false;
  bool exists;
  // An existing "readme.txt" keeps its spelling and is replaced by README.TXT, instead of both
  // standing side by side.
  std::string name = stored_name(tree, dir, comps.back(), exists);
  std::string final_host = dir + "/" + name;
  struct stat st;
  // lstat looks at the link itself, so neither test below applies to what it points to.
  if (exists && ::lstat(final_host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return why = "a directory has its name", false;
    // Read-only as DOS sees it: the owner may not write (a link is replaced).
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return why = "the file there is read-only", false;
  }
  std::string companion;
  int slot = -1;
  int handle = dos_host_companion_open(dir, tree.drive, companion, slot);
  if (handle < 0) return why = "cannot create a file in its directory", false;
  // On failure `fill` has given the reason in `why`, which is passed on as it is.
  if (!fill(handle, why)) {
    dos_host_companion_done(slot, "");
    return false;
  }
  if (!dos_host_companion_done(slot, final_host)) return why = "cannot write or put the file in place", false;
  // Entered only once the file is in place, so a failed member leaves no name in the listing.
  entries_of(tree, dir)[dos_upper(name)] = name;
  return true;
}
