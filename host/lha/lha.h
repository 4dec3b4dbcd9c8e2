// LHA: our stand-in for the archiver the installer runs to unpack the
// suite's archives ("LHA x /c /m1 /n2 /wWORK ARCHIVE TARGET\ MASK...").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The archives' CRC-16 (reflected polynomial A001h, starting from `crc`).
uint16_t lha_crc16(const void* data, size_t size, uint16_t crc = 0);

// Runs one command tail, already split into words. Silent on success,
// messages on standard error. 0 when every selected member was written and
// its CRC checked; nonzero otherwise (an archive with a hostile member is
// refused whole, before anything is written).
int lha_run(const std::vector<std::string>& words);
