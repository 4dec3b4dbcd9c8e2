// Typeface library layer: if.dsc, if.fnt, the source listings, adding and
// removing typefaces.
#include "typeface/library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "typeface/bytes.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_find.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"

namespace {

// Keeps two files in step: a description of fixed-size typeface records sorted by name, and a font
// index of entries followed by a pool of path strings. Changes are made on whole-file images in
// memory, checked, then written out. Adding runs loader if needed, font check, removal of the same
// number, then insertion; reconciling and rebuilding repair one file from the other. Diskette
// listing fills a file-level copy of the diskette index, which the size summing then reads, so the
// listing has to come first. Listing calls use count 0 to ask how many records there are.
constexpr const char* DESCRIPTION_FILE = "if.dsc";
constexpr const char* FONT_INDEX_FILE = "if.fnt";
// A 12-byte head plus 32 entries of 56 bytes: 12 + 1792 = 1804. The three constants have to change
// together, since the entry limit is what keeps reads inside the buffer of this size.
constexpr int DISKETTE_INDEX_SIZE = 1804;
constexpr int DISKETTE_INDEX_ENTRY = 56;
constexpr int DISKETTE_INDEX_MAX = 32;
// Room for 32 directory rows of 10 bytes; read_typeface_file has a stack buffer of this size and
// refuses a longer directory before reading it.
constexpr uint32_t READY_DIRECTORY_MAX = 320;
constexpr int NAME_COMPARE = 50;
constexpr uint16_t END_KEY = 0xFFFF;
// Pool offsets are stored in 16 bits, so the pool may not grow beyond what such an offset can
// reach.
constexpr uint32_t POOL_LIMIT = 0xFFFF;

struct StyleRow { int x, y, z; };
// Targets that classify_font_style measures a font against; the row number becomes the low part of
// the style class. All four share z = 10, so z does not choose the row but adds 4 to the class
// afterwards.
constexpr StyleRow STYLE_ROWS[4] = {{20, 30, 10}, {20, 40, 10}, {10, 30, 10}, {10, 40, 10}};
// Indexed by the two-digit width code of an alias entry; the result times 10 is the y value. Code
// 7 gives 3, hence y = 30, and code 10 gives 4, hence y = 40.
constexpr int WIDTH_TABLE[16] = {0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5};
constexpr const char* HP_ALIAS_NAME = "HP                  ";

// The diskette index that the last diskette listing read.
uint8_t last_index[DISKETTE_INDEX_SIZE];
// Number of entries in last_index that passed the length check. It stays 0 after a bad read, so
// sum_typeface_file_sizes then finds nothing to add.
int last_index_entries = 0;

// Reads exactly `count` bytes from an absolute offset. A partial read counts as failure, so
// callers may use the whole buffer on LIBRARY_OK and must not rely on it otherwise.
int read_at(int handle, uint32_t offset, uint32_t count, uint8_t* buffer) {
  if (dos_seek(handle, static_cast<long>(offset), DOS_SEEK_SET) < 0) return LIBRARY_TYP_SEEK;
  if (dos_read(handle, buffer, count) != static_cast<long>(count)) return LIBRARY_TYP_READ_SHORT;
  return LIBRARY_OK;
}

// A decimal number written as text inside an alias entry.
int decimal_text(const uint8_t* field, int width) {
  // Zero filled so that the copied digits end in a NUL; this needs `width` below 16. Text without
  // digits yields 0.
  char text[16] = {};
  std::memcpy(text, field, static_cast<size_t>(width));
  return std::atoi(text);
}

// Strictly less, because the terminating NUL needs a byte too: a field of 10 takes at most 9
// characters.
bool fits_field(const std::string& text, int field_size) {
  return text.size() < static_cast<size_t>(field_size);
}

// Cuts the text to leave a NUL at the end and clears the unused bytes, so that no old contents
// reach a file. Callers for which a cut path would be wrong test fits_field first.
void set_field(char* field, int field_size, const std::string& text) {
  std::memset(field, 0, static_cast<size_t>(field_size));
  std::memcpy(field, text.data(), std::min(text.size(), static_cast<size_t>(field_size - 1)));
}

// Writes 14 little-endian bytes field by field, so neither struct padding nor host byte order
// affects the file. The other index functions read the number at offset 0 and the pool offset at 4
// directly, so the layout must match theirs.
void encode_font_entry(const FontEntry& e, uint8_t* p) {
  le_put32(p, e.font_number);
  le_put16(p + 4, e.pool_offset);
  le_put32(p + 6, e.font_offset);
  le_put16(p + 10, e.directory_length);
  p[12] = e.style_class;
  p[13] = e.flags;
}

uint32_t font_entry_number(const uint8_t* image, int index) {
  return le_get32(image + 2 + FONT_ENTRY_SIZE * index);
}

// The .typ path of entry `index`, from the pool behind the entries.
const char* font_entry_path(const uint8_t* image, int index) {
  // The pool starts right after the last entry, so its position depends on the count. The image
  // must have passed font_index_valid, which guarantees the offset and the NUL; the returned
  // pointer goes stale once the image is shifted or resized.
  uint16_t count = le_get16(image);
  const uint8_t* pool = image + 2 + FONT_ENTRY_SIZE * count;
  return reinterpret_cast<const char*>(pool + le_get16(image + 2 + FONT_ENTRY_SIZE * index + 4));
}

// Rounds down, so an incomplete record at the end of the file is ignored.
int record_count(size_t length) { return static_cast<int>(length / TYPEFACE_RECORD_SIZE); }

// Whether a .typ path named by the index lies in the library directory.
bool inside_directory(const std::string& path, const std::string& directory) {
  auto file = dos_full_path(path);
  auto dir = dos_full_path(directory);
  if (!file || !dir) return false;
  // The closing backslash makes the prefix test stop at a directory boundary: C:\LIB must not
  // match C:\LIBOLD\07.typ. A further backslash after the prefix means a subdirectory, which is
  // refused as well.
  std::string expected = *dir;
  if (expected.empty() || expected.back() != '\\') expected += '\\';
  return file->size() > expected.size() && file->compare(0, expected.size(), expected) == 0 &&
         file->find('\\', expected.size()) == std::string::npos;
}

// Finds a name among the if.dsc records, skipping one typeface number.
bool name_in_description(const uint8_t* records, int count, const char* name,
                         uint32_t except_typeface) {
  // Only the first 50 characters count, the same rule that insert_library_entry sorts by. Skipping
  // one number lets a typeface be added again under its own name without clashing with itself.
  for (int i = 0; i < count; ++i) {
    const uint8_t* r = records + TYPEFACE_RECORD_SIZE * i;
    if (le_get32(r) != except_typeface &&
        std::strncmp(reinterpret_cast<const char*>(r + 12), name, NAME_COMPARE) == 0)
      return true;
  }
  return false;
}

}  // namespace

