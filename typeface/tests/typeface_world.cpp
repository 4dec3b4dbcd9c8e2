/*
 * Builds a throwaway directory tree per test, maps two subdirectories as DOS drives A: and C:, and
 * runs the loader in-process against them. Each run passes through run_load, which supplies the
 * message handle, checks for leaked descriptors and leaves the normalised text in messages.
 */
#include "typeface/tests/typeface_world.h"

#include <unistd.h>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "typeface/typeface.h"

namespace fs = std::filesystem;

void TypefaceWorld::SetUp() {
  char pattern[] = "/tmp/typeface_test_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  root = pattern;
  disk = root / "a";
  lib = root / "c";
  fs::create_directories(disk);
  fs::create_directories(lib);
  // Mappings outlive a fixture object, so drop them all before mapping 0 (A:) and 2 (C:).
  for (int d = 0; d < 26; ++d) dos_unmap_drive(d);
  dos_map_drive(0, disk.string());
  dos_map_drive(2, lib.string());
  ASSERT_TRUE(dos_set_drive(2));
  ASSERT_TRUE(dos_chdir("C:\\"));
  dos_clear_error();
}

void TypefaceWorld::TearDown() {
  std::error_code ec;
  fs::remove_all(root, ec);
}

int TypefaceWorld::run_load(const std::vector<std::string>& args) {
  int handle = dos_create("C:\\MESSAGES.TXT");
  EXPECT_GE(handle, 0);
  std::vector<std::string> words = {"loader"};
  words.insert(words.end(), args.begin(), args.end());
  words.push_back(std::to_string(handle));
  std::vector<const char*> argv;
  // These pointers borrow from words, which must not grow after this.
  for (const std::string& w : words) argv.push_back(w.c_str());
  // The message file is already open, so it counts on both sides.
  int files_before = open_files();
  int code = load_typeface(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(open_files(), files_before) << "the loader left a file open";
  dos_close(handle);
  Bytes raw = read_host_file(lib / "MESSAGES.TXT");
  messages.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    // "Hi\r\n" is stored as "Hi\n"; a LF without a preceding CR fails the test.
    EXPECT_FALSE(raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) << "bare LF in messages";
    if (raw[i] != '\r') messages.push_back(static_cast<char>(raw[i]));
  }
  fs::remove(lib / "MESSAGES.TXT");
  return code;
}

int TypefaceWorld::load(uint32_t typeface, uint32_t complement, const std::string& suffix,
                        const std::vector<std::string>& options) {
  std::vector<std::string> args = {"C:\\LIB.TYP" + suffix, std::to_string(typeface),
                                   std::to_string(complement)};
  args.insert(args.end(), options.begin(), options.end());
  return run_load(args);
}

int TypefaceWorld::open_files() {
  int n = 0;
  // The iterator's own descriptor is counted too, so only differences between calls are
  // meaningful.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}
