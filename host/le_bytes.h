// Little-endian fields of the suite's files: every number on disk is low
// byte first, whatever the host's own byte order.
// It sits in host/ itself, in none of its libraries: the DOS side, the
// archiver and the programs' file formats all read such fields, it needs
// nothing of any library, and a header of its own folder would make the
// programs that only parse bytes depend on one they do not use.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t le_get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t le_get16s(const uint8_t* p) { return static_cast<int16_t>(le_get16(p)); }
inline uint32_t le_get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t le_get64(const uint8_t* p) {
  return static_cast<uint64_t>(le_get32(p)) | (static_cast<uint64_t>(le_get32(p + 4)) << 32);
}
// An IEEE double stored low byte first.
inline double le_get_double(const uint8_t* p) {
  uint64_t bits = le_get64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void le_put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void le_put32(uint8_t* p, uint32_t v) {
  le_put16(p, static_cast<uint16_t>(v));
  le_put16(p + 2, static_cast<uint16_t>(v >> 16));
}
