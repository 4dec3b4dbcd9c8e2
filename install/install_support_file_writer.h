// The support file MAKOSUPP.TXT: the computer's facts, ZB.CFG, the start
// files and the memory listing in one text, in a directory the user picks.
#pragma once
#include <cstdint>
#include <string>

#include "install/install_directory_dialog.h"
#include "textui/textui_window.h"

struct DosStream;

class SupportFileWriter : public Window {
 public:
  DirectoryDialog directory_dialog;

  SupportFileWriter();
  ~SupportFileWriter() override;

  // The sections, written to `out`; a failed write is remembered.
  void writeSystemSection();
  void writeDiskSection();
  void writeMemorySection();
  // A file's lines under a caption (its own path when null); 0 when the
  // file is missing or cannot be opened, and nothing is written then.
  int appendFile(const std::string& path, const char* caption);
  void showNotice(const char* text);
  // The whole file into `final_path`, all or nothing: an earlier file
  // stays unless every write and the close succeeded.
  bool writeFile(const std::string& final_path);
  void handleEvent() override;

  // The directory and "MAKOSUPP.TXT", with one "\" between them.
  static std::string filePath(const std::string& directory);

 private:
  DosStream* out = nullptr;
  bool failed = false;
  void put(const char* text);
  void putf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void putDashes();
};
