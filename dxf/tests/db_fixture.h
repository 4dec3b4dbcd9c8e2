// A drawing database on a heap in memory: roomy, or tight enough (small
// pages, four buffers) that every walk crosses the swap file.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "dxf/core/drawing_db.h"
#include "dxf/tests/memory_swap.h"
#include "dxf/core/settings.h"

class DatabaseTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::strcpy(translator_settings.work_dir, "C:\\WORK\\");
    bool tight = GetParam();
    ASSERT_TRUE(tight ? start_test_heap(1, 3000, 4) : start_test_heap(24, 200, 0));
    ASSERT_EQ(db_reset(), 1);
  }
  void TearDown() override { stop_test_heap(); }
  bool tight() const { return GetParam(); }
};

inline std::string heap_mode_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "FourBuffers" : "Resident";
}
