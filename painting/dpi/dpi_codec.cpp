// Counted runs: a signed code c > 0 repeats the next byte c times, c <= 0
// copies the next -c bytes.
#include <algorithm>
#include <cstring>

#include "painting/dpi/dpi.h"

namespace {
constexpr int MAX_REPEAT = 127;
constexpr int MAX_LITERAL = 126;
}  // namespace

CountedRun next_run(const uint8_t* source, uint16_t remaining) {
  if (remaining >= 2 && source[0] == source[1]) {
    const int limit = std::min<int>(remaining, MAX_REPEAT);
    int length = 2;
    while (length < limit && source[length] == source[0]) ++length;
    return {length, source[0]};
  }
  // A literal stops before a byte that starts a repeat, never looking past
  // the record.
  const int limit = std::min<int>(remaining, MAX_LITERAL);
  int length = 1;
  while (length < limit) {
    if (length + 1 < remaining && source[length] == source[length + 1]) break;
    ++length;
  }
  return {-length, 0};
}

uint16_t pack_counted_runs(const uint8_t* source, uint8_t* destination, uint16_t raw_count) {
  size_t written = 0;
  uint16_t remaining = raw_count;
  while (remaining > 0) {
    const CountedRun run = next_run(source, remaining);
    if (run.length > 0) {
      destination[written++] = static_cast<uint8_t>(run.length);
      destination[written++] = run.value;
      source += run.length;
      remaining = static_cast<uint16_t>(remaining - run.length);
    } else {
      const int length = -run.length;
      destination[written++] = static_cast<uint8_t>(-length);
      std::memcpy(destination + written, source, static_cast<size_t>(length));
      written += static_cast<size_t>(length);
      source += length;
      remaining = static_cast<uint16_t>(remaining - length);
    }
  }
  return static_cast<uint16_t>(written);
}

uint16_t unpack_counted_runs(uint8_t* destination, size_t capacity, const uint8_t* source,
                             uint16_t coded_count) {
  size_t produced = 0;
  size_t position = 0;
  while (position < coded_count) {
    const int code = static_cast<int8_t>(source[position]);
    if (code > 0) {
      if (position + 1 >= coded_count) break;  // repeat without its byte
      const size_t take = std::min(static_cast<size_t>(code), capacity - produced);
      // An empty record may have no buffer at all: no call with nothing to do.
      if (take > 0) std::memset(destination + produced, source[position + 1], take);
      produced += take;
      position += 2;
    } else {
      ++position;
      const size_t available = std::min(static_cast<size_t>(-code), coded_count - position);
      const size_t take = std::min(available, capacity - produced);
      if (take > 0) std::memcpy(destination + produced, source + position, take);
      produced += take;
      position += static_cast<size_t>(-code);
    }
  }
  return static_cast<uint16_t>(std::min<size_t>(produced, 0xFFFF));
}
