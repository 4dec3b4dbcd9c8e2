#include "dxf/core/vheap.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"
#include "host/dos/host_memory.h"
#include "host/le_bytes.h"

VhFastAccess vh_fast = {};

namespace {

constexpr uint16_t END_OF_LIST = 0xFFFF;
constexpr int NO_INDEX = -1;

struct HeapPage {
  int next, prev;     // descriptor indices on the page list or the spare list
  int buffer;         // buffer index while in memory, else NO_INDEX
  uint16_t swap_slot;
  uint16_t page_id;
  uint16_t first_free;
  uint16_t free_total;
  uint16_t largest_free;
  uint8_t flags;
};

struct HeapState {
  uint32_t page_size = VH_DEFAULT_PAGE_KB * 1024;
  int page_count = VH_DEFAULT_PAGE_COUNT;
  int resident_cap = 0;
  bool initialised = false;
  bool memory_exhausted = false;
  size_t memory_limit = 0;
  size_t memory_taken = 0;

  HeapPage* pages = nullptr;  // page_count descriptors and two list sentinels
  int page_list = 0;          // sentinel index of the page list
  int spare_list = 0;         // sentinel index of the spare list
  int* page_by_id = nullptr;  // page id -> descriptor index
  uint8_t** buffers = nullptr;
  int* buffer_owner = nullptr;
  uint8_t* buffer_fresh = nullptr;  // 1 while a buffer is still as allocated (zero)
  ZeroedBlock buffer_block;  // all buffers in one allocation, when it could be had
  int buffer_count = 0;
  int pages_made = 0;

