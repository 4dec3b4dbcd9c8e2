// SHADFORM: data forms (".DFI") for the 3D program from compiled shaders.
#pragma once
#include <string>

struct DosStream;

constexpr int DFI_MAX_FIELDS = 20;       // the title and 19 data fields
constexpr int DFI_DESCRIPTION_MAX = 103;

// Runs the command line (arguments after the program name); reports go to
// `out`. The program's exit status.
int shadform_run(int argc, char** argv, DosStream* out);

// Data form name from the typed name and the shader's description.
std::string shadform_form_name(const std::string& typed, const std::string& description);
