// Intellifont loader core: one typeface of a vendor font diskette becomes one
// font of a typeface library file (.typ).
// One file: every step reads and writes the one run state below, kept local.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "typeface/bytes.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "typeface/typeface.h"

namespace {

// Copies one typeface and complement from an Intellifont diskette into a .typ library as a new
// font. load_typeface resets the shared run state, then runs the steps in order, each relying on
// what earlier ones left there: arguments, index and font files, character table, library header,
// font header, outlines, final header. A step returns a LOADER_ code and the first failure stops
// the chain. The library's font directory is built in memory early but reaches the disk only after
// the font data, so a run that stops before that point does not list the new font.
constexpr int INDEX_SIZE = 1804;
constexpr int INDEX_MAX_ENTRIES = 32;
// The entries follow a 12-byte head, so 32 of them end exactly at INDEX_SIZE: 12 + 56 * 32 = 1804.
constexpr int INDEX_ENTRY_SIZE = 56;
constexpr int SEGMENT_DIRECTORY_SIZE = 512;
// 8 bytes of head and 84 rows of 6 bytes fill the 512-byte directory exactly.
constexpr int SEGMENT_DIRECTORY_ROWS = 84;
// Holds two words and 1001 offsets, 4008 bytes, so a table of 1000 characters fits and one of
// 1001, needing 4012, is refused.
constexpr int GLOBALCHDATA_SIZE = 4010;
constexpr int CGCHARNUMS_SIZE = 2004;
constexpr int MAX_CHARACTERS = 1000;
constexpr int WIDTH_ROW = 4;
constexpr int KERNING_ROW = 16;
// Sized for the widest parallel table: a 6-byte head and 1000 kerning rows of 16 bytes make 16006.
constexpr int WORK_AREA_SIZE = 16006;
constexpr int FONT_HEADER_SIZE = 30000;
constexpr int CHARACTER_SIZE_MIN = 12;
// Exclusive limit for an outline's size. It is also the size of the record buffer, so an accepted
// outline fits there.
constexpr int CHARACTER_SIZE_LIMIT = 13313;
constexpr int MAX_COMPOUND_PIECES = 10;
// Marks a character that has no outline in the offset table of the display file.
constexpr uint32_t MISSING_OFFSET = 0xFFFFFFFFu;
// Closes both the segment rows of a header and the character rows of a font directory.
constexpr uint16_t END_KEY = 0xFFFF;
constexpr int ALIGNMENT = 16;

constexpr const char* LOADER_VERSION = "3.0-0174";
constexpr const char* LOADER_RELEASE = "27-Nov-90";
constexpr const char* USAGE_COUNT =
    "LOADER Library[/D/N/V/M] Typeface Complement [/O=orThreshold] [/D=FAISdrive] [errfile]\n";
constexpr const char* USAGE_OPTION =
    "LOADER Library[/D/N/V/M] Typeface Complement [/O=orThreshold] [/D=FAISdrive]\n";
constexpr const char* DISK_FULL_MESSAGE = "Error writing to Library file. Disk may be full\n";
constexpr const char* ATTRIBUTE_SHORT_MESSAGE = "Error reading Attribute file. \n";

// Where a segment lies in its file. found without valid means that the directory has the row but
// gives no usable length, which lets callers tell a missing segment from an unreadable one.
struct SegmentSpan {
  bool found = false;
  bool valid = false;  // the next-offset rule gave a length
  uint32_t offset = 0;
  uint32_t length = 0;
};

// number is -1 for a character that will not be copied. offset counts from the start of the
// HIQDATA1 segment until copy_characters replaces it with the outline's position in the library
// file.
struct CharacterEntry {
  int16_t number;
  uint32_t offset;
  uint16_t size;
};

// Per-character rows that move with the character table when it is sorted.
struct CharacterRows {
  uint8_t width[WIDTH_ROW];
  // Four pairs of 16-bit words, value then class, still in the form of the attribute file.
  // pack_kerning reduces them to four bytes.
  uint8_t text_kerning[KERNING_ROW];
  uint8_t design_kerning[KERNING_ROW];
};

// Everything one run shares between its steps. The buffers keep old bytes from an earlier run, so
// a step may only use what this run has filled.
struct LoaderState {
  int message_handle;
  std::string library_path;
  char type_letter;
  uint32_t typeface;
  uint32_t complement;
  // 0 means that the caller gave none. apply_threshold_rule may then take a value from the display
  // file, so it has to run before segment 106 stores this field.
  uint16_t threshold;
  std::string diskette_dir;

  int display;
  int attribute;
  int library;

  uint8_t index[INDEX_SIZE];
  uint8_t display_directory[SEGMENT_DIRECTORY_SIZE];
  uint8_t hiq_directory[SEGMENT_DIRECTORY_SIZE];
  uint8_t attribute_directory[SEGMENT_DIRECTORY_SIZE];
  // The outlines and the nested directory both live in this segment, and their offsets count from
  // its start.
  SegmentSpan hiq;
  SegmentSpan threshold_segment;

  uint8_t global_data[GLOBALCHDATA_SIZE];
  uint8_t char_numbers[CGCHARNUMS_SIZE];
  uint16_t char_count;
  uint16_t global_second_word;
  // One entry more than the maximum, because an end entry with number -1 is stored even behind a
  // full table of 1000.
  CharacterEntry chars[MAX_CHARACTERS + 1];
  CharacterRows rows[MAX_CHARACTERS + 1];
  // Number of characters with a usable outline. After sort_character_table they are exactly the
  // entries 0 to present - 1.
  int present;

  uint8_t text_kerning_head[6];
  uint8_t design_kerning_head[6];
  uint8_t header[FONT_HEADER_SIZE];
  uint32_t header_length;
  // Reused by many steps, so its contents must be copied out before the next helper that reads
  // into it is called.
  uint8_t scratch[FONT_HEADER_SIZE];
  // Also serves read_parallel_rows as a read buffer, which is finished before the compound step
  // loads its pieces here.
  uint8_t compound_pieces[WORK_AREA_SIZE];
  // Takes three segments back to back in the compound step: complement header, metrics and ids.
  uint8_t compound_ids[WORK_AREA_SIZE];
  uint8_t directory[8 * MAX_CHARACTERS + 14 + ALIGNMENT];
  uint32_t directory_length;

  // Library file header image, written once the font is in the file.
  uint8_t typ_header[2 * 512 + 32];
  int header_base;  // B: 512 for C and D, 32 for N and V
  int fonts_after;  // font directory rows once this font is added
  uint32_t font_offset;
  uint8_t record[CHARACTER_SIZE_LIMIT];
};

// The single instance makes the loader usable for one run at a time; two overlapping calls would
// overwrite each other's buffers and handles.
LoaderState state;

// The attribute lets the compiler check each call's arguments against its format string.
void loader_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Messages go to the caller's handle in DOS text form (CR LF).
void loader_print(const char* format, ...) {
  // A negative handle means that the caller wants no messages, and the run goes on silently.
  if (state.message_handle < 0) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Twice the text buffer: even if each of the 511 possible characters were a line feed, the
  // result would take 1022 bytes.
  char out[1024];
  size_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out[n++] = '\r';
    out[n++] = *p;
  }
  dos_write(state.message_handle, out, n);
}

