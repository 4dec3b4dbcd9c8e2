// The choice of a driver's init data file: a directory asked for, its
// candidate files listed (no product file, nothing without a '.'), the
// chosen one copied into DRIVERS.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "textui/textui_list_window.h"
#include "install/install_notice_box.h"
#include "textui/textui_title_text.h"
#include "textui/textui_window.h"

// The product's own extensions, one string.
extern const char* const product_extensions;

class InitFileChooser : public Window {
 public:
  ListWindow list_window;
  TitleText title;
  NoticeBox empty_notice;
  std::string directory;   // at most DIRECTORY_MAX characters; no "\" added
  uint16_t count = 0;
  int16_t chosen = 0;
  int16_t with_none = 1;

  static constexpr size_t DIRECTORY_MAX = 79;

  InitFileChooser();
  ~InitFileChooser() override;

  bool askDirectory();
  bool listFiles();
  // Null when nothing or the none row was chosen.
  const char* chosenFile() const;
  bool copyChosenFile();
  static bool isCandidateFile(const std::string& name);
  static bool isInitCompanion(const std::string& name);
  void freeEntries();
  void handleEvent() override;


 private:
  std::vector<std::string> names_;
  std::vector<const char*> shown_;
  int chosen_row_ = -1;
  std::string filePattern() const;
};

// "DIR\NAME" without a doubled "\".
std::string join_dos_path(const std::string& dir, const std::string& name);
