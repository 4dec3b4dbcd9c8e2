// RPJET: HP PaintJet, 180 dots an inch, 1440 dots a row in three planes.
#include "painting/printer/dither_switches.h"
#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"

namespace {

constexpr int CARRIAGE_DOTS = 1440;
// 1440 dots at eight to a byte make 180. The same 180 is spelled out in the escapes of
// send_planes, so a change here must be made there too.
constexpr int PLANE_BYTES = 180;

bool transparency = false;

void print_usage(DosStream* out) { print_scaling_usage(out, "RPJET", true, "  -T  use transparency mode\n\n"); }

void start(PrinterRun&) {
  send_escape("E");
  send_escape("*r3U");
  send_escape("*t180R");
}

void take_switch(PrinterRun& run, const char* argument) {
  // The flag is only ever set, so once given it holds for each page printed later in the run.
  if (take_dither_switch(run, argument) == 'T') transparency = true;
}

// The first two planes go with V; the third goes with W, which also ends the dot row and moves the
// printer to the next.
void send_planes(const uint8_t* const planes[3], int plane_bytes) {
  for (int c = 0; c < 3; ++c) {
    send_escape(c < 2 ? "*b180V" : "*b180W");
    printer_send(planes[c], static_cast<size_t>(plane_bytes));
  }
}

int print_page(PrinterRun& run) {
  const int width = run.header.width;
  const int factor = printer_factor(run, CARRIAGE_DOTS, width);
  if (transparency) send_escape("&k3W");
  send_escape("*r0A");
  // Dots are capped at the carriage: 500 pixels at factor 2 give 1000, while 2000 at factor 1 are
  // cut to 1440.
  const DitherPage page{factor, std::min(factor * width, CARRIAGE_DOTS), factor * run.header.height, PLANE_BYTES,
                        8, &DITHER8_DISPERSED_SHIFTED[0][0], nullptr};
  const int failed = print_dithered_page(run, page, fetch_next_pixel_row, send_planes);
  if (failed != 0) return failed;
  send_escape("*rB");
  printer_put(12);
  return 0;
}

}  // namespace

extern const PrinterDriver RPJET_DRIVER;
const PrinterDriver RPJET_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (HP PaintJet version 5.0/881214)\n", print_usage, start, take_switch, print_page, false,
};
