// Drives: floppy count, free and total space, readiness, volume label.
// Drives are numbered from 0 for A:.
#pragma once
#include <cstdint>
#include <string>

class DriveService {
 public:
  // The equipment word's floppy field + 1.
  int floppyCount() const;
  // Bytes of the drive, below 2^31; 0 when DOS rejects the drive.
  uint32_t freeBytes(int drive) const;
  uint32_t totalBytes(int drive) const;
  // False when the drive does not answer (no medium, door open).
  bool isReady(int drive) const;
  // The volume label of the drive's root into `out`; false when it has none.
  bool volumeLabel(int drive, std::string& out) const;
  // True while the one floppy drive serves as B:.
  bool isSingleFloppy() const;
};
extern DriveService the_drive_service;
