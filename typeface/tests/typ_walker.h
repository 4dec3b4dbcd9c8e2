// An independent reader of typeface library files: checks every layout rule
// it can and hands back what it found.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "typeface/tests/diskette_fixture.h"

struct WalkedSegment {
  uint16_t key;
  uint32_t offset;  // relative to the font header
  uint16_t length;
  Bytes bytes;      // `length` bytes from the offset (for 111 and 100 as well)
  Bytes slot;       // up to the next 16-byte boundary
};

struct WalkedCharacter {
  int16_t number;
  uint32_t offset;
  uint16_t size;
  Bytes record;
};

struct WalkedFont {
  uint32_t typeface;
  uint32_t offset;
  uint16_t directory_length;
  uint32_t header_offset;
  uint16_t header_length;
  std::vector<WalkedCharacter> characters;
  std::vector<WalkedSegment> segments;
  const WalkedSegment* segment(uint16_t key) const;
};

struct WalkedTyp {
  char type = 0;
  std::vector<WalkedFont> fonts;
  std::vector<std::string> errors;  // every rule broken
};

WalkedTyp walk_typ(const Bytes& file);
