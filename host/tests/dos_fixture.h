// A temporary DOS world: C: and A: mapped to fresh host directories.
#pragma once
#include <gtest/gtest.h>

#include <string>

struct DosWorld : ::testing::Test {
  std::string root;  // host directory holding c/ and a/
  void SetUp() override;
  void TearDown() override;
  std::string host(const std::string& rel) const { return root + "/" + rel; }
  void write_host(const std::string& rel, const std::string& content) const;
  std::string read_host(const std::string& rel) const;
  bool host_exists(const std::string& rel) const;
};
