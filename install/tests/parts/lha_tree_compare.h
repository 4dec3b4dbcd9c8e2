// Trees extracted by lhasa and by our stand-in, compared by name without
// case and by bytes.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/tmux_session.h"

inline std::string tree_upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Relative path (upper case, '/') -> bytes; directories as "<dir>".
inline std::map<std::string, std::string> tree_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string rel = tree_upper(std::filesystem::relative(e.path(), dir).string());
    if (e.is_directory()) {
      out[rel] = "<dir>";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out[rel] = ss.str();
  }
  return out;
}

using tmux_driver::run_argv;

// lhasa's extraction of an archive into a fresh `dir`.
inline std::map<std::string, std::string> lhasa_tree(const std::string& archive, const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (run_argv({"lhasa", "xq2fw=" + dir, archive}) != 0) return {};
  return tree_of(dir);
}