  uint8_t slot_used[VH_MAX_PAGE_COUNT] = {};
  char swap_path[JOIN_PATH_MAX + 1] = {};
  int swap_handle = -1;
  long swap_reads = 0, swap_writes = 0;
};

HeapState heap;
const SwapDevice* custom_device = nullptr;

// The fast access table of a page (by its id): its buffer while it is in
// memory, and its flags. Kept by every step that changes what is in memory.
void sync_fast_access(int d) {
  const HeapPage& p = heap.pages[d];
  vh_fast.data[p.page_id] =
      (p.flags & PAGE_IN_MEMORY) && p.buffer != NO_INDEX ? heap.buffers[p.buffer] : nullptr;
  vh_fast.flags[p.page_id] = &heap.pages[d].flags;
}

// No page in the fast access table (start, reset, shutdown).
void clear_fast_access() {
  vh_fast.pages = 0;
  vh_fast.page_size = heap.page_size;
  vh_fast.noted = 0;
  vh_fast.last_noted = 0;
  std::memset(vh_fast.data, 0, sizeof vh_fast.data);
}

void move_to_head(int d);

// The uses that the fast path noted, applied to the page list: every call
// that reads or changes the page list does this first, so that the list is
// always the one of taking each use as it came. Moving pages to the head
// one use after another leaves the pages used in the order of their last
// use, ahead of the others in their old order; so each page used is moved
// once, in the order of its last use.
void apply_noted_uses() {
  static uint32_t seen_in[VH_MAX_PAGE_COUNT + 1];  // by page id: the round that met it
  static uint32_t round = 0;
  if (vh_fast.noted == 0) return;
  if (vh_fast.noted == 1) {  // the usual case: one page used since the last call
    const uint16_t id = vh_fast.notes[0];
    vh_fast.noted = 0;
    vh_fast.last_noted = 0;
    move_to_head(heap.page_by_id[id]);
    return;
  }
  if (++round == 0) {
    std::memset(seen_in, 0, sizeof seen_in);
    round = 1;
  }
  uint16_t last_uses[VH_USE_NOTES];
  int n = 0;
  for (uint32_t i = vh_fast.noted; i-- > 0;) {
    uint16_t id = vh_fast.notes[i];
    if (seen_in[id] == round) continue;
    seen_in[id] = round;
    last_uses[n++] = id;
  }
  while (n-- > 0) move_to_head(heap.page_by_id[last_uses[n]]);
  vh_fast.noted = 0;
  vh_fast.last_noted = 0;
}

void (*start_hook)() = nullptr;
bool exit_hook_installed = false;
uint32_t name_seed = 0;
bool name_seed_set = false;

const SwapDevice& device() { return custom_device ? *custom_device : *vh_dos_swap_device(); }

// One allocator for descriptors and buffers: after its first failure it
// refuses at once until the heap gives memory back.
void* take_memory(size_t bytes) {
  if (heap.memory_exhausted) return nullptr;
  if (heap.memory_limit && heap.memory_taken + bytes > heap.memory_limit) {
    heap.memory_exhausted = true;
    return nullptr;
  }
  void* p = std::calloc(1, bytes);
  if (!p) {
    heap.memory_exhausted = true;
    return nullptr;
  }
  heap.memory_taken += bytes;
  return p;
}

void give_back_all_memory() {
  if (heap.buffer_block.data)
    zeroed_block_free(heap.buffer_block);
  else if (heap.buffers)
    for (int i = 0; i < heap.buffer_count; ++i) std::free(heap.buffers[i]);
  std::free(heap.buffers);
  std::free(heap.buffer_owner);
  std::free(heap.buffer_fresh);
  heap.buffer_fresh = nullptr;
  std::free(heap.page_by_id);
  std::free(heap.pages);
  heap.buffers = nullptr;
  heap.buffer_owner = nullptr;
  heap.page_by_id = nullptr;
  heap.pages = nullptr;
  heap.buffer_count = 0;
  heap.memory_taken = 0;
  heap.memory_exhausted = false;
}

// HeapBlock: next free offset at +0, whole block size at +2.
uint16_t block_next(const uint8_t* page, uint16_t offset) { return le_get16(page + offset); }
uint16_t block_size(const uint8_t* page, uint16_t offset) { return le_get16(page + offset + 2); }
void set_block_next(uint8_t* page, uint16_t offset, uint16_t v) { le_put16(page + offset, v); }
void set_block_size(uint8_t* page, uint16_t offset, uint16_t v) { le_put16(page + offset + 2, v); }

void list_unlink(int d) {
  HeapPage& p = heap.pages[d];
  heap.pages[p.prev].next = p.next;
  heap.pages[p.next].prev = p.prev;
  p.next = p.prev = d;
}

void list_push_front(int sentinel, int d) {
  HeapPage& p = heap.pages[d];
  p.next = heap.pages[sentinel].next;
  p.prev = sentinel;
  heap.pages[p.next].prev = d;
  heap.pages[sentinel].next = d;
}

void list_clear(int sentinel) { heap.pages[sentinel].next = heap.pages[sentinel].prev = sentinel; }

void move_to_head(int d) {
  if (heap.pages[heap.page_list].next == d) return;
  HeapPage& p = heap.pages[d];
  heap.pages[p.prev].next = p.next;
  heap.pages[p.next].prev = p.prev;
  p.next = heap.pages[heap.page_list].next;
  p.prev = heap.page_list;
  heap.pages[p.next].prev = d;
  heap.pages[heap.page_list].next = d;
}

uint8_t* page_buffer(int d) { return heap.buffers[heap.pages[d].buffer]; }

uint16_t largest_free_block(int d) {
  const uint8_t* page = page_buffer(d);
  uint16_t largest = 0;
  for (uint16_t off = heap.pages[d].first_free; off != END_OF_LIST; off = block_next(page, off))
    if (block_size(page, off) > largest) largest = block_size(page, off);
  return largest;
}

int swap_create() {
  char name[9];
  if (!name_seed_set) {
    std::random_device entropy;
    name_seed = entropy();
    name_seed_set = true;
  }
  for (int attempt = 0; attempt < 26 * 8; ++attempt) {
    vh_swap_name(name_seed, attempt, name);
    join_path(heap.swap_path, translator_settings.work_dir, name);
    int exists = device().exists(heap.swap_path);
    if (exists == SWAP_DRIVE_REFUSES) break;
    if (exists) continue;
    heap.swap_handle = device().create_private(heap.swap_path);
    if (heap.swap_handle >= 0) return 1;
    if (heap.swap_handle == SWAP_DRIVE_REFUSES) break;  // the search ends at once
  }
  heap.swap_handle = -1;
  heap.swap_path[0] = '\0';
  return 0;
}

void swap_close() {
  if (heap.swap_handle >= 0) device().close_and_delete(heap.swap_handle, heap.swap_path);
  heap.swap_handle = -1;
  heap.swap_path[0] = '\0';
}

void delete_swap_at_exit() { swap_close(); }

// Writes a page to its swap slot when its copy is not current.
int write_out(int d) {
  HeapPage& p = heap.pages[d];
  if (!(p.flags & PAGE_IN_MEMORY)) return 1;
  if ((p.flags & PAGE_HAS_COPY) && !(p.flags & PAGE_DIRTY)) return 1;
  int slot = p.swap_slot;
  if (!(p.flags & PAGE_HAS_COPY)) {
    slot = NO_INDEX;
    for (int s = 0; s < heap.page_count; ++s)
      if (!heap.slot_used[s]) {
        slot = s;
        break;
      }
    if (slot == NO_INDEX) return 0;
  }
  if (heap.swap_handle < 0) return 0;
  long written = device().write_at(heap.swap_handle, static_cast<uint32_t>(slot) * heap.page_size,
                                   page_buffer(d), heap.page_size);
  ++heap.swap_writes;
  if (written != static_cast<long>(heap.page_size)) return 0;
  heap.slot_used[slot] = 1;
  p.swap_slot = static_cast<uint16_t>(slot);
  p.flags = static_cast<uint8_t>((p.flags | PAGE_HAS_COPY) & ~PAGE_DIRTY);
  move_to_head(d);
  return 1;
}

// A zero-filled buffer for descriptor d, evicting the least recently used
// page in memory when every buffer is taken. NO_INDEX when none.
int take_buffer(int d, bool new_page) {
  int b = NO_INDEX;
  if (new_page && heap.pages_made <= heap.buffer_count) {
    b = heap.pages_made - 1;
  } else {
    for (int i = 0; i < heap.buffer_count; ++i)  // left over by a failed read
      if (heap.buffer_owner[i] == NO_INDEX && i < heap.pages_made) {
        b = i;
        break;
      }
    if (b == NO_INDEX) {
      int victim = NO_INDEX;
      for (int v = heap.pages[heap.page_list].prev; v != heap.page_list; v = heap.pages[v].prev)
        if ((heap.pages[v].flags & PAGE_IN_MEMORY) && v != d) {
          victim = v;
          break;
        }
      if (victim == NO_INDEX || !write_out(victim)) return NO_INDEX;
      b = heap.pages[victim].buffer;
      heap.pages[victim].flags &= static_cast<uint8_t>(~(PAGE_IN_MEMORY | PAGE_DIRTY));
      heap.pages[victim].buffer = NO_INDEX;
      sync_fast_access(victim);
    }
  }
  heap.buffer_owner[b] = d;
  heap.pages[d].buffer = b;
  // A buffer not used since it was allocated is still zero-filled (the
  // memory comes zeroed and untouched, so a page costs nothing until used).
  if (heap.buffer_fresh[b])
    heap.buffer_fresh[b] = 0;
  else
    std::memset(heap.buffers[b], 0, heap.page_size);
  return b;
}

int bring_in(int d) {
  HeapPage& p = heap.pages[d];
  if ((p.flags & PAGE_IN_MEMORY) && heap.pages[heap.page_list].next == d) return 1;  // the most recent page
  if (!(p.flags & PAGE_IN_MEMORY)) {
    if (!(p.flags & PAGE_HAS_COPY) || heap.swap_handle < 0) return 0;
    int b = take_buffer(d, false);
    if (b == NO_INDEX) return 0;
    long got = device().read_at(heap.swap_handle, static_cast<uint32_t>(p.swap_slot) * heap.page_size,
                                heap.buffers[b], heap.page_size);
    ++heap.swap_reads;
    if (got != static_cast<long>(heap.page_size)) {
      heap.buffer_owner[b] = NO_INDEX;
      p.buffer = NO_INDEX;
      return 0;
    }
    p.flags = static_cast<uint8_t>((p.flags | PAGE_IN_MEMORY) & ~PAGE_DIRTY);
    sync_fast_access(d);
  }
  move_to_head(d);
  return 1;
}

int new_page() {
  if (!heap.initialised && !vh_init()) return NO_INDEX;
  int d = heap.pages[heap.spare_list].next;
  if (d == heap.spare_list) return NO_INDEX;
  list_unlink(d);
  ++heap.pages_made;
  HeapPage& p = heap.pages[d];
  p.flags = 0;
  p.buffer = NO_INDEX;
  if (take_buffer(d, true) == NO_INDEX) {
    --heap.pages_made;
    list_push_front(heap.spare_list, d);
    return NO_INDEX;
  }
  p.flags = PAGE_IN_MEMORY;
  p.page_id = static_cast<uint16_t>(heap.pages_made);
  p.swap_slot = 0;
  p.first_free = 0;
  uint8_t* page = page_buffer(d);
  set_block_next(page, 0, END_OF_LIST);
  set_block_size(page, 0, static_cast<uint16_t>(heap.page_size));
  p.free_total = p.largest_free = static_cast<uint16_t>(heap.page_size);
  heap.page_by_id[p.page_id] = d;
  list_push_front(heap.page_list, d);
  sync_fast_access(d);
  vh_fast.pages = static_cast<uint32_t>(heap.pages_made);
  return d;
}

int find_page(uint16_t bytes) {
  for (int d = heap.pages[heap.page_list].next; d != heap.page_list; d = heap.pages[d].next)
    if ((heap.pages[d].flags & PAGE_IN_MEMORY) && heap.pages[d].largest_free >= bytes) return d;
  for (int d = heap.pages[heap.page_list].next; d != heap.page_list; d = heap.pages[d].next)
    if (!(heap.pages[d].flags & PAGE_IN_MEMORY) && (heap.pages[d].flags & PAGE_HAS_COPY) &&
        heap.pages[d].largest_free >= bytes)
      return bring_in(d) ? d : NO_INDEX;
  return new_page();
}

int descriptor_of(HeapHandle handle) {
  uint16_t id = static_cast<uint16_t>(handle & 0xFFFF);
  if (!heap.initialised || id == 0 || id > heap.pages_made) return NO_INDEX;
  return heap.page_by_id[id];
}

// Block offset of a handle after checking it names a plausible block.
bool block_of(HeapHandle handle, int& d, uint16_t& offset) {
  d = descriptor_of(handle);
  if (d == NO_INDEX) return false;
  uint32_t data = handle >> 16;
  if (data < 4 || ((data - 4) & 7) != 0 || data >= heap.page_size) return false;
  offset = static_cast<uint16_t>(data - 4);
  return true;
}

}  // namespace

