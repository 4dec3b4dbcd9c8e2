/*
 * Regenerates the start batch files: it shows the configuration file's path on the status line,
 * then hands each *.DEF found in the UTILS directory to write_batch_file.
 */
#include "install/install_batch_writer.h"

#include <string>

#include "host/dos/dos.h"
#include "install/install_batch_template.h"
#include "install/install_config_file.h"
#include "textui/textui_catalogue.h"

void BatchWriter::run() {
  const char* text = main_texts.text(346);
  std::string status = std::string(text ? text : "") + the_config.filePath() + " ...";
  StatusLine::show(status.c_str());
  const std::string utils = the_config.entries[ENTRY_UTILS].path;
  DosFindData found;
  for (bool more = dos_find_first(utils + "\\*.DEF", 0, found); more; more = dos_find_next(found))
    write_batch_file(utils + "\\" + found.name);
}
