// The system, support and add-on commands on the headless console, with
// the english catalogue of the distribution set, UTILS in C:\ZB\UTILS and
// stand-in programs made as host scripts.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/install_texts.h"
#include "install/tests/dialogs_fixture.h"

struct ExtrasWorld : DialogWorld {
  std::string log_path;   // host file the stand-ins append their lines to

  void SetUp() override {
    DialogWorld::SetUp();
    log_path = host("c/STANDIN.LOG");
  }
  void TearDown() override {
    console_set_wait_hook(nullptr);
    dos_setenv("PATH", "");
    dos_set_version(DosVersion{5, 0});
    for (int d = 0; d < 26; ++d) dos_set_free_space(d, -1);
    DialogWorld::TearDown();
  }
  // A host script at `rel` (under the temporary root) that appends its
  // name and arguments to the log, writes `output` (a printf format) on its
  // standard output
  // and ends with `code`.
  void standin(const std::string& rel, const std::string& output, int code) {
    const std::string name = std::filesystem::path(rel).filename().string();
    write_host(rel, "#!/bin/sh\necho \"" + name + " $*\" >> '" + log_path + "'\nprintf '" + output +
                        "'\nexit " + std::to_string(code) + "\n");
    ::chmod(host(rel).c_str(), 0755);
  }
  std::string log() const { return read_host("c/STANDIN.LOG"); }
};

// The screen's characters (CP437) row by row.
using Screen = std::vector<std::string>;
inline Screen screen_now() {
  Screen rows(the_screen.rows());
  for (uint16_t r = 0; r < rows.size(); ++r)
    for (uint16_t c = 0; c < the_screen.columns(); ++c) rows[r] += static_cast<char>(the_screen.readCell(c, r).character);
  return rows;
}
// Every screen shown whenever the program waited for input, oldest first.
inline std::vector<Screen>& shown_screens() {
  static std::vector<Screen> screens;
  return screens;
}
inline void record_screens() {
  shown_screens().clear();
  console_set_wait_hook([] {
    shown_screens().push_back(screen_now());
    return false;
  });
}
// The last screen shown that holds `text`; empty when none did.
inline Screen last_screen_with(const std::string& text) {
  for (auto s = shown_screens().rbegin(); s != shown_screens().rend(); ++s)
    for (const std::string& row : *s)
      if (row.find(text) != std::string::npos) return *s;
  return {};
}