int vh_init() {
  if (heap.initialised) return 0;
  heap.pages_made = 0;
  heap.buffer_count = 0;
  heap.swap_reads = heap.swap_writes = 0;
  int n = heap.page_count;
  heap.buffers = static_cast<uint8_t**>(take_memory(sizeof(uint8_t*) * n));
  heap.buffer_owner = static_cast<int*>(take_memory(sizeof(int) * n));
  heap.page_by_id = static_cast<int*>(take_memory(sizeof(int) * (n + 1)));
  heap.pages = static_cast<HeapPage*>(take_memory(sizeof(HeapPage) * (n + 2)));
  heap.buffer_fresh = static_cast<uint8_t*>(std::calloc(1, n));  // bookkeeping, not held against the limit
  if (!heap.buffers || !heap.buffer_owner || !heap.page_by_id || !heap.pages || !heap.buffer_fresh) {
    give_back_all_memory();
    return 0;
  }
  heap.page_list = n;
  heap.spare_list = n + 1;
  list_clear(heap.page_list);
  list_clear(heap.spare_list);
  for (int d = 0; d < n; ++d) {
    heap.pages[d].buffer = NO_INDEX;
    list_push_front(heap.spare_list, d);
  }
  int wanted = heap.resident_cap > 0 && heap.resident_cap < n ? heap.resident_cap : n;
  // All the buffers at once when memory allows them all, as the one-by-one
  // allocation would give them: zeroed memory that the system only provides
  // as pages are touched. Otherwise one after another, as many as it gives.
  size_t all_bytes = static_cast<size_t>(wanted) * heap.page_size;
  if (!heap.memory_limit || heap.memory_taken + all_bytes <= heap.memory_limit)
    heap.buffer_block = zeroed_block_allocate(all_bytes);
  if (heap.buffer_block.data) {
    heap.memory_taken += all_bytes;
    for (int i = 0; i < wanted; ++i) heap.buffers[i] = heap.buffer_block.data + static_cast<size_t>(i) * heap.page_size;
    heap.buffer_count = wanted;
  } else {
    while (heap.buffer_count < wanted) {
      uint8_t* buffer = static_cast<uint8_t*>(take_memory(heap.page_size));
      if (!buffer) break;
      heap.buffers[heap.buffer_count++] = buffer;
    }
  }
  for (int i = 0; i < heap.buffer_count; ++i) {
    heap.buffer_owner[i] = NO_INDEX;
    heap.buffer_fresh[i] = 1;
  }
  if (heap.buffer_count == 0 || !swap_create()) {
    give_back_all_memory();
    return 0;
  }
  std::memset(heap.slot_used, 0, sizeof heap.slot_used);
  if (!exit_hook_installed && device().at_exit) {
    device().at_exit(delete_swap_at_exit);
    exit_hook_installed = true;
  }
  heap.initialised = true;
  clear_fast_access();
  if (start_hook) start_hook();
  return 1;
}