void typeface_record_decode(const uint8_t* bytes, TypefaceRecord& record) {
  record.typeface = le_get32(bytes);
  record.complement = le_get32(bytes + 4);
  record.size = le_get32(bytes + 8);
  std::memcpy(record.name, bytes + 12, TYPEFACE_NAME_SIZE);
  std::memcpy(record.path, bytes + 63, TYPEFACE_PATH_SIZE);
  // The file may hold fields without a NUL; forcing one here lets other code treat both as C
  // strings.
  record.name[TYPEFACE_NAME_SIZE - 1] = '\0';
  record.path[TYPEFACE_PATH_SIZE - 1] = '\0';
}

void typeface_record_encode(const TypefaceRecord& record, uint8_t* bytes) {
  // Clears the record first so that bytes outside the copied fields have a fixed value.
  std::memset(bytes, 0, TYPEFACE_RECORD_SIZE);
  le_put32(bytes, record.typeface);
  le_put32(bytes + 4, record.complement);
  le_put32(bytes + 8, record.size);
  std::memcpy(bytes + 12, record.name, TYPEFACE_NAME_SIZE);
  std::memcpy(bytes + 63, record.path, TYPEFACE_PATH_SIZE);
  bytes[12 + TYPEFACE_NAME_SIZE - 1] = 0;
  bytes[63 + TYPEFACE_PATH_SIZE - 1] = 0;
}

// Not dos_join_path: a drive alone ("A:") gets its backslash, and a name
// holding one is taken as it stands.
std::string library_join_path(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.find('\\') != std::string::npos) return name;
  if (directory.back() == '\\') return directory + name;
  return directory + "\\" + name;
}

// Returns 0 for a file that is missing or whose length is unknown, so callers cannot tell these
// from an empty file. In the size sums such a file simply adds nothing.
uint32_t get_file_length(const std::string& path) {
  int handle = dos_open(path, DOS_O_READ);
  if (handle < 0) return 0;
  long length = dos_file_length(handle);
  dos_close(handle);
  return length < 0 ? 0 : static_cast<uint32_t>(length);
}

// Copies up to `n` characters or the first NUL, then drops trailing blanks and control characters.
// `out` needs n + 1 bytes. The unsigned cast in the test keeps characters above 127 from comparing
// as negative and being trimmed.
void copy_trimmed(char* out, const char* text, int n) {
  int length = 0;
  while (length < n && text[length] != '\0') ++length;
  while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
  std::memcpy(out, text, static_cast<size_t>(length));
  out[length] = '\0';
}

// `extra` zero bytes are added behind the contents so that a caller can insert data in place
// without reallocating. `length` counts only the bytes from the file and remains 0 on failure.
int read_whole_file(const std::string& directory, const std::string& name, size_t extra,
                    std::vector<uint8_t>& buffer, size_t& length) {
  std::string path = library_join_path(directory, name);
  length = 0;
  int handle = dos_open(path, DOS_O_READ);
  if (handle < 0) {
    // A missing file is treated as an empty one: a new library has neither index file, and the
    // first insertion creates both.
    buffer.assign(extra, 0);
    return LIBRARY_OK;
  }
  long size = dos_file_length(handle);
  int code = LIBRARY_OK;
  if (size < 0) {
    code = LIBRARY_SIZE_UNKNOWN;
  } else {
    buffer.assign(static_cast<size_t>(size) + extra, 0);
    if (dos_read(handle, buffer.data(), static_cast<size_t>(size)) != size)
      code = LIBRARY_READ_SHORT;
    else
      length = static_cast<size_t>(size);
  }
  dos_close(handle);
  return code;
}

// Written beside the old file and renamed over it, so that a short write
// never costs the previous contents.
int write_whole_file(const std::string& directory, const std::string& name, const uint8_t* buffer,
                     size_t length) {
  std::string path = library_join_path(directory, name);
  std::string work = path;
  // The work name differs in its last character only, if.dsc becoming if.ds$, which keeps it a
  // valid 8.3 name in the same directory. The rename therefore stays on one drive.
  work.back() = '$';
  dos_delete(work);
  int handle = dos_create(work);
  if (handle < 0) return LIBRARY_NOT_CREATED;
  // An empty image is a valid result, made when the last typeface goes, and its buffer may be
  // null; it leaves the newly created file at length 0.
  bool written = length == 0 || dos_write(handle, buffer, length) == static_cast<long>(length);
  // dos_close stands first so that the handle is closed even after a failed write; a failed close
  // also counts as a failed write.
  written = dos_close(handle) && written;
  if (!written) {
    dos_delete(work);
    return LIBRARY_WRITE_SHORT;
  }
  // DOS does not rename onto an existing name, so the old file has to go first.
  dos_delete(path);
  if (!dos_rename(work, path)) {
    dos_delete(work);
    return LIBRARY_NOT_CREATED;
  }
  return LIBRARY_OK;
}

