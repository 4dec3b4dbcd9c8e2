// A caller of the driver written the way the programs reach it: vector,
// entry table, far pointer, far call with AX = code and BX:CX = the block.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/dravix/dravix.h"

struct DravixCaller {
  // Display block: room for DPXCONV's 2 + 768 palette words.
  uint16_t p[770] = {};
  uint32_t q[16] = {};
  FarPointer display = FAR_NULL;
  FarPointer pointer = FAR_NULL;

  ~DravixCaller() {
    far_release(p);
    far_release(q);
  }

  // The entry of `slot` in the table `table` bytes after the vector's target;
  // FAR_NULL when there is no driver or the slot is empty.
  static FarPointer entry_of(uint8_t vector, uint16_t table, int slot) {
    FarPointer target = far_get_vector(vector);
    if (target.segment == 0) return FAR_NULL;
    FarPointer entry = far_peek_pointer(far_add(target, static_cast<uint16_t>(table + 4 * slot)));
    return entry.offset == 0 ? FAR_NULL : entry;
  }

  // Opens the entry of `slot` with `block`: operation 0, BX:CX its address.
  static FarPointer attach(uint8_t vector, uint16_t table, int slot, void* block, size_t bytes) {
    FarPointer entry = entry_of(vector, table, slot);
    if (far_is_null(entry)) return FAR_NULL;
    FarPointer at = far_register(block, bytes);
    far_call(entry, 0, at.offset, at.segment);
    return entry;
  }

  bool attach_display(uint8_t vector = DRAVIX_EMU_DEFAULT_VECTOR, int slot = 0) {
    display = attach(vector, DRAVIX_EMU_DISPLAY_TABLE, slot, p, sizeof p);
    return !far_is_null(display);
  }

  bool attach_pointer(uint8_t vector = DRAVIX_EMU_DEFAULT_VECTOR, int slot = 0) {
    pointer = attach(vector, DRAVIX_EMU_POINTER_TABLE, slot, q, sizeof q);
    return !far_is_null(pointer);
  }

  // Stores the words from p0 on and calls the display with `code`.
  void call(uint16_t code, std::initializer_list<int> words = {}) {
    int i = 0;
    for (int w : words) p[i++] = static_cast<uint16_t>(w);
    if (!far_is_null(display)) far_call(display, code, 0, 0);
  }

  void call_pointer(uint16_t code) {
    if (!far_is_null(pointer)) far_call(pointer, code, 0, 0);
  }

  // Row transfer with the buffer's far address in p4/p5.
  void row(uint16_t code, int x1, int y, int x2, int plane, void* buffer, size_t bytes) {
    FarPointer at = far_register(buffer, bytes);
    call(code, {x1, y, x2, y, at.offset, at.segment, plane});
    far_release(buffer);
  }
};

// Codes of the table, spelled out here rather than taken from the driver.
enum : uint16_t {
  T_OPEN = 0, T_QUERY = 1, T_CLEAR = 2, T_SET_WINDOW = 3, T_OP_4 = 4, T_FILL_RECT = 5,
  T_OP_6 = 6, T_OP_7 = 7, T_OP_8 = 8, T_DRAW_MODE = 9, T_COLOUR = 10, T_PATTERN = 11,
  T_POINT = 12, T_LINE = 13, T_OP_17 = 17, T_FILL_COLOUR = 18, T_OP_19 = 19, T_READ_ROW = 20,
  T_WRITE_ROW = 21, T_PALETTE = 22, T_OP_24 = 24,
};
enum : uint16_t { T_MODE_DIMMED = 0, T_MODE_XOR = 1, T_MODE_NORMAL = 4 };

// Loads the driver with a headless display unless told otherwise.
inline DravixEmuSettings headless_settings() {
  DravixEmuSettings s;
  return s;
}

class DravixTest : public ::testing::Test {
 protected:
  DravixCaller caller;
  void load(const DravixEmuSettings& settings = headless_settings()) {
    std::string error;
    ASSERT_TRUE(dravix_emu_load(settings, &error)) << error;
  }
  void TearDown() override { dravix_emu_unload(); }
};