int vh_reset() {
  apply_noted_uses();
  if (!heap.initialised) return vh_init();
  while (heap.pages[heap.page_list].next != heap.page_list) {
    int d = heap.pages[heap.page_list].next;
    list_unlink(d);
    heap.pages[d].flags = 0;
    heap.pages[d].buffer = NO_INDEX;
    list_push_front(heap.spare_list, d);
  }
  for (int i = 0; i < heap.buffer_count; ++i) heap.buffer_owner[i] = NO_INDEX;
  heap.pages_made = 0;
  std::memset(heap.slot_used, 0, sizeof heap.slot_used);
  clear_fast_access();
  if (std::toupper(static_cast<unsigned char>(heap.swap_path[0])) !=
      std::toupper(static_cast<unsigned char>(translator_settings.work_dir[0]))) {
    swap_close();
    if (!swap_create()) return 0;
  }
  return 1;
}

void vh_shutdown() {
  apply_noted_uses();
  if (!heap.initialised) return;
  swap_close();
  give_back_all_memory();
  heap.pages_made = 0;
  heap.initialised = false;
  clear_fast_access();
}

namespace {

// The allocation of Algorithm 2 without the zero fill of its data: the
// block's page (descriptor in `d`) and the data's offset in it.
HeapHandle take_block(uint32_t size, int& d, uint16_t& data_offset, uint16_t& data_size) {
  apply_noted_uses();
  if (size == 0 || size > 65535 - 4) return HEAP_NULL;  // size + 4 must not wrap
  if (!heap.initialised && !vh_init()) return HEAP_NULL;
  uint32_t wanted = (size + 4 + 7) & ~7u;
  if (wanted > heap.page_size) return HEAP_NULL;
  d = find_page(static_cast<uint16_t>(wanted));
  if (d == NO_INDEX) return HEAP_NULL;
  HeapPage& p = heap.pages[d];
  uint8_t* page = page_buffer(d);
  uint16_t previous = END_OF_LIST;
  uint16_t off = p.first_free;
  while (off != END_OF_LIST && block_size(page, off) < wanted) {
    previous = off;
    off = block_next(page, off);
  }
  if (off == END_OF_LIST) return HEAP_NULL;  // totals out of step with the list
  uint16_t size_found = block_size(page, off);
  uint16_t replacement = block_next(page, off);
  uint16_t largest = 0;  // of the free blocks left: the list is walked only when needed
  bool largest_known = false;
  if (size_found - wanted <= 4) {
    wanted = size_found;
  } else {
    uint16_t rest = static_cast<uint16_t>(off + wanted);
    set_block_next(page, rest, replacement);
    set_block_size(page, rest, static_cast<uint16_t>(size_found - wanted));
    replacement = rest;
    if (previous == END_OF_LIST && block_next(page, rest) == END_OF_LIST) {
      largest = static_cast<uint16_t>(size_found - wanted);  // the page's only free block
      largest_known = true;
    }
  }
  if (previous == END_OF_LIST)
    p.first_free = replacement;
  else
    set_block_next(page, previous, replacement);
  set_block_size(page, off, static_cast<uint16_t>(wanted));
  set_block_next(page, off, END_OF_LIST);
  p.free_total = static_cast<uint16_t>(p.free_total - wanted);
  p.largest_free = largest_known ? largest : largest_free_block(d);
  p.flags |= PAGE_DIRTY;  // the block list changed even if the caller writes nothing
  data_offset = static_cast<uint16_t>(off + 4);
  data_size = static_cast<uint16_t>(wanted - 4);
  return static_cast<HeapHandle>(p.page_id) | (static_cast<HeapHandle>(off + 4) << 16);
}

}  // namespace