int list_library_typefaces(const std::string& library_dir, uint32_t& count,
                           TypefaceRecord* records) {
  std::string path = library_join_path(library_dir, DESCRIPTION_FILE);
  // Called with 0, it only reports the number of complete records; a missing file gives 0. A
  // second call with that count fills `records`, which the caller must have sized for it.
  if (count == 0) {
    count = get_file_length(path) / TYPEFACE_RECORD_SIZE;
    return LIBRARY_OK;
  }
  int handle = dos_open(path, DOS_O_READ);
  if (handle < 0) return LIBRARY_LIST_NOT_OPENED;
  int code = LIBRARY_OK;
  long size = dos_file_length(handle);
  // Exactly `count` records are read, so asking for more than the file holds fails as a short
  // read. Decoding waits until the read has succeeded, leaving `records` untouched on error.
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * TYPEFACE_RECORD_SIZE);
  if (size < 0)
    code = LIBRARY_SIZE_UNKNOWN;
  else if (dos_read(handle, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()))
    code = LIBRARY_READ_SHORT;
  dos_close(handle);
  if (code != LIBRARY_OK) return code;
  for (uint32_t i = 0; i < count; ++i)
    typeface_record_decode(bytes.data() + TYPEFACE_RECORD_SIZE * i, records[i]);
  return LIBRARY_OK;
}

// Works on the index left by the last list_diskette_typefaces call, so `source_dir` must be the
// directory of that listing. It adds the length of each file whose entry has 'F' at byte 35 and
// this number in its first six characters.
uint32_t sum_typeface_file_sizes(const std::string& source_dir, uint32_t typeface) {
  uint32_t total = 0;
  for (int i = 0; i < last_index_entries; ++i) {
    const uint8_t* entry = last_index + 12 + DISKETTE_INDEX_ENTRY * i;
    if (entry[35] != 'F' || tf_decimal_field(entry, 6) != typeface) continue;
    // The entry's 8-byte name field need not end in a NUL; the ninth byte supplies it.
    char name[9] = {};
    std::memcpy(name, entry + 48, 8);
    if (dos_valid_name(name)) total += get_file_length(library_join_path(source_dir, name));
  }
  return total;
}

namespace {

// Name of one vendor typeface from its attribute file's typeface header.
int diskette_typeface_name(const std::string& path, char* name) {
  // The name stays empty, with LIBRARY_OK, when the directory has no row with key 103. Only failed
  // reads make the call fail.
  name[0] = '\0';
  // Vendor diskettes are read only, never opened for writing.
  int handle = dos_open(path, DOS_O_READ);
  if (handle < 0) return LIBRARY_INDEX_READ;
  uint8_t head[256];
  int code = LIBRARY_INDEX_READ;
  std::vector<uint8_t> directory;
  if (dos_read(handle, head, sizeof head) == static_cast<long>(sizeof head)) {
    uint32_t rows = le_get16(head + 6);
    // Eight bytes before the rows plus 6 bytes for each row. The row count is a 16-bit word, so
    // the buffer cannot exceed 8 + 6 x 65535 = 393218 bytes. The read starts again at offset 0 to
    // keep the row offsets simple.
    directory.resize(6 * rows + 8);
    if (read_at(handle, 0, static_cast<uint32_t>(directory.size()), directory.data()) ==
        LIBRARY_OK) {
      code = LIBRARY_OK;
      for (uint32_t i = 0; i < rows; ++i) {
        const uint8_t* row = directory.data() + 8 + 6 * i;
        if (le_get16(row) != 103) continue;
        uint8_t header[256];
        // The typeface header's data follows its 6-byte segment head.
        if (read_at(handle, le_get32(row + 2) + 6, sizeof header, header) != LIBRARY_OK) {
          code = LIBRARY_INDEX_READ;
        } else {
          char text[51] = {};
          std::memcpy(text, header + 2, 50);
          copy_trimmed(name, text, 50);
        }
        break;
      }
    }
  }
  dos_close(handle);
  return code;
}

}  // namespace

int list_diskette_typefaces(const std::string& source_dir, uint32_t& count,
                            TypefaceRecord* records) {
  // The directory is stored in each record's path, so one that would be cut there is refused
  // before anything is read.
  if (!fits_field(source_dir, TYPEFACE_PATH_SIZE)) return LIBRARY_INDEX_NOT_OPENED;
  int handle = dos_open(library_join_path(source_dir, "fontindx.fi"), DOS_O_READ);
  if (handle < 0) return LIBRARY_INDEX_NOT_OPENED;
  std::memset(last_index, 0, sizeof last_index);
  long got = dos_read(handle, last_index, sizeof last_index);
  dos_close(handle);
  // Cleared before the checks below, so that a rejected index is not used by a later size sum.
  last_index_entries = 0;
  // The count lies at bytes 10 and 11, so it is read only when 12 bytes arrived. The file may be
  // shorter than the buffer but must hold all the entries it announces: three entries need 12 + 3
  // x 56 = 180 bytes.
  int entries = got >= 12 ? le_get16(last_index + 10) : 0;
  if (got < 12 || entries > DISKETTE_INDEX_MAX || got < 12 + DISKETTE_INDEX_ENTRY * entries)
    return LIBRARY_INDEX_READ;
  last_index_entries = entries;
  uint32_t filled = 0;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* entry = last_index + 12 + DISKETTE_INDEX_ENTRY * i;
    // The size sum takes all 'F' entries of a number, but only those also marked 'A' give a
    // record. The counting pass applies the same test, so its count fits the filling pass.
    if (entry[35] != 'F' || entry[36] != 'A') continue;
    if (count == 0) {
      ++filled;
      continue;
    }
    if (filled >= count) break;
    char file_name[9] = {};
    std::memcpy(file_name, entry + 48, 8);
    // The name comes from the diskette and becomes part of a path, so it is checked before any
    // file is opened with it.
    if (!dos_valid_name(file_name)) return LIBRARY_INDEX_READ;
    TypefaceRecord& r = records[filled++];
    r = TypefaceRecord{};
    r.typeface = tf_decimal_field(entry, 6);
    r.complement = tf_decimal_field(entry + 6, 6);
    int code = diskette_typeface_name(library_join_path(source_dir, file_name), r.name);
    if (code != LIBRARY_OK) return code;
    r.size = sum_typeface_file_sizes(source_dir, r.typeface);
    // For a diskette typeface the path is the source directory, not a file. run_loader passes it
    // to the loader, and add_typeface takes a nonzero complement as the sign that this step is
    // needed.
    set_field(r.path, TYPEFACE_PATH_SIZE, source_dir);
  }
  if (count == 0) count = filled;
  return LIBRARY_OK;
}

