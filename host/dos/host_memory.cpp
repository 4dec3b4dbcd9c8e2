#include "host/dos/host_memory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

ZeroedBlock zeroed_block_allocate(size_t bytes) {
  ZeroedBlock block;
#if defined(__linux__) && defined(MAP_ANONYMOUS)
  constexpr size_t HUGE_PAGE = size_t{2} << 20;
  size_t rounded = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  size_t mapped = rounded + HUGE_PAGE;  // room to start on a boundary
  void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping != MAP_FAILED) {
    uintptr_t start = (reinterpret_cast<uintptr_t>(mapping) + HUGE_PAGE - 1) & ~(uintptr_t{HUGE_PAGE} - 1);
#if defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the block, so that it never holds more
    // memory than its own size; a hint, no matter if refused.
    size_t whole = bytes & ~(HUGE_PAGE - 1);
    if (whole > 0) ::madvise(reinterpret_cast<void*>(start), whole, MADV_HUGEPAGE);
#endif
    block.data = reinterpret_cast<uint8_t*>(start);
    block.mapping = mapping;
    block.mapped = mapped;
    return block;
  }
#endif
  block.data = static_cast<uint8_t*>(std::calloc(1, bytes));
  return block;
}

void zeroed_block_free(ZeroedBlock& block) {
#if defined(__linux__) && defined(MAP_ANONYMOUS)
  if (block.mapping) {
    ::munmap(block.mapping, block.mapped);
    block = ZeroedBlock{};
    return;
  }
#endif
  std::free(block.data);
  block = ZeroedBlock{};
}
