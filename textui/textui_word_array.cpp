// The growable array of 16-bit values.
#include <algorithm>
#include <new>

#include "textui/textui_error.h"
#include "textui/textui_word_array.h"

namespace {

// An array of no capacity still gets one zeroed element, so a null result can only mean that
// memory ran out.
uint16_t* allocate(uint16_t capacity) {
  uint16_t* values = new (std::nothrow) uint16_t[capacity ? capacity : 1]();
  if (!values) ErrorHandler::setError(ERROR_NO_MEMORY, ERROR_LOCUS_NONE, ERROR_ORIGIN_WORD_ARRAY);
  return values;
}

}  // namespace

WordArray::WordArray(uint16_t initial_capacity) {
  values = allocate(initial_capacity);
  capacity = values ? initial_capacity : 0;
}

WordArray::~WordArray() { delete[] values; }

void WordArray::setCurrent(uint16_t i) {
  // An index equal to count is accepted and stands one past the last value; a larger one leaves
  // current alone.
  if (i <= count) current = i;
}

int WordArray::assign(const WordArray& other) {
  if (&other == this) return 1;
  // The copy is made before the old values are freed, so a failure leaves this array as it was.
  uint16_t* fresh = allocate(other.capacity);
  if (!fresh) return 0;
  std::copy(other.values, other.values + other.count, fresh);
  delete[] values;
  values = fresh;
  capacity = other.capacity;
  count = other.count;
  current = other.current;
  return 1;
}

int WordArray::resize(uint16_t new_capacity) {
  uint16_t* fresh = allocate(new_capacity);
  if (!fresh) return 0;
  const uint16_t kept = std::min(count, new_capacity);
  if (values) std::copy(values, values + kept, fresh);
  delete[] values;
  values = fresh;
  capacity = new_capacity;
  // Shrinking five values to capacity 3 keeps the first three, and a current of 4 becomes 3.
  if (count > new_capacity) count = new_capacity;
  if (current > new_capacity) current = new_capacity;
  return 1;
}

int WordArray::append(uint16_t value) {
  if (count == capacity) {
    // Grows by a single element; at 0xFFFF the addition would wrap to 0.
    if (capacity == 0xFFFF || !resize(static_cast<uint16_t>(capacity + 1))) return 0;
  }
  values[count] = value;
  current = count;
  ++count;
  return 1;
}

int WordArray::insertSorted(uint16_t value) {
  if (!append(value)) return 0;
  uint16_t i = static_cast<uint16_t>(count - 1);
  // The new value sinks from the end, which needs the rest sorted already. Adding 5 to 2, 5, 9
  // stops behind the equal 5, at index 2.
  while (i > 0 && values[i] < values[i - 1]) {
    std::swap(values[i], values[i - 1]);
    --i;
  }
  current = i;
  return 1;
}

bool WordArray::contains(uint16_t value) const {
  return values && std::find(values, values + count, value) != values + count;
}