// Finds the font in the header's segments, reduces it to x, y and z, and picks the nearest
// STYLE_ROWS row. Key 107 gives the name and style bytes; key 110 gives the alias tables, whose
// values replace those style bytes when both are present. `name` needs 51 bytes.
int classify_font_style(int handle, uint32_t font_number, uint32_t header_offset,
                        uint16_t header_length, uint8_t& style_class, char* name) {
  std::vector<uint8_t> header(header_length);
  int code = read_at(handle, header_offset, header_length, header.data());
  if (code != LIBRARY_OK) return code;
  const uint8_t* h = header.data();
  // Offsets and lengths from the file are summed in 64 bits: an offset near
  // 2^32 must fail the bounds check, never wrap past it.
  const uint64_t n = header_length;
  uint64_t typeface_data = 0, alias_data = 0;
  // The first row of each key wins. The 6 added to an offset skips the segment head and also makes
  // every found position nonzero, which is why 0 can mean absent. Without an end key the walk
  // stops at the header's end.
  for (uint32_t at = 6; at + 8 <= n; at += 8) {
    uint16_t key = le_get16(h + at);
    if (key == END_KEY) break;
    if (key == 107 && typeface_data == 0) typeface_data = uint64_t{le_get32(h + at + 2)} + 6;
    if (key == 110 && alias_data == 0) alias_data = uint64_t{le_get32(h + at + 2)} + 6;
  }
  // These values stay when there is no typeface segment, even if an alias supplies the name. They
  // equal row 2 of STYLE_ROWS, so such a font gets class 2.
  int x = 10, y = 30, z = 10;
  name[0] = '\0';
  if (typeface_data != 0) {
    if (typeface_data + 92 > n) return LIBRARY_TYP_READ_SHORT;
    const uint8_t* t = h + typeface_data;
    char text[51] = {};
    std::memcpy(text, t + 2, 50);
    copy_trimmed(name, text, 50);
    // After 92 fixed bytes come `fonts` numbers of 4 bytes, then `fonts` style rows of 8 bytes,
    // together 12 for each font. The full size is checked before the search, so the style row of
    // the matching number is within the header.
    uint64_t fonts = le_get16(t);
    if (typeface_data + 92 + 12 * fonts > n) return LIBRARY_TYP_READ_SHORT;
    uint64_t k = 0;
    while (k < fonts && le_get32(t + 92 + 4 * k) != font_number) ++k;
    if (k == fonts) return LIBRARY_FONT_NOT_IN_HEADER;
    const uint8_t* style = t + 92 + 4 * fonts + 8 * k;
    // The style bytes are signed: 0xF6 means -10, not 246.
    x = static_cast<int8_t>(style[0]);
    y = static_cast<int8_t>(style[2]);
    z = static_cast<int8_t>(style[3]);
  }
  if (alias_data != 0) {
    if (alias_data + 2 > n) return LIBRARY_TYP_READ_SHORT;
    // Each table is a 20-byte name, a 16-bit entry count and entries of 104 bytes with the font
    // number at offset 100. Tables vary in length, so those with another name still have to be
    // stepped over to reach the next.
    uint16_t tables = le_get16(h + alias_data);
    uint64_t at = alias_data + 2;
    const uint8_t* found = nullptr;
    for (int t = 0; t < tables && found == nullptr; ++t) {
      if (at + 22 > n) return LIBRARY_TYP_READ_SHORT;
      uint16_t entries = le_get16(h + at + 20);
      bool hp = std::memcmp(h + at, HP_ALIAS_NAME, 20) == 0;
      uint64_t first = at + 22;
      // Moved on before the name test so that a skipped table advances too. A position past the
      // header is caught by the next pass, or by the check below before entries of a matching
      // table are read.
      at = first + uint64_t{104} * entries;
      if (!hp) continue;
      if (at > n) return LIBRARY_TYP_READ_SHORT;
      for (uint32_t e = 0; e < entries; ++e)
        if (le_get32(h + first + 104 * e + 100) == font_number) {
          found = h + first + 104 * e;
          break;
        }
    }
    if (found == nullptr) return LIBRARY_NO_HP_ALIAS;
    if (typeface_data == 0) {
      char text[17] = {};
      std::memcpy(text, found + 35, 16);
      copy_trimmed(name, text, 16);
    } else {
      // Width codes outside the table take its nearest end.
      int width_code = std::clamp(decimal_text(found + 19, 2), 0, 15);
      // The alias text is brought to the scale of STYLE_ROWS. A value of 0 at offset 31 gives x =
      // 10 and 1 gives 20; an odd number at offset 17 gives z = 20, an even one 10.
      x = 10 * decimal_text(found + 31, 4) + 10;
      y = 10 * WIDTH_TABLE[width_code];
      z = (decimal_text(found + 17, 2) % 2 != 0) ? 20 : 10;
    }
  }
  int best = 0;
  uint16_t best_key = 0xFFFF;
  for (int k = 0; k < 4; ++k) {
    // Distances are counted in tens and the division cuts toward zero, so a difference below 10
    // counts as none.
    int dx = (x - STYLE_ROWS[k].x) / 10, dy = (y - STYLE_ROWS[k].y) / 10,
        dz = (z - STYLE_ROWS[k].z) / 10;
    // Packs the distances by weight: y first, then z, then x, each followed by a bit that favours
    // a row at or below the font's value. The parts stay separate while dx and dz are at most 7
    // steps. For x = 20, y = 30, z = 20 the keys are 32, 800, 34 and 802, so row 0 wins.
    uint16_t key = static_cast<uint16_t>(512 * std::abs(dy) + 256 * (dy < 0) + 32 * std::abs(dz) +
                                         16 * (dz < 0) + 2 * std::abs(dx) + (dx < 0));
    if (k == 0 || key < best_key) {
      best = k;
      best_key = key;
    }
  }
  // The upper half of the classes is for z above 10: the example with z = 20 and row 0 becomes
  // class 4. On equal keys the earlier row is kept.
  style_class = static_cast<uint8_t>(best + (z > 10 ? 4 : 0));
  return LIBRARY_OK;
}

