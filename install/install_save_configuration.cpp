#include "install/install_save_configuration.h"

#include <memory>
#include <new>
#include <vector>

#include "host/dos/dos.h"
#include "install/install_batch_template.h"
#include "install/install_config_file.h"
#include "install/install_directory_dialog.h"
#include "install/install_notice_box.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_status_line.h"

namespace {

constexpr uint16_t TEXT_NOT_WRITTEN = 359;

struct Pending {
  std::string final_path;
  std::string companion;
  std::string backup;
};

void discard_all(std::vector<Pending>& pending) {
  for (Pending& p : pending) dos_discard_companion(p.companion);
  pending.clear();
}

std::string backup_name(const std::string& batch) {
  DosPathParts parts = dos_split_path(batch);
  return parts.drive + parts.dir + parts.name + ".BAC";
}

}  // namespace

void show_named_notice(uint16_t text, const std::string& name) {
  const char* lines[] = {" ", text_or_empty(main_text(text)), name.c_str(), " ", "", nullptr};
  std::unique_ptr<NoticeBox> notice(new (std::nothrow) NoticeBox(lines, ""));
  if (notice) notice->handleEvent();
}

void SaveConfiguration::handleEvent() {
  cancelled = 1;
  if (!the_install_state.first_install) {
    std::unique_ptr<DirectoryDialog> dialog(new (std::nothrow) DirectoryDialog(main_text(380), "", main_text(381)));
    if (!dialog) return;
    dialog->create_missing = 1;
    dialog->field.setText(the_config.base_dir.c_str());
    dialog->handleEvent();
    if (dialog->cancelled) return;
    the_config.config_dir = dialog->field.text ? dialog->field.text : "";
  }
  const std::string status = std::string(text_or_empty(main_text(346))) + the_config.filePath() + " ...";
  StatusLine::show(status.c_str());

  std::vector<Pending> pending;
  const std::string utils = the_config.entries[ENTRY_UTILS].path;
  DosFindData found;
  for (bool more = dos_find_first(utils + "\\*.DEF", 0, found); more; more = dos_find_next(found)) {
    const std::string template_path = utils + "\\" + found.name;
    Pending p;
    if (!write_batch_companion(template_path, p.final_path, p.companion)) {
      discard_all(pending);
      show_named_notice(TEXT_NOT_WRITTEN, p.final_path.empty() ? template_path : p.final_path);
      return;
    }
    p.backup = backup_name(p.final_path);
    pending.push_back(p);
  }
  Pending cfg{the_config.filePath(), {}, {}};
  if (!the_config.writeCompanion(cfg.companion)) {
    discard_all(pending);
    show_named_notice(TEXT_NOT_WRITTEN, cfg.final_path);
    return;
  }
  pending.push_back(cfg);
  // every file is complete: only renames are left
  for (size_t i = 0; i < pending.size(); ++i) {
    Pending& p = pending[i];
    if (!dos_put_in_place(p.companion, p.final_path, p.backup)) {
      for (size_t k = i + 1; k < pending.size(); ++k) dos_discard_companion(pending[k].companion);
      show_named_notice(TEXT_NOT_WRITTEN, p.final_path);
      return;
    }
  }
  cancelled = 0;
}
