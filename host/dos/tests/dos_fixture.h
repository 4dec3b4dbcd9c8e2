// A temporary DOS world: C: and A: mapped to fresh host directories.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "host/dos/dos_error.h"

// dos_child started directly with `args` and the host's child environment,
// so a test can signal it mid-run. A pipe joins the test to the child's
// descriptor `child_fd` (0: the test writes its stdin, kept open; 1: the test
// reads its stdout); the other standard stream goes to /dev/null. The test's
// end of the pipe goes to `*test_end`. Returns the pid, or -1.
pid_t start_dos_child(const std::vector<std::string>& args, int child_fd, int* test_end);

// A critical-error hook that counts its calls, keeps the last record and
// answers fail.
extern int critical_calls;
extern DosCriticalError critical_seen;
DosCriticalAnswer record_and_fail(const DosCriticalError& e);

struct DosWorld : ::testing::Test {
  std::string root;  // host directory holding c/ and a/
  void SetUp() override;
  void TearDown() override;
  std::string host(const std::string& rel) const { return root + "/" + rel; }
  void write_host(const std::string& rel, const std::string& content) const;
  std::string read_host(const std::string& rel) const;
  bool host_exists(const std::string& rel) const;
};
