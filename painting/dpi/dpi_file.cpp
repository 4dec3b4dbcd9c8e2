// Reading DPI paintings: the chunk header and the rows of the BODY.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "host/dos/dos_path.h"
#include "host/dos/dos_file.h"
#include "painting/dpi/dpi.h"
#include "host/le_bytes.h"

namespace {

// A short read counts as failure, yet the bytes that came are already consumed from the file.
bool read_exact(PaintingFile& file, void* buffer, size_t count) {
  return painting_file_read(file, buffer, count) == count;
}

// Keeps the pointer, not a copy, so `message` must outlive `error`; the calls here pass literals.
int fail(DpiError& error, int failure_class, const char* message) {
  error.failure_class = failure_class;
  error.message = message;
  return -1;
}

// The four bytes are consumed even when they differ, so testing for another id at the same place
// needs a seek back.
bool read_id(PaintingFile& file, const char* id) {
  uint8_t bytes[4];
  return read_exact(file, bytes, 4) && std::memcmp(bytes, id, 4) == 0;
}

bool read_u32(PaintingFile& file, uint32_t& value) {
  uint8_t bytes[4];
  if (!read_exact(file, bytes, 4)) return false;
  value = le_get32(bytes);
  return true;
}

// Decodes by fixed byte offset, so neither struct padding nor the host's byte order matters. `b`
// must hold DPI_BMHD_BYTES bytes.
BitmapHeader parse_bitmap_header(const uint8_t* b) {
  BitmapHeader h;
  h.width = le_get16(b + 0);
  h.height = le_get16(b + 2);
  h.x_origin = le_get16(b + 4);
  h.y_origin = le_get16(b + 6);
  h.planes = b[8];
  h.masking = b[9];
  h.compression = b[10];
  h.multibit = b[11];
  h.transparent_colour = le_get16(b + 12);
  h.x_aspect = b[14];
  h.y_aspect = b[15];
  h.page_width = le_get16(b + 16);
  h.page_height = le_get16(b + 18);
  return h;
}

}  // namespace

constexpr size_t PAINTING_BUFFER_BYTES = 32000;

// Close an open painting first, since the handle is overwritten here. A buffer left from an
// earlier painting is used again.
bool painting_file_open(PaintingFile& file, const std::string& dos_name) {
  file.handle = dos_open(dos_name, DOS_O_READ);
  file.position = file.filled = 0;
  if (file.handle < 0) return false;
  if (file.buffer == nullptr) {
    file.buffer = std::make_unique_for_overwrite<uint8_t[]>(PAINTING_BUFFER_BYTES);
    file.capacity = PAINTING_BUFFER_BYTES;
  }
  return true;
}

bool painting_file_is_open(const PaintingFile& file) { return file.handle >= 0; }

void painting_file_close(PaintingFile& file) {
  if (file.handle >= 0) dos_close(file.handle);
  file.handle = -1;
  file.position = file.filled = 0;
}

// The unread bytes are those from `position` up to `filled`, and they go out before DOS is asked
// for more. The result falls below `count` only at the end of the file, on a failed read or
// without a handle.
size_t painting_file_read(PaintingFile& file, void* destination, size_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < count) {
    if (file.position == file.filled) {
      // A file that was never opened stops here, before its capacity of 0 could send the read to
      // DOS.
      if (file.handle < 0) break;
      // Large reads go straight through; small ones refill the buffer.
      if (count - done >= file.capacity) {
        // Reached only with the buffer drained, so bytes stay in order. With 500 bytes buffered, a
        // request for 40000 copies those and reads the other 39500 directly.
        const long got = dos_read(file.handle, out + done, count - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        continue;
      }
      const long got = dos_read(file.handle, file.buffer.get(), file.capacity);
      if (got <= 0) break;
      file.position = 0;
      file.filled = static_cast<size_t>(got);
    }
    const size_t step = std::min(count - done, file.filled - file.position);
    std::memcpy(out + done, file.buffer.get() + file.position, step);
    file.position += step;
    done += step;
  }
  return done;
}

// Bytes come back as 0 to 255, so -1 cannot be mistaken for data. An empty buffer is refilled
// through painting_file_read.
int painting_file_getc(PaintingFile& file) {
  if (file.position == file.filled) {
    uint8_t byte;
    return painting_file_read(file, &byte, 1) == 1 ? byte : -1;
  }
  return file.buffer[file.position++];
}

