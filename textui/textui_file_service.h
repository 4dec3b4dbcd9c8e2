// Files: existence, size, attributes, full path, path parts, copying.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class FileService {
 public:
  // A search with read-only, hidden, system and archive finds the path.
  bool exists(const std::string& path) const;
  // Size of the search's first match, 0 when none.
  uint32_t size(const std::string& path) const;
  // The DOS attribute byte, or -1.
  int attributes(const std::string& path) const;
  bool setAttributes(const std::string& path, int attributes) const;
  // Replaces the path by its fully qualified form (at most 127 characters);
  // false with the DOS error code set, and before DOS 3.0.
  bool canonicalPath(std::string& path) const;
  // The directory (without drive, with its final "\"), the name, or the
  // extension (with its dot) of a path.
  std::string directoryPart(const std::string& path) const;
  std::string namePart(const std::string& path) const;
  std::string extensionPart(const std::string& path) const;
  // Copies byte for byte through a buffer of up to `buffer_size` bytes.
  // The copy is written beside the destination and replaces it only when
  // complete, so a failure leaves the destination as it was. A file copied
  // onto itself is left alone. True when the destination exists afterwards.
  bool copyFile(const std::string& source, const std::string& destination, size_t buffer_size) const;
  // Keeps a copy of an existing file under the same name with `extension`
  // (".BAC"), replacing an older copy once the new one is complete.
  bool keepCopy(const std::string& path, const std::string& extension) const;
};
extern FileService the_file_service;
