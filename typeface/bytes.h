// Little-endian field access for the typeface file formats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

inline uint16_t tf_get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t tf_get16s(const uint8_t* p) { return static_cast<int16_t>(tf_get16(p)); }
inline uint32_t tf_get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void tf_put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void tf_put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A decimal number stored as text in a fixed-width field.
inline uint32_t tf_decimal_field(const uint8_t* field, int width) {
  char text[16] = {};
  std::memcpy(text, field, static_cast<size_t>(width < 15 ? width : 15));
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}