// The DOS position lies past the buffered bytes, so the unread ones are taken off: after a first
// fill of 32000 with 28 consumed, 32000 - 31972 gives 28.
long painting_file_tell(const PaintingFile& file) {
  const long end_of_buffer = dos_seek(file.handle, 0, DOS_SEEK_CUR);
  if (end_of_buffer < 0) return -1;
  return end_of_buffer - static_cast<long>(file.filled - file.position);
}

bool painting_file_seek(PaintingFile& file, long position) {
  // The buffered bytes belong to the old position and must go, even if the seek then fails.
  file.position = file.filled = 0;
  return dos_seek(file.handle, position, DOS_SEEK_SET) == position;
}

// Takes 40 bytes in fixed order. The FORM length must be present but its value is not checked, and
// `header` changes only once all the bytes are in.
int dpi_read_bitmap_header(PaintingFile& file, BitmapHeader& header, DpiError& error) {
  uint32_t length = 0;
  if (!read_id(file, "FORM")) return fail(error, DPI_FAIL_HEADER, "no FORM");
  if (!read_u32(file, length)) return fail(error, DPI_FAIL_HEADER, "no FORM length");
  if (!read_id(file, "ZBBM")) return fail(error, DPI_FAIL_HEADER, "no ZBBM");
  if (!read_id(file, "BMHD")) return fail(error, DPI_FAIL_HEADER, "no BMHD");
  if (!read_u32(file, length) || length != DPI_BMHD_BYTES)
    return fail(error, DPI_FAIL_HEADER, "bad BMHD length");
  uint8_t bytes[DPI_BMHD_BYTES];
  if (!read_exact(file, bytes, sizeof bytes))
    return fail(error, DPI_FAIL_HEADER, "can't read in BMHD");
  header = parse_bitmap_header(bytes);
  return 0;
}

// Index expansion relies on this range: a pixel's planes must fit in one index byte.
int dpi_check_depth(const BitmapHeader& header, DpiError& error) {
  if (header.planes < 1 || header.planes > 8) return fail(error, DPI_FAIL_HEADER, "Bad depth!!");
  return 0;
}

// painting_rows_read decodes any code other than 0 and 1 as counted runs, so unknown codes have to
// be stopped here.
int dpi_check_compression(const BitmapHeader& header, DpiError& error) {
  if (header.compression > DPI_COMPRESSION_COUNTED)
    return fail(error, DPI_FAIL_HEADER, "Unknown compression technique");
  return 0;
}

// `cmap_length` receives the length in the file, not the part kept: a CMAP of 800 bytes reports
// 800, stores 768 and passes over 32.
int dpi_read_colour_table(PaintingFile& file, ColourTable& table, uint32_t& cmap_length,
                          DpiError& error) {
  if (!read_id(file, "CMAP")) return fail(error, DPI_FAIL_BODY, "no CMAP");
  if (!read_u32(file, cmap_length)) return fail(error, DPI_FAIL_BODY, "bad CMAP length");
  // The length is read as a 16-bit count, so 64K or more never reads in.
  if (cmap_length > 0xFFFF) return fail(error, DPI_FAIL_BODY, "can't read in color table");
  const size_t kept = std::min<size_t>(cmap_length, DPI_COLOUR_TABLE_BYTES);
  if (!read_exact(file, table.rgb, kept)) return fail(error, DPI_FAIL_BODY, "can't read in color table");
  // The surplus is read rather than skipped by a seek, so a file ending inside it fails here.
  uint8_t spare[256];
  for (size_t left = cmap_length - kept; left > 0;) {
    const size_t step = std::min(left, sizeof spare);
    if (!read_exact(file, spare, step)) return fail(error, DPI_FAIL_BODY, "can't read in color table");
    left -= step;
  }
  return 0;
}

// The length is not handed on; row reading goes by the header and the records' own counts.
int dpi_read_body_start(PaintingFile& file, DpiError& error) {
  uint32_t length = 0;
  if (!read_id(file, "BODY")) return fail(error, DPI_FAIL_BODY, "no BODY");
  if (!read_u32(file, length)) return fail(error, DPI_FAIL_BODY, "bad BODY length");
  return 0;
}

int read_painting_header(PaintingFile& file, BitmapHeader& header, ColourTable& table,
                         DpiError& error, int class_from_cmap) {
  uint32_t cmap_length = 0;
  // The first failing step ends the chain, so its message is the one reported. `header` is already
  // filled when a check rejects it.
  if (dpi_read_bitmap_header(file, header, error) != 0 || dpi_check_depth(header, error) != 0 ||
      dpi_check_compression(header, error) != 0)
    return -1;
  if (dpi_read_colour_table(file, table, cmap_length, error) != 0 ||
      dpi_read_body_start(file, error) != 0) {
    // Only the class is replaced by the caller's choice; the message of the failed step stays.
    error.failure_class = class_from_cmap;
    return -1;
  }
  return 0;
}