// Rounds up by integer division and leaves exact multiples alone: 62 becomes 64, and 64 stays 64.
uint32_t round_to_alignment(uint32_t value, uint32_t alignment = ALIGNMENT) {
  return (value + alignment - 1) / alignment * alignment;
}

// A short read counts as a failure here. Callers that can live with fewer bytes use read_up_to
// instead.
bool read_at(int handle, uint32_t offset, void* buffer, size_t count) {
  if (dos_seek(handle, static_cast<long>(offset), DOS_SEEK_SET) < 0) return false;
  return dos_read(handle, buffer, count) == static_cast<long>(count);
}

// Reads what is there, up to count bytes; the number read or -1.
long read_up_to(int handle, uint32_t offset, void* buffer, size_t count) {
  if (dos_seek(handle, static_cast<long>(offset), DOS_SEEK_SET) < 0) return -1;
  return dos_read(handle, buffer, count);
}

bool write_at(int handle, uint32_t offset, const void* buffer, size_t count) {
  if (dos_seek(handle, static_cast<long>(offset), DOS_SEEK_SET) < 0) return false;
  return dos_write(handle, buffer, count) == static_cast<long>(count);
}

// Writes `count` bytes and zeros up to the next 16-byte boundary.
bool write_padded(int handle, const void* buffer, size_t count) {
  static const uint8_t zeros[ALIGNMENT] = {};
  if (dos_write(handle, buffer, count) != static_cast<long>(count)) return false;
  // Measures the padding from the length of the block, not from the file position, so the block
  // itself must start on a 16-byte boundary for the next one to do so.
  size_t pad = round_to_alignment(static_cast<uint32_t>(count)) - count;
  return pad == 0 || dos_write(handle, zeros, pad) == static_cast<long>(pad);
}

// Plain concatenation: the loader's directories come with their backslash.
std::string loader_join_path(const std::string& directory, const std::string& name) {
  return directory + name;
}

// A text shorter than the prefix yields a shorter head and so does not match.
bool has_prefix_nocase(const char* text, const char* prefix) {
  const std::string head = std::string(text).substr(0, std::strlen(prefix));
  return dos_equal_nocase(head, prefix);
}

// Finds a row of a 512-byte segment directory; the segment's length is the
// next row's offset minus its own, so a row without a sane successor has
// none and cannot be read.
SegmentSpan find_segment(const uint8_t* directory, uint16_t key, bool last_match, uint32_t base) {
  SegmentSpan span;
  int count = le_get16(directory + 6);
  // The count comes from the file; the clamp keeps the loop inside the 512-byte buffer.
  if (count > SEGMENT_DIRECTORY_ROWS) count = SEGMENT_DIRECTORY_ROWS;
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = directory + 8 + 6 * i;
    if (le_get16(row) != key) continue;
    // With last_match a later row with the same key replaces the earlier result completely, even
    // if the later row turns out to have no valid length.
    span = SegmentSpan{};
    span.found = true;
    uint32_t own = le_get32(row + 2);
    // The last counted row takes its end from the row behind it, which the count does not include.
    // Row 83 has nothing behind it in the buffer and stays without a length.
    if (i + 1 < SEGMENT_DIRECTORY_ROWS) {
      uint32_t next = le_get32(row + 8);
      // Rejects offsets that run backwards, a start that would wrap past 32 bits and lengths above
      // 31 bits. For example, own 512 and next 1536 with base 1000 give offset 1512 and length
      // 1024.
      if (next >= own && own <= 0xFFFFFFFFu - base && next - own <= 0x7FFFFFFFu) {
        span.valid = true;
        span.offset = base + own;
        span.length = next - own;
      }
    }
    if (!last_match) break;
  }
  return span;
}

void usage(const char* usage_line) {
  loader_print("Invalid input argument(s)\n");
  loader_print("Program usage:\n");
  loader_print("%s", usage_line);
}

// Accepts a bare number or the /O= form, so 150 and /O=150 both set 150. The threshold is left
// untouched when the option has another form.
bool is_threshold_option(const char* option, uint16_t& threshold) {
  if (std::isdigit(static_cast<unsigned char>(option[0]))) {
    threshold = static_cast<uint16_t>(std::atol(option));
    return true;
  }
  if (has_prefix_nocase(option, "/O=")) {
    threshold = static_cast<uint16_t>(std::atol(option + 3));
    return true;
  }
  return false;
}

bool is_directory_option(const char* option, std::string& directory) {
  if (!has_prefix_nocase(option, "/D=")) return false;
  // The text is used as it stands in front of the file names, so it must end with its own
  // backslash or colon.
  directory = option + 3;
  return true;
}

// Fills the run state from the command line. The last argument is the message handle, which
// load_typeface has read before, so the options sit between the complement and that argument.
int parse_loader_args(int argc, const char* const argv[]) {
  loader_print("Intellifont Loader Version %s Release %s\n", LOADER_VERSION, LOADER_RELEASE);
  loader_print("Converts one typeface of an Intellifont font diskette into a typeface library file.\n");
  if (argc < 5 || argc > 8) {
    usage(USAGE_COUNT);
    return LOADER_BAD_ARGUMENTS;
  }
  std::string library = argv[1];
  char type = 'D';
  // The type is the single letter behind a slash at the very end: FONTS.TYP/n gives type N and the
  // path FONTS.TYP. Without such a suffix the type stays D.
  if (library.size() >= 2 && library[library.size() - 2] == '/') {
    type = static_cast<char>(std::toupper(static_cast<unsigned char>(library.back())));
    library.resize(library.size() - 2);
  }
  if (type != 'C' && type != 'D' && type != 'N' && type != 'V') {
    loader_print("Illegal library type\n");
    return LOADER_ILLEGAL_TYPE;
  }
  state.type_letter = type;
  state.library_path = library;
  state.typeface = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  state.complement = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  bool options_ok = true;
  // With one option its form decides which it is. With two, the threshold must come first and the
  // directory second.
  if (argc == 6) {
    options_ok = is_threshold_option(argv[4], state.threshold) ||
                 is_directory_option(argv[4], state.diskette_dir);
  } else if (argc == 7) {
    options_ok = is_threshold_option(argv[4], state.threshold) &&
                 is_directory_option(argv[5], state.diskette_dir);
  }
  // Paths past the DOS limit name no file.
  if (options_ok && (state.library_path.size() >= static_cast<size_t>(DOS_MAX_PATH) ||
                     state.diskette_dir.size() + 12 >= static_cast<size_t>(DOS_MAX_PATH)))
    options_ok = false;
  if (!options_ok) {
    usage(USAGE_OPTION);
    return LOADER_BAD_ARGUMENTS;
  }
  return LOADER_OK;
}

