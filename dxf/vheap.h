// Paged virtual heap: records live in fixed-size pages named by 32-bit
// handles; pages that do not fit in memory go to a swap file in the work
// directory and come back on demand, least recently used first.
#pragma once
#include <cstddef>
#include <cstdint>

// Low 16 bits the page id (from 1), high 16 bits the data offset in the page.
using HeapHandle = uint32_t;
constexpr HeapHandle HEAP_NULL = 0;

constexpr int VH_DEFAULT_PAGE_KB = 24;
constexpr int VH_DEFAULT_PAGE_COUNT = 1000;
constexpr int VH_MAX_PAGE_COUNT = 3000;

int vh_init();
int vh_reset();
void vh_shutdown();
HeapHandle vh_alloc(uint32_t size);
int vh_free(HeapHandle handle);
// The pointer stays valid only until another heap call brings in or makes a
// page; it may be unaligned for doubles, so prefer vh_read and vh_write.
void* vh_lock(HeapHandle handle);
void vh_mark_dirty(HeapHandle handle);

// Copy a block's data out or in (vh_write marks the page dirty); 0 when the
// handle cannot be resolved or the block is smaller than `size`.
int vh_read(HeapHandle handle, void* out, size_t size);
int vh_write(HeapHandle handle, const void* data, size_t size);

// Settings, taken only before vh_init. The resident cap limits the page
// buffers held in memory (0: one for every page, no swap traffic).
int vh_set_page_size(int kilobytes);
int vh_set_page_count(int count);
int vh_set_resident_pages(int count);
// Called once the heap has started (the translator installs its Ctrl-C
// handler there).
void vh_set_start_hook(void (*hook)());

// Where the swap file goes. The default is the DOS file layer; tests plug in
// a device of their own.
struct SwapDevice {
  int (*create_private)(const char* dos_path);  // exclusive; handle or -1
  int (*exists)(const char* dos_path);
  long (*read_at)(int handle, uint32_t offset, void* buffer, size_t count);
  long (*write_at)(int handle, uint32_t offset, const void* buffer, size_t count);
  void (*close_and_delete)(int handle, const char* dos_path);
  void (*at_exit)(void (*hook)());  // run the hook on every way out; may be null
};
void vh_set_swap_device(const SwapDevice* device);  // null: the DOS file layer
const SwapDevice* vh_dos_swap_device();

// Diagnostics for tests and benchmarks.
struct HeapStats {
  int pages_made;
  int buffers;
  int resident_pages;
  int slots_used;
  long swap_reads;
  long swap_writes;
};
HeapStats vh_stats();
const char* vh_swap_path();
// Swap name candidate `attempt` for a given seed ("ZB" + letter + 5 digits).
void vh_swap_name(uint32_t seed, int attempt, char out[9]);
void vh_set_swap_name_seed(uint32_t seed);
// 1 when every page's blocks tile it and its free list is sorted, merged
// and matches its totals (pages out of memory are read in to check).
int vh_check_heap();
enum HeapPageFlag : uint8_t { PAGE_IN_MEMORY = 1, PAGE_HAS_COPY = 2, PAGE_DIRTY = 4 };
int vh_page_flags(uint16_t page_id);  // -1 for no such page
// Page ids from the most to the least recently used; returns the count.
int vh_page_order(uint16_t* ids, int max);
// Refuse memory beyond this many bytes of descriptors and buffers (0: no limit).
void vh_set_memory_limit(size_t bytes);
