/*
 * Gets a memory listing by running outside tools one after another until one succeeds, then shows
 * its report and deletes it. handleEvent takes the path from reportPath, writeReport tries the
 * tools through run_tool, and findOnSearchPath locates those that may lie outside the utilities
 * directory. The tools and the viewer share nothing but the report file, so its presence is part
 * of the test for success.
 */
#include "install/install_memory_report.h"

#include <memory>
#include <new>

#include "host/dos/dos.h"
#include "install/install_config_file.h"
#include "install/install_menu_command.h"
#include "install/install_texts.h"
#include "textui/textui_dos.h"

namespace {

// "C:\DOS" gets a backslash before the name, while "C:\" and "C:" are joined as they are; an empty
// directory gives the bare name.
std::string in_directory(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '\\' || dir.back() == ':' ? dir + name : dir + "\\" + name;
}

// Only a file of that exact name: a search for "MAPMEM" finds no MAPMEM.COM.
std::string existing_full_path(const std::string& path) {
  if (!the_file_service.exists(path)) return {};
  auto full = dos_full_path(path);
  return full ? *full : std::string();
}

// A tool's command: it counts when it returns 0 and the report is there.
bool run_tool(const std::string& command, const std::string& report_path) {
  if (the_file_service.exists(report_path)) dos_delete(report_path);
  if (the_file_service.exists(report_path)) return false;  // a stale report cannot pass for a new one
  return the_system_service.runCommand(command) == 0 && the_file_service.exists(report_path);
}

}  // namespace

MemoryReport::MemoryReport() : Window(0, 0, 1), notice(main_text(291), "") { viewer.setTitle(main_text(290)); }

MemoryReport::~MemoryReport() = default;

std::string MemoryReport::reportPath() {
  return the_config.entries[ENTRY_UTILS].path + "\\MEMINFO.TMP";
}

std::string MemoryReport::findOnSearchPath(const std::string& name) {
  std::string found = existing_full_path(name);
  if (!found.empty()) return found;
  const std::string path = dos_getenv("PATH");
  // Splits PATH at the semicolons and skips empty parts. For "A;;B" pos goes 0, 2, 3 and then 5,
  // which is past the size of 4 and ends the loop.
  for (size_t pos = 0; pos <= path.size();) {
    size_t end = path.find(';', pos);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(pos, end - pos);
    if (!dir.empty()) {
      found = existing_full_path(in_directory(dir, name));
      if (!found.empty()) return found;
    }
    pos = end + 1;
  }
  return {};
}

int MemoryReport::writeReport(const std::string& report_path) {
  const std::string& utils = the_config.entries[ENTRY_UTILS].path;
  const std::string mft = findOnSearchPath("MFT.EXE");
  const std::string batch = in_directory(utils, "EMMINFO.BAT");
  // The batch file gets the tool's path and the report's path as arguments; the other commands
  // redirect their output into the report instead.
  if (!mft.empty() && the_file_service.exists(batch) && run_tool(batch + " " + mft + " " + report_path, report_path))
    return 1;
  // MEM with /C is tried from DOS 5 on.
  if (dos_version().major >= 5) {
    const std::string mem = findOnSearchPath("MEM.EXE");
    if (!mem.empty() && run_tool(mem + " /C > " + report_path, report_path)) return 1;
  }
  const std::string mapmem = findOnSearchPath("MAPMEM");
  if (!mapmem.empty() && run_tool(" " + mapmem + " > " + report_path, report_path)) return 1;
  // The last resort is the copy in the utilities directory, with .COM taken before .EXE.
  std::string own = in_directory(utils, "MAPMEM.COM");
  if (!the_file_service.exists(own)) own = in_directory(utils, "MAPMEM.EXE");
  if (the_file_service.exists(own) && run_tool(" " + own + " > " + report_path, report_path)) return 1;
  // A tool that failed may still have written something, which must not stay behind.
  if (the_file_service.exists(report_path)) dos_delete(report_path);
  return 0;
}

void MemoryReport::handleEvent() {
  const std::string path = reportPath();
  if (writeReport(path)) viewer.showFile(path);
  else notice.handleEvent();
  // The report is temporary, so it goes once the viewer has returned.
  if (the_file_service.exists(path)) dos_delete(path);
}

void memory_report_action() {
  std::unique_ptr<MemoryReport> report(new (std::nothrow) MemoryReport);
  if (report) report->handleEvent();
}
