/*
 * Works out the checksum byte by byte from a table built at compile time; handing one call's
 * result to the next as `crc` continues the sum across blocks.
 */
#include <array>

#include "host/lha/lha.h"

namespace {

constexpr std::array<uint16_t, 256> make_table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    // Bits leave at the low end: entry 1 becomes 0xC0C1.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}

constexpr std::array<uint16_t, 256> TABLE = make_table();

}  // namespace

uint16_t lha_crc16(const void* data, size_t size, uint16_t crc) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>(TABLE[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}