HeapHandle vh_alloc(uint32_t size) {
  int d;
  uint16_t data, data_size;
  HeapHandle h = take_block(size, d, data, data_size);
  if (h != HEAP_NULL) std::memset(page_buffer(d) + data, 0, data_size);
  return h;
}

HeapHandle vh_alloc_copy(const void* bytes, uint32_t size) {
  int d;
  uint16_t data, data_size;
  HeapHandle h = take_block(size, d, data, data_size);
  if (h == HEAP_NULL) return HEAP_NULL;
  // As vh_write after vh_alloc: the page, in memory, becomes the most recent.
  move_to_head(d);
  uint8_t* block = page_buffer(d) + data;
  std::memcpy(block, bytes, size);
  std::memset(block + size, 0, data_size - size);
  return h;
}

int vh_free(HeapHandle handle) {
  apply_noted_uses();
  int d;
  uint16_t off;
  if (!block_of(handle, d, off) || !vh_lock(handle)) return 0;
  HeapPage& p = heap.pages[d];
  uint8_t* page = page_buffer(d);
  uint16_t size = block_size(page, off);
  if (size < 8 || (size & 7) || off + size > heap.page_size) return 0;
  uint16_t before = END_OF_LIST, after = p.first_free;
  while (after != END_OF_LIST && after < off) {
    before = after;
    after = block_next(page, after);
  }
  // A block that is already free (or inside a free one) is not freed again.
  if (after == off) return 0;
  if (before != END_OF_LIST && before + block_size(page, before) > off) return 0;
  p.flags |= PAGE_DIRTY;
  p.free_total = static_cast<uint16_t>(p.free_total + size);
  uint16_t merged = off;
  if (before != END_OF_LIST && before + block_size(page, before) == off) {
    merged = before;
    set_block_size(page, before, static_cast<uint16_t>(block_size(page, before) + size));
  } else {
    set_block_next(page, off, after);
    if (before == END_OF_LIST)
      p.first_free = off;
    else
      set_block_next(page, before, off);
  }
  if (after != END_OF_LIST && merged + block_size(page, merged) == after) {
    set_block_size(page, merged, static_cast<uint16_t>(block_size(page, merged) + block_size(page, after)));
    set_block_next(page, merged, block_next(page, after));
  }
  if (block_size(page, merged) > p.largest_free) p.largest_free = block_size(page, merged);
  return 1;
}

