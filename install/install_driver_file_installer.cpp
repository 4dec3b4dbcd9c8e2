/*
 * Works out which driver files the configuration needs, writes their names to a response file in
 * the drivers directory and has them extracted. handleEvent() goes in a fixed order: build the
 * list, settle the source drive, write the file, extract, delete the file. The configuration and
 * the install state are shared with the rest of the installer; the source drive is stored there
 * before extraction starts. `cancelled` ends as 1 when the user backs out, the list cannot be
 * written or the extraction does not complete.
 */
#include "install/install_driver_file_installer.h"

#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/dos_stream.h"
#include "install/install_init_file_chooser.h"
#include "install/install_state.h"
#include "textui/textui_catalogue.h"
#include "textui/textui_dos.h"
#include "install/install_notice_box.h"
#include "install/install_part_copier.h"
#include "install/install_part_table.h"
#include "install/install_texts.h"

const char* const DRIVER_RESPONSE_FILE = "ZBDRIVER.@@@";

namespace {

constexpr int NOTICE_NOT_WRITTEN = 451;

bool has_entry(const std::string& list, const std::string& entry) {
  // whole entries: DGRVG beside DGRVG1 is a driver of its own
  size_t at = 0;
  // In "MOUSE.* DGRVG1*.*" the entry "DGRVG*.*" is not found, as neither piece equals it. A list
  // without a pointer driver starts with a blank; the empty piece before it matches no entry.
  while (at < list.size()) {
    size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    if (list.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

void add_entry(std::string& list, const std::string& name, const char* mask, bool (*present)(const std::string&)) {
  // `present` is asked about the bare name, before the mask is added; a null `present` means that
  // no driver is left out.
  if (name.empty() || (present && present(name))) return;
  const std::string entry = name + mask;
  if (has_entry(list, entry)) return;
  list += ' ';
  list += entry;
}

// The DRIVERS part, extracting only what the response file names.
bool extract_drivers_part(const std::string& mask) {
  const PartRow& row = part_table[PART_DRIVERS];
  PartCopier copier(main_text(row.name_msg), row.subdir, main_text(row.desc_msg), row.plain_files, row.archives);
  copier.selected = 1;
  copier.mask = mask;
  copier.handleEvent();
  // skipped leaves the drivers missing as surely as aborted does
  return !copier.aborted && !copier.skipped;
}

}  // namespace

DriverFileInstaller::Extractor DriverFileInstaller::extractor = extract_drivers_part;

// With pointer MOUSE and two programs that both use VGA for graphics and projection, the list is
// "MOUSE.* VGA*.*". Animation VGA would add "VGA.*" as well, since entries are compared with their
// masks.
std::string driver_response_list(const ConfigFile& config, bool (*present)(const std::string& name)) {
  std::string list;
  if (!config.pointer_driver.empty() && !(present && present(config.pointer_driver)))
    list = config.pointer_driver + ".*";
  for (const ProgramEntry& entry : config.entries) {
    add_entry(list, entry.graphics, "*.*", present);
    add_entry(list, entry.projection, "*.*", present);
    add_entry(list, entry.animation, ".*", present);
  }
  return list;
}

DriverFileInstaller::DriverFileInstaller() : Window(0, 0, 1), source_dialog(main_text(450)) {}

// Only the program file counts; a description or init file of that name does not make the driver
// present.
bool DriverFileInstaller::driverPresent(const std::string& name) {
  if (the_install_state.first_install) return false;
  const std::string drivers = the_config.entries[ENTRY_DRIVERS].path;
  return the_file_service.exists(join_dos_path(drivers, name + ".EXE")) ||
         the_file_service.exists(join_dos_path(drivers, name + ".COM"));
}

void DriverFileInstaller::handleEvent() {
  cancelled = 0;
  const std::string list = driver_response_list(the_config, driverPresent);
  // Nothing to extract counts as success, and the user is not asked for a drive.
  if (list.empty()) return;
  char drive = 'A';
  if (the_install_state.first_install) {
    // The first letter of the program directory is the drive: "B:\SETUP" gives B without asking.
    drive = the_install_state.program_dir.empty() ? 'A' : the_install_state.program_dir[0];
  } else {
    source_dialog.handleEvent();
    if (source_dialog.cancelled) {
      cancelled = 1;
      return;
    }
    drive = source_dialog.drive;
  }
  the_install_state.source_drive = drive;
  const std::string response = join_dos_path(the_config.entries[ENTRY_DRIVERS].path, DRIVER_RESPONSE_FILE);
  DosStream* out = dos_fopen(response, "w");
  bool written = out != nullptr;
  if (out) {
    written = dos_fprintf(out, "%s\n", list.c_str()) >= 0;
    // A stream may hold text back until it is closed, so a failed close counts as a failed write.
    if (dos_fclose(out) != 0) written = false;
  }
  if (!written) {
    // without the list nothing can be extracted: no configuration naming absent drivers
    if (out) dos_delete(response);
    NoticeBox(main_text(NOTICE_NOT_WRITTEN), "").handleEvent();
    cancelled = 1;
    return;
  }
  // The response file has to exist while the extractor runs and is deleted afterwards whatever the
  // result. A null extractor counts as a failure.
  const bool extracted = extractor && extractor("@" + response);
  cancelled = extracted ? 0 : 1;
  dos_delete(response);
}
