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

// The same uses of the page as vh_read and vh_write, without the copy: the
// block's data when it holds at least `size` bytes (for writing, the page is
// marked dirty), else null. Like a locked pointer it is valid only until the
// next heap call, so it is read or written at once and never kept.
// vh_view_sized also gives the number of data bytes the block holds, so that
// a caller may check a larger size without another call.
inline const void* vh_view(HeapHandle handle, size_t size);
inline const void* vh_view_sized(HeapHandle handle, size_t size, size_t& held);
inline void* vh_view_for_write(HeapHandle handle, size_t size);
// vh_alloc of `size` bytes followed by vh_write of `data` into it, in one call.
HeapHandle vh_alloc_copy(const void* data, uint32_t size);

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
constexpr int SWAP_DRIVE_REFUSES = -2;
struct SwapDevice {
  // exclusive; a handle, -1, or SWAP_DRIVE_REFUSES when no name can be made
  // there (a write-protected or not-ready drive)
  int (*create_private)(const char* dos_path);
  int (*exists)(const char* dos_path);  // 1, 0, or SWAP_DRIVE_REFUSES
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

// The views' fast path (a cache of the page list). A block whose page is
// in memory is found through a table by page id (kept by every step that
// brings a page in or sends it out, emptied by vh_init, vh_reset and
// vh_shutdown), and its use of the page (which makes the page the most
// recent) is noted rather than applied at once; every other heap call
// first applies the noted uses in their order, so that the page list, and
// with it every choice of a page or of a page to evict, is the one of
// applying each use as it came. Blocks of pages out of memory, and handles
// that do not pass the checks, go through the full calls.
constexpr int VH_USE_NOTES = 64;
struct VhFastAccess {
  uint32_t pages;       // page ids 1..pages exist
  uint32_t page_size;
  uint32_t last_noted;  // page of the last use noted since the uses were applied (0: none)
  uint32_t noted;       // uses noted, not yet applied
  uint16_t notes[VH_USE_NOTES];
  uint8_t* data[VH_MAX_PAGE_COUNT + 1];   // by page id: its buffer while in memory, else null
  uint8_t* flags[VH_MAX_PAGE_COUNT + 1];  // by page id: its flags
};
extern VhFastAccess vh_fast;
void vh_apply_noted_uses();
const void* vh_view_full(HeapHandle handle, size_t size, size_t* held);
void* vh_view_for_write_full(HeapHandle handle, size_t size);

// The block's data when its page is in memory and the block passes the
// checks of the full calls (its use of the page noted); else null, and the
// full call decides.
inline unsigned char* vh_resident_block(HeapHandle handle, size_t size, size_t* held) {
  VhFastAccess& f = vh_fast;
  uint32_t id = handle & 0xFFFF;
  uint32_t data = handle >> 16;
  if (id - 1 >= f.pages) return nullptr;
  unsigned char* page = f.data[id];
  if (!page || data < 4 || ((data - 4) & 7) != 0 || data >= f.page_size) return nullptr;
  uint32_t off = data - 4;
  uint16_t whole = static_cast<uint16_t>(page[off + 2] | (page[off + 3] << 8));
  if (whole < 8 || off + whole > f.page_size || size > static_cast<size_t>(whole - 4)) return nullptr;
  if (id != f.last_noted) {
    if (f.noted == VH_USE_NOTES) vh_apply_noted_uses();
    f.notes[f.noted++] = static_cast<uint16_t>(id);
    f.last_noted = id;
  }
  if (held) *held = static_cast<size_t>(whole - 4);
  return page + data;
}

inline const void* vh_view(HeapHandle handle, size_t size) {
  if (const unsigned char* data = vh_resident_block(handle, size, nullptr)) return data;
  return vh_view_full(handle, size, nullptr);
}

inline const void* vh_view_sized(HeapHandle handle, size_t size, size_t& held) {
  if (const unsigned char* data = vh_resident_block(handle, size, &held)) return data;
  return vh_view_full(handle, size, &held);
}

inline void* vh_view_for_write(HeapHandle handle, size_t size) {
  if (unsigned char* data = vh_resident_block(handle, size, nullptr)) {
    *vh_fast.flags[handle & 0xFFFF] |= PAGE_DIRTY;
    return data;
  }
  return vh_view_for_write_full(handle, size);
}
