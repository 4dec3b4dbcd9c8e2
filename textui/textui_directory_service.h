// Directories: existence and whether one could be made.
#pragma once
#include <string>

class DirectoryService {
 public:
  // "X:" is no directory; "X:\DIR\" exists while the search of its "*.*"
  // finds an entry; any other name exists when the search finds it (a
  // plain file of that name too).
  bool exists(const std::string& path) const;
  // True when it exists, or when it can be made (it is removed again).
  bool existsOrCreatable(const std::string& path) const;
};
extern DirectoryService the_directory_service;