// Looks for an entry whose byte 35 is F, whose byte 36 is the wanted kind and whose two six-digit
// fields match the typeface and complement. The first match wins, and the result points into the
// index buffer of the run state.
const uint8_t* find_index_entry(int entries, char kind) {
  for (int i = 0; i < entries; ++i) {
    const uint8_t* entry = state.index + 12 + INDEX_ENTRY_SIZE * i;
    if (entry[35] == 'F' && entry[36] == kind && tf_decimal_field(entry, 6) == state.typeface &&
        tf_decimal_field(entry + 6, 6) == state.complement)
      return entry;
  }
  return nullptr;
}

// Opens the file an index entry names; the name must be a plain DOS name so
// that the index cannot point outside the diskette directory.
int open_index_file(const uint8_t* entry) {
  char name[9] = {};
  // The name fills the last 8 bytes of the 56-byte entry and need not be terminated; the ninth
  // byte of the array supplies the end.
  std::memcpy(name, entry + 48, 8);
  if (!dos_valid_name(name)) return -1;
  return dos_open(loader_join_path(state.diskette_dir, name), DOS_O_READ);
}

// Reads the index and leaves the display and attribute files open in the run state. On an error, a
// handle already opened stays there for close_all_files.
int open_diskette_files() {
  std::string index_path = loader_join_path(state.diskette_dir, "FONTINDX.FI");
  int index = dos_open(index_path, DOS_O_READ);
  if (index < 0) {
    loader_print("Cg font diskette file %sFONTINDX.FI not found\n", state.diskette_dir.c_str());
    return LOADER_INDEX_NOT_FOUND;
  }
  long got = dos_read(index, state.index, INDEX_SIZE);
  dos_close(index);
  // The entry count sits at byte 10, so at least 12 bytes must have arrived before it can be read.
  if (got < 12) {
    loader_print("Reading Cg font disk %sFONTINDX.FI\n", state.diskette_dir.c_str());
    return LOADER_INDEX_READ;
  }
  int entries = le_get16(state.index + 10);
  if (entries > INDEX_MAX_ENTRIES) {
    loader_print("Maximum files limit exceeded\n");
    return LOADER_TOO_MANY_FILES;
  }
  // The file may be shorter than the full 1804 bytes as long as the entries it claims are there.
  // Checking this after the limit keeps the search away from bytes that were not read in this run.
  if (got < 12 + INDEX_ENTRY_SIZE * entries) {
    loader_print("Reading Cg font disk %sFONTINDX.FI\n", state.diskette_dir.c_str());
    return LOADER_INDEX_READ;
  }
  const uint8_t* display_entry = find_index_entry(entries, 'D');
  const uint8_t* attribute_entry = find_index_entry(entries, 'A');
  if (display_entry == nullptr || attribute_entry == nullptr) {
    loader_print("Typeface/Complement number not found\n");
    return LOADER_TYPEFACE_NOT_FOUND;
  }
  state.display = open_index_file(display_entry);
  if (state.display >= 0) state.attribute = open_index_file(attribute_entry);
  if (state.display < 0 || state.attribute < 0) {
    loader_print("Can not open font file\n");
    return LOADER_FONT_FILE_OPEN;
  }
  return LOADER_OK;
}

// Turns the offset table of the display file into character entries with sizes. The segments are
// found through two levels: the file's own directory leads to HIQDATA1, whose first 512 bytes are
// a directory of their own.
int read_character_table() {
  long got = read_up_to(state.display, 0, state.display_directory, SEGMENT_DIRECTORY_SIZE);
  if (got <= 0) {
    loader_print("Error reading display file\n");
    std::memset(state.display_directory, 0, SEGMENT_DIRECTORY_SIZE);
  } else if (got < SEGMENT_DIRECTORY_SIZE) {
    // A short file leaves old bytes at the end of the buffer; zeroing them stops find_segment from
    // taking them for rows.
    std::memset(state.display_directory + got, 0, static_cast<size_t>(SEGMENT_DIRECTORY_SIZE - got));
  }
  state.hiq = find_segment(state.display_directory, 502, false, 0);
  if (!state.hiq.found || !state.hiq.valid ||
      !read_at(state.display, state.hiq.offset, state.hiq_directory, SEGMENT_DIRECTORY_SIZE)) {
    loader_print("Error reading HIQDATA1 segment\n");
    return LOADER_DISPLAY_READ;
  }
  // Offsets in the nested directory count from the start of HIQDATA1, so its position is passed as
  // the base and the resulting spans hold file positions.
  SegmentSpan global = find_segment(state.hiq_directory, 5001, true, state.hiq.offset);
  SegmentSpan numbers = find_segment(state.hiq_directory, 5002, true, state.hiq.offset);
  // This segment is optional. build_font_header checks whether it was found and leaves out the
  // threshold rule otherwise.
  state.threshold_segment = find_segment(state.hiq_directory, 5003, true, state.hiq.offset);
  if (!global.found) {
    loader_print("Error reading GLOBALCHDATA segment.\n");
    return LOADER_DISPLAY_READ;
  }
  // The count must fit both the segment and the 1000-character buffers.
  uint32_t global_size = global.length < GLOBALCHDATA_SIZE ? global.length : GLOBALCHDATA_SIZE;
  bool global_ok = global.valid && global_size >= 4 &&
                   read_at(state.display, global.offset, state.global_data, global_size);
  if (global_ok) {
    state.char_count = le_get16(state.global_data);
    // One offset more than there are characters is required, because the extra one gives the end
    // of the last outline. 1000 characters need 4 + 4 * 1001 = 4008 bytes.
    global_ok = 4 + 4 * (static_cast<uint32_t>(state.char_count) + 1) <= global_size;
  }
  if (!global_ok) {
    loader_print(" Error reading GLOBALCHDATA segment.\n");
    return LOADER_DISPLAY_READ;
  }
  state.global_second_word = le_get16(state.global_data + 2);
  if (!numbers.found) {
    loader_print("Error reading CGCHARNUMS segment.\n");
    return LOADER_CGCHARNUMS_MISSING;
  }
  uint32_t numbers_size = 2u * state.char_count;
  if (!numbers.valid || numbers.length < numbers_size ||
      !read_at(state.display, numbers.offset, state.char_numbers, numbers_size)) {
    loader_print("Error reading CGCHARNUMS segment.\n");
    return LOADER_DISPLAY_READ;
  }
  const uint8_t* offsets = state.global_data + 4;
  // The sizes have to be worked out while the table is still in file order, since each depends on
  // a later neighbour. Sorting comes afterwards.
  state.present = 0;
  for (int i = 0; i < state.char_count; ++i) {
    uint32_t own = le_get32(offsets + 4 * i);
    int16_t number = le_get16s(state.char_numbers + 2 * i);
    uint16_t size = 0;
    if (own != MISSING_OFFSET) {
      int next = i + 1;
      while (next < state.char_count && le_get32(offsets + 4 * next) == MISSING_OFFSET) ++next;
      // An outline ends where the next one that exists begins. With offsets 100, missing, 400 the
      // first character gets 400 - 100 = 300 bytes. The search stops at the extra offset behind
      // the table at the latest.
      size = static_cast<uint16_t>(le_get32(offsets + 4 * next) - own);
    }
    bool present = own != MISSING_OFFSET && size >= CHARACTER_SIZE_MIN &&
                   size < CHARACTER_SIZE_LIMIT && number >= 0;
    if (!present && number >= 0) loader_print(" Missing character number %d\n", number);
    // Unusable characters keep their place with number -1, so index i still matches row i of the
    // width and kerning tables until the sort.
    state.chars[i] = CharacterEntry{present ? number : static_cast<int16_t>(-1), own, size};
    if (present) ++state.present;
  }
  state.chars[state.char_count] = CharacterEntry{-1, 0, 0};
  return LOADER_OK;
}

