// Real-mode memory, only as much as the DRAVIX calling form needs: host
// buffers placed at paragraph boundaries of a 640 KB space, far pointers
// into them, and host code reachable by a far call.
#include <bit>
#include <cstring>

#include "host/dos/dos_process.h"
#include "host/dravix/internal/dravix_internal.h"

// Maps host buffers into a segment:offset address space by keeping two fixed tables, one of placed
// buffers and one of host functions at addresses. A far pointer is first turned into a linear
// address and looked up by that, so different segment:offset pairs for the same byte agree. A
// buffer must be registered before code can be set in it, and releasing it takes its code entries
// along. The tables are globals without locking, and the host buffers are not freed here.
static_assert(std::endian::native == std::endian::little,
              "emulated memory is the host's bytes in 8086 order");

namespace {

constexpr uint32_t FIRST_SEGMENT = 0x1000;   // above DOS and the resident drivers
constexpr uint32_t END_SEGMENT = 0xA000;     // top of conventional memory
// A region starts at offset 0 of its segment, so this limit keeps its offsets within 16 bits; it
// is also a whole 0xFFF paragraphs.
constexpr size_t LARGEST_BUFFER = 0xFFF0;
constexpr int REGION_MAX = 64;
constexpr int CODE_MAX = 32;

// A bogus but non-zero target for vectors that hold something that is not
// emulated memory: its bytes read as 0, so every entry slot is empty.
constexpr FarPointer FOREIGN_TARGET{0xFF53, 0xF000};

struct FarRegion {
  uint8_t* host;
  uint32_t base;       // linear address
  uint32_t bytes;
  // Space reserved at placement; bytes may later change within it without moving the region.
  uint32_t paragraphs;
};

struct FarCodeEntry {
  uint32_t linear;
  FarCode code;
  void* context;
};

// The first far_region_count entries are in use, sorted by base and not overlapping; find_gap
// relies on both.
FarRegion far_regions[REGION_MAX];
int far_region_count = 0;
FarCodeEntry far_code_entries[CODE_MAX];
int far_code_count = 0;

uint32_t linear_of(FarPointer at) {
  // 1000:0010 and 1001:0000 both give 0x10010. The sum is not wrapped at 1 MB.
  return static_cast<uint32_t>(at.segment) * 16 + at.offset;
}

const FarRegion* region_holding(uint32_t linear) {
  for (int i = 0; i < far_region_count; ++i) {
    const FarRegion& r = far_regions[i];
    if (linear >= r.base && linear < r.base + r.bytes) return &r;
  }
  return nullptr;
}

// First gap of `paragraphs` in the segment space (regions kept sorted).
bool find_gap(uint32_t paragraphs, uint32_t* segment, int* slot) {
  // With one region of 0x10 paragraphs at 0x1000, a request for 4 finds no room before it, moves
  // the candidate to 0x1010 and fits below END_SEGMENT, giving slot 1. The extra pass at i ==
  // far_region_count tests the space after the last region.
  uint32_t candidate = FIRST_SEGMENT;
  for (int i = 0; i <= far_region_count; ++i) {
    uint32_t next = i < far_region_count ? far_regions[i].base / 16 : END_SEGMENT;
    if (next >= candidate + paragraphs) {
      *segment = candidate;
      *slot = i;
      return true;
    }
    if (i < far_region_count) candidate = next + far_regions[i].paragraphs;
  }
  return false;
}

void drop_code_in(const FarRegion& r) {
  int kept = 0;
  for (int i = 0; i < far_code_count; ++i) {
    uint32_t at = far_code_entries[i].linear;
    if (at < r.base || at >= r.base + r.bytes) far_code_entries[kept++] = far_code_entries[i];
  }
  far_code_count = kept;
}

}  // namespace

FarPointer far_register(void* buffer, size_t bytes) {
  if (buffer == nullptr || bytes == 0 || bytes > LARGEST_BUFFER) return FAR_NULL;
  for (int i = 0; i < far_region_count; ++i) {
    if (far_regions[i].host != buffer) continue;
    // 100 bytes reserve 7 paragraphs, or 112 bytes: asking again with 110 keeps the address and
    // its code entries, while 113 places the buffer anew.
    if (bytes <= far_regions[i].paragraphs * 16) {
      far_regions[i].bytes = static_cast<uint32_t>(bytes);
      return FarPointer{0, static_cast<uint16_t>(far_regions[i].base / 16)};
    }
    // This also drops the code entries in the buffer, so they must be set again at the new
    // address. The release shifts the table, so the loop cannot go on with the old index.
    far_release(buffer);   // grown beyond its paragraphs: place it anew
    break;
  }
  if (far_region_count == REGION_MAX) return FAR_NULL;
  uint32_t paragraphs = static_cast<uint32_t>((bytes + 15) / 16);
  uint32_t segment = 0;
  int slot = 0;
  if (!find_gap(paragraphs, &segment, &slot)) return FAR_NULL;
  // Moves entries up from the end so that none is overwritten before it is copied, and the table
  // stays sorted.
  for (int i = far_region_count; i > slot; --i) far_regions[i] = far_regions[i - 1];
  far_regions[slot] = FarRegion{static_cast<uint8_t*>(buffer), segment * 16,
                                static_cast<uint32_t>(bytes), paragraphs};
  ++far_region_count;
  return FarPointer{0, static_cast<uint16_t>(segment)};
}

