// RQUAD: CGP/QuadJet, 640 dots a row; one graphics command a dot row.
#include "painting/printer/dither_switches.h"
#include "host/dos/dos_stream.h"
#include "painting/printer/printer_frame.h"

namespace {

constexpr int CARRIAGE_DOTS = 640;
constexpr int PLANE_BYTES = 80;

void print_usage(DosStream* out) { print_scaling_usage(out, "RQUAD", true, ""); }

void take_switch(PrinterRun& run, const char* argument) { take_dither_switch(run, argument); }

void send_planes(const uint8_t* const planes[3], int plane_bytes) {
  printer_send("\x1b" "CP", 3);
  for (int c = 0; c < 3; ++c) printer_send(planes[c], static_cast<size_t>(plane_bytes));
}

// No set-up and no page end: paintings follow each other on the paper.
int print_page(PrinterRun& run) {
  const int width = run.header.width;
  const int factor = printer_factor(run, CARRIAGE_DOTS, width);
  const DitherPage page{factor, std::min(factor * width, CARRIAGE_DOTS), factor * run.header.height, PLANE_BYTES,
                        8, &DITHER8_DISPERSED[0][0], nullptr};
  return print_dithered_page(run, page, fetch_next_pixel_row, send_planes);
}

}  // namespace

extern const PrinterDriver RQUAD_DRIVER;
const PrinterDriver RQUAD_DRIVER = {
    "ZEMBRIK BITMAP PRINTER (CGP/QuadJet version 1.0/880725)\n", print_usage, nullptr, take_switch, print_page,
    false,
};
