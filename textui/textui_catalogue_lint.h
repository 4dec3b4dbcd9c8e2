// Checks of a hand-written catalogue file: lines that the catalogue's
// reader would cut, split, hide or never find.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct CatalogueProblem {
  int line;             // physical line, from 1; 0 for the file as a whole
  std::string message;
};

// `bytes` is the file as it lies on disk; the reader's line buffer and
// number width are those of the installer's catalogues unless given.
std::vector<CatalogueProblem> lint_catalogue(std::string_view bytes, int line_size = 128, int id_width = 3);
// The same for a file read through the host (a DOS path or a name given on
// a command line); a file that cannot be read is one problem on line 0.
std::vector<CatalogueProblem> lint_catalogue_file(const std::string& dos_path);
// "NAME:LINE: message" lines, for a tool's output.
std::string format_catalogue_problems(const std::string& name, const std::vector<CatalogueProblem>& problems);
