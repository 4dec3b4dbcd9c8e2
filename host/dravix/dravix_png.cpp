// PNG snapshots of the framebuffer: 8-bit indexed, the driver's palette,
// the top screen row first.
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/dravix/internal/dravix_internal.h"

namespace {

// Writes a screen as a PNG in two layers: dravix_png_write owns the file and the row table, and
// write_rows holds the libpng calls. A libpng error comes to png_fail, which stores the message in
// the caller's string and jumps back to the setjmp in write_rows, so that function returns false
// in the ordinary way. The outer function then closes the file and deletes it.
void png_fail(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

// Kept apart from the objects with destructors, which longjmp would skip.
bool write_rows(std::FILE* file, const DravixScreen& screen, png_bytepp rows, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_fail, png_warn);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A later libpng error resumes here with setjmp non-zero, so one branch frees the structures in
  // both cases.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, screen.width, screen.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  // 4 bits per pixel gives 16 palette entries, though libpng is still handed a byte per pixel.
  int colours = 1 << screen.bits_per_pixel;
  for (int i = 0; i < colours; ++i)
    palette[i] = png_color{screen.palette[i][0], screen.palette[i][1], screen.palette[i][2]};
  png_set_PLTE(png, info, palette, colours);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool dravix_png_write(const DravixScreen& screen, const std::string& path, std::string* error) {
  if (screen.pixels.empty()) {
    *error = "no framebuffer";
    return false;
  }
  std::vector<png_bytep> rows(screen.height);
  // At height 480, rows[0] points to pixel row 479, because the framebuffer starts at the bottom.
  for (int i = 0; i < screen.height; ++i)
    rows[i] = const_cast<png_bytep>(&screen.pixels[static_cast<size_t>(screen.height - 1 - i) *
                                                   screen.width]);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  bool written = write_rows(file, screen, rows.data(), error);
  // Closing flushes buffered data and may be the first step to fail; an earlier error message is
  // kept.
  if (std::fclose(file) != 0 && written) {
    *error = "cannot write " + path;
    written = false;
  }
  if (!written) std::remove(path.c_str());
  return written;
}