// Fills one 10-byte row of the library's font directory: typeface, position of the font and length
// of its character directory.
void build_directory_row(uint8_t* row, uint32_t typeface, uint32_t offset, uint16_t length) {
  le_put32(row, typeface);
  le_put32(row + 4, offset);
  le_put16(row + 8, length);
}

void put_segment_row(uint8_t* row, uint16_t key, uint32_t offset, uint16_t length) {
  le_put16(row, key);
  le_put32(row + 2, offset);
  le_put16(row + 6, length);
}

// Header rows of the library file: type letter, then the segment rows.
void lay_out_typ_header() {
  uint8_t* h = state.typ_header;
  int b = state.header_base;
  le_put16(h, static_cast<uint16_t>(state.type_letter));
  // Types N and V keep the file length and checksum in bytes 2 to 7, so their rows begin at 8.
  // Types C and D have no such fields and start at 2.
  uint8_t* rows = h + (b == 512 ? 2 : 8);
  put_segment_row(rows, 1, 32, 0);
  // The length covers the fonts and the end mark: two fonts give 10 * 3 = 30 bytes. fonts_after
  // must therefore be set before this function is called.
  put_segment_row(rows + 8, 2, static_cast<uint32_t>(b + 32),
                  static_cast<uint16_t>(10 * (state.fonts_after + 1)));
  put_segment_row(rows + 16, END_KEY, 0, 0);
}

// Opens or creates the library, picks the place for the new font and prepares the final header in
// memory. For an existing file nothing but end padding is written here; its header on disk keeps
// the old font list until close_library_file.
int open_library_file() {
  state.header_base = (state.type_letter == 'C' || state.type_letter == 'D') ? 512 : 32;
  const int b = state.header_base;
  // 1056 bytes for types C and D, 96 for N and V. In a new file the first font starts right behind
  // it, and both sizes are multiples of 16.
  const size_t header_size = static_cast<size_t>(2 * b + 32);
  uint8_t* font_dir = state.typ_header + b + 32;
  // Needs the final number of present characters, which is why the character table is read before
  // the library is opened.
  uint16_t dir_length = static_cast<uint16_t>(8 * state.present + 14);
  std::memset(state.typ_header, 0, sizeof state.typ_header);
  const char* path = state.library_path.c_str();

  if (!dos_exists(state.library_path)) {
    state.library = dos_create(state.library_path);
    // Until the font is in, the header lists no fonts.
    state.fonts_after = 0;
    lay_out_typ_header();
    le_put32(font_dir, 0xFFFFFFFFu);
    if (state.library < 0 || dos_write(state.library, state.typ_header, header_size) !=
                                 static_cast<long>(header_size)) {
      loader_print("Error Writing %s, may be disk full.\n", path);
      return LOADER_LIBRARY_WRITE;
    }
    state.fonts_after = 1;
    lay_out_typ_header();
    // This second header stays in memory; the file just created still carries the one that lists
    // no fonts.
    build_directory_row(font_dir, state.typeface, static_cast<uint32_t>(header_size), dir_length);
    le_put32(font_dir + 10, 0xFFFFFFFFu);
    state.font_offset = static_cast<uint32_t>(header_size);
    return LOADER_OK;
  }

  state.library = dos_open(state.library_path, DOS_O_READWRITE);
  if (state.library < 0 || !read_at(state.library, 0, state.typ_header, header_size)) {
    loader_print("Error Reading %s.\n", path);
    return LOADER_LIBRARY_READ;
  }
  // The type fixes the size of the header and the place of its rows, so fonts of different types
  // cannot share a file.
  if (le_get16(state.typ_header) != static_cast<uint16_t>(state.type_letter)) {
    loader_print("Trying to add to existing file of a different type\n");
    return LOADER_LIBRARY_READ;
  }
  // Rows are counted up to the end mark, never past the directory area.
  int fonts = 0;
  while (fonts < b / 10 && le_get32(font_dir + 10 * fonts) != 0xFFFFFFFFu) ++fonts;
  // The new font and the end mark both need a row. With b = 32 a file holding one font passes,
  // since 3 * 10 = 30, and one holding two is refused. With b = 512 the limit after adding is 50
  // fonts.
  if ((fonts + 2) * 10 > b) {
    loader_print("File directory space exhausted\n");
    return LOADER_DIRECTORY_FULL;
  }
  // Looks for the first row that is not below the new typeface, so that an ascending directory
  // stays ascending.
  int position = 0;
  while (position < fonts && le_get32(font_dir + 10 * position) < state.typeface) ++position;
  // The rows skipped above are all smaller, so only the rest can hold a duplicate. The whole rest
  // is searched because a directory read from disk need not be sorted.
  for (int i = position; i < fonts; ++i) {
    if (le_get32(font_dir + 10 * i) == state.typeface) {
      loader_print("Typeface already in library\n");
      return LOADER_ALREADY_IN_LIBRARY;
    }
  }
  long end = dos_seek(state.library, 0, DOS_SEEK_END);
  if (end < 0) {
    loader_print("Error Reading %s.\n", path);
    return LOADER_LIBRARY_READ;
  }
  state.font_offset = round_to_alignment(static_cast<uint32_t>(end));
  // Pad an unaligned end so the font starts on its boundary.
  static const uint8_t zeros[ALIGNMENT] = {};
  size_t pad = state.font_offset - static_cast<uint32_t>(end);
  if (pad > 0 && dos_write(state.library, zeros, pad) != static_cast<long>(pad)) {
    loader_print("%s", DISK_FULL_MESSAGE);
    return LOADER_LIBRARY_WRITE;
  }
  // Moves the later rows up by one to open the gap. The move also covers the old end mark when the
  // new font goes last, so the mark is written again below.
  std::memmove(font_dir + 10 * (position + 1), font_dir + 10 * position,
               static_cast<size_t>(10 * (fonts - position)));
  build_directory_row(font_dir + 10 * position, state.typeface, state.font_offset, dir_length);
  le_put32(font_dir + 10 * (fonts + 1), 0xFFFFFFFFu);
  state.fonts_after = fonts + 1;
  lay_out_typ_header();
  return LOADER_OK;
}

// Font header segment layout: rows from byte 6, data at 16-byte boundaries.
struct HeaderWriter {
  int rows_written = 0;
  uint32_t position = 0;
};

