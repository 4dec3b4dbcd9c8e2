/*
 * Builds an archive of uncompressed members in a companion file that gets its final name only in
 * close. After open, each add appends a header and the raw data, and close adds a zero byte as the
 * end mark. A rejected member or a short write sets failed, which lasts until the next open:
 * nothing more is written, and close then discards the companion. Destroying the writer before
 * close discards it too.
 */
#include "install/install_archive_writer.h"

#include "host/dos/dos.h"
#include "host/le_bytes.h"
#include "host/lha/lha.h"

namespace {

void put16(std::string& o, unsigned v) {
  uint8_t bytes[2];
  le_put16(bytes, static_cast<uint16_t>(v));
  o.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void put32(std::string& o, uint32_t v) {
  uint8_t bytes[4];
  le_put32(bytes, v);
  o.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Checks the parts between backslashes one by one: "DIR\NAME.EXT" is tested as "DIR", then as
// "NAME.EXT".
bool valid_member(const std::string& member) {
  if (member.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t cut = member.find('\\', start);
    std::string part = member.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (!dos_valid_name(part)) return false;
    if (cut == std::string::npos) return true;
    start = cut + 1;
  }
}

}  // namespace

ArchiveWriter::~ArchiveWriter() { discard(); }

bool ArchiveWriter::open(const std::string& dos_path) {
  discard();
  failed = false;
  unpacked = 0;
  final_path = dos_path;
  handle = dos_create_companion(dos_path, companion);
  return handle >= 0;
}

bool ArchiveWriter::put(const std::string& bytes) {
  if (handle < 0 || failed) return false;
  if (dos_write(handle, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) failed = true;
  return !failed;
}

// The 22 fixed bytes are 5 for the method, 8 for the sizes, 4 for time and date, 3 single bytes
// and 2 for the CRC; with 233 for the name they make 255, the most one byte can hold.
bool ArchiveWriter::add(const std::string& member, const std::string& data, uint16_t dos_date,
                        uint16_t dos_time) {
  // The header's size byte holds 22 bytes and the name.
  if (!valid_member(member) || member.size() > 233 || data.size() > 0xFFFFFFFFu) {
    failed = true;
    return false;
  }
  std::string name;
  for (char c : member) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string h = "-lh0-";
  // Packed and unpacked size are the same, because the data is stored as it is.
  put32(h, static_cast<uint32_t>(data.size()));
  put32(h, static_cast<uint32_t>(data.size()));
  put16(h, dos_time);
  put16(h, dos_date);
  h += static_cast<char>(0x20);  // archive attribute
  h += static_cast<char>(0);     // header level
  h += static_cast<char>(name.size());
  h += name;
  put16(h, lha_crc16(data.data(), data.size()));
  // The sum covers what follows the two leading bytes, so h must be complete before the size and
  // the sum are put in front of it.
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::string head;
  head += static_cast<char>(h.size());
  head += static_cast<char>(sum & 0xFF);
  unpacked += data.size();
  return put(head + h) && put(data);
}

bool ArchiveWriter::close() {
  if (handle < 0) return false;
  bool ok = put(std::string(1, '\0')) && !failed;
  // Cleared on success and failure alike, so a second close or a late add returns false.
  handle = -1;
  if (!ok) {
    dos_discard_companion(companion);
    companion.clear();
    return false;
  }
  ok = dos_put_in_place(companion, final_path);
  companion.clear();
  return ok;
}

void ArchiveWriter::discard() {
  if (!companion.empty()) dos_discard_companion(companion);
  companion.clear();
  handle = -1;
}
