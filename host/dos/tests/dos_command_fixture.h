// The command processor's tests: a temporary drive map with a child
// program on C: and among ours, and a command's output caught.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_fixture.h"

struct DosCommands : DosWorld {
  std::string bin;
  void SetUp() override {
    DosWorld::SetUp();
    bin = host("bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(DOS_CHILD_PATH, bin + "/rpjet");
    ::setenv("ZB_BIN", bin.c_str(), 1);
    ::unsetenv("ZB_PATH");
    // RPJET.EXE of the installed suite is a DOS file; ours runs in its place.
    write_host("c/UTILS/RPJET.EXE", "MZ\x90");
    std::filesystem::create_directories(host("c/TOOLS"));
    std::filesystem::copy_file(DOS_CHILD_PATH, host("c/TOOLS/CHILD.EXE"));
  }
  void TearDown() override {
    ::unsetenv("ZB_BIN");
    ::unsetenv("ZB_PATH");
    DosWorld::TearDown();
  }
  // Runs a command with our standard output caught in a string.
  int run_caught(const std::string& line, std::string& caught) {
    fflush(stdout);
    std::string file = host("caught.out");
    int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    int saved = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
    int r = dos_command(line);
    dos_fflush(dos_stdout());
    ::dup2(saved, 1);
    ::close(saved);
    caught = read_host("caught.out");
    return r;
  }
};