// Reserves a segment of `length` bytes (`room` when its data runs past the
// length its row gives); null when the header would overflow.
uint8_t* header_segment(HeaderWriter& writer, uint16_t key, uint32_t length, uint32_t room = 0) {
  if (room < length) room = length;
  // The check comes before anything is written, so a null result leaves the writer and the header
  // unchanged.
  if (writer.position + room > FONT_HEADER_SIZE) {
    loader_print("Error buffer overflow.");
    return nullptr;
  }
  uint8_t* data = state.header + writer.position;
  put_segment_row(state.header + 6 + 8 * writer.rows_written, key, writer.position,
                  static_cast<uint16_t>(length));
  ++writer.rows_written;
  // Advances by the reserved room, not by the length in the row; otherwise the next segment would
  // overwrite data that runs past that length.
  writer.position = round_to_alignment(writer.position + room);
  return data;
}

// Reserves a segment that starts with its own 6-byte head.
uint8_t* header_segment_with_head(HeaderWriter& writer, uint16_t key, uint32_t length,
                                  uint32_t room = 0) {
  uint8_t* data = header_segment(writer, key, length, room);
  if (data != nullptr) {
    le_put16(data, key);
    le_put32(data + 2, length);
  }
  return data;
}

// Reads the first `count` bytes of a located segment into `buffer`.
bool read_segment(int handle, const SegmentSpan& span, uint32_t count, uint8_t* buffer) {
  // Checks the length first, so a segment too short for its expected layout fails instead of
  // reading into its neighbour.
  return span.valid && span.length >= count && read_at(handle, span.offset, buffer, count);
}

int attribute_short() {
  loader_print("%s", ATTRIBUTE_SHORT_MESSAGE);
  return LOADER_ATTRIBUTE_READ;
}

// Threshold data: four counted arrays, then the word X with its values.
int apply_threshold_rule(HeaderWriter& writer) {
  const SegmentSpan& span = state.threshold_segment;
  uint32_t available = span.length < FONT_HEADER_SIZE ? span.length : FONT_HEADER_SIZE;
  uint8_t* data = state.scratch;
  if (!read_segment(state.display, span, available, data)) return attribute_short();
  uint32_t at = 0;
  const int element_sizes[4] = {2, 2, 3, 3};
  for (int array = 0; array < 4; ++array) {
    if (at + 2 > available) return attribute_short();
    uint32_t bytes = static_cast<uint32_t>(le_get16(data + at)) * element_sizes[array];
    // Each array is its count word, its elements and a filler byte if their size is odd. Three
    // elements of 3 bytes take 2 + 9 + 1 = 12.
    at += 2 + bytes + (bytes & 1);
  }
  if (at + 16 > available) return attribute_short();
  uint16_t x = le_get16(data + at);
  if (x < 11) {
    le_put16(data + at, 210);
    if (state.threshold == 0) state.threshold = 210;
    if (x >= 1) {
      if (at + 4u * x + 16 > available) return attribute_short();
      // Closes the gap so that the 12 bytes behind the 4 * x value bytes follow the first four.
      // With x = 3 the bytes at + 16 to at + 27 move to at + 4, and the output always ends at at +
      // 16.
      std::memmove(data + at + 4, data + at + 4u * x + 4, 12);
    }
  } else if (state.threshold == 0) {
    state.threshold = x;
  }
  uint32_t length = at + 16;
  uint8_t* out = header_segment(writer, 100, length);
  if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
  std::memcpy(out, data, length);
  return LOADER_OK;
}

// Swaps two character rows with everything that runs parallel to them.
void swap_characters(int a, int b) {
  CharacterEntry entry = state.chars[a];
  state.chars[a] = state.chars[b];
  state.chars[b] = entry;
  CharacterRows rows = state.rows[a];
  state.rows[a] = state.rows[b];
  state.rows[b] = rows;
}

// Selection sort by character number, so that at most one swap is needed per position. It must run
// after the parallel rows are read and before anything is written per character.
void sort_character_table() {
  int n = state.char_count;
  for (int i = 0; i + 1 < n; ++i) {
    int smallest = i;
    for (int j = i + 1; j < n; ++j)
      if (static_cast<uint16_t>(state.chars[j].number) <
          static_cast<uint16_t>(state.chars[smallest].number))
        smallest = j;
    // Numbers are compared unsigned, so -1 counts as 65535 and absent characters gather behind the
    // present ones, whose numbers are at most 32767.
    if (smallest != i) swap_characters(i, smallest);
  }
  state.chars[state.present].number = -1;
}

// Kerning pairs packed to one byte each: value in the high nibble, class low.
void pack_kerning(uint8_t* out, const uint8_t* segment_head, bool design) {
  std::memcpy(out, segment_head, 6);
  for (int i = 0; i < state.present; ++i) {
    const uint8_t* row = design ? state.rows[i].design_kerning : state.rows[i].text_kerning;
    for (int pair = 0; pair < 4; ++pair) {
      int value = le_get16s(row + 4 * pair);
      int kind = le_get16(row + 4 * pair + 2);
      // Only the low four bits of each number survive. Value -3 with class 2 becomes 0xD2.
      out[6 + 4 * i + pair] = static_cast<uint8_t>((value << 4) | (kind & 15));
    }
  }
}

// Scans 8-byte rows from byte 64 for the number and returns the word at byte 6 of the row. A
// number that is not listed gives 0, which callers cannot tell from a stored 0.
uint16_t find_character_slot(const uint8_t* complement_header, uint32_t length, uint16_t number) {
  for (uint32_t at = 64; at + 8 <= length; at += 8)
    if (le_get16(complement_header + at) == number) return le_get16(complement_header + at + 6);
  return 0;
}

// Segments 231, 233, 234 and 104, which are only useful together; build_font_header leaves out the
// compound characters unless all four are found.
struct CompoundSpans {
  SegmentSpan pieces, metrics, ids, complement;
};