namespace {

int make_font_entry(int handle, uint32_t font_number, uint32_t font_offset, uint16_t font_length,
                    FontEntry& entry, char* name, char type_letter) {
  // The font begins with the header's 4-byte offset and 2-byte length, which are passed on to the
  // classification.
  uint8_t head[6];
  int code = read_at(handle, font_offset, sizeof head, head);
  if (code != LIBRARY_OK) return code;
  entry = FontEntry{};
  code = classify_font_style(handle, font_number, le_get32(head), le_get16(head + 4),
                             entry.style_class, name);
  if (code != LIBRARY_OK) return code;
  // pool_offset is left cleared here; insert_library_entry sets it once the place of the path in
  // the pool is known.
  entry.font_number = font_number;
  entry.font_offset = font_offset;
  entry.directory_length = font_length;
  entry.flags = type_letter == 'U' ? 0x20 : 0;
  return LIBRARY_OK;
}

}  // namespace

// Checks the type letter, finds the directory through the segment rows and builds one entry and
// one name for each font. `entries` and `names` must hold `most_fonts` items. `count` is set only
// at the end, so after a failure it is 0 although some items may have been filled.
int read_typeface_file(int handle, FontEntry* entries, char (*names)[51], int most_fonts,
                       int& count) {
  count = 0;
  uint8_t word[2];
  int code = read_at(handle, 0, 2, word);
  if (code != LIBRARY_OK) return code;
  // The letter is the low byte of a 16-bit word whose high byte must be 0.
  char type = static_cast<char>(le_get16(word));
  if (le_get16(word) > 0xFF || (type != 'D' && type != 'C' && type != 'U'))
    return LIBRARY_NOT_TYPEFACE_FILE;
  uint32_t directory_offset = 0, directory_length = 0;
  bool have_directory = false;
  // Segment rows end with key -1; a file without one is not a typeface file.
  for (uint32_t at = 2;; at += 8) {
    uint8_t row[8];
    // Bounds the search in files that are not typefaces: the end key must be among the first 65
    // rows, at offsets 2 to 514.
    if (at > 2 + 8 * 64) return LIBRARY_NOT_TYPEFACE_FILE;
    if ((code = read_at(handle, at, 8, row)) != LIBRARY_OK) return code;
    uint16_t key = le_get16(row);
    if (key == END_KEY) break;
    if (key == 2 && !have_directory) {
      have_directory = true;
      directory_offset = le_get32(row + 2);
      directory_length = le_get16(row + 6);
    }
  }
  if (!have_directory) return LIBRARY_NOT_TYPEFACE_FILE;
  if (directory_length > READY_DIRECTORY_MAX) return LIBRARY_TOO_MANY_FONTS;
  if (type == 'C') return LIBRARY_TYP_READ_SHORT;
  uint8_t directory[READY_DIRECTORY_MAX];
  if ((code = read_at(handle, directory_offset, directory_length, directory)) != LIBRARY_OK)
    return code;
  int rows = 0;
  // Only the 4-byte number is needed to recognise the end mark, so the mark may be cut off after
  // it. With 24 bytes, two full rows and a bare mark are accepted; if the last 4 bytes are another
  // number, a third row is counted and the length check below rejects it.
  while (rows < READY_FILE_MAX_FONTS && 10u * rows + 4 <= directory_length &&
         le_get32(directory + 10 * rows) != 0xFFFFFFFFu)
    ++rows;
  if (rows > most_fonts) return LIBRARY_TOO_MANY_FONTS;
  for (int i = 0; i < rows; ++i) {
    const uint8_t* row = directory + 10 * i;
    if (10u * i + 10 > directory_length) return LIBRARY_TYP_READ_SHORT;
    code = make_font_entry(handle, le_get32(row), le_get32(row + 4), le_get16(row + 8),
                           entries[i], names[i], type);
    if (code != LIBRARY_OK) return code;
  }
  count = rows;
  return LIBRARY_OK;
}

int read_typeface_file_by_name(const std::string& path, FontEntry* entries, char (*names)[51],
                               int most_fonts, int& count) {
  count = 0;
  int handle = dos_open(path, DOS_O_READ);
  if (handle < 0) return LIBRARY_TYP_NOT_OPENED;
  int code = read_typeface_file(handle, entries, names, most_fonts, count);
  dos_close(handle);
  return code;
}

// The return value is LIBRARY_OK in every case; the outcome is in `count`: 1 for a record added, 0
// for a file skipped, -1 for one with too many fonts. This lets a directory scan pass over files
// that are not typefaces.
int append_typeface_records(RecordSink& sink, const std::string& path, int& count) {
  FontEntry entry;
  char name[1][51];
  int fonts = 0;
  int code = read_typeface_file_by_name(path, &entry, name, 1, fonts);
  count = 0;
  if (code == LIBRARY_TOO_MANY_FONTS) count = -1;
  if (code != LIBRARY_OK || fonts != 1) return LIBRARY_OK;
  // The NUL is counted, as it is in the index pool. A path that would be cut in the record, or
  // would exceed the sink's budget, is skipped before the total changes.
  uint32_t path_size = static_cast<uint32_t>(path.size()) + 1;
  if (!fits_field(path, TYPEFACE_PATH_SIZE) || sink.path_total + path_size > PATH_BUDGET)
    return LIBRARY_OK;
  sink.path_total += path_size;
  TypefaceRecord record;
  record.typeface = entry.font_number;
  record.size = get_file_length(path);
  set_field(record.name, TYPEFACE_NAME_SIZE, name[0]);
  set_field(record.path, TYPEFACE_PATH_SIZE, path);
  sink.records.push_back(record);
  count = 1;
  return LIBRARY_OK;
}

// The listing is built in memory on each call: the source medium (often a
// write-protected diskette) is only read.
int list_typeface_files(const std::string& source_dir, uint32_t& count, TypefaceRecord* records) {
  DosFindData found;
  // Every file found is opened and tested, whatever its extension, because append_typeface_records
  // decides by contents. Read-only files are included by the attribute.
  if (!dos_find_first(library_join_path(source_dir, "*.*"), DOS_ATTR_READONLY, found))
    return LIBRARY_NO_READY_FILES;
  RecordSink sink;
  const std::vector<TypefaceRecord>& list = sink.records;
  do {
    int n = 0;
    append_typeface_records(sink, library_join_path(source_dir, found.name), n);
  } while (dos_find_next(found));
  if (count == 0) {
    count = static_cast<uint32_t>(list.size());
    return LIBRARY_OK;
  }
  // Files may have gone since the counting call; the places left over get blank records, so the
  // caller's array is fully set.
  for (uint32_t i = 0; i < count; ++i) records[i] = i < list.size() ? list[i] : TypefaceRecord{};
  return LIBRARY_OK;
}

