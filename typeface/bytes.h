// Field access for the typeface file formats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/le_bytes.h"

// A decimal number stored as text in a fixed-width field.
inline uint32_t tf_decimal_field(const uint8_t* field, int width) {
  char text[16] = {};
  std::memcpy(text, field, static_cast<size_t>(width < 15 ? width : 15));
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}
