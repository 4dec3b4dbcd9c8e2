// CROPPANE: one panel of a split rendering.
#include "render/croppane.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"

namespace {

constexpr const char* CROP_KEYWORD = "CropWindow";
constexpr const char* USAGE = "Usage: croppane scenefile columns rows panel\n";

// A leading decimal number, as "%d" reads it.
bool parse_count(const char* text, int* value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || n < INT_MIN || n > INT_MAX) return false;
  *value = static_cast<int>(n);
  return true;
}

bool read_whole_file(int handle, std::string& bytes) {
  char buffer[4096];
  while (true) {
    long got = dos_read(handle, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

std::string croppane_window_text(int columns, int rows, int panel) {
  int k = columns * rows - panel;
  int row = k / columns;
  int column = k % columns;
  char text[80];
  std::snprintf(text, sizeof text, "%s %1.3f %1.3f %1.3f %1.3f", CROP_KEYWORD,
                static_cast<double>(column) / columns, static_cast<double>(column + 1) / columns,
                static_cast<double>(row) / rows, static_cast<double>(row + 1) / rows);
  return text;
}

bool croppane_replace_line(std::string& scene, const std::string& line) {
  size_t start = 0;
  while (start < scene.size()) {
    size_t end = scene.find('\n', start);
    if (end == std::string::npos) end = scene.size();
    if (scene.compare(start, std::strlen(CROP_KEYWORD), CROP_KEYWORD) == 0) {
      // A CR ends the line too (CR LF, or a scene with CR line ends alone).
      size_t content_end = scene.find('\r', start);
      if (content_end == std::string::npos || content_end > end) content_end = end;
      scene.replace(start, content_end - start, line);
      return true;
    }
    start = end + 1;
  }
  return false;
}

int croppane_run(int argc, char** argv, DosStream* out) {
  int columns = 0, rows = 0, panel = 0;
  if (argc < 4 || !parse_count(argv[1], &columns) || !parse_count(argv[2], &rows) ||
      !parse_count(argv[3], &panel) || columns < 1 || rows < 1 ||
      static_cast<long long>(columns) * rows > INT_MAX || panel < 1 || panel > columns * rows) {
    dos_fputs(USAGE, out);
    return 1;
  }
  dos_fprintf(out, "Panel %d of %d.\n", panel, columns * rows);

  std::string scene_name = dos_command_line_name(argv[0]);
  // Opened for writing as the rewrite will be, so that a scene that may
  // not be changed is refused before anything happens.
  int handle = dos_open(scene_name, DOS_O_READWRITE);
  if (handle < 0) {
    dos_fprintf(out, "Cannot open %s.\n", argv[0]);
    return 1;
  }
  std::string scene;
  bool good = read_whole_file(handle, scene);
  dos_close(handle);
  if (!good) {
    dos_fprintf(out, "Cannot read %s.\n", argv[0]);
    return 1;
  }
  std::string changed = scene;
  if (!croppane_replace_line(changed, croppane_window_text(columns, rows, panel))) {
    dos_fprintf(out, "No CropWindow line in %s.\n", argv[0]);
    return 1;
  }
  // The new scene is written whole beside the old one and takes its name
  // only when every byte is down: a full disk leaves the scene as it was.
  std::string companion;
  handle = dos_create_companion(scene_name, companion);
  good = handle >= 0 && dos_write(handle, changed.data(), changed.size()) == static_cast<long>(changed.size());
  if (handle >= 0 && !dos_close(handle)) good = false;
  if (good) good = dos_put_in_place(companion, scene_name);
  else dos_discard_companion(companion);
  if (!good) {
    dos_fprintf(out, "Cannot write %s.\n", argv[0]);
    return 1;
  }
  return 0;
}