// With the prefix "pics", "cat" becomes "pics\cat.dpi", while "art\cat" becomes "art\cat.dpi"
// without the prefix. `name` must not be null.
std::string painting_file_name(const char* name, const char* directory_prefix) {
  std::string path = name;
  const size_t last_separator = path.find_last_of("\\/:");
  // The dot is looked for after the last separator, so the one in "v1.2\cat" does not pass for an
  // extension.
  const size_t base = last_separator == std::string::npos ? 0 : last_separator + 1;
  if (path.find('.', base) == std::string::npos) path += ".dpi";
  const bool has_directory = path.find_first_of("\\/:") != std::string::npos;
  if (!has_directory && directory_prefix != nullptr && directory_prefix[0] != '\0') {
    std::string prefix = directory_prefix;
    if (prefix.back() != '\\' && prefix.back() != ':') prefix += '\\';
    path = prefix + path;
  }
  return dos_command_line_name(path);
}

int open_painting(const char* name, const char* directory_prefix, PaintingFile& file, DpiError& error,
                  std::string* opened_name) {
  const std::string dos_name = painting_file_name(name, directory_prefix);
  // Set before the open, so the caller can name the file even when opening fails.
  if (opened_name != nullptr) *opened_name = dos_name;
  if (!painting_file_open(file, dos_name)) return fail(error, DPI_FAIL_OPEN, "Error reading input file");
  return 0;
}

// Packed pixels do not cross bytes: 3 bits a pixel gives 8 / 3 = 2 pixels. The result is at least
// 1, because dpi_row_bytes divides by it.
int dpi_pixels_per_byte(const BitmapHeader& header) {
  if (header.multibit == 0 || header.planes == 0) return 8;
  return std::max(1, 8 / header.planes);
}

// Rounds up to whole bytes: a planar width of 321 gives (321 + 7) / 8 = 41.
size_t dpi_row_bytes(const BitmapHeader& header) {
  const size_t ppb = static_cast<size_t>(dpi_pixels_per_byte(header));
  return (header.width + ppb - 1) / ppb;
}

int dpi_records_per_row(const BitmapHeader& header) {
  return header.multibit != 0 ? 1 : header.planes;
}

// Must come before painting_rows_read, which trusts these sizes. `coded` can stay from an earlier
// painting, as its size does not depend on the header.
void painting_rows_start(PaintingRows& rows, const BitmapHeader& header) {
  rows.header = header;
  rows.row_bytes = dpi_row_bytes(header);
  rows.records = dpi_records_per_row(header);
  rows.planes.assign(rows.row_bytes * static_cast<size_t>(rows.records), 0);
}

namespace {

// A control n from 0 to 127 copies n + 1 bytes, -1 to -127 repeats one byte 1 - n times, and -128
// does nothing. Control byte 254 is -2, three repeats.
DpiRowResult read_byterun1(PaintingFile& file, uint8_t* record, size_t row_bytes) {
  size_t total = 0;
  while (total < row_bytes) {
    const int control = painting_file_getc(file);
    if (control < 0) return DPI_ROW_SHORT;
    const int n = static_cast<int8_t>(control);
    if (n == -128) continue;
    if (n >= 0) {
      const size_t count = static_cast<size_t>(n) + 1;
      // Checked before the run's bytes are read, so nothing is written past the record.
      if (total + count > row_bytes) return DPI_ROW_BAD_RUN;
      if (!read_exact(file, record + total, count)) return DPI_ROW_SHORT;
      total += count;
    } else {
      const size_t count = static_cast<size_t>(1 - n);
      if (total + count > row_bytes) return DPI_ROW_BAD_RUN;
      const int value = painting_file_getc(file);
      if (value < 0) return DPI_ROW_SHORT;
      std::memset(record + total, value, count);
      total += count;
    }
  }
  return DPI_ROW_OK;
}

// Consumes the whole coded record however many bytes it decodes to, so the next record starts in
// the right place.
DpiRowResult read_counted(PaintingFile& file, PaintingRows& rows, uint8_t* record) {
  uint8_t count_bytes[2];
  if (!read_exact(file, count_bytes, 2)) return DPI_ROW_SHORT;
  const uint16_t coded_count = le_get16(count_bytes);
  const uint8_t* coded = nullptr;
  if (file.buffer != nullptr && file.filled - file.position >= coded_count) {
    // Decoded where it was read, most records of most paintings.
    coded = file.buffer.get() + file.position;
    // `coded` still points at these bytes, but the next refill overwrites them, so decoding must
    // come before any further read.
    file.position += coded_count;
  } else {
    // Large enough for any 16-bit count, so one allocation serves every later record.
    if (rows.coded == nullptr) rows.coded = std::make_unique_for_overwrite<uint8_t[]>(DPI_MAX_RECORD_BYTES);
    if (!read_exact(file, rows.coded.get(), coded_count)) return DPI_ROW_SHORT;
    coded = rows.coded.get();
  }
  const uint16_t produced = unpack_counted_runs(record, rows.row_bytes, coded, coded_count);
  // A record that comes out short is padded, so no row keeps stale bytes.
  if (produced < rows.row_bytes) std::memset(record + produced, 0, rows.row_bytes - produced);
  return DPI_ROW_OK;
}

}  // namespace

