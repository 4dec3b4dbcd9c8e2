// A temporary DOS world: C: and A: mapped to fresh host directories.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/dos/dos_error.h"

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
