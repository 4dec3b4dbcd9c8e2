/*
 * Turns detail files into 32-bit words and back, and builds the DOS path of a drawing set entry.
 * Reading and writing go through static byte arrays, so neither can be re-entered. Words sit in
 * host order in the image, and byte order is settled only when bytes are packed or unpacked.
 */
#include "dxf/native/native_format.h"

#include <cstring>
#include <string>

#include "dxf/core/geometry.h"
#include "dxf/core/xlat_strings.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "host/le_bytes.h"

DetailImage detail_buffer;

unsigned record_low_byte(uint32_t head) { return head & 0xFF; }

// The low half comes first: 1.0 is a zero word followed by 0x3FF00000. Widening must come before
// the shift, as a 32-bit value cannot be shifted by 32.
double detail_double(const DetailImage& image, int low_word) {
  uint64_t bits = image.words[low_word] | (uint64_t{image.words[low_word + 1]} << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void detail_set_double(DetailImage& image, int low_word, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  image.words[low_word] = static_cast<uint32_t>(bits);
  image.words[low_word + 1] = static_cast<uint32_t>(bits >> 32);
}

long detail_read_file(const char* dos_path, DetailImage& image) {
  DosStream* in = dos_fopen(dos_path, "rb");
  if (!in) return -1;
  static unsigned char bytes[DETAIL_MAX_WORDS * 4];
  size_t got = 0;  // straight from the handle: a binary stream passes bytes unchanged
  // Partial reads are added up. Zero and an error both end the loop, so a read that fails midway
  // returns the words got so far.
  while (got < sizeof bytes) {
    long n = dos_read(dos_fileno(in), bytes + got, sizeof bytes - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  dos_fclose(in);
  // One to three odd bytes at the end are dropped: 10 bytes give 2 words.
  long words = static_cast<long>(got / 4);
  for (long i = 0; i < words; ++i) {
    image.words[i] = le_get32(bytes + 4 * i);
  }
  return words;
}

int detail_write_file(const char* dos_path, const DetailImage& image, int words) {
  // Checked before the open, because mode wb empties an existing file.
  if (words < 0 || words > DETAIL_MAX_WORDS) return 0;
  static unsigned char bytes[DETAIL_MAX_WORDS * 4];
  for (int i = 0; i < words; ++i)
    le_put32(bytes + 4 * i, image.words[i]);
  DosStream* out = dos_fopen(dos_path, "wb");
  if (!out) return 0;
  size_t size = 4 * static_cast<size_t>(words);
  bool written = size == 0 || dos_write(dos_fileno(out), bytes, size) == static_cast<long>(size);
  size_t put = written ? static_cast<size_t>(words) : 0;
  int closed = dos_fclose(out) == 0;
  return put == static_cast<size_t>(words) && closed ? 1 : 0;
}

void init_drawing_set(DrawingSet& set) {
  std::memset(&set, 0, sizeof set);
  set.file_count = 0;
  set.work_index = 1;
}

int set_entry_path(char* out, size_t size, const DrawingSet& set, int index) {
  if (size > 0) out[0] = '\0';
  if (index < 0 || index >= set.file_count || index >= SET_MAX_ENTRIES) return 0;
  const DrawingSetEntry& entry = set.entries[index];
  std::string name = entry.name;
  std::string drive, dir;
  if (name.size() >= 2 && name[1] == ':') {
    drive = name.substr(0, 2);
    name.erase(0, 2);
  }
  size_t slash = name.find_last_of('\\');
  if (slash != std::string::npos) {
    dir = name.substr(0, slash + 1);
    name.erase(0, slash + 1);
  }
  // Each missing part is filled in separately: D:A keeps its own drive but takes the set's
  // directory.
  if (drive.empty()) drive = set.drive;
  if (dir.empty()) dir = set.directory;
  std::string path = drive + dir + name + entry.extension;
  if (path.size() + 1 > size) return 0;
  copy_bounded(out, path.c_str(), size);
  return 1;
}
