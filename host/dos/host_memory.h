// Large blocks of zero-filled memory that cost nothing until a page of them
// is touched: what a program that sizes its buffers at start-up needs so
// that the buffers it never uses are free.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZeroedBlock {
  uint8_t* data = nullptr;  // null when the block could not be had
  void* mapping = nullptr;  // what the host mapped, when it mapped
  size_t mapped = 0;
};

// `bytes` zeroed bytes; on Linux mapped on a 2 MB boundary and marked for
// huge pages, so that touched memory comes in a few large steps.
ZeroedBlock zeroed_block_allocate(size_t bytes);
void zeroed_block_free(ZeroedBlock& block);
