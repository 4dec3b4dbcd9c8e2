/*
 * Answers questions about files and copies them through the DOS layer, keeping no state of its own
 * between calls. Existence and size come from a directory search, path parts from a split of the
 * string. keepCopy only works out the target name and leaves the work to copyFile, which fills a
 * companion file, closes it and then puts it in the destination's place.
 */
#include "textui/textui_file_service.h"

#include <memory>
#include <new>

#include "host/dos/dos.h"

FileService the_file_service;

namespace {

// The directory bit is left out, so a DOS search with this mask does not match directories.
constexpr uint8_t FILE_SEARCH = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

}  // namespace

bool FileService::exists(const std::string& path) const {
  DosFindData found;
  return dos_find_first(path, FILE_SEARCH, found);
}

uint32_t FileService::size(const std::string& path) const {
  DosFindData found;
  return dos_find_first(path, FILE_SEARCH, found) ? found.size : 0;
}

int FileService::attributes(const std::string& path) const { return dos_get_attributes(path); }

bool FileService::setAttributes(const std::string& path, int attributes) const {
  // Also stops the -1 that attributes() returns on failure, which the cast would turn into 0xFF.
  if (attributes < 0 || attributes > 0xFF) {
    dos_set_last_error(DOSERR_ACCESS_DENIED);
    return false;
  }
  return dos_set_attributes(path, static_cast<uint8_t>(attributes));
}

bool FileService::canonicalPath(std::string& path) const {
  if (dos_version().major < 3) return false;
  std::optional<std::string> full = dos_full_path(path);
  if (!full) return false;
  if (full->size() >= static_cast<size_t>(DOS_MAX_PATH)) {  // a literal host name can be longer
    dos_set_last_error(DOSERR_PATH_NOT_FOUND);
    return false;
  }
  path = *full;
  return true;
}

std::string FileService::directoryPart(const std::string& path) const { return dos_split_path(path).dir; }
std::string FileService::namePart(const std::string& path) const { return dos_split_path(path).name; }
std::string FileService::extensionPart(const std::string& path) const { return dos_split_path(path).ext; }

bool FileService::copyFile(const std::string& source, const std::string& destination, size_t buffer_size) const {
  if (buffer_size == 0) return false;
  std::unique_ptr<uint8_t[]> buffer;
  // Halves the request until memory is found: 16384, 8192 and so on, giving up below 6 bytes.
  while (!(buffer = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[buffer_size]))) {
    buffer_size /= 2;
    if (buffer_size < 6) return false;
  }
  int in = dos_open(source, DOS_O_READ);
  if (in < 0) return false;
  // The code is set after the close, so closing cannot replace the error to be reported.
  auto give_up = [in](uint16_t code) {
    dos_close(in);
    dos_set_last_error(code);
    return false;
  };
  // Tested only after the open, so a missing source fails even when both names are the same.
  if (dos_same_file(source, destination)) {  // whatever the spelling: nothing to do
    dos_close(in);
    return true;
  }
  // written beside the destination, in its place only when complete
  std::string fresh;
  int out = dos_create_companion(destination, fresh);
  if (out < 0) return give_up(dos_last_error_code());
  uint16_t code = DOSERR_NONE;
  for (;;) {
    long got = dos_read(in, buffer.get(), buffer_size);
    if (got == 0) break;
    if (got < 0) {
      code = dos_last_error_code();
      break;
    }
    long put = dos_write(out, buffer.get(), static_cast<size_t>(got));
    if (put != got) {  // a short count is a full disk
      code = put < 0 ? dos_last_error_code() : uint16_t{DOSERR_DISK_FULL};
      break;
    }
  }
  bool ok = code == DOSERR_NONE;
  // The output is closed in either case. A failing close counts as a failed copy, but an earlier
  // error code is kept.
  if (!dos_close(out) && ok) {
    ok = false;
    code = dos_last_error_code();
  }
  dos_close(in);
  if (!ok) {
    dos_discard_companion(fresh);
    dos_set_last_error(code == DOSERR_NONE ? uint16_t{DOSERR_DISK_FULL} : code);
    return false;
  }
  if (!dos_put_in_place(fresh, destination)) return false;
  return exists(destination);
}

bool FileService::keepCopy(const std::string& path, const std::string& extension) const {
  if (!exists(path)) return false;
  DosPathParts parts = dos_split_path(path);
  std::string kept = parts.drive + parts.dir + parts.name;
  // The extension may come with or without its dot: "BAC" and ".BAC" both turn A.TXT into A.BAC.
  kept += !extension.empty() && extension[0] != '.' ? "." + extension : extension;
  // a file that already has the extension is its own copy
  if (dos_same_file(path, kept)) return true;
  return copyFile(path, kept, 16384);
}
