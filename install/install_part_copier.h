// Installs one part of the suite from the distribution disks: its plain
// files, then its archives (unpacked with LHA from UTILS), keeping the
// user's own data files of an earlier installation, and asking for the
// right disk when a file is missing.
#pragma once
#include <cstdint>
#include <string>

#include "textui/textui_frame.h"
#include "textui/textui_panel.h"
#include "textui/textui_title_text.h"
#include "textui/textui_window.h"

class PartCopier : public Window {
 public:
  Frame frame;
  Panel background;
  TitleText title;
  int16_t skipped = 0;
  int16_t aborted = 0;
  int16_t optional = 0;
  int16_t selected = 0;
  int16_t keep_user_data = 0;
  const char* description;
  const char* name;
  // LHA's file selection: "*.*", or a response file ("@" and its path) of
  // any length.
  std::string mask = "*.*";
  const char* probe_file = nullptr;
  const char* probe_archive = nullptr;
  const char* subdir;
  const char* const* archives;
  const char* const* plain_files;

  // Tests: called each time the disk prompt is about to wait for an answer.
  static void (*prompt_hook)(PartCopier& copier);

  PartCopier(const char* name_text, const char* subdirectory, const char* description_text,
             const char* const* plain_file_list, const char* const* archive_list);
  ~PartCopier() override;

  void handleEvent() override;
  bool copyPlainFile(const char* file);
  bool extractArchive(const char* archive);
  bool sourceReady();
  bool promptForDisk();
  void showProgress(bool on);
  void saveUserData();
  void restoreUserData();
  void installUsData();

  // The part's directory, a plain file's target, an archive's target.
  std::string partDirectory() const;
  std::string plainTarget(const char* file) const;
  std::string archiveTarget() const;
  // "<UTILS>\LHA.COM" or "<UTILS>\LHA.EXE"; "" when neither is there.
  static std::string archiverPath();

 private:
  std::string title_text_;
  bool saved_ = false;
};
