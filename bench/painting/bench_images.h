// Shared by the painting benchmarks: the test images and a timer of runs.
#pragma once
#include <string>
#include <vector>

// One image as a painting (8 bits packed, counted runs) and as a PPM.
void write_images(int w, int h, const std::string& dpi, const std::string& ppm);
// Best wall time in milliseconds of `runs` runs of argv in `dir`, stdout to
// `output` (or /dev/null), extra environment settings, `made` removed first.
double best_of(int runs, const std::vector<std::string>& argv, const std::string& dir, const std::string& output,
               const std::string& made, const std::vector<std::string>& environment = {});