void* vh_lock(HeapHandle handle) {
  apply_noted_uses();
  if (handle == HEAP_NULL) return nullptr;
  int d = descriptor_of(handle);
  uint32_t data = handle >> 16;
  if (d == NO_INDEX || data >= heap.page_size || !bring_in(d)) return nullptr;
  return page_buffer(d) + data;
}

void vh_mark_dirty(HeapHandle handle) {
  apply_noted_uses();
  int d = descriptor_of(handle);
  if (d != NO_INDEX && (heap.pages[d].flags & PAGE_IN_MEMORY)) heap.pages[d].flags |= PAGE_DIRTY;
}

// The block's data, its page brought in (descriptor in `d`); null when the
// handle does not name a block of at least `size` bytes (`held` gets the
// bytes it holds) or the page cannot be brought in.
static uint8_t* locked_block(HeapHandle handle, size_t size, int& d, size_t* held = nullptr) {
  uint16_t off;
  if (!block_of(handle, d, off) || !bring_in(d)) return nullptr;
  uint8_t* page = page_buffer(d);
  uint16_t whole = block_size(page, off);
  if (whole < 8 || off + whole > heap.page_size || size > static_cast<size_t>(whole - 4)) return nullptr;
  if (held) *held = static_cast<size_t>(whole - 4);
  return page + off + 4;
}

int vh_read(HeapHandle handle, void* out, size_t size) {
  const void* data = vh_view(handle, size);
  if (!data) return 0;
  std::memcpy(out, data, size);
  return 1;
}

int vh_write(HeapHandle handle, const void* in, size_t size) {
  void* data = vh_view_for_write(handle, size);
  if (!data) return 0;
  std::memcpy(data, in, size);
  return 1;
}

void vh_apply_noted_uses() { apply_noted_uses(); }

const void* vh_view_full(HeapHandle handle, size_t size, size_t* held) {
  apply_noted_uses();
  int d;
  return locked_block(handle, size, d, held);
}

