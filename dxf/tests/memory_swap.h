// A swap device in memory for tests: counts traffic and fails on demand.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "dxf/core/vheap.h"

struct MemorySwap {
  std::vector<unsigned char> bytes;
  std::vector<std::string> existing;  // names that count as present files
  std::string created, deleted;
  bool open = false;
  long capacity = -1;      // bytes the "disk" holds; -1 unlimited
  int fail_reads = 0;      // the next n reads come back short
  int fail_writes = 0;     // the next n writes come back short
  int create_calls = 0;
};

inline MemorySwap memory_swap;

inline int memory_create(const char* path) {
  ++memory_swap.create_calls;
  for (const auto& name : memory_swap.existing)
    if (name == path) return -1;
  memory_swap.created = path;
  memory_swap.bytes.clear();
  memory_swap.open = true;
  return 7;
}

inline int memory_exists(const char* path) {
  for (const auto& name : memory_swap.existing)
    if (name == path) return 1;
  return 0;
}

inline long memory_read(int, uint32_t offset, void* buffer, size_t count) {
  if (memory_swap.fail_reads > 0) {
    --memory_swap.fail_reads;
    return static_cast<long>(count / 2);
  }
  if (offset + count > memory_swap.bytes.size()) return -1;
  std::memcpy(buffer, memory_swap.bytes.data() + offset, count);
  return static_cast<long>(count);
}

inline long memory_write(int, uint32_t offset, const void* buffer, size_t count) {
  if (memory_swap.fail_writes > 0) {
    --memory_swap.fail_writes;
    return static_cast<long>(count / 2);
  }
  size_t end = offset + count;
  if (memory_swap.capacity >= 0 && end > static_cast<size_t>(memory_swap.capacity)) {
    if (offset >= static_cast<size_t>(memory_swap.capacity)) return 0;
    count = memory_swap.capacity - offset;  // disk full part way
    end = memory_swap.capacity;
  }
  if (memory_swap.bytes.size() < end) memory_swap.bytes.resize(end);
  std::memcpy(memory_swap.bytes.data() + offset, buffer, count);
  return static_cast<long>(count);
}

inline void memory_close(int, const char* path) {
  memory_swap.open = false;
  memory_swap.deleted = path;
}

inline const SwapDevice memory_swap_device = {memory_create, memory_exists, memory_read,
                                              memory_write, memory_close, nullptr};

// Starts the heap on the memory device with the given geometry.
inline bool start_test_heap(int page_kb, int page_count, int resident) {
  vh_shutdown();
  memory_swap = MemorySwap{};
  vh_set_swap_device(&memory_swap_device);
  vh_set_page_size(page_kb);
  vh_set_page_count(page_count);
  vh_set_resident_pages(resident);
  return vh_init() == 1;
}

inline void stop_test_heap() {
  vh_shutdown();
  vh_set_swap_device(nullptr);
  vh_set_page_size(VH_DEFAULT_PAGE_KB);
  vh_set_page_count(VH_DEFAULT_PAGE_COUNT);
  vh_set_resident_pages(0);
  vh_set_memory_limit(0);
}
