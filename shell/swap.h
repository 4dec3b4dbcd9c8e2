// Running a child with the shell's memory swapped out. Here the child is a
// process of its own, so there is no memory image to move: the swap file is
// still reserved (created hidden, checked against the free space) and
// removed afterwards, and the child runs through the host's program
// execution. Nothing in the system calls it.
#pragma once
#include <cstdint>
#include <string>

constexpr const char* SWAP_FILE_NAME = "SWAP.T$T";
constexpr int16_t MSG_SWAP_FAILED = 17;
constexpr int SWAP_PROGRAM_MAX = 63, SWAP_TAIL_MAX = 126;

struct SwapArea {
  uint32_t bytes;        // what would be swapped out
  int ems_handle;        // -1: none
  int file_handle;       // -1: none
  char file_name[80];
  bool ems_reserved, file_reserved;
};
extern SwapArea swap_area;

// The child's result, or -1 when nothing was run (message 17 when the swap
// area could not be reserved).
int swap_run(const char* program, const char* arguments);
bool swap_prepare(const char* name);
void swap_release();
// `tail` is a counted string: a length byte, the text, a carriage return.
int swap_exec(const char* program, const uint8_t* tail);

bool detect_ems();
uint16_t get_ems_frame();
int allocate_ems_pages(int pages);
bool free_ems_handle(int handle);
int get_current_drive();
double get_free_bytes(int drive);
