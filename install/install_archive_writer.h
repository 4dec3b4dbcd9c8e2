// A stored (-lh0-) archive, as the distribution set's generator writes
// them: level-0 headers, DOS names with '\' between directories, written
// beside the final name and put in place when closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class ArchiveWriter {
 public:
  ArchiveWriter() = default;
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  bool open(const std::string& dos_path);
  // `member` is "NAME.EXT" or "DIR\NAME.EXT", every component an 8.3 name;
  // it is stored in upper case.
  bool add(const std::string& member, const std::string& data, uint16_t dos_date, uint16_t dos_time);
  // The end mark, and the archive put in place; false when any step failed.
  bool close();
  void discard();
  // Bytes the members unpack to.
  uint64_t unpackedBytes() const { return unpacked; }

 private:
  bool put(const std::string& bytes);
  int handle = -1;
  bool failed = false;
  std::string companion, final_path;
  uint64_t unpacked = 0;
};