// The functions that follow pool offsets do no checks of their own, so an image has to pass here
// first. Length 0 is valid and stands for a library without fonts.
bool font_index_valid(const uint8_t* image, size_t length) {
  if (length == 0) return true;
  if (length < 2) return false;
  size_t count = le_get16(image);
  size_t pool_start = 2 + FONT_ENTRY_SIZE * count;
  if (pool_start > length) return false;
  // Each entry names a path of its own: removing one then moves the others
  // by whole paths and none can be left pointing past the pool.
  std::vector<bool> taken(length - pool_start, false);
  for (size_t i = 0; i < count; ++i) {
    // An offset must hit the start of a string that ends inside the image. In a pool of "A.typ"
    // and "B.typ" with their NULs, 0 and 6 are accepted, while 2 is refused because the byte
    // before it is not NUL.
    size_t offset = le_get16(image + 2 + FONT_ENTRY_SIZE * i + 4);
    size_t at = pool_start + offset;
    if (at >= length || std::memchr(image + at, 0, length - at) == nullptr) return false;
    if ((offset > 0 && image[at - 1] != 0) || taken[offset]) return false;
    taken[offset] = true;
  }
  return true;
}

// Expects a valid image and an index below its count. The vector keeps its size; the returned
// length tells how much of it is still in use.
size_t remove_font_entry(std::vector<uint8_t>& image, size_t length, int index) {
  uint8_t* p = image.data();
  uint16_t count = le_get16(p);
  size_t pool_start = 2 + FONT_ENTRY_SIZE * count;
  uint16_t removed_offset = le_get16(p + 2 + FONT_ENTRY_SIZE * index + 4);
  size_t path_at = pool_start + removed_offset;
  size_t path_size = std::strlen(reinterpret_cast<const char*>(p + path_at)) + 1;
  // The path goes before the entry because path_at was worked out with the entry still in place.
  // Removing the entry then moves the whole pool down.
  std::memmove(p + path_at, p + path_at + path_size, length - path_at - path_size);
  length -= path_size;
  size_t entry_at = 2 + FONT_ENTRY_SIZE * static_cast<size_t>(index);
  std::memmove(p + entry_at, p + entry_at + FONT_ENTRY_SIZE, length - entry_at - FONT_ENTRY_SIZE);
  length -= FONT_ENTRY_SIZE;
  --count;
  le_put16(p, count);
  // Offsets count from the start of the pool, so only paths behind the removed one change. With
  // 6-byte paths at 0, 6 and 12, removing the middle one leaves 0 and 6.
  for (int i = 0; i < count; ++i) {
    uint8_t* offset = p + 2 + FONT_ENTRY_SIZE * i + 4;
    if (le_get16(offset) > removed_offset)
      le_put16(offset, static_cast<uint16_t>(le_get16(offset) - path_size));
  }
  // Without entries nothing refers to the pool, so the image becomes empty instead of keeping a
  // lone count.
  return count == 0 ? 0 : length;
}

namespace {

// Both images are ready: the index first, then the description; when the
// description cannot be written the old index goes back, so the two files
// stay in step. A null image leaves its file as it is.
int write_index_files(const std::string& library_dir, const uint8_t* index, size_t index_length,
                      const uint8_t* description, size_t description_length) {
  std::vector<uint8_t> old_index;
  size_t old_index_length = 0;
  int code = LIBRARY_OK;
  if (index != nullptr) {
    // The old contents are kept for the way back. If there was no index, the restored file is an
    // empty one, which is read the same way as a missing one.
    read_whole_file(library_dir, FONT_INDEX_FILE, 0, old_index, old_index_length);
    code = write_whole_file(library_dir, FONT_INDEX_FILE, index, index_length);
    if (code != LIBRARY_OK) return code;
  }
  if (description == nullptr) return LIBRARY_OK;
  code = write_whole_file(library_dir, DESCRIPTION_FILE, description, description_length);
  if (code != LIBRARY_OK && index != nullptr)
    write_whole_file(library_dir, FONT_INDEX_FILE, old_index.data(), old_index_length);
  return code;
}

}  // namespace

