/*
 * Turns an archive header into checked DOS components and matches masks against them. A name is
 * checked in two spellings, first as the raw header bytes hold it and then as the reader presents
 * it, and both must pass. The components kept are the reader's, and mask matching counts on at
 * least one being there.
 */
#include "host/lha/internal/lha_names.h"

#include <lha_file_header.h>
#include <sys/stat.h>

#include "host/dos/dos_find.h"
#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"
#include "host/le_bytes.h"

namespace {

// Starts with one empty part, so the result is never empty. Separators at the start, at the end or
// side by side leave empty parts, which check_name needs to see: "A\\\\B" with two separators
// gives "A", "", "B".
std::vector<std::string> split_at_separators(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    // 0xFF is the separator of some archivers' headers.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) == 0xFF)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}


// The name as the header holds it, before the reader tidies it: the reader
// drops "..", "." and empty components, which must refuse the archive, not
// vanish. Directory and name joined with '\'; false for a header that
// cannot be read this way.
bool raw_name(const _LHAFileHeader* h, std::string& full) {
  const uint8_t* r = h->raw_data;
  size_t len = h->raw_data_len;
  // 22 bytes reach up to and including the name length at offset 21.
  if (r == nullptr || len < 22) return false;
  std::string name, dir;
  size_t ext = 0;
  if (h->header_level == 0 || h->header_level == 1) {
    size_t n = r[21];
    if (22 + n > len) return false;
    name.assign(reinterpret_cast<const char*>(r) + 22, n);
    // With an 8-character name the first size is at 22 + 8 + 3 = 33 and the first extension at 35.
    if (h->header_level == 1) ext = 22 + n + 2 + 1;  // CRC, OS, then the first size
  } else if (h->header_level == 2) {
    // Level 2 has no name in its fixed part; both name and directory come from extensions.
    ext = 24;
  } else {
    return false;
  }
  if (ext != 0) {
    if (ext + 2 > len) return false;
    size_t size = le_get16(r + ext);
    size_t at = ext + 2;
    while (size != 0) {
      // Each extension: type, data, the next extension's size.
      if (size < 3 || at + size - 2 > len) return false;
      uint8_t type = r[at];
      // The size also counts the type byte and the next size field, hence 3 less for the data. A
      // name found here replaces the one from the fixed part.
      std::string data(reinterpret_cast<const char*>(r) + at + 1, size - 3);
      if (type == 0x01) name = data;
      if (type == 0x02) dir = data;
      size_t next = at + size - 2;
      size = le_get16(r + next);
      at = next + 2;
    }
  }
  full = dir;
  // A directory may already end in a separator; adding another would make an empty component and
  // refuse a good archive.
  if (!dir.empty()) {
    unsigned char last = static_cast<unsigned char>(dir.back());
    if (last != 0xFF && last != '\\' && last != '/') full += '\\';
  }
  full += name;
  return true;
}

// The checks on one spelling of a member's name; its components on success.
bool check_name(const std::string& full, bool is_dir, std::vector<std::string>& out, std::string& why) {
  if (full.empty()) return why = "has no name", false;
  if (full.find(':') != std::string::npos) return why = "names a drive", false;
  std::vector<std::string> comps = split_at_separators(full);
  if (comps.front().empty() && comps.size() > 1) return why = "has an absolute path", false;
  // A directory's name may end in a separator: "SUB\" splits into "SUB" and "", and the empty part
  // is dropped. For a file the same ending is refused below.
  if (is_dir && comps.size() > 1 && comps.back().empty()) comps.pop_back();
  for (const std::string& c : comps) {
    if (c.empty()) return why = "has an empty path component", false;
    if (c == "..") return why = "climbs out with \"..\"", false;
    if (!dos_valid_name(c)) return why = "is no DOS name", false;
    if (dos_device_of(c) != DOSDEV_NONE) return why = "names a device", false;
  }
  out = std::move(comps);
  return true;
}

}  // namespace

bool lha_member_of(const _LHAFileHeader* h, LhaMember& member, std::string& why) {
  member = LhaMember{};
  std::string full = std::string(h->path ? h->path : "") + (h->filename ? h->filename : "");
  // The method is a fixed field of five characters, so the length is given rather than sought.
  member.is_dir = std::string(h->compress_method, 5) == LHA_COMPRESS_TYPE_DIR;
  for (char c : full) member.shown += c == '/' ? '\\' : c;
  if (h->symlink_target != nullptr) return why = "is a link", false;
  if (LHA_FILE_HAVE_EXTRA(h, LHA_FILE_UNIX_PERMS)) {
    unsigned type = h->unix_perms & S_IFMT;
    // Type bits of 0 mean the permissions carry no file type, which is accepted.
    if (type != 0 && type != S_IFREG && type != S_IFDIR) return why = "is a link or device", false;
  }
  std::string raw;
  if (!raw_name(h, raw)) return why = "has a header that cannot be read", false;
  std::vector<std::string> raw_comps;
  // The raw spelling goes first, and on refusal the message shows it: the reader's spelling could
  // already have lost the ".." complained of.
  if (!check_name(raw, member.is_dir, raw_comps, why)) {
    member.shown.clear();
    for (char c : raw) member.shown += static_cast<unsigned char>(c) == 0xFF || c == '/' ? '\\' : c;
    return false;
  }
  return check_name(full, member.is_dir, member.components, why);
}

bool lha_masks_select(const std::vector<std::string>& masks, const LhaMember& member) {
  const auto& comps = member.components;
  for (const std::string& mask : masks) {
    std::vector<std::string> parts = split_at_separators(mask);
    bool valid = true;
    // One bad part rules out the whole mask, but later masks still get their turn.
    for (const std::string& p : parts) valid = valid && dos_valid_pattern(p);
    if (!valid) continue;
    if (parts.size() == 1) {
      if (dos_wildcard_match(parts[0], comps.back())) return true;
      continue;
    }
    // The depth must agree: "SUB\*.*" takes SUB\A.TXT but neither A.TXT nor SUB\X\A.TXT.
    if (parts.size() != comps.size()) continue;
    bool all = true;
    for (size_t i = 0; i < parts.size() && all; ++i) all = dos_wildcard_match(parts[i], comps[i]);
    if (all) return true;
  }
  return false;
}
