// CROPPANE: rewrites a RenderMan scene's CropWindow request for one panel
// of a grid of columns and rows.
#pragma once
#include <string>

struct DosStream;

// Arguments after the program name; messages to `out`. The exit status.
int croppane_run(int argc, char** argv, DosStream* out);

// "CropWindow %1.3f %1.3f %1.3f %1.3f" for panel `panel` (1 = last column
// of the last row) of `columns` x `rows`.
std::string croppane_window_text(int columns, int rows, int panel);

// Replaces the first line that begins with "CropWindow" (its line end and
// everything else kept). False when there is none.
bool croppane_replace_line(std::string& scene, const std::string& line);
