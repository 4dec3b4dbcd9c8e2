// The target tree of an extraction: directory entries read once per
// directory and kept, so finding a member's name never scans the directory
// again. Inside the archiver only.
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/lha/internal/lha_tree.h is inside the host layer; programs use host/lha/lha.h"
#endif
#include <functional>
#include <map>
#include <string>
#include <vector>

struct LhaTree {
  std::string root;  // host directory of the target
  int drive = -1;    // its DOS drive (0 = A:), -1 outside the map
  // Per host directory: upper-case DOS name -> name as stored.
  std::map<std::string, std::map<std::string, std::string>> entries;
};

// Host directory of the first `count` components below the root, made
// (upper-case) where missing. False with `why` set.
bool lha_tree_dir(LhaTree& tree, const std::vector<std::string>& comps, size_t count,
                  std::string& host_dir, std::string& why);

// Writes one file under a companion name and puts it in place when `fill`
// succeeded: a link at the name is replaced, never written through. `fill`
// writes the data to the descriptor and says whether it was complete and
// checked; otherwise nothing changes at the name.
bool lha_tree_write(LhaTree& tree, const std::vector<std::string>& comps,
                    const std::function<bool(int handle, std::string& why)>& fill, std::string& why);