// Segment 108: one record per compound character of 231, sorted by id.
int build_compound_characters(HeaderWriter& writer, const CompoundSpans& spans) {
  // The pieces have one work area to themselves while the other three segments share the second.
  // The sum is formed in 64 bits so that large lengths cannot wrap to a small one.
  if (spans.pieces.length > WORK_AREA_SIZE ||
      static_cast<uint64_t>(spans.complement.length) + spans.metrics.length + spans.ids.length >
          WORK_AREA_SIZE) {
    loader_print(" Error compound char Segment too big.\n");
    return LOADER_BUFFER_OVERFLOW;
  }
  uint8_t* pieces = state.compound_pieces;
  uint8_t* complement = state.compound_ids;
  uint8_t* metrics = complement + spans.complement.length;
  uint8_t* ids = metrics + spans.metrics.length;
  if (!read_segment(state.attribute, spans.pieces, spans.pieces.length, pieces) ||
      !read_segment(state.attribute, spans.complement, spans.complement.length, complement) ||
      !read_segment(state.attribute, spans.metrics, spans.metrics.length, metrics) ||
      !read_segment(state.attribute, spans.ids, spans.ids.length, ids) || spans.pieces.length < 8)
    return attribute_short();

  struct Built { uint16_t id; uint32_t at; uint32_t size; };
  // Static to keep the array off the stack. Its size covers the input, since a record takes at
  // least 4 bytes there.
  static Built built[WORK_AREA_SIZE / 4];
  uint16_t count = le_get16(pieces + 6);
  uint32_t in = 8;
  uint32_t out = 0;
  // The records fit in this buffer: the id and metric tables need 20 bytes per record in a shared
  // area of 16006, so there are at most 799. Each adds 4 bytes to its input size, giving no more
  // than 15998 + 4 * 799 = 19194.
  uint8_t* records = state.scratch;
  for (int r = 0; r < count; ++r) {
    if (in + 4 > spans.pieces.length) return attribute_short();
    uint16_t k = le_get16(pieces + in + 2);
    // Record r uses row r of both tables, behind their 6-byte heads: id rows of 6 bytes and metric
    // rows of 14. For r = 2 the ids must reach byte 24 and the metrics byte 48.
    uint32_t ids_end = 6 + 6u * (r + 1);
    uint32_t metrics_end = 6 + 14u * (r + 1);
    if (k > MAX_COMPOUND_PIECES || in + 4 + 6u * k > spans.pieces.length ||
        ids_end > spans.ids.length || metrics_end > spans.metrics.length)
      return attribute_short();
    uint8_t* record = records + out;
    le_put16(record, le_get16(ids + ids_end - 6));
    le_put16(record + 2, le_get16(metrics + metrics_end - 14));
    le_put16(record + 4, le_get16(metrics + metrics_end - 12));
    le_put16(record + 6, k);
    for (int p = 0; p < k; ++p) {
      const uint8_t* piece = pieces + in + 4 + 6 * p;
      uint8_t* target = record + 8 + 6 * p;
      // Replaces the number of the piece with its value from the complement header and keeps the
      // other four bytes of the piece as they are.
      le_put16(target, find_character_slot(complement, spans.complement.length, le_get16(piece)));
      std::memcpy(target + 2, piece + 2, 4);
    }
    // Remembers where the record lies and how long it is. Records vary in size, so the sort moves
    // these small entries instead of the data.
    built[r] = Built{le_get16(record), out, 8 + 6u * k};
    out += 8 + 6u * k;
    in += 4 + 6u * k;
  }
  for (int pass = 0; pass + 1 < count; ++pass)
    for (int i = 0; i + 1 < count - pass; ++i)
      if (built[i].id > built[i + 1].id) {
        // Only neighbours in strictly wrong order are swapped, so records with equal ids keep
        // their order from the file.
        Built t = built[i];
        built[i] = built[i + 1];
        built[i + 1] = t;
      }
  uint32_t built_size = 2 + out;
  // The length is the 6-byte head, the count word and the records. With no compound characters the
  // segment is still written, 8 bytes long with a count of 0.
  uint8_t* segment = header_segment_with_head(writer, 108, built_size + 6);
  if (segment == nullptr) return LOADER_BUFFER_OVERFLOW;
  le_put16(segment + 6, count);
  uint32_t at = 8;
  for (int r = 0; r < count; ++r) {
    std::memcpy(segment + at, records + built[r].at, built[r].size);
    at += built[r].size;
  }
  return LOADER_OK;
}

// Copies `count` bytes of a segment's data (after its head) behind a new head.
int copy_after_head(HeaderWriter& writer, uint16_t key, int handle, const SegmentSpan& span,
                    uint32_t count, uint32_t length) {
  // count may come from a word in the file, so it is checked against the scratch buffer before the
  // read.
  if (6 + count > FONT_HEADER_SIZE) {
    loader_print("Error buffer overflow.");
    return LOADER_BUFFER_OVERFLOW;
  }
  if (!read_segment(handle, span, 6 + count, state.scratch)) return attribute_short();
  // The row and head state length, but the space reserved is what is really copied. For segments
  // 105 and 109 that is 72 bytes under a stated length of 66.
  uint8_t* out = header_segment_with_head(writer, key, length, 6 + count);
  if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
  std::memcpy(out + 6, state.scratch + 6, count);
  return LOADER_OK;
}

// The first word of a segment's data (after its head).
bool segment_first_word(const SegmentSpan& span, uint16_t& word) {
  // The 6-byte head and the word itself, so a segment of fewer than 8 bytes fails.
  uint8_t bytes[8];
  if (!read_segment(state.attribute, span, 8, bytes)) return false;
  word = le_get16(bytes + 6);
  return true;
}

// Copies as much of the segment as its tables account for, which first has to be found by walking
// through them.
int copy_font_alias(HeaderWriter& writer, const SegmentSpan& span) {
  uint32_t available = span.length < FONT_HEADER_SIZE ? span.length : FONT_HEADER_SIZE;
  if (!read_segment(state.attribute, span, available, state.scratch) || available < 8)
    return attribute_short();
  const uint8_t* data = state.scratch;
  uint16_t tables = le_get16(data + 6);
  // Each table has 22 bytes, the last two holding a count of 104-byte items. One table with two
  // items ends at 8 + 22 + 208 = 238. A table that does not fit sets the position to available +
  // 1, which ends the loop and marks the failure.
  uint32_t at = 8;
  // Every counted table must be there; a count past the data is short.
  for (int t = 0; t < tables && at <= available; ++t)
    at = at + 22 > available ? available + 1 : at + 22 + 104u * le_get16(data + at + 20);
  if (at > available) {
    // A segment cut to the buffer size may be complete in the file, so running out is reported as
    // an overflow; otherwise the data itself is short.
    if (available < span.length) {
      loader_print("Error buffer overflow.");
      return LOADER_BUFFER_OVERFLOW;
    }
    return attribute_short();
  }
  uint8_t* out = header_segment_with_head(writer, 110, at);
  if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
  std::memcpy(out + 6, data + 6, at - 6);
  return LOADER_OK;
}

enum ParallelRows { WIDTH_ROWS, TEXT_KERNING_ROWS, DESIGN_KERNING_ROWS };

// Reads the rows that run parallel to the character table (after the head).
int read_parallel_rows(const SegmentSpan& span, ParallelRows kind, uint8_t* head) {
  const int row_size = kind == WIDTH_ROWS ? WIDTH_ROW : KERNING_ROW;
  uint32_t need = 6 + static_cast<uint32_t>(row_size) * state.char_count;
  uint8_t* area = state.compound_pieces;  // free until the compound step
  if (need > WORK_AREA_SIZE || !read_segment(state.attribute, span, need, area))
    return attribute_short();
  // The width table has no use for its old head and passes null; the kerning heads are kept for
  // pack_kerning.
  if (head != nullptr) std::memcpy(head, area, 6);
  for (int i = 0; i < state.char_count; ++i) {
    uint8_t* target = kind == WIDTH_ROWS          ? state.rows[i].width
                      : kind == TEXT_KERNING_ROWS ? state.rows[i].text_kerning
                                                  : state.rows[i].design_kerning;
    std::memcpy(target, area + 6 + row_size * i, static_cast<size_t>(row_size));
  }
  return LOADER_OK;
}

