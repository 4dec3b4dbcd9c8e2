/*
 * Tests directories by trying them on DOS: a search tells whether a path exists, and a trial make
 * and remove tells whether it could be made.
 */
#include "textui/textui_directory_service.h"

#include "host/dos/dos.h"

DirectoryService the_directory_service;

bool DirectoryService::exists(const std::string& path) const {
  if (path.empty() || path.back() == ':') return false;
  DosFindData found;
  if (path.back() == '\\' || path.back() == '/') {
    const uint8_t all = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY |
                        DOS_ATTR_ARCHIVE;
    return dos_find_first(path + "*.*", all, found);
  }
  return dos_find_first(path, DOS_ATTR_DIRECTORY, found);
}

bool DirectoryService::existsOrCreatable(const std::string& path) const {
  if (exists(path)) return true;
  if (!dos_mkdir(path)) return false;
  // Only a directory made just above gets here, so one that existed before is not removed.
  dos_rmdir(path);
  return true;
}
