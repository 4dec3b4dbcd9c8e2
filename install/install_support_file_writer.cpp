/*
 * Gathers port counts, disk sizes, copies of the configuration and start files and a memory report
 * into one text file. handleEvent asks for the directory and writeFile runs the sections in order
 * on a companion file, which replaces the final one only if nothing failed. The sections share the
 * open stream and a failure flag: put and putf do nothing without a stream or after a failed
 * write, so the sections need no error checks of their own.
 */
#include "install/install_support_file_writer.h"

#include <cstdarg>
#include <memory>
#include <new>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_memory_report.h"
#include "install/install_menu_command.h"
#include "install/install_notice_box.h"
#include "install/install_system_info_dialog.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"
#include "textui/textui_status_line.h"

namespace {

const std::string DASHES(75, '-');
constexpr int FIRST_DRIVE = 2, LAST_DRIVE = 25;   // C: to Z:
constexpr int PIECE_SIZE = 80;                    // 79 characters and the NUL

}  // namespace

SupportFileWriter::SupportFileWriter() : Window(0, 0, 1), directory_dialog("", "", "") {
  directory_dialog.root_allowed = 1;   // a diskette's root, as often as not
}

SupportFileWriter::~SupportFileWriter() {
  if (out) dos_fclose(out);
}

void SupportFileWriter::put(const char* text) {
  if (!out || failed) return;
  if (dos_fputs(text, out) < 0) failed = true;
}

void SupportFileWriter::putf(const char* format, ...) {
  if (!out || failed) return;
  va_list args;
  va_start(args, format);
  if (dos_vfprintf(out, format, args) < 0) failed = true;
  va_end(args);
}

void SupportFileWriter::putDashes() {
  put(DASHES.c_str());
  put("\n");
}

void SupportFileWriter::writeSystemSection() {
  put("\n");
  putDashes();
  put("system information\n");
  putDashes();
  putf("com : %-3d\n", the_system_service.serialPortCount());
  putf("lpt : %-3d\n", the_system_service.parallelPortCount());
  put(coprocessor_present() ? "coprocessor installed\n" : "coprozessor not installed\n");
  put("\n\n");
}

void SupportFileWriter::writeDiskSection() {
  put("\n");
  for (int d = FIRST_DRIVE; d <= LAST_DRIVE; ++d) {
    // clamped below 2^31 by the drive service: a large disk still has a size
    const uint32_t total = the_drive_service.totalBytes(d);
    // The list ends at the first drive without a size: with C: and E: but no D:, only C: is
    // written. The heading waits for C:, so a computer without hard disks gets none.
    if (total == 0) break;
    if (d == FIRST_DRIVE) {
      putDashes();
      put("disk         capacity               free\n");
      putDashes();
    }
    // Bytes divided by 2^20: a total of 536870912 prints as 512.0.
    putf("%c:     %8.1f MByte     %8.1f MByte\n", 'A' + d, total / 1048576.0,
         the_drive_service.freeBytes(d) / 1048576.0);
  }
  put("\n\n");
}

void SupportFileWriter::writeMemorySection() {
  const std::string report = MemoryReport::reportPath();
  if (MemoryReport::writeReport(report)) appendFile(report, "MEMORY INFORMATION");
  // The report is only a step on the way and is deleted once copied, also when writing it failed
  // and left a part behind.
  if (the_file_service.exists(report)) dos_delete(report);
}

int SupportFileWriter::appendFile(const std::string& path, const char* caption) {
  // A missing file is skipped without setting `failed`, so a computer without AUTOEXEC.BAT still
  // gets its support file.
  if (!the_file_service.exists(path)) return 0;
  DosStream* in = dos_fopen(path, "r");
  if (!in) return 0;
  putf("\n%s\n", DASHES.c_str());
  putf("FILE :    %s\n", caption ? caption : path.c_str());
  putDashes();
  // Longer lines pass through in pieces and come out unchanged, as fgets keeps the newline: 200
  // characters, newline included, arrive as 79, 79 and 42.
  char piece[PIECE_SIZE];
  while (dos_fgets(piece, PIECE_SIZE, in)) put(piece);
  // fgets returns null at the end and on a read error alike. Only this test tells them apart, and
  // a half-copied file must fail the whole.
  if (dos_ferror(in)) failed = true;
  dos_fclose(in);
  put("\n\n");
  return 1;
}

void SupportFileWriter::showNotice(const char* text) {
  std::unique_ptr<NoticeBox> notice(new (std::nothrow) NoticeBox(text, ""));
  if (!notice) return;
  notice->ok_button.help_text = main_text(395);
  notice->handleEvent();
}

std::string SupportFileWriter::filePath(const std::string& directory) {
  // "A:\" gives "A:\MAKOSUPP.TXT" and "C:\ZB" gives "C:\ZB\MAKOSUPP.TXT".
  if (!directory.empty() && directory.back() == '\\') return directory + "MAKOSUPP.TXT";
  return directory + "\\MAKOSUPP.TXT";
}

bool SupportFileWriter::writeFile(const std::string& final_path) {
  std::string companion;
  out = dos_fopen_companion(final_path, "w", companion);
  if (!out) return false;
  // Reset here, or a failure of an earlier call would silence every put of this one.
  failed = false;
  const DosDate today = dos_get_date();
  putDashes();
  put("; file          : MAKOSUPP.TXT\n; description   : support file for ZEMBRIK MAKO\n; last update   : ");
  putf("%04d.%02d.%02d\n", today.year, today.month, today.day);
  putDashes();
  writeSystemSection();
  writeDiskSection();
  appendFile(the_config.filePath(), nullptr);
  appendFile("C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT");
  appendFile("C:\\CONFIG.SYS", "C:\\CONFIG.SYS");
  writeMemorySection();
  // Closed before the companion is discarded or put in place; a close that fails counts as a
  // failed write.
  const bool closed = dos_fclose(out) == 0;
  // Cleared so that the destructor does not close the stream a second time.
  out = nullptr;
  if (failed || !closed) {
    dos_discard_companion(companion);
    return false;
  }
  return dos_put_in_place(companion, final_path);
}

void SupportFileWriter::handleEvent() {
  directory_dialog.field.setText(the_config.base_dir.c_str());
  directory_dialog.setCaption(main_text(390));
  directory_dialog.field.help_text = main_text(391);
  directory_dialog.handleEvent();
  if (directory_dialog.cancelled) return;
  StatusLine::show(main_text(394));
  const std::string path = filePath(text_or_empty(directory_dialog.field.text));
  if (!writeFile(path)) {
    showNotice(main_text(392));
    return;
  }
  showNotice((std::string(main_text(393)) + path).c_str());
}

void support_file_action() {
  std::unique_ptr<SupportFileWriter> writer(new (std::nothrow) SupportFileWriter);
  if (writer) writer->handleEvent();
}
