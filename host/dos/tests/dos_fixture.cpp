#include "host/dos/tests/dos_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/dos/dos.h"

namespace fs = std::filesystem;

int critical_calls = 0;
DosCriticalError critical_seen;

DosCriticalAnswer record_and_fail(const DosCriticalError& e) {
  ++critical_calls;
  critical_seen = e;
  return DOSCRIT_FAIL;
}

void DosWorld::SetUp() {
  char tmpl[] = "/tmp/dos_test_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  root = tmpl;
  fs::create_directories(root + "/c");
  fs::create_directories(root + "/a");
  for (int d = 0; d < 26; ++d) dos_unmap_drive(d);
  dos_map_drive(2, root + "/c");
  dos_map_drive(0, root + "/a");
  ASSERT_TRUE(dos_set_drive(2));
  dos_set_critical_hook(nullptr);
  critical_calls = 0;
  dos_set_free_space(2, -1);
  printer_set_target(root + "/printer.out");
  dos_clear_error();
}

void DosWorld::TearDown() {
  printer_close();
  dos_set_critical_hook(nullptr);
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(root, ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

void DosWorld::write_host(const std::string& rel, const std::string& content) const {
  fs::create_directories(fs::path(host(rel)).parent_path());
  std::ofstream out(host(rel), std::ios::binary);
  out << content;
}

std::string DosWorld::read_host(const std::string& rel) const {
  std::ifstream in(host(rel), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DosWorld::host_exists(const std::string& rel) const { return fs::exists(host(rel)); }
