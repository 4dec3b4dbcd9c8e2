// Native writer: the drawing database as detail files (.DTD 2D, .DSD 3D)
// and drawing sets (.DRW) in the native directory.
#pragma once
#include <cstdint>

// Second-line message of a refused output: another source of this run
// already wrote the native names this one would take.
constexpr int16_t MSG_OUTPUT_NAMES_TAKEN_EXTRA = 20;

// The export entries: nonzero when everything was written, else 0 with
// failure_status set and nothing of this run left behind.
int16_t export_dtd(const char* source_path);
int16_t export_dsd(const char* source_path);

// What the last export chose, for the log and the tests.
struct NativeWriteSummary {
  double drawing_scale;
  int16_t sets_written;
  int16_t files_written;
};
NativeWriteSummary native_write_summary();
// Forgets which sources took which native names (a new run).
void native_forget_output_names();

// Kept between calls in native_writer.cpp:
// - the output slots: with a file for each layer, the files being filled
//   stay in memory, one slot each, the least recently used written out
//   first when every slot is taken, with a hint of the slot each layer's
//   file was last held in. Emptied at the start of every export (the
//   detail header is made anew there) and written out before it ends; a
//   hint counts only while its slot still holds that layer's file.
// - the name claims: which source took which base name in this run, so
//   that a second source cannot overwrite the first one's files. Kept
//   until native_forget_output_names.
