// Times the text viewer on a 10 MB text file: one page forward, and one
// page back from the middle and from the end (paging back reads the file
// again from its start, skipping rows up to the new first one).
// Run: bench_menu_viewer [work directory]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/console/console.h"
#include "host/dos/dos.h"
#include "menu/menu.h"
#include "menu/menu_selector.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Makes 20 pairs of a B and an S line, tied by the number they share: 79 for k = 0, up to 98 for k
// = 19. Meanwhile another number in the B line falls from 22 to 3. The 20 pairs match the pages of
// 20 lines used below.
std::string viewer_menu() {
  std::string t;
  for (int k = 0; k < 20; ++k) {
    t += "B " + std::to_string(23 + k) + " 617 700 800 1 " + std::to_string(22 - k) + " 78 " +
         std::to_string(22 - k) + " 15 1 15 8 " + std::to_string(79 + k) + " 0 2 0\n";
    t += "S " + std::to_string(79 + k) + " ^" + std::string(75, '!') + "\n";
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_menu_viewer";
  fs::create_directories(dir);
  // Drive 2 is C:, so VIEWER.DAT and C:\BIG.TXT below are the files written into `dir`.
  dos_map_drive(2, dir.string());
  dos_set_drive(2);
  dos_chdir("C:\\");
  console_open(CONSOLE_HEADLESS);
  std::ofstream(dir / "VIEWER.DAT", std::ios::binary) << viewer_menu();
  if (!menu_load_file("VIEWER.DAT")) return 1;

  long lines = 0;
  {
    // The block around this closes the stream, so the whole text is on disk before the viewer
    // opens it.
    std::ofstream text(dir / "BIG.TXT", std::ios::binary);
    size_t bytes = 0;
    while (bytes < 10u * 1024 * 1024) {
      std::string line = "line " + std::to_string(++lines) +
                         " of a long text file for the viewer's paging benchmark\r\n";
      text << line;
      bytes += line.size();
    }
  }
  // The text comes to 158,163 lines, which gives 7,908 full pages.
  const long pages = lines / 20;
  menu_view_file("C:\\BIG.TXT");

  auto start = std::chrono::steady_clock::now();
  // Starting at 1 makes pages / 2 - 1 calls (3,953 here), the number the time is divided by, and
  // leaves the view near the middle.
  for (long p = 1; p < pages / 2; ++p) menu_view_page(20);
  double forward = seconds_since(start) / static_cast<double>(pages / 2 - 1);

  const int repeats = 5;
  start = std::chrono::steady_clock::now();
  // The page forward undoes the page back, so every repeat starts from the same place.
  for (int i = 0; i < repeats; ++i) {
    menu_view_page(-20);
    menu_view_page(20);
  }
  double back_middle = seconds_since(start) / repeats;

  // Moves on to the end untimed; the clock is set again only after it.
  for (long p = pages / 2; p < pages; ++p) menu_view_page(20);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) {
    menu_view_page(-20);
    menu_view_page(20);
  }
  double back_end = seconds_since(start) / repeats;

  std::printf("text file: 10 MB, %ld lines, %ld pages\n", lines, pages);
  std::printf("page forward:             %8.3f ms\n", forward * 1000);
  std::printf("page back from the middle: %8.1f ms (with one page forward)\n", back_middle * 1000);
  std::printf("page back from the end:    %8.1f ms (with one page forward)\n", back_end * 1000);
  fs::remove_all(dir);
  return 0;
}
