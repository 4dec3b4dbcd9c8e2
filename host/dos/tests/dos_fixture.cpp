/*
 * Gives each test its own temporary DOS drives, and starts child processes joined to the test by a
 * pipe. SetUp builds a fresh host tree and resets the drive map, critical hook and printer target,
 * which outlive a single test; TearDown closes the printer before deleting the tree. The file
 * helpers use host paths directly, so a test can prepare or check files without the DOS calls.
 */
#include "host/dos/tests/dos_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/dos/dos.h"
#include "host/dos/internal/dos_internal.h"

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
  // critical_seen is not reset, so its content counts only once critical_calls is above zero.
  critical_calls = 0;
  dos_set_free_space(2, -1);
  printer_set_target(root + "/printer.out");
  dos_clear_error();
}

void DosWorld::TearDown() {
  printer_close();
  dos_set_critical_hook(nullptr);
  std::error_code ec;
  // Owner rights are added to an entry before the walk enters it, so directories a test locked can
  // still be emptied.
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

pid_t start_dos_child(const std::vector<std::string>& args, int child_fd, int* test_end) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> env = dos_child_environment();
  std::vector<char*> envp, argv;
  // These pointers refer into the strings of env, so env must not change from here to execve; the
  // same holds for words and argv.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {DOS_CHILD_PATH};
  words.insert(words.end(), args.begin(), args.end());
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // With child_fd 0 the child reads fds[0] and the test keeps the write end, fds[1]; with 1 the
  // ends swap.
  const int child_end = child_fd == 0 ? fds[0] : fds[1];
  const int kept_end = child_fd == 0 ? fds[1] : fds[0];
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(child_end, child_fd);
    ::dup2(::open("/dev/null", child_fd == 0 ? O_WRONLY : O_RDONLY), 1 - child_fd);
    ::close(kept_end);
    ::execve(words[0].c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(child_end);
  if (pid < 0) {
    ::close(kept_end);
    return -1;
  }
  *test_end = kept_end;
  return pid;
}
