/*
 * Checks a heap whose blocks live in fixed-size pages, with a limited number of page buffers and a
 * swap device held in memory. Each test starts or configures the heap, allocates by handle, and
 * then looks at the page order, flags and counters, or at the device's record of files and
 * failures. Tests with two buffers fill three or more pages, so that reaching one page pushes
 * another out. The settings and the device are shared state: sizes must be set before the heap
 * starts, and the fixture stops it after each test. The last test runs random operations against a
 * plain map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "dxf/tests/memory_swap.h"
#include "dxf/core/settings.h"
#include "dxf/core/vheap.h"

namespace {

// A handle holds the page id in its low half and the byte offset of the data in its high half:
// 0x00040001 is offset 4 in page 1, just behind the block's 4-byte head.
uint16_t page_of(HeapHandle h) { return static_cast<uint16_t>(h & 0xFFFF); }
uint16_t offset_of(HeapHandle h) { return static_cast<uint16_t>(h >> 16); }

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { std::strcpy(translator_settings.work_dir, "C:\\WORK\\"); }
  void TearDown() override { stop_test_heap(); }
  void fill(HeapHandle h, size_t n, unsigned char seed) {
    std::vector<unsigned char> bytes(n);
    // A step of 7 gives 256 different values before the pattern repeats, so data shifted by a few
    // bytes or taken from a block with another seed is noticed.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
    ASSERT_EQ(vh_write(h, bytes.data(), n), 1);
  }
  bool holds(HeapHandle h, size_t n, unsigned char seed) {
    std::vector<unsigned char> bytes(n);
    if (!vh_read(h, bytes.data(), n)) return false;
    for (size_t i = 0; i < n; ++i)
      if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
    return true;
  }
  // Pages 1, 2 and 3, each one block filled from seed + i; with two buffers
  // page 1 goes to the swap file.
  void three_full_pages(HeapHandle h[3], unsigned char seed) {
    for (int i = 0; i < 3; ++i) {
      // 1020 bytes and the 4-byte head make 1024, a whole 1 KB page, so the next allocation needs
      // a new one.
      h[i] = vh_alloc(1020);
      ASSERT_NE(h[i], HEAP_NULL);
      fill(h[i], 1020, static_cast<unsigned char>(seed + i));
    }
  }
  // Page ids from the most to the least recently used, including pages that are out of memory.
  std::vector<uint16_t> order() {
    uint16_t ids[64];
    int n = vh_page_order(ids, 64);
    return std::vector<uint16_t>(ids, ids + n);
  }
};

TEST_F(HeapTest, RequestSizesAndPageFit) {
  ASSERT_TRUE(start_test_heap(24, 4, 0));
  EXPECT_EQ(vh_alloc(0), HEAP_NULL);
  // One byte more than the 24576-byte page can hold beside the head.
  EXPECT_EQ(vh_alloc(24573), HEAP_NULL);
  EXPECT_EQ(vh_alloc(65532), HEAP_NULL);
  // Adding the 4-byte head to 0xFFFFFFFC gives 0 in 32 bits. The size must be refused before that
  // sum, or a huge request would pass as a tiny one.
  for (uint32_t wraps : {0xFFFFFFFCu, 0xFFFFFFFEu, 0xFFFFFFFFu}) EXPECT_EQ(vh_alloc(wraps), HEAP_NULL);
  HeapHandle small = vh_alloc(4);
  EXPECT_EQ(page_of(small), 1);
  EXPECT_EQ(offset_of(small), 4);
  HeapHandle next = vh_alloc(1);
  EXPECT_EQ(offset_of(next), 12);  // the 4-byte request took an 8-byte block
  HeapHandle whole = vh_alloc(24572);
  EXPECT_EQ(page_of(whole), 2);  // a fresh page, taken whole
  EXPECT_EQ(offset_of(whole), 4);
  EXPECT_EQ(vh_check_heap(), 1);
}

// The two guards stay allocated so that the freed blocks cannot merge with each other or with the
// free tail; the holes of 16 and 24 bytes remain separate.
TEST_F(HeapTest, FirstFitTakesWholeOrSplits) {
  ASSERT_TRUE(start_test_heap(1, 4, 0));
  HeapHandle a = vh_alloc(12);  // block of 16 at 0
  HeapHandle guard1 = vh_alloc(4);
  HeapHandle b = vh_alloc(20);  // block of 24 at 24
  HeapHandle guard2 = vh_alloc(4);
  ASSERT_TRUE(a && guard1 && b && guard2);
  ASSERT_EQ(vh_free(a), 1);
  ASSERT_EQ(vh_free(b), 1);
  // 16 bytes asked as 12: the 16-byte block goes whole.
  EXPECT_EQ(vh_alloc(12), a);
  // 8 bytes (a block of 16) from the 24-byte block: split, 8 stay free in place.
  HeapHandle split = vh_alloc(8);
  // The new block is cut from the front of the hole, hence the same handle as b. Of the 24 bytes
  // at 24, the block takes 24 to 39 and leaves 40 to 47, whose data offset is 44, that is 28 + 16.
  EXPECT_EQ(split, b);
  EXPECT_EQ(offset_of(vh_alloc(4)), offset_of(b) + 16);
  EXPECT_EQ(vh_check_heap(), 1);
}

TEST_F(HeapTest, NeighboursMergeInEitherOrder) {
  // The first pass frees the lower block first and the second pass the upper one, so merging is
  // tried with the free neighbour on either side.
  for (int reverse = 0; reverse < 2; ++reverse) {
    ASSERT_TRUE(start_test_heap(1, 4, 0));
    HeapHandle a = vh_alloc(12), b = vh_alloc(20), guard = vh_alloc(4);
    ASSERT_TRUE(a && b && guard);
    ASSERT_EQ(vh_free(reverse ? b : a), 1);
    ASSERT_EQ(vh_free(reverse ? a : b), 1);
    EXPECT_EQ(vh_check_heap(), 1);
    // One free block of 16 + 24 = 40 bytes in front of the guard.
    EXPECT_EQ(vh_alloc(36), a) << reverse;
    EXPECT_EQ(vh_check_heap(), 1);
  }
}

TEST_F(HeapTest, FreeingTwiceOrAStrangeHandleFails) {
  ASSERT_TRUE(start_test_heap(1, 4, 0));
  HeapHandle a = vh_alloc(12), b = vh_alloc(12);
  ASSERT_EQ(vh_free(a), 1);
  EXPECT_EQ(vh_free(a), 0);
  EXPECT_EQ(vh_free(b + (8u << 16)), 0);  // inside the free tail
  EXPECT_EQ(vh_free(HEAP_NULL), 0);
  EXPECT_EQ(vh_free(0x00040009), 0);  // no page 9
  EXPECT_EQ(vh_check_heap(), 1);
  char big[64];
  // The size is checked against the block, not the page: 64 bytes would fit in the page but not in
  // a block asked as 12.
  EXPECT_EQ(vh_read(b, big, sizeof big), 0);  // more than the block holds
  EXPECT_EQ(vh_read(b, big, 12), 1);
}

// Traces which page leaves memory at each access and whether it has to be written. A page is
// written when it has no current copy in the swap file, and is simply dropped otherwise.
TEST_F(HeapTest, EvictionWritesLeastRecentlyUsedAndSkipsCurrentCopies) {
  ASSERT_TRUE(start_test_heap(1, 8, 2));
  HeapHandle a[3];
  three_full_pages(a, 1);
  HeapHandle a1 = a[0], a2 = a[1], a3 = a[2];
  EXPECT_EQ(vh_page_flags(1), PAGE_HAS_COPY);
  // The list is not split by residence: page 1, just written out, stands second, ahead of page 2,
  // which is still in memory. The next eviction therefore picks the last resident page in the
  // list, page 2.
  EXPECT_EQ(order(), (std::vector<uint16_t>{3, 1, 2}));
  EXPECT_EQ(vh_stats().swap_writes, 1);

  EXPECT_TRUE(holds(a1, 1020, 1));  // evicts page 2, reads page 1 into its buffer
  EXPECT_EQ(order(), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(vh_page_flags(1), PAGE_IN_MEMORY | PAGE_HAS_COPY);
  EXPECT_EQ(vh_page_flags(2), PAGE_HAS_COPY);
  EXPECT_EQ(vh_stats().swap_reads, 1);
  EXPECT_EQ(vh_stats().swap_writes, 2);

  EXPECT_TRUE(holds(a2, 1020, 2));  // page 3 (never written) goes to slot 2
  EXPECT_EQ(vh_stats().swap_writes, 3);
  // Three pages have been out once, each in its own slot. Writing a page again would reuse its
  // slot.
  EXPECT_EQ(vh_stats().slots_used, 3);
  EXPECT_TRUE(holds(a3, 1020, 3));  // page 1's copy is current: dropped unwritten
  EXPECT_EQ(vh_stats().swap_writes, 3);
  EXPECT_EQ(vh_stats().swap_reads, 3);
  // Page 1 was dropped without a write and keeps its place at the end, whereas the pages written
  // out earlier moved up to second place.
  EXPECT_EQ(order(), (std::vector<uint16_t>{3, 2, 1}));
  EXPECT_EQ(vh_stats().resident_pages, 2);
}

// An allocation changes block heads inside the page even when nobody writes through the new
// handle, so it must make the swap copy stale as a write does.
TEST_F(HeapTest, AllocationIntoAPageReadBackIsNotLost) {
  ASSERT_TRUE(start_test_heap(1, 8, 2));
  HeapHandle s1 = vh_alloc(16);
  HeapHandle p2 = vh_alloc(1020), p3 = vh_alloc(1020);  // page 1 goes out
  ASSERT_TRUE(s1 && p2 && p3);
  ASSERT_NE(vh_lock(s1), nullptr);  // page 1 back, its copy current
  HeapHandle s2 = vh_alloc(16);     // no write through the handle
  ASSERT_EQ(page_of(s2), 1);
  // Locking does not pin a page: page 1 was locked above, yet these two locks push it out. A
  // pointer from vh_lock must not be kept across calls that may bring in another page.
  ASSERT_NE(vh_lock(p2), nullptr);
  ASSERT_NE(vh_lock(p3), nullptr);  // page 1 out again
  EXPECT_EQ(vh_page_flags(1), PAGE_HAS_COPY);
  HeapHandle s3 = vh_alloc(16);
  // Had page 1 been dropped as unchanged, its old copy would show the space of s2 as free, and the
  // same handle would be given out twice.
  EXPECT_NE(s3, s2);
  EXPECT_EQ(vh_check_heap(), 1);
}

TEST_F(HeapTest, FailedSwapWriteFailsTheAllocationAndKeepsTheData) {
  ASSERT_TRUE(start_test_heap(1, 8, 2));
  HeapHandle a1 = vh_alloc(1020), a2 = vh_alloc(1020);
  fill(a1, 1020, 11);
  fill(a2, 1020, 12);
  auto before = order();
  // The next single write to the swap device fails. The allocation needs page 1's buffer for page
  // 3, so it meets this failure.
  memory_swap.fail_writes = 1;
  EXPECT_EQ(vh_alloc(1020), HEAP_NULL);
  // A failed allocation must leave the page order and flags as they were; page 1 stays in memory
  // and dirty, since no good copy exists.
  EXPECT_EQ(order(), before);
  EXPECT_EQ(vh_page_flags(1), PAGE_IN_MEMORY | PAGE_DIRTY);
  EXPECT_TRUE(holds(a1, 1020, 11));
  HeapHandle a3 = vh_alloc(1020);  // the disk is back
  ASSERT_NE(a3, HEAP_NULL);
  // The failed attempt used up no page id: the next new page is 3, not 4.
  EXPECT_EQ(page_of(a3), 3);
  EXPECT_TRUE(holds(a1, 1020, 11));
  EXPECT_TRUE(holds(a2, 1020, 12));
}

TEST_F(HeapTest, FullDiskFailsTheAllocation) {
  ASSERT_TRUE(start_test_heap(1, 8, 2));
  // The first page written out takes bytes 0 to 1023. A second needs bytes 1024 to 2047, but the
  // device ends at 1124, so the write comes up short and must count as failed.
  memory_swap.capacity = 1024 + 100;  // room for one page and a bit
  HeapHandle a1 = vh_alloc(1020), a2 = vh_alloc(1020), a3 = vh_alloc(1020);
  ASSERT_TRUE(a1 && a2 && a3);
  fill(a2, 1020, 22);
  EXPECT_EQ(vh_alloc(1020), HEAP_NULL);  // page 2 would go to slot 1: short write
  EXPECT_TRUE(holds(a2, 1020, 22));
}

TEST_F(HeapTest, FailedSwapReadFailsTheLockNotTheData) {
  ASSERT_TRUE(start_test_heap(1, 8, 2));
  HeapHandle a[3];
  three_full_pages(a, 31);
  HeapHandle a1 = a[0], a2 = a[1], a3 = a[2];
  // The one failing read hits page 1 after a buffer has been sought for it. The checks below make
  // sure that neither page 1 nor the page that gave way is lost.
  memory_swap.fail_reads = 1;
  EXPECT_EQ(vh_lock(a1), nullptr);
  unsigned char byte;
  EXPECT_EQ(vh_read(a1, &byte, 1), 1);  // read again: the page comes in whole
  EXPECT_TRUE(holds(a1, 1020, 31));
  EXPECT_TRUE(holds(a2, 1020, 32));
  EXPECT_TRUE(holds(a3, 1020, 33));
  EXPECT_EQ(vh_check_heap(), 1);
}

TEST_F(HeapTest, ResetStartsPageIdsAgainAndFollowsTheWorkDrive) {
  ASSERT_TRUE(start_test_heap(1, 8, 2));
  std::string first = memory_swap.created;
  EXPECT_EQ(first.rfind("C:\\WORK\\ZB", 0), 0u);
  // Three full pages with two buffers use a swap slot, so the zero counts after the reset are a
  // real change.
  vh_alloc(1020);
  vh_alloc(1020);
  vh_alloc(1020);
  ASSERT_EQ(vh_reset(), 1);
  EXPECT_EQ(vh_stats().pages_made, 0);
  EXPECT_EQ(vh_stats().slots_used, 0);
  EXPECT_EQ(page_of(vh_alloc(8)), 1);
  EXPECT_EQ(memory_swap.create_calls, 1);  // same drive: same file
  std::strcpy(translator_settings.work_dir, "D:\\TMP\\");
  ASSERT_EQ(vh_reset(), 1);
  // Reset compares the drive of the work directory: a new drive means that the old file is deleted
  // and one is made in the new directory.
  EXPECT_EQ(memory_swap.deleted, first);
  EXPECT_EQ(memory_swap.created.rfind("D:\\TMP\\ZB", 0), 0u);
  vh_shutdown();
  EXPECT_FALSE(memory_swap.open);
  EXPECT_EQ(memory_swap.deleted, memory_swap.created);
}

TEST_F(HeapTest, SwapNameSkipsExistingFiles) {
  char name[9];
  vh_swap_name(4321, 0, name);
  EXPECT_STREQ(name, "ZBA04321");
  // The letter runs through A to Z before the number goes up: attempt 27 is 26 + 1, so the letter
  // is B and the number 4321 + 1.
  vh_swap_name(4321, 27, name);
  EXPECT_STREQ(name, "ZBB04322");
  vh_set_swap_name_seed(99);
  // The start is done by hand here so that the device already reports the occupied names when
  // vh_init looks for a free one.
  vh_shutdown();
  memory_swap = MemorySwap{};
  memory_swap.existing = {"C:\\WORK\\ZBA00099", "C:\\WORK\\ZBB00099"};
  vh_set_swap_device(&memory_swap_device);
  vh_set_page_size(1);
  vh_set_page_count(4);
  ASSERT_EQ(vh_init(), 1);
  EXPECT_EQ(memory_swap.created, "C:\\WORK\\ZBC00099");
  EXPECT_STREQ(vh_swap_path(), "C:\\WORK\\ZBC00099");
  EXPECT_EQ(vh_init(), 0);  // already started
}

TEST_F(HeapTest, BuffersAsMemoryAllows) {
  // Two 24 KB buffers take 48 KB and a third would make 72, so the 64 KB limit allows at most two
  // although 100 pages are asked for.
  vh_set_memory_limit(64 * 1024);  // the tables and a few 24 KB pages
  ASSERT_TRUE(start_test_heap(24, 100, 0));
  HeapStats s = vh_stats();
  EXPECT_GE(s.buffers, 1);
  EXPECT_LT(s.buffers, 3);
  HeapHandle h[4];
  // Four full pages with at most two buffers: the contents can only survive by going through the
  // swap device.
  for (int i = 0; i < 4; ++i) {
    h[i] = vh_alloc(24572);
    ASSERT_NE(h[i], HEAP_NULL);
    fill(h[i], 24572, static_cast<unsigned char>(i));
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(holds(h[i], 24572, static_cast<unsigned char>(i)));
  stop_test_heap();
  // Not even one page buffer fits in 100 bytes, so the start itself must fail.
  vh_set_memory_limit(100);
  EXPECT_FALSE(start_test_heap(24, 100, 0));
}

TEST_F(HeapTest, CallsBeforeTheStart) {
  stop_test_heap();
  memory_swap = MemorySwap{};
  vh_set_swap_device(&memory_swap_device);
  // Without a running heap these calls must fail or do nothing and must not start it; vh_alloc
  // further down is what starts it.
  EXPECT_EQ(vh_lock(0x00040001), nullptr);
  EXPECT_EQ(vh_free(0x00040001), 0);
  vh_mark_dirty(0x00040001);
  EXPECT_EQ(vh_check_heap(), 1);
  vh_set_page_count(4);
  HeapHandle h = vh_alloc(10);  // starts the heap
  // The first block of a fresh heap: page 1, data at offset 4.
  EXPECT_EQ(h, 0x00040001u);
  EXPECT_TRUE(memory_swap.open);
}

TEST_F(HeapTest, SettingsOnlyBeforeStart) {
  EXPECT_EQ(vh_set_page_size(0), 0);
  EXPECT_EQ(vh_set_page_size(64), 0);
  EXPECT_EQ(vh_set_page_count(3001), 0);
  ASSERT_TRUE(start_test_heap(2, 4, 0));
  // A running heap refuses all three settings, even for values that would be accepted before the
  // start.
  EXPECT_EQ(vh_set_page_size(4), 0);
  EXPECT_EQ(vh_set_page_count(10), 0);
  EXPECT_EQ(vh_set_resident_pages(1), 0);
}

// Random allocate, free, write and read against a plain map, with tiny pages
// and two buffers so that nearly every step moves pages through the swap.
TEST_F(HeapTest, RandomOperationsMatchAReferenceModel) {
  ASSERT_TRUE(start_test_heap(1, 80, 2));
  // The fixed seed repeats the same sequence, so the step number in a failure message leads back
  // to the same operation.
  std::mt19937 random(12345);
  struct Live {
    std::vector<unsigned char> bytes;
  };
  std::map<HeapHandle, Live> model;
  size_t live_bytes = 0;
  for (int step = 0; step < 3000; ++step) {
    int op = static_cast<int>(random() % 10);
    // Of ten values, 0 to 3 allocate, 4 to 6 free, 7 overwrites and 8 and 9 read back. An empty
    // model allocates whatever the draw, since the other operations need a block.
    if (op < 4 || model.empty()) {
      uint32_t size = 1 + random() % 300;
      HeapHandle h = vh_alloc(size);
      // The heap has room for 80 KB. With less than 32 KB live an allocation must succeed; above
      // that it may fail because pages are full or fragmented, and the step is then skipped.
      if (live_bytes < 32 * 1024) {
        ASSERT_NE(h, HEAP_NULL) << step;
      }
      if (h == HEAP_NULL) continue;
      for (const auto& [other, live] : model) {
        if (page_of(other) != page_of(h)) continue;
        uint32_t a = offset_of(h), b = offset_of(other);
        // Two blocks of a page are apart when one ends at or before the start of the other: 4 to
        // 11 and 12 to 19 pass, 4 to 12 and 12 to 19 fail.
        ASSERT_TRUE(a + size <= b || b + live.bytes.size() <= a) << "overlap at step " << step;
      }
      std::vector<unsigned char> zero(size), got(size);
      ASSERT_EQ(vh_read(h, got.data(), size), 1);
      // Blocks are handed out zeroed, also when they reuse space that held random bytes before it
      // was freed.
      ASSERT_EQ(got, zero) << "not zero-filled at step " << step;
      Live live{std::vector<unsigned char>(size)};
      for (auto& c : live.bytes) c = static_cast<unsigned char>(random());
      ASSERT_EQ(vh_write(h, live.bytes.data(), size), 1);
      live_bytes += size;
      model[h] = live;
    } else {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      if (op < 7) {
        ASSERT_EQ(vh_free(it->first), 1);
        live_bytes -= it->second.bytes.size();
        model.erase(it);
      } else if (op < 8) {
        for (auto& c : it->second.bytes) c = static_cast<unsigned char>(random());
        ASSERT_EQ(vh_write(it->first, it->second.bytes.data(), it->second.bytes.size()), 1);
      } else {
        std::vector<unsigned char> got(it->second.bytes.size());
        ASSERT_EQ(vh_read(it->first, got.data(), got.size()), 1);
        ASSERT_EQ(got, it->second.bytes) << "step " << step;
      }
    }
    ASSERT_EQ(vh_check_heap(), 1) << "step " << step;
    ASSERT_LE(vh_stats().resident_pages, 2);
  }
  for (const auto& [h, live] : model) {
    std::vector<unsigned char> got(live.bytes.size());
    ASSERT_EQ(vh_read(h, got.data(), got.size()), 1);
    EXPECT_EQ(got, live.bytes);
  }
  // Makes sure that the run really went through the swap; with everything resident the checks
  // above would show little.
  EXPECT_GT(vh_stats().swap_reads, 100);
}

}  // namespace
