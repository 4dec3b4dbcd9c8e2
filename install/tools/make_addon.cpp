// Writes the add-on diskette of the sample distribution set: for every
// description file NAME.DOC of the source directory, the file itself and
// the stored archive NAME.LZH of the directory NAME beside it.
//   make_addon DISK_DIR SOURCE_DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "install/install_archive_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t STAMP_DATE = ((2026 - 1980) << 9) | (12 << 5) | 27;
constexpr uint16_t STAMP_TIME = 12 << 11;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Member names with '\' between directories, in a stable order.
std::vector<std::pair<std::string, fs::path>> members(const fs::path& dir) {
  std::vector<std::pair<std::string, fs::path>> list;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string name = fs::relative(e.path(), dir).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    list.push_back({name, e.path()});
  }
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_addon DISK_DIR SOURCE_DIR\n");
    return 2;
  }
  dos_startup(argc, argv);
  const fs::path disk = fs::absolute(argv[1]), source = fs::absolute(argv[2]);
  fs::create_directories(disk);
  dos_map_drive(1, disk.string());
  for (auto& e : fs::directory_iterator(source)) {
    if (!e.is_regular_file() || e.path().extension() != ".DOC") continue;
    const std::string base = e.path().stem().string();
    fs::copy_file(e.path(), disk / e.path().filename(), fs::copy_options::overwrite_existing);
    ArchiveWriter w;
    const std::string name = "B:\\" + base + ".LZH";
    bool ok = w.open(name);
    for (auto& [member, path] : members(source / base)) ok = ok && w.add(member, slurp(path), STAMP_DATE, STAMP_TIME);
    if (!ok || !w.close()) {
      std::fprintf(stderr, "make_addon: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