// Places the typeface by name in if.dsc and at the matching entry in if.fnt. Both images are
// completed in memory first, so any error up to that point leaves the files unchanged.
int insert_library_entry(const TypefaceRecord& record, const std::string& library_dir) {
  std::vector<uint8_t> description;
  size_t description_length = 0;
  int code = read_whole_file(library_dir, DESCRIPTION_FILE, TYPEFACE_RECORD_SIZE, description,
                             description_length);
  if (code != LIBRARY_OK) return code;
  int records = record_count(description_length);
  // Cuts off an incomplete last record, which would otherwise end up behind the shifted records.
  description_length = static_cast<size_t>(records) * TYPEFACE_RECORD_SIZE;
  int position = 0;
  while (position < records) {
    const char* name = reinterpret_cast<const char*>(description.data() +
                                                     TYPEFACE_RECORD_SIZE * position + 12);
    // Records are in ascending order of the first 50 characters, so the first greater name marks
    // the place and an equal one means the name is in use, whatever its typeface number.
    int order = std::strncmp(name, record.name, NAME_COMPARE);
    if (order == 0) return LIBRARY_NAME_TAKEN;
    if (order > 0) break;
    ++position;
  }
  // The font entry is read before either index file changes.
  FontEntry entry;
  char names[1][51];
  int fonts = 0;
  code = read_typeface_file_by_name(record.path, &entry, names, 1, fonts);
  if (code != LIBRARY_OK) return code;
  if (fonts != 1) return LIBRARY_NOT_TYPEFACE_FILE;

  std::string path = record.path;
  size_t path_size = path.size() + 1;
  std::vector<uint8_t> index;
  size_t index_length = 0;
  code = read_whole_file(library_dir, FONT_INDEX_FILE, FONT_ENTRY_SIZE + path_size, index,
                         index_length);
  if (code != LIBRARY_OK) return code;
  if (!font_index_valid(index.data(), index_length)) return LIBRARY_READ_SHORT;
  // A new index needs its 2-byte count in addition to the room already reserved; the bytes are
  // zero, so the count starts at 0.
  if (index_length == 0) {
    index_length = 2;
    index.resize(2 + FONT_ENTRY_SIZE + path_size, 0);
  }
  uint16_t count = le_get16(index.data());
  size_t pool_start = 2 + FONT_ENTRY_SIZE * static_cast<size_t>(count);
  size_t pool_size = index_length - pool_start;
  // Keeps the new offset within 16 bits and the count from wrapping to 0 when one is added.
  if (pool_size + path_size > POOL_LIMIT || count == 0xFFFF) return LIBRARY_NO_MEMORY;
  // The index can have fewer entries than there are records. Position 5 with 3 entries becomes
  // slot 3, the end of the entries, instead of a place inside the pool.
  int slot = std::min<int>(position, count);
  uint8_t* p = index.data();
  // Moves the later entries and the whole pool up by one entry. Pool offsets are relative, so the
  // existing ones remain right.
  std::memmove(p + 2 + FONT_ENTRY_SIZE * (slot + 1), p + 2 + FONT_ENTRY_SIZE * slot,
               index_length - 2 - FONT_ENTRY_SIZE * static_cast<size_t>(slot));
  // The new path is appended, so its offset is the old pool size. Only the entries follow the
  // order of names; the pool follows the order of insertion.
  entry.pool_offset = static_cast<uint16_t>(pool_size);
  encode_font_entry(entry, p + 2 + FONT_ENTRY_SIZE * slot);
  index_length += FONT_ENTRY_SIZE;
  std::memcpy(p + index_length, path.c_str(), path_size);
  index_length += path_size;
  le_put16(p, static_cast<uint16_t>(count + 1));

  uint8_t* at = description.data() + TYPEFACE_RECORD_SIZE * position;
  std::memmove(at + TYPEFACE_RECORD_SIZE, at,
               description_length - TYPEFACE_RECORD_SIZE * static_cast<size_t>(position));
  typeface_record_encode(record, at);
  description_length += TYPEFACE_RECORD_SIZE;

  return write_index_files(library_dir, index.data(), index_length, description.data(),
                           description_length);
}

// Looks for the number in each file separately and removes it where found, so a typeface present
// in only one is handled too. If it is in neither, nothing is written and the result is
// LIBRARY_OK, which add_typeface relies on for new typefaces.
int remove_library_entry(const TypefaceRecord& record, const std::string& library_dir,
                         bool delete_file) {
  std::vector<uint8_t> index, description;
  size_t index_length = 0, description_length = 0;
  int code = read_whole_file(library_dir, FONT_INDEX_FILE, 0, index, index_length);
  if (code != LIBRARY_OK) return code;
  if (!font_index_valid(index.data(), index_length)) return LIBRARY_READ_SHORT;
  code = read_whole_file(library_dir, DESCRIPTION_FILE, 0, description, description_length);
  if (code != LIBRARY_OK) return code;

  int index_match = -1;
  int fonts = index_length ? le_get16(index.data()) : 0;
  for (int i = 0; i < fonts && index_match < 0; ++i)
    if (font_entry_number(index.data(), i) == record.typeface) index_match = i;
  int records = record_count(description_length);
  int description_match = -1;
  for (int i = 0; i < records && description_match < 0; ++i)
    if (le_get32(description.data() + TYPEFACE_RECORD_SIZE * i) == record.typeface)
      description_match = i;

  if (index_match >= 0) {
    // Has to run before remove_font_entry, which overwrites the path in the pool.
    if (delete_file) {
      // The index names the file; only files of the library itself go.
      std::string path = library_join_path(library_dir, font_entry_path(index.data(), index_match));
      if (inside_directory(path, library_dir)) dos_delete(path);
    }
    index_length = remove_font_entry(index, index_length, index_match);
  }
  if (description_match >= 0) {
    uint8_t* at = description.data() + TYPEFACE_RECORD_SIZE * description_match;
    // Complete records behind the removed one: with 5 records and a match at 1, three move down.
    size_t tail = static_cast<size_t>(records - description_match - 1) * TYPEFACE_RECORD_SIZE;
    std::memmove(at, at + TYPEFACE_RECORD_SIZE, tail);
    description_length = static_cast<size_t>(records - 1) * TYPEFACE_RECORD_SIZE;
  }
  return write_index_files(library_dir, index_match >= 0 ? index.data() : nullptr, index_length,
                           description_match >= 0 ? description.data() : nullptr,
                           description_length);
}

int delete_library_entry(const TypefaceRecord& record, const std::string& library_dir) {
  return remove_library_entry(record, library_dir, true);
}

int run_loader(const TypefaceRecord& record, const std::string& directory, std::string& typ_path,
               std::string& work_path) {
  char number[16];
  // At least two digits: 7 gives 07.typ and 123 gives 123.typ.
  std::snprintf(number, sizeof number, "%.2ld", static_cast<long>(record.typeface));
  typ_path = directory + "\\" + number + ".typ";
  // The loader writes to a name of its own, so an installed .typ of the same number stays usable
  // until add_typeface has checked the new font.
  work_path = directory + "\\" + number + ".new";
  // The library path must fit the record's path field and be a DOS name.
  if (!fits_field(typ_path, TYPEFACE_PATH_SIZE) || !dos_valid_name(std::string(number) + ".typ"))
    return LIBRARY_NOT_CREATED;
  dos_delete(work_path);
  DosStream* messages = dos_fopen("loader.tmp", "w");
  char handle[16], complement[16];
  // The loader takes its message stream as a handle number in text; -1 is passed when loader.tmp
  // could not be opened, and the load goes on.
  std::snprintf(handle, sizeof handle, "%ld", static_cast<long>(messages ? dos_fileno(messages) : -1));
  std::snprintf(complement, sizeof complement, "%ld", static_cast<long>(record.complement));
  std::string source = record.path;
  if (source.empty() || source.back() != '\\') source += '\\';
  std::string diskette_option = "/d=" + source;
  // The array points into local strings, which must stay alive and unchanged until load_typeface
  // returns.
  const char* argv[] = {"loader1.exm", work_path.c_str(), number, complement,
                        diskette_option.c_str(), handle};
  int code = load_typeface(6, argv);
  if (messages != nullptr) dos_fclose(messages);
  return code;
}

