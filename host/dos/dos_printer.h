// The first parallel port (BIOS int 17h, DOS devices PRN and LPT1). Output
// goes to one buffered sink: a file (ZB_LPT1=/path/file) or a program started
// with an argv (ZB_LPT1="|lp -o raw", split into words, never run by a
// shell); by default the file "LPT1.PRN" in the host's current directory.
// What was sent is flushed on every exit path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// BIOS printer status bits.
enum PrinterStatus : uint8_t {
  PRN_TIMEOUT = 0x01, PRN_IO_ERROR = 0x08, PRN_SELECTED = 0x10,
  PRN_OUT_OF_PAPER = 0x20, PRN_ACK = 0x40, PRN_NOT_BUSY = 0x80,
};

uint8_t bios_printer_init(int port);
uint8_t bios_printer_status(int port);
uint8_t bios_printer_write(int port, uint8_t byte);  // one byte, returns status
bool printer_write(const void* data, size_t count);  // bulk, same sink
bool printer_flush();
// Flushes and closes the sink; a printer program is waited for. False when
// anything sent was not taken: a failed write or close, or a printer program
// that exits nonzero or dies by a signal. The next output opens it again.
bool printer_close();
// Tests and settings: "/path/file" or "|program args"; "" = ZB_LPT1 or the
// default file.
void printer_set_target(const std::string& target);
// The sink in force, with a file name made absolute (handed to children).
std::string printer_target();
