// The system inventory (country, memory, ports, a free interrupt vector)
// and the two ways of running another program.
#pragma once
#include <cstdint>
#include <string>

class SystemService {
 public:
  // The DOS country code, -1 on failure.
  int countryCode() const;
  // The first vector from `first` on that is null; `last` + 1 when all
  // from `first` to `last` are in use.
  int findFreeVector(int first, int last) const;
  bool compareVectors20And29() const;
  uint32_t conventionalBytes() const;
  uint32_t farHeapLeft() const;
  // No expanded memory here: not present, 0 bytes.
  bool emsPresent() const;
  uint32_t emsTotalBytes() const;
  uint32_t emsUsedBytes() const;
  uint32_t extendedKBytes() const;
  int serialPortCount() const;
  int parallelPortCount() const;
  // Runs a program directly, `argument` being its command tail; the hooks
  // stay installed. The child's exit code, or -1 when it cannot be started.
  int runProgram(const std::string& path, const std::string& argument) const;
  // Runs a command line through the command processor with the keyboard
  // hook, the mouse subroutine and the critical-error handler removed; the
  // processor's result.
  int runCommand(const std::string& command_line) const;
};
extern SystemService the_system_service;
