#include <gtest/gtest.h>

#include "textui_list.h"

TEST(LinkedList, EmptyPlaceholder) {
  LinkedList list;
  EXPECT_EQ(list.count, 0);
}
