/*
 * Copies or unpacks the files of one part of the suite and asks for a disk whenever a step fails.
 * handleEvent drives it all: it saves the user's data files under other extensions, works through
 * the plain files and then the archives, adds the US data if wanted, and puts the user's files
 * back. A failed file leads to promptForDisk, which reports its outcome through skipped and
 * aborted, and handleEvent reads those flags to repeat the file or stop. Source files are found
 * through the_install_state, targets are built from the_config, so both must be filled beforehand.
 */
#include "install/install_part_copier.h"

#include <cstring>
#include <set>
#include <vector>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_confirm_cancel_box.h"
#include "install/install_state.h"
#include "install/install_texts.h"
#include "textui/textui_clock.h"
#include "textui/textui_dos.h"
#include "textui/textui_msgbox.h"
#include "textui/textui_push_button.h"
#include "textui/textui_screen.h"
#include "textui/textui_status_line.h"

namespace {

constexpr int WIDTH = 60, HEIGHT = 6, BOX_PALETTE = 2, TITLE_PALETTE = 14;
constexpr size_t COPY_BUFFER = 16384;
constexpr uint16_t PROMPT_HZ = 400;
constexpr float PROMPT_SECONDS = 0.2f;
constexpr uint8_t BLINK = 0x80;

// Files matching mask are copied to the same name with the extension saved, and come back with the
// extension restored. Rules sharing a saved extension must also share the restored one, since
// restoreUserData handles each saved extension once.
struct UserDataRule {
  const char* mask;
  const char* saved;
  const char* restored;
};
constexpr UserDataRule USER_DATA[] = {
    {"C*.DBN", ".XBN", ".DBN"}, {"D*.DBN", ".XBN", ".DBN"}, {"*.DTL", ".XTL", ".DTL"},
    {"*.DSL", ".XSL", ".DSL"},  {"*.DEF", ".XDF", ".DEF"},
};

// Normal files of a directory matching a mask, as full names.
std::vector<std::string> files_matching(const std::string& dir, const std::string& mask) {
  std::vector<std::string> out;
  DosFindData found;
  for (bool more = dos_find_first(dir + "\\" + mask, 0, found); more; more = dos_find_next(found))
    if (!(found.attributes & DOS_ATTR_DIRECTORY)) out.push_back(dir + "\\" + found.name);
  return out;
}

// Cuts at the first dot after the last "\" or ":", so a dot in a directory name does no harm:
// "C:\V1.2\CAR.DBN" with ".XBN" becomes "C:\V1.2\CAR.XBN". A name without a dot just gets the
// extension added.
std::string with_extension(const std::string& path, const char* ext) {
  size_t slash = path.find_last_of("\\:");
  size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

// Reads both files in step, 8192 bytes at a time, and stops at the first difference or short
// block. Files of unequal length differ in some block's count, and a file that cannot be opened
// counts as different.
bool same_bytes(const std::string& a, const std::string& b) {
  DosStream* fa = dos_fopen(a, "rb");
  DosStream* fb = fa ? dos_fopen(b, "rb") : nullptr;
  bool same = fa && fb;
  char ba[8192], bb[8192];
  while (same) {
    size_t na = dos_fread(ba, 1, sizeof ba, fa), nb = dos_fread(bb, 1, sizeof bb, fb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) same = false;
    if (na == 0 || na < sizeof ba) break;
  }
  if (fa) dos_fclose(fa);
  if (fb) dos_fclose(fb);
  return same;
}

}  // namespace

void (*PartCopier::prompt_hook)(PartCopier& copier) = nullptr;

// The name, the subdirectory and the lists are kept as pointers, so the caller's data must outlive
// this object. A null name or description becomes "", but a null subdirectory stays null and makes
// copyPlainFile and extractArchive refuse.
PartCopier::PartCopier(const char* name_text, const char* subdirectory, const char* description_text,
                       const char* const* plain_file_list, const char* const* archive_list)
    : Window(0, 0, 1),
      frame(WIDTH, HEIGHT, 0, 0, 0, BOX_PALETTE),
      background(WIDTH - 2, HEIGHT - 2, ' ', BOX_PALETTE, 0, 0),
      title("", TITLE_PALETTE, 0, 0),
      description(description_text ? description_text : ""),
      name(name_text ? name_text : ""),
      subdir(subdirectory),
      archives(archive_list),
      plain_files(plain_file_list) {
  title_text_ = std::string(main_text(331)) + description;
  title.setText(title_text_.c_str());
  title.setFieldWidth(WIDTH - 2);
  title.alignCentre();
  add(frame, 0, 0);
  add(background, 1, 1);
  add(title, 1, 2);
  resize(WIDTH, HEIGHT);
  moveTo(column, row);
}

PartCopier::~PartCopier() { close(); }

// With a base of "C:\APP", an empty subdirectory gives "C:\APP" and "DRIVERS" gives
// "C:\APP\DRIVERS". One with a colon, such as "D:\FONTS", is a full path and is returned
// unchanged.
std::string PartCopier::partDirectory() const {
  const std::string& base = the_config.base_dir;
  if (subdir == nullptr || *subdir == 0) return base;
  std::string s = subdir;
  if (s.find(':') != std::string::npos) return s;
  return base + "\\" + s;
}

std::string PartCopier::plainTarget(const char* file) const {
  const std::string& base = the_config.base_dir;
  if (subdir == nullptr || *subdir == 0) return base + "\\" + file;
  std::string s = subdir;
  if (s.find(':') != std::string::npos) return s.back() == '\\' ? s + file : s + "\\" + file;
  return base + "\\" + s + "\\" + file;
}

std::string PartCopier::archiveTarget() const {
  std::string dir = partDirectory();
  // extractArchive adds its own "\", so one at the end of a full path is taken off here:
  // "D:\FONTS\" becomes "D:\FONTS". The base directory is left as it is.
  if (subdir && std::string(subdir).find(':') != std::string::npos && dir.size() > 1 && dir.back() == '\\')
    dir.pop_back();
  return dir;
}

std::string PartCopier::archiverPath() {
  const std::string utils = the_config.entries[ENTRY_UTILS].path;
  for (const char* ext : {".COM", ".EXE"})
    if (the_file_service.exists(utils + "\\LHA" + ext)) return utils + "\\LHA" + ext;
  return {};
}

bool PartCopier::copyPlainFile(const char* file) {
  std::string source = the_install_state.findSourceFile(file);
  if (source.empty() || subdir == nullptr) return false;
  // A false result, whether the source was not found or the copy failed, makes handleEvent ask for
  // the disk.
  return the_file_service.copyFile(source, plainTarget(file), COPY_BUFFER);
}

bool PartCopier::extractArchive(const char* archive) {
  std::string source = the_install_state.findSourceArchive(archive);
  if (source.empty() || subdir == nullptr) return false;
  // The archiver must lie in UTILS, as LHA.COM or LHA.EXE.
  std::string program = archiverPath();
  if (program.empty()) return false;
  const std::string utils = the_config.entries[ENTRY_UTILS].path;
  // Words, never cut: the mask may be a response file of any path length.
  std::string argument = "x /c /m1 /n2 /w" + utils + " " + source + " " + archiveTarget() + "\\ " + mask;
  // Any exit code but 0 is a failure, so after a retry the whole archive is unpacked again.
  return the_system_service.runProgram(program, argument) == 0;
}

bool PartCopier::sourceReady() {
  // The drive service counts from 0: 'A' gives 0 and 'B' gives 1, so source_drive has to be a
  // capital letter.
  if (!the_drive_service.isReady(the_install_state.source_drive - 'A')) return false;
  // handleEvent sets at most one of the two probes. With neither set, a ready drive is enough.
  if (probe_archive) {
    std::string found = the_install_state.findSourceArchive(probe_archive);
    return !found.empty() && the_file_service.exists(found);
  }
  if (probe_file) {
    std::string found = the_install_state.findSourceFile(probe_file);
    return !found.empty() && the_file_service.exists(found);
  }
  return true;
}

// Returns true once the user has chosen retry and sourceReady agrees; otherwise it returns false
// with skipped or aborted set. The probe is the first file of the part's list, not the one that
// failed, so a true result does not promise that the next copy works.
bool PartCopier::promptForDisk() {
  std::string what = std::string(main_text(332)) + description;
  std::string part = std::string(main_text(333)) + name;
  std::string drive = std::string(main_text(334)) + the_install_state.source_drive + ":";
  const char* lines[] = {" ", what.c_str(), part.c_str(), drive.c_str(), " ", "", nullptr};
  MessageBox box(lines, "", 12, 3);
  PushButton retry(main_text(110), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  PushButton skip(main_text(115), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  PushButton cancel(main_text(101), nullptr, 0, 0, BUTTON_TEXT_PALETTE);
  retry.help_text = main_text(339);
  skip.help_text = main_text(340);
  cancel.help_text = main_text(341);
  retry.hot_palette = skip.hot_palette = cancel.hot_palette = BUTTON_LETTER_PALETTE;
  box.addButton(&retry);
  if (optional) {
    box.addButton(&skip);
    box.addButton(&cancel);
    box.cancel_button = &cancel;
  } else {
    box.addButton(&cancel);
  }
  // Buttons are numbered from 1 in the order they were added: retry is 1, and cancel is 3 behind
  // skip or 2 without it.
  const int cancel_number = optional ? 3 : 2;
  for (;;) {
    the_beep.tone(PROMPT_HZ, PROMPT_SECONDS);
    box.default_button = 1;
    box.open();
    if (prompt_hook) prompt_hook(*this);
    box.handleEvent();
    box.close();
    int chosen = box.chosen_button;
    if (chosen == 1) {
      if (sourceReady()) return true;
      // The disk is still not the right one, so the prompt comes up again.
      continue;
    }
    if (optional && chosen == 2) {
      skipped = 1;
      return false;
    }
    if (chosen == cancel_number) {
      if (the_install_state.first_install) {
        ConfirmCancelBox confirm;
        // In a first installation cancelling needs a confirmation; refusing it leads back to the
        // disk prompt.
        if (!confirm.run()) continue;
      }
      aborted = 1;
      return false;
    }
  }
}

void PartCopier::showProgress(bool on) {
  // Nothing is drawn unless the window is on the screen, as the text goes straight to screen
  // positions worked out from it.
  if (!screen_initialised || !is_open) return;
  uint8_t attr = frame.attribute();
  // Bit 7 of a text attribute makes the characters blink, so the message blinks during copying and
  // stands still while a disk is asked for.
  if (on) attr |= BLINK;
  the_screen.putString(static_cast<uint16_t>(column + 1), static_cast<uint16_t>(row + height - 2), attr,
                       main_text(330), static_cast<uint16_t>(WIDTH - 2));
}

// Must run before the first file is copied, because a distribution file of the same name would
// overwrite the user's. CAR.DBN, for example, is kept as CAR.XBN.
void PartCopier::saveUserData() {
  const std::string dir = partDirectory();
  saved_ = true;
  for (const UserDataRule& rule : USER_DATA) {
    for (const std::string& file : files_matching(dir, rule.mask)) {
      std::string saved = with_extension(file, rule.saved);
      // A copy left by an unfinished run is the user's only copy: the file
      // at the name may be the distribution's by now.
      if (the_file_service.exists(saved)) continue;
      the_file_service.copyFile(file, saved, COPY_BUFFER);
    }
  }
}

void PartCopier::restoreUserData() {
  const std::string dir = partDirectory();
  std::set<std::string> done;
  for (const UserDataRule& rule : USER_DATA) {
    // The two .DBN rules share .XBN, so the second is passed over; the first has already dealt
    // with all the .XBN files.
    if (!done.insert(rule.saved).second) continue;
    // The search takes whatever has the saved extension, so copies left by an interrupted run are
    // restored too.
    for (const std::string& saved : files_matching(dir, std::string("*") + rule.saved)) {
      std::string back = with_extension(saved, rule.restored);
      // The saved copy goes only once the copy back is known good.
      if (the_file_service.copyFile(saved, back, COPY_BUFFER) && same_bytes(saved, back)) dos_delete(saved);
    }
  }
}

void PartCopier::installUsData() {
  const std::string dir = partDirectory();
  // The .$US files stay; each is copied over the .DBN file of the same name, so A.$US becomes
  // A.DBN.
  for (const std::string& file : files_matching(dir, "*.$US"))
    the_file_service.copyFile(file, with_extension(file, ".DBN"), COPY_BUFFER);
}

void PartCopier::handleEvent() {
  if (!selected) return;
  // The flags tell how this run ended; a part that is not selected returns above and keeps its old
  // ones.
  skipped = aborted = 0;
  bool has_plain = plain_files && plain_files[0];
  bool has_archives = archives && archives[0];
  if (!has_plain && !has_archives) return;
  // The probe for the disk is the first plain file, or the first archive when there are no plain
  // files.
  probe_file = has_plain ? plain_files[0] : nullptr;
  probe_archive = has_plain ? nullptr : archives[0];
  open();
  showProgress(true);
  // Keeping user data takes both the part's own flag and the installation's.
  const bool keep = keep_user_data && the_install_state.keep_user_data;
  if (keep) {
    StatusLine::show(main_text(318));
    saveUserData();
  }
  StatusLine::show(main_text(336));
  bool ended = false;
  // Works through one list, repeating the current entry until it succeeds or the user gives up.
  // ended is shared by both calls, so a skip or cancel among the plain files also leaves out the
  // archives.
  auto each = [&](const char* const* list, bool plain) {
    for (; !ended && list && *list; ++list) {
      while (!(plain ? copyPlainFile(*list) : extractArchive(*list))) {
        showProgress(false);
        // The result is not needed here: with neither flag set, the loop simply tries the same
        // file again.
        promptForDisk();
        if (skipped || aborted) {
          ended = true;
          break;
        }
        showProgress(true);
      }
    }
  };
  each(plain_files, true);
  each(archives, false);
  // US data first: the user's kept files then win over it.
  if (!ended && the_install_state.use_us_data) installUsData();
  // The restore runs on every way out once the save ran.
  if (keep) {
    StatusLine::show(main_text(319));
    restoreUserData();
  }
  close();
}