void far_release(void* buffer) {
  for (int i = 0; i < far_region_count; ++i) {
    if (far_regions[i].host != buffer) continue;
    // Must come before the shift: afterwards far_regions[i] would be the next region, and its code
    // would be dropped instead.
    drop_code_in(far_regions[i]);
    for (int j = i; j + 1 < far_region_count; ++j) far_regions[j] = far_regions[j + 1];
    --far_region_count;
    return;
  }
}

void far_reset() {
  far_region_count = 0;
  far_code_count = 0;
}

// Returns the host byte behind the address and, in available, the count of bytes from there to the
// region's end. A caller may go no further, since the next paragraph can belong to an unrelated
// host buffer.
uint8_t* far_host_span(FarPointer at, size_t* available) {
  uint32_t linear = linear_of(at);
  const FarRegion* r = region_holding(linear);
  if (r == nullptr) {
    *available = 0;
    return nullptr;
  }
  *available = r->base + r->bytes - linear;
  return r->host + (linear - r->base);
}

FarPointer far_from_host(const void* host) {
  const uint8_t* p = static_cast<const uint8_t*>(host);
  for (int i = 0; i < far_region_count; ++i) {
    const FarRegion& r = far_regions[i];
    // Compare as integers: the pointer may belong to another object.
    auto at = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(r.host);
    if (at >= start && at < start + r.bytes) {
      // Byte 0x25 of a buffer at segment 0x1000 is linear 0x10025 and comes back as 1002:0005. The
      // offset is kept below 16, so the pair can differ from one built on far_register's result.
      uint32_t linear = r.base + static_cast<uint32_t>(at - start);
      return FarPointer{static_cast<uint16_t>(linear & 15), static_cast<uint16_t>(linear >> 4)};
    }
  }
  return FAR_NULL;
}

uint8_t far_peek_byte(FarPointer at) {
  size_t available = 0;
  const uint8_t* p = far_host_span(at, &available);
  return p != nullptr ? *p : 0;
}

uint16_t far_peek_word(FarPointer at) {
  // Read byte by byte, low byte first, so a word may straddle a region's end; a byte outside the
  // regions counts as 0.
  return static_cast<uint16_t>(far_peek_byte(at) | far_peek_byte(far_add(at, 1)) << 8);
}

uint32_t far_peek_dword(FarPointer at) {
  return far_peek_word(at) | static_cast<uint32_t>(far_peek_word(far_add(at, 2))) << 16;
}

FarPointer far_peek_pointer(FarPointer at) {
  return FarPointer{far_peek_word(at), far_peek_word(far_add(at, 2))};
}

void far_poke_byte(FarPointer at, uint8_t value) {
  size_t available = 0;
  uint8_t* p = far_host_span(at, &available);
  if (p != nullptr) *p = value;
}

void far_poke_word(FarPointer at, uint16_t value) {
  far_poke_byte(at, static_cast<uint8_t>(value));
  far_poke_byte(far_add(at, 1), static_cast<uint8_t>(value >> 8));
}

void far_poke_dword(FarPointer at, uint32_t value) {
  far_poke_word(at, static_cast<uint16_t>(value));
  far_poke_word(far_add(at, 2), static_cast<uint16_t>(value >> 16));
}

// Null code removes the entry, and removing one that is not there also succeeds. Setting code at
// an address that has some replaces it.
bool far_set_code(FarPointer at, FarCode code, void* context) {
  uint32_t linear = linear_of(at);
  for (int i = 0; i < far_code_count; ++i) {
    if (far_code_entries[i].linear != linear) continue;
    if (code == nullptr) {
      // The last entry fills the hole; order does not matter, because an address occurs once in
      // the table.
      far_code_entries[i] = far_code_entries[--far_code_count];
    } else {
      far_code_entries[i].code = code;
      far_code_entries[i].context = context;
    }
    return true;
  }
  if (code == nullptr) return true;
  // Code must lie in a region, so that far_release can find it and drop it with the buffer.
  if (region_holding(linear) == nullptr || far_code_count == CODE_MAX) return false;
  far_code_entries[far_code_count++] = FarCodeEntry{linear, code, context};
  return true;
}

uint16_t far_call(FarPointer entry, uint16_t ax, uint16_t bx, uint16_t cx) {
  uint32_t linear = linear_of(entry);
  for (int i = 0; i < far_code_count; ++i) {
    if (far_code_entries[i].linear == linear)
      return far_code_entries[i].code(far_code_entries[i].context, ax, bx, cx);
  }
  // No code at this address: the caller gets its own ax back.
  return ax;
}

FarPointer far_get_vector(uint8_t vector) {
  // Loading comes before the read, so a vector set by the load is already seen.
  dravix_emu_load_from_environment();
  const void* target = dos_get_vector(vector);
  if (target == nullptr) return FAR_NULL;
  FarPointer at = far_from_host(target);
  // FAR_NULL is kept for an empty vector, so a caller can tell it from one whose target lies
  // outside the regions.
  return far_is_null(at) ? FOREIGN_TARGET : at;
}