void* vh_view_for_write_full(HeapHandle handle, size_t size) {
  apply_noted_uses();
  int d;
  uint8_t* data = locked_block(handle, size, d);
  if (data) heap.pages[d].flags |= PAGE_DIRTY;
  return data;
}

int vh_set_page_size(int kilobytes) {
  if (heap.initialised || kilobytes < 1 || kilobytes > 63) return 0;
  heap.page_size = static_cast<uint32_t>(kilobytes) * 1024;
  return 1;
}

int vh_set_page_count(int count) {
  if (heap.initialised || count < 1 || count > VH_MAX_PAGE_COUNT) return 0;
  heap.page_count = count;
  return 1;
}

int vh_set_resident_pages(int count) {
  if (heap.initialised || count < 0) return 0;
  heap.resident_cap = count;
  return 1;
}

void vh_set_start_hook(void (*hook)()) { start_hook = hook; }
void vh_set_swap_device(const SwapDevice* d) { custom_device = d; }
void vh_set_memory_limit(size_t bytes) { heap.memory_limit = bytes; }

void vh_set_swap_name_seed(uint32_t seed) {
  name_seed = seed;
  name_seed_set = true;
}

void vh_swap_name(uint32_t seed, int attempt, char out[9]) {
  // The DOS run time's rule: a letter, then five digits of a number that
  // tells this process from others.
  uint32_t number = (seed + static_cast<uint32_t>(attempt / 26)) % 100000;
  out[0] = 'Z';
  out[1] = 'B';
  out[2] = static_cast<char>('A' + attempt % 26);
  for (int i = 7; i >= 3; --i) {
    out[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  out[8] = '\0';
}

HeapStats vh_stats() {
  apply_noted_uses();
  HeapStats s{};
  s.pages_made = heap.pages_made;
  s.buffers = heap.buffer_count;
  s.swap_reads = heap.swap_reads;
  s.swap_writes = heap.swap_writes;
  if (!heap.initialised) return s;
  for (int d = heap.pages[heap.page_list].next; d != heap.page_list; d = heap.pages[d].next)
    if (heap.pages[d].flags & PAGE_IN_MEMORY) ++s.resident_pages;
  for (int i = 0; i < heap.page_count; ++i) s.slots_used += heap.slot_used[i];
  return s;
}

const char* vh_swap_path() { return heap.swap_path; }

int vh_page_flags(uint16_t page_id) {
  apply_noted_uses();
  int d = descriptor_of(page_id);
  return d == NO_INDEX ? -1 : heap.pages[d].flags;
}

int vh_page_order(uint16_t* ids, int max) {
  apply_noted_uses();
  int n = 0;
  if (!heap.initialised) return 0;
  for (int d = heap.pages[heap.page_list].next; d != heap.page_list && n < max; d = heap.pages[d].next)
    ids[n++] = heap.pages[d].page_id;
  return n;
}

int vh_check_heap() {
  apply_noted_uses();
  if (!heap.initialised) return 1;
  for (uint16_t id = 1; id <= heap.pages_made; ++id) {
    int d = heap.page_by_id[id];
    if (!bring_in(d)) return 0;
    const HeapPage& p = heap.pages[d];
    const uint8_t* page = page_buffer(d);
    uint32_t free_sum = 0, largest = 0, last_free_end = 0;
    bool previous_free = false;
    uint16_t expected_free = p.first_free;
    uint32_t off = 0;
    while (off < heap.page_size) {
      uint16_t size = block_size(page, static_cast<uint16_t>(off));
      if (size < 8 || (size & 7) || off + size > heap.page_size) return 0;
      bool is_free = off == expected_free;
      if (is_free) {
        if (previous_free && last_free_end == off) return 0;  // not merged
        free_sum += size;
        if (size > largest) largest = size;
        expected_free = block_next(page, static_cast<uint16_t>(off));
        if (expected_free != END_OF_LIST && expected_free <= off) return 0;  // not sorted
        last_free_end = off + size;
      }
      previous_free = is_free;
      off += size;
    }
    if (off != heap.page_size || expected_free != END_OF_LIST) return 0;
    if (free_sum != p.free_total || largest != p.largest_free) return 0;
    if ((free_sum == 0) != (p.first_free == END_OF_LIST)) return 0;
  }
  return 1;
}