int add_typeface(const TypefaceRecord& record, const std::string& source_dir,
                 const std::string& library_dir) {
  std::vector<uint8_t> description;
  size_t description_length = 0;
  int code = read_whole_file(library_dir, DESCRIPTION_FILE, 0, description, description_length);
  if (code != LIBRARY_OK) return code;
  std::string new_path = record.path;
  std::string typ_path, work_path;
  if (record.complement != 0) {
    code = run_loader(record, source_dir, typ_path, work_path);
    new_path = work_path;
  }
  // The new font is checked before the old typeface leaves the library.
  FontEntry entry;
  char names[1][51];
  int fonts = 0;
  if (code == LIBRARY_OK) code = read_typeface_file_by_name(new_path, &entry, names, 1, fonts);
  if (code == LIBRARY_OK && fonts != 1) code = LIBRARY_NOT_TYPEFACE_FILE;
  // Tested here, before the removal, because insert_library_entry would find a taken name only
  // after the old typeface had gone.
  if (code == LIBRARY_OK && name_in_description(description.data(),
                                                record_count(description_length), record.name,
                                                record.typeface))
    code = LIBRARY_NAME_TAKEN;
  if (code == LIBRARY_NAME_TAKEN && record.complement != 0) {
    // Beside the messages of the load that made the font.
    if (DosStream* messages = dos_fopen("loader.tmp", "a")) {
      dos_fputs("Typeface already in library\n", messages);
      dos_fclose(messages);
    }
  }
  if (code != LIBRARY_OK) {
    if (record.complement != 0) dos_delete(work_path);
    return code;
  }
  // The old file is deleted only when the loader made a new one. Otherwise the indexed file may be
  // the very file being added.
  code = remove_library_entry(record, library_dir, record.complement != 0);
  if (code != LIBRARY_OK) return code;
  TypefaceRecord added = record;
  if (record.complement != 0) {
    dos_delete(typ_path);
    if (!dos_rename(work_path, typ_path)) {
      dos_delete(work_path);
      return LIBRARY_NOT_CREATED;
    }
    // The installed record describes a finished file: complement 0, the path of the .typ and its
    // actual length instead of the sum of the diskette files.
    added.complement = 0;
    added.size = get_file_length(typ_path);
    set_field(added.path, TYPEFACE_PATH_SIZE, typ_path);
  }
  return insert_library_entry(added, library_dir);
}

// Gives each description record without an index entry a new one. The loop walks images read at
// the start while the calls inside rewrite the files, so its positions do not shift.
int reconcile_library_index(const std::string& library_dir) {
  std::vector<uint8_t> index, description;
  size_t index_length = 0, description_length = 0;
  int code = read_whole_file(library_dir, FONT_INDEX_FILE, 0, index, index_length);
  if (code != LIBRARY_OK) return code;
  if (!font_index_valid(index.data(), index_length)) return LIBRARY_READ_SHORT;
  code = read_whole_file(library_dir, DESCRIPTION_FILE, 0, description, description_length);
  if (code != LIBRARY_OK) return code;
  int fonts = index_length ? le_get16(index.data()) : 0;
  int result = LIBRARY_OK;
  for (int i = 0; i < record_count(description_length); ++i) {
    TypefaceRecord record;
    typeface_record_decode(description.data() + TYPEFACE_RECORD_SIZE * i, record);
    bool indexed = false;
    for (int f = 0; f < fonts && !indexed; ++f)
      indexed = font_entry_number(index.data(), f) == record.typeface;
    if (indexed) continue;
    // Taken out of if.dsc and put back with its font, or left out when its
    // file no longer gives one.
    code = remove_library_entry(record, library_dir, false);
    if (code == LIBRARY_OK) code = insert_library_entry(record, library_dir);
    // Keeps the first error but goes on, so one bad typeface does not stop the others from being
    // repaired.
    if (code != LIBRARY_OK && result == LIBRARY_OK) result = code;
  }
  return result;
}

// Works in the opposite direction to reconciling: the index decides, and each record is made anew
// from the file its entry names. Entries whose file gives no record are dropped from the index.
// `typ_dir` matters only for stored names without a backslash.
int rebuild_library_description(const std::string& library_dir, const std::string& typ_dir) {
  std::vector<uint8_t> index;
  size_t index_length = 0;
  int code = read_whole_file(library_dir, FONT_INDEX_FILE, 0, index, index_length);
  if (code != LIBRARY_OK) return code;
  if (!font_index_valid(index.data(), index_length)) return LIBRARY_READ_SHORT;
  RecordSink sink;
  const std::vector<TypefaceRecord>& list = sink.records;
  if (index_length == 0) {
    code = write_whole_file(library_dir, DESCRIPTION_FILE, nullptr, 0);
    return code != LIBRARY_OK ? code : LIBRARY_EMPTY;
  }
  // There is no step in the loop head: after a removal the next entry has slid into place `i`. The
  // count is read again each time because remove_font_entry lowers it.
  for (int i = 0; i < le_get16(index.data());) {
    int n = 0;
    append_typeface_records(sink, library_join_path(typ_dir, font_entry_path(index.data(), i)), n);
    if (n <= 0) {
      index_length = remove_font_entry(index, index_length, i);
      if (index_length == 0) break;
    } else {
      ++i;
    }
  }
  // Records were collected in index order, so record i and entry i again belong to the same
  // typeface. If no entry is left, both files are written empty.
  std::vector<uint8_t> bytes(list.size() * TYPEFACE_RECORD_SIZE);
  for (size_t i = 0; i < list.size(); ++i)
    typeface_record_encode(list[i], bytes.data() + TYPEFACE_RECORD_SIZE * i);
  code = write_whole_file(library_dir, DESCRIPTION_FILE, bytes.data(), bytes.size());
  if (code != LIBRARY_OK) return code;
  return write_whole_file(library_dir, FONT_INDEX_FILE, index.data(), index_length);
}
