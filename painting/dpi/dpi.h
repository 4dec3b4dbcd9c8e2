// DPI paintings: the file header, the colour table, painting rows and the
// counted-runs codec. Numbers in the file are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint8_t DPI_COMPRESSION_NONE = 0;
constexpr uint8_t DPI_COMPRESSION_BYTERUN1 = 1;
constexpr uint8_t DPI_COMPRESSION_COUNTED = 2;

constexpr size_t DPI_BMHD_BYTES = 20;
constexpr size_t DPI_COLOUR_ENTRIES = 256;
constexpr size_t DPI_COLOUR_TABLE_BYTES = 3 * DPI_COLOUR_ENTRIES;
constexpr size_t DPI_MAX_RECORD_BYTES = 65535;  // a row record never exceeds 16 bits

// Failure classes of the readers' fatal exits.
constexpr int DPI_FAIL_OPEN = 1;
constexpr int DPI_FAIL_HEADER = 2;
constexpr int DPI_FAIL_BODY = 6;

struct BitmapHeader {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t x_origin = 0;
  uint16_t y_origin = 0;
  uint8_t planes = 0;  // bits a pixel, 1 to 8
  uint8_t masking = 0;
  uint8_t compression = 0;
  uint8_t multibit = 0;  // 1 packed pixels, 0 one plane record after another
  uint16_t transparent_colour = 0;
  uint8_t x_aspect = 1;
  uint8_t y_aspect = 1;
  uint16_t page_width = 0;
  uint16_t page_height = 0;
};

// R, G, B of each entry. Entries a CMAP does not fill keep what they held.
struct ColourTable {
  uint8_t rgb[DPI_COLOUR_TABLE_BYTES] = {};
};

// Why a reading step failed: the class of the fatal exit and its message.
struct DpiError {
  int failure_class = 0;
  const char* message = nullptr;
};

// A painting open for reading: a DOS handle behind a 32000-byte buffer
// (left unfilled until read into).
struct PaintingFile {
  int handle = -1;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  size_t position = 0;
  size_t filled = 0;
};
bool painting_file_open(PaintingFile& file, const std::string& dos_name);
bool painting_file_is_open(const PaintingFile& file);
void painting_file_close(PaintingFile& file);
size_t painting_file_read(PaintingFile& file, void* destination, size_t count);
int painting_file_getc(PaintingFile& file);  // -1 at the end
long painting_file_tell(const PaintingFile& file);
bool painting_file_seek(PaintingFile& file, long position);

// Header reading, in steps so that each program can order its checks.
// Each returns 0, or -1 with `error` filled.
int dpi_read_bitmap_header(PaintingFile& file, BitmapHeader& header, DpiError& error);  // FORM .. BMHD
int dpi_check_depth(const BitmapHeader& header, DpiError& error);
int dpi_check_compression(const BitmapHeader& header, DpiError& error);
// CMAP: the first 768 bytes go to the table, the rest is passed over.
int dpi_read_colour_table(PaintingFile& file, ColourTable& table, uint32_t& cmap_length,
                          DpiError& error);
int dpi_read_body_start(PaintingFile& file, DpiError& error);  // BODY id and length
// All of it in RASTEPS's order (depth before compression); leaves the file at
// the first byte of pixel data.
int read_painting_header(PaintingFile& file, BitmapHeader& header, ColourTable& table,
                         DpiError& error, int class_from_cmap = DPI_FAIL_BODY);

// Opens a painting as RASTEPS does: ".dpi" added when the name has no
// extension, a directory prefix put in front of a bare name.
// `opened_name`, when given, receives the name handed to the DOS calls.
// Returns 0, or -1 with `error` filled.
int open_painting(const char* name, const char* directory_prefix, PaintingFile& file, DpiError& error,
                  std::string* opened_name = nullptr);
// The name open_painting hands to the DOS calls.
std::string painting_file_name(const char* name, const char* directory_prefix);

// Pixels a byte of a record, and the bytes R of every record of a row.
int dpi_pixels_per_byte(const BitmapHeader& header);
size_t dpi_row_bytes(const BitmapHeader& header);
int dpi_records_per_row(const BitmapHeader& header);

// One painting row at a time. The record buffers are sized from the header.
struct PaintingRows {
  BitmapHeader header;
  size_t row_bytes = 0;
  int records = 0;
  std::vector<uint8_t> planes;  // records x row_bytes
  // One coded record as read, for records the file's buffer does not hold
  // whole; made when first needed.
  std::unique_ptr<uint8_t[]> coded;
};

enum DpiRowResult : int { DPI_ROW_OK = 0, DPI_ROW_SHORT = 1, DPI_ROW_BAD_RUN = 2 };

void painting_rows_start(PaintingRows& rows, const BitmapHeader& header);
// Reads the records of the next row. A short read leaves DPI_ROW_SHORT with
// the records as far as they came; a ByteRun1 record that would pass R
// bytes gives DPI_ROW_BAD_RUN. Every record ends with exactly R bytes.
DpiRowResult painting_rows_read(PaintingRows& rows, PaintingFile& file);
// Colour index of every pixel of the current row: row_bytes x ppb of them.
void painting_rows_indices(const PaintingRows& rows, uint8_t* indices);

// Counted-runs codec. Stateless: source and destination are passed in.
struct CountedRun {
  int length;     // > 0 a repeat of `value`, < 0 a literal of -length bytes
  uint8_t value;
};
CountedRun next_run(const uint8_t* source, uint16_t remaining);
// Codes `raw_count` bytes; `destination` holds counted_runs_bound(raw_count).
uint16_t pack_counted_runs(const uint8_t* source, uint8_t* destination, uint16_t raw_count);
// Decodes `coded_count` coded bytes, never reading past them nor writing
// more than `capacity` bytes. Result: the bytes written.
uint16_t unpack_counted_runs(uint8_t* destination, size_t capacity, const uint8_t* source,
                             uint16_t coded_count);
// A literal stops before every pair, so one byte between two pairs costs
// two: the worst case is a third over the raw count.
constexpr size_t counted_runs_bound(size_t raw_count) { return raw_count + (raw_count + 2) / 3 + 1; }