// Assembles the font header from the attribute and display files, then writes the character
// directory and the header at the font's place in the library. Missing required segments end the
// run with a code of their own, while missing optional ones are only reported.
int build_font_header() {
  if (!read_at(state.attribute, 0, state.attribute_directory, SEGMENT_DIRECTORY_SIZE)) {
    loader_print("Error reading Attribute file.\n");
    return LOADER_ATTRIBUTE_READ;
  }
  const uint8_t* dir = state.attribute_directory;
  SegmentSpan font_header = find_segment(dir, 101, false, 0);
  SegmentSpan attribute_header = find_segment(dir, 102, false, 0);
  SegmentSpan typeface_header = find_segment(dir, 103, false, 0);
  SegmentSpan width = find_segment(dir, 201, false, 0);
  SegmentSpan display_header = find_segment(state.display_directory, 301, false, 0);
  if (!font_header.found) {
    loader_print("Font Header Segment not found.\n");
    return LOADER_FONT_HEADER_MISSING;
  }
  if (!width.found) {
    loader_print("Character Width Segment not found.\n");
    return LOADER_WIDTH_MISSING;
  }
  if (!attribute_header.found) {
    loader_print("Attribute Header Segment not found.\n");
    return LOADER_ATTRIBUTE_HEADER_MISSING;
  }
  if (!typeface_header.found) {
    loader_print("Typeface Header Segment not found.\n");
    return LOADER_TYPEFACE_HEADER_MISSING;
  }
  if (!display_header.found) {
    loader_print("Display Header Segment not found.\n");
    return LOADER_DISPLAY_HEADER_MISSING;
  }
  struct Optional { uint16_t key; const char* name; SegmentSpan span; };
  Optional optional[] = {
      {213, "Track Kerning", {}},      {211, "Text Kerning", {}},
      {212, "Design Kerning", {}},     {231, "Compound Character", {}},
      {233, "Compound Character Metrics", {}}, {234, "Compound Character ID", {}},
      {104, "Complement Header", {}},  {107, "Font Alias", {}},
  };
  for (Optional& o : optional) {
    o.span = find_segment(dir, o.key, false, 0);
    if (!o.span.found) loader_print("%s Segment not found.\n", o.name);
  }
  // These references depend on the order of the array above, so a new optional segment must be
  // added at its end or the indexes adjusted.
  const SegmentSpan& track = optional[0].span;
  const SegmentSpan& text_kerning = optional[1].span;
  const SegmentSpan& design_kerning = optional[2].span;
  CompoundSpans compound{optional[3].span, optional[4].span, optional[5].span, optional[6].span};
  const SegmentSpan& alias = optional[7].span;

  // Seven rows are fixed: segments 111, 104, 106, 105, 107 and 109 and the end mark. The count may
  // be one too high when the compound data is incomplete, which only leaves an unused row; a count
  // too low would let rows run into the data.
  int rows = 2 + (state.threshold_segment.found ? 1 : 0) + 1 + 4;
  for (const SegmentSpan* s :
       std::initializer_list<const SegmentSpan*>{&alias, &text_kerning, &design_kerning, &track,
                                                 &compound.pieces})
    if (s->found) ++rows;
  HeaderWriter writer;
  // Without optional segments this is 8 * 7 + 6 = 62, so the data starts at 64.
  writer.position = round_to_alignment(8u * rows + 6);
  // Clears what an earlier run left, so the gaps between segments are written as zeros.
  std::memset(state.header, 0, sizeof state.header);

  int code = LOADER_OK;
  if (!read_segment(state.attribute, font_header, 62, state.scratch)) return attribute_short();
  // This segment is copied as it stands, without the 6-byte head that most of the others get.
  uint8_t* out = header_segment(writer, 111, 62);
  if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
  std::memcpy(out, state.scratch, 62);

  if (state.threshold_segment.found && (code = apply_threshold_rule(writer)) != LOADER_OK) return code;

  if ((code = read_parallel_rows(width, WIDTH_ROWS, nullptr)) != LOADER_OK) return code;
  if (text_kerning.found &&
      (code = read_parallel_rows(text_kerning, TEXT_KERNING_ROWS, state.text_kerning_head)) !=
          LOADER_OK)
    return code;
  if (design_kerning.found &&
      (code = read_parallel_rows(design_kerning, DESIGN_KERNING_ROWS,
                                 state.design_kerning_head)) != LOADER_OK)
    return code;
  // From here on only the first present rows count, and they are in ascending character order. The
  // segments below and the character directory all rely on that same order.
  sort_character_table();

  out = header_segment_with_head(writer, 104, 4u * state.present + 6);
  if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
  for (int i = 0; i < state.present; ++i) std::memcpy(out + 6 + 4 * i, state.rows[i].width, 4);

  // Comes after the threshold rule, which may still have changed the value stored here.
  out = header_segment_with_head(writer, 106, 10);
  if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
  le_put16(out + 6, state.threshold);
  le_put16(out + 8, state.global_second_word);

  if ((code = copy_after_head(writer, 105, state.attribute, attribute_header, 66, 66)) != LOADER_OK)
    return code;
  uint16_t first = 0;
  if (track.found) {
    if (!segment_first_word(track, first)) return attribute_short();
    // The count word and 10 bytes per counted item. With 3 items that is 32 bytes of data and a
    // segment of 38.
    uint32_t data = 2 + 10u * first;
    if ((code = copy_after_head(writer, 101, state.attribute, track, data, data + 6)) != LOADER_OK)
      return code;
  }
  if (text_kerning.found) {
    out = header_segment_with_head(writer, 102, 4u * state.present + 12);
    if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
    pack_kerning(out + 6, state.text_kerning_head, false);
  }
  if (design_kerning.found) {
    out = header_segment_with_head(writer, 103, 4u * state.present + 12);
    if (out == nullptr) return LOADER_BUFFER_OVERFLOW;
    pack_kerning(out + 6, state.design_kerning_head, true);
  }
  if (!segment_first_word(typeface_header, first)) return attribute_short();
  // A fixed part of 92 bytes, including the count word, and 12 bytes per counted item: a count of
  // 1 gives 104 bytes.
  uint32_t typeface_data = 92 + 12u * first;
  if ((code = copy_after_head(writer, 107, state.attribute, typeface_header, typeface_data,
                              typeface_data + 6)) != LOADER_OK)
    return code;
  if (compound.pieces.found && compound.metrics.found && compound.ids.found &&
      compound.complement.found && (code = build_compound_characters(writer, compound)) != LOADER_OK)
    return code;
  if ((code = copy_after_head(writer, 109, state.display, display_header, 66, 66)) != LOADER_OK)
    return code;
  if (alias.found && (code = copy_font_alias(writer, alias)) != LOADER_OK) return code;

  // The end row does not go through header_segment, since it has no data and must not move the
  // position.
  put_segment_row(state.header + 6 + 8 * writer.rows_written, END_KEY, 0, 0);
  state.header_length = writer.position;
  le_put16(state.header, 10);
  le_put32(state.header + 2, state.header_length);

  // Character directory, offsets filled in once the outlines are written.
  state.directory_length = 8u * state.present + 14;
  uint32_t directory_size = round_to_alignment(state.directory_length);
  std::memset(state.directory, 0, sizeof state.directory);
  // The position of the font header counts from the start of the file, not from the font.
  le_put32(state.directory, state.font_offset + directory_size);
  le_put16(state.directory + 4, static_cast<uint16_t>(state.header_length));
  for (int i = 0; i < state.present; ++i) {
    uint8_t* row = state.directory + 6 + 8 * i;
    le_put16(row, static_cast<uint16_t>(state.chars[i].number));
    le_put16(row + 6, state.chars[i].size);
  }
  le_put16(state.directory + 6 + 8 * state.present, END_KEY);
  // The directory goes out now with empty outline offsets to hold its place; copy_characters
  // writes it again at the same size.
  if (dos_seek(state.library, static_cast<long>(state.font_offset), DOS_SEEK_SET) < 0 ||
      !write_padded(state.library, state.directory, state.directory_length) ||
      !write_padded(state.library, state.header, state.header_length)) {
    loader_print("%s", DISK_FULL_MESSAGE);
    return LOADER_LIBRARY_WRITE;
  }
  return LOADER_OK;
}

