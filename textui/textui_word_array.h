// A growable array of 16-bit values; it does not own what they stand for.
#pragma once
#include <cstdint>

class WordArray {
 public:
  uint16_t capacity = 0;
  uint16_t count = 0;
  uint16_t current = 0;
  uint16_t* values = nullptr;

  explicit WordArray(uint16_t initial_capacity);
  ~WordArray();
  WordArray(const WordArray&) = delete;
  WordArray& operator=(const WordArray&) = delete;

  void setCurrent(uint16_t i);
  int assign(const WordArray& other);
  int resize(uint16_t new_capacity);
  int append(uint16_t value);
  int insertSorted(uint16_t value);
  bool contains(uint16_t value) const;
};
