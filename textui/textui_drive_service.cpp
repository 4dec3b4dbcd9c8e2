/*
 * Answers questions about drives by asking DOS or the BIOS afresh on each call, keeping nothing in
 * between. Methods that take a drive number turn away anything outside 0 to 25 before DOS is
 * asked.
 */
#include "textui/textui_drive_service.h"

#include "host/dos/dos.h"

DriveService the_drive_service;

int DriveService::floppyCount() const { return ((bios_equipment_word() >> 6) & 3) + 1; }

uint32_t DriveService::freeBytes(int drive) const {
  if (drive < 0 || drive >= 26) return 0;
  // This call counts drives from 1, so A: (0) is passed as 1; dos_drive_ready takes the number
  // from 0.
  long bytes = dos_free_space(drive + 1);
  return bytes < 0 ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t DriveService::totalBytes(int drive) const {
  DosDiskInfo info;
  if (drive < 0 || drive >= 26 || !dos_disk_info(drive + 1, info)) return 0;
  // Multiplied in 64 bits so that a large disk cannot wrap before the cap: 65000 clusters of 128
  // sectors of 512 bytes make 4259840000, returned as 2147483647.
  uint64_t bytes = uint64_t{info.total_clusters} * info.sectors_per_cluster * info.bytes_per_sector;
  return static_cast<uint32_t>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
}

bool DriveService::isReady(int drive) const { return drive >= 0 && drive < 26 && dos_drive_ready(drive); }

bool DriveService::volumeLabel(int drive, std::string& out) const {
  if (drive < 0 || drive >= 26) return false;
  std::string pattern = "x:\\*.*";
  pattern[0] = static_cast<char>('A' + drive);
  DosFindData found;
  // plain files come back too: only an entry with the label bit counts
  for (bool more = dos_find_first(pattern, DOS_ATTR_VOLUME, found); more; more = dos_find_next(found)) {
    if (found.attributes & DOS_ATTR_VOLUME) {
      out = found.name;
      return true;
    }
  }
  return false;
}

bool DriveService::isSingleFloppy() const { return bios_single_floppy_byte() == 1; }