// Appends the outlines in character order behind the font header, each on a 16-byte boundary, and
// then rewrites the character directory with their positions.
int copy_characters() {
  uint32_t position = state.font_offset + round_to_alignment(state.directory_length) +
                      round_to_alignment(state.header_length);
  for (int i = 0; i < state.present; ++i) {
    CharacterEntry& c = state.chars[i];
    // An outline lies inside HIQDATA1: an offset near 2^32 must not wrap to
    // bytes before the segment.
    bool inside = uint64_t{c.offset} + c.size <= state.hiq.length;
    if (!inside || !read_at(state.display, state.hiq.offset + c.offset, state.record, c.size)) {
      loader_print("Error reading characters.\n");
      return LOADER_CHARACTER_READ;
    }
    // The first two bytes of the outline are replaced by its size, the same value that its
    // directory row holds.
    le_put16(state.record, c.size);
    if (dos_seek(state.library, static_cast<long>(position), DOS_SEEK_SET) < 0 ||
        !write_padded(state.library, state.record, c.size)) {
      loader_print("%s", DISK_FULL_MESSAGE);
      return LOADER_LIBRARY_WRITE;
    }
    c.offset = position;
    le_put32(state.directory + 6 + 8 * i + 2, position);
    position += round_to_alignment(c.size);
  }
  // Rewritten without padding, because the zeros behind it are already in the file.
  if (!write_at(state.library, state.font_offset, state.directory, state.directory_length)) {
    loader_print("Error writing to Library file.\n");
    return LOADER_LIBRARY_WRITE;
  }
  return LOADER_OK;
}

// The sum of all 16-bit words from byte 8 to the end of the file.
bool library_checksum(uint32_t length, uint16_t& sum) {
  uint32_t total = 0;
  for (uint32_t at = 8; at < length;) {
    // The buffer holds 30000 bytes, an even number, so no word is split between two reads.
    uint32_t n = length - at < sizeof state.scratch ? length - at : sizeof state.scratch;
    if (!read_at(state.library, at, state.scratch, n)) return false;
    for (uint32_t i = 0; i + 1 < n; i += 2) total += le_get16(state.scratch + i);
    // The last byte of a file with an odd length counts as the low half of a word.
    if (n & 1) total += state.scratch[n - 1];
    at += n;
  }
  sum = static_cast<uint16_t>(total);
  return true;
}

// Makes the new font visible by writing the prepared header, then completes the extra fields of
// types N and V.
int close_library_file() {
  size_t header_size = static_cast<size_t>(2 * state.header_base + 32);
  // The font is complete: now the font directory may name it.
  if (!write_at(state.library, 0, state.typ_header, header_size)) {
    loader_print("Writing %s, may be disk full. ", state.library_path.c_str());
    return LOADER_LIBRARY_WRITE;
  }
  // The sum covers the header from byte 8 on, so it can only be taken after the new header is in
  // the file.
  if (state.type_letter == 'N' || state.type_letter == 'V') {
    long length = dos_seek(state.library, 0, DOS_SEEK_END);
    uint16_t sum = 0;
    uint8_t fields[6];
    bool ok = length > 0 && library_checksum(static_cast<uint32_t>(length), sum);
    // Length in four bytes and sum in two, written together into the gap that lay_out_typ_header
    // leaves at byte 2.
    le_put32(fields, static_cast<uint32_t>(length));
    le_put16(fields + 4, sum);
    if (!ok || !write_at(state.library, 2, fields, sizeof fields)) {
      loader_print("%s", DISK_FULL_MESSAGE);
      return LOADER_LIBRARY_WRITE;
    }
  }
  return LOADER_OK;
}

// Works after a failure at any step, because handles that were not opened are still -1. The
// caller's message handle is left open.
void close_all_files() {
  for (int* handle : {&state.library, &state.attribute, &state.display}) {
    if (*handle >= 0) dos_close(*handle);
    *handle = -1;
  }
}

// The whole text must be a number from 0 to 32767: 5 gives handle 5, while LOG.TXT or 5x gives -1
// and so no messages.
int message_handle_of(const char* text) {
  char* end = nullptr;
  long handle = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || handle < 0 || handle > 0x7FFF) return -1;
  return static_cast<int>(handle);
}

}  // namespace

// Runs the whole load and returns LOADER_OK or the code of the first step that failed. A library
// file created by a failed run is not removed here.
int load_typeface(int argc, const char* const argv[]) {
  // Set before the arguments are parsed, so that usage errors already reach the caller.
  state.message_handle = argc >= 2 ? message_handle_of(argv[argc - 1]) : -1;
  state.library_path.clear();
  state.type_letter = 'D';
  state.typeface = 0;
  state.complement = 0;
  state.threshold = 0;
  state.diskette_dir = "a:\\";
  // Must happen before the first step that can fail; otherwise close_all_files could close a
  // handle number left from an earlier run.
  state.display = state.attribute = state.library = -1;
  state.present = 0;
  state.char_count = 0;
  state.threshold_segment = SegmentSpan{};

  int code = parse_loader_args(argc, argv);
  if (code == LOADER_OK) code = open_diskette_files();
  if (code == LOADER_OK) code = read_character_table();
  if (code == LOADER_OK) code = open_library_file();
  if (code == LOADER_OK) code = build_font_header();
  if (code == LOADER_OK) code = copy_characters();
  if (code == LOADER_OK) code = close_library_file();
  // Reached on success and on failure alike, since the steps above are skipped by their code and
  // not by an early return.
  close_all_files();
  return code;
}