// Stops at the first failing record; the records after it still hold the previous row, or zeros
// before the first.
DpiRowResult painting_rows_read(PaintingRows& rows, PaintingFile& file) {
  for (int p = 0; p < rows.records; ++p) {
    uint8_t* record = rows.planes.data() + static_cast<size_t>(p) * rows.row_bytes;
    DpiRowResult result = DPI_ROW_OK;
    switch (rows.header.compression) {
      case DPI_COMPRESSION_NONE:
        if (!read_exact(file, record, rows.row_bytes)) result = DPI_ROW_SHORT;
        break;
      case DPI_COMPRESSION_BYTERUN1:
        result = read_byterun1(file, record, rows.row_bytes);
        break;
      default:
        result = read_counted(file, rows, record);
        break;
    }
    if (result != DPI_ROW_OK) return result;
  }
  return DPI_ROW_OK;
}

namespace {

// spread[b]: eight byte lanes, lane k holding bit k of b (lane 0 lowest).
struct BitSpread {
  uint64_t lanes[256];
  // Worked out at compile time. For b = 5, bits 0 and 2 set lanes 0 and 2, giving 0x10001.
  constexpr BitSpread() : lanes() {
    for (int b = 0; b < 256; ++b) {
      uint64_t v = 0;
      for (int k = 0; k < 8; ++k)
        if (b & (1 << k)) v |= uint64_t{1} << (8 * k);
      lanes[b] = v;
    }
  }
};
constexpr BitSpread BIT_SPREAD;

// Byte j of all planes yields pixels 8j to 8j + 7, plane p supplying bit p. Each lane holds 0 or
// 1, so a shift of at most 7 stays inside it. A pixel set in planes 0 and 2 gets index 5.
void planar_indices(const PaintingRows& rows, uint8_t* indices) {
  const size_t bytes = rows.row_bytes;
  for (size_t j = 0; j < bytes; ++j) {
    uint64_t lanes = 0;
    for (int p = 0; p < rows.records; ++p)
      lanes |= BIT_SPREAD.lanes[rows.planes[static_cast<size_t>(p) * bytes + j]] << p;
    // Lane 0 is the first byte in memory here, so one copy stores eight pixels in order.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(indices + 8 * j, &lanes, 8);
    } else {
      for (int k = 0; k < 8; ++k) indices[8 * j + k] = static_cast<uint8_t>(lanes >> (8 * k));
    }
  }
}

}  // namespace

// `indices` needs room for the padding pixels too: a planar width of 321 writes 328.
void painting_rows_indices(const PaintingRows& rows, uint8_t* indices) {
  if (rows.header.multibit == 0) {
    planar_indices(rows, indices);
    return;
  }
  const int planes = rows.header.planes;
  if (planes == 8) {
    if (rows.row_bytes > 0) std::memcpy(indices, rows.planes.data(), rows.row_bytes);
    return;
  }
  const int ppb = dpi_pixels_per_byte(rows.header);
  const unsigned mask = (1u << planes) - 1;
  for (size_t j = 0; j < rows.row_bytes; ++j) {
    unsigned byte = rows.planes[j];
    // The first pixel is in the lowest bits. With 3 planes, byte 0xD1 gives 1, then 2, and its top
    // two bits are dropped.
    for (int k = 0; k < ppb; ++k, byte >>= planes) *indices++ = static_cast<uint8_t>(byte & mask);
  }
}
