// The archiver's command line and its two passes over an archive: every
// header checked before anything is written, then the selected members
// extracted with their CRC checked.
#include <lhasa.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/internal/dos_internal.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "host/lha/lha.h"
#include "host/lha/internal/lha_names.h"
#include "host/lha/internal/lha_tree.h"

namespace {

constexpr size_t READ_BLOCK = 65536;

void say(const std::string& text) {
  std::string line = "LHA: " + text + "\n";
  dos_fputs(line.c_str(), dos_stderr());
}

struct Request {
  std::string archive;  // as given
  std::string target;   // as given, "" for the current directory
  std::vector<std::string> masks;
};

// A switch is '/' or '-' and a word without a further '/' ("/wC:\ZB\UTILS");
// a Linux path such as "/tmp/A.LZH" is a name.
bool is_switch(const std::string& w) {
  return w.size() >= 2 && (w[0] == '/' || w[0] == '-') && w.find('/', 1) == std::string::npos;
}

bool ends_as_directory(const std::string& w) {
  char c = w.empty() ? 0 : w.back();
  return c == '\\' || c == '/' || c == ':';
}

// "@file": masks separated by blanks, tabs and line ends.
bool read_response_file(const std::string& name, std::vector<std::string>& masks) {
  DosStream* f = dos_fopen(dos_command_line_name(name), "rb");
  if (f == nullptr) return false;
  std::string word;
  char buf[4096];
  size_t n;
  auto flush = [&]() {
    if (!word.empty()) masks.push_back(word);
    word.clear();
  };
  while ((n = dos_fread(buf, 1, sizeof buf, f)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1A)
        flush();
      else
        word += c;
    }
  }
  flush();
  dos_fclose(f);
  return true;
}

bool parse(const std::vector<std::string>& words, Request& req) {
  size_t i = 0;
  while (i < words.size() && is_switch(words[i])) ++i;
  if (i >= words.size()) {
    say("usage: LHA x [/switches] ARCHIVE [TARGET\\] [MASK | @FILE]...");
    return false;
  }
  if (words[i] != "x" && words[i] != "X") {
    say("unknown command \"" + words[i] + "\"");
    return false;
  }
  std::vector<std::string> names;
  for (++i; i < words.size(); ++i)
    if (!is_switch(words[i])) names.push_back(words[i]);
  if (names.empty()) {
    say("no archive named");
    return false;
  }
  req.archive = names[0];
  size_t next = 1;
  if (next < names.size() && ends_as_directory(names[next])) req.target = names[next++];
  for (; next < names.size(); ++next) {
    const std::string& m = names[next];
    if (m.size() > 1 && m[0] == '@') {
      if (!read_response_file(m.substr(1), req.masks)) {
        say("cannot read response file " + m.substr(1));
        return false;
      }
    } else {
      req.masks.push_back(m);
    }
  }
  if (req.masks.empty()) req.masks.push_back("*.*");
  return true;
}

// A name without extension is the archive with ".LZH".
std::string archive_name(const std::string& given) {
  size_t cut = given.find_last_of("\\/:");
  std::string last = cut == std::string::npos ? given : given.substr(cut + 1);
  return last.find('.') == std::string::npos ? given + ".LZH" : given;
}

// The target's host directory, made with its parents where missing.
bool open_target(const std::string& given, LhaTree& tree) {
  std::string t = given.empty() ? std::string(".") : dos_command_line_name(given);
  while (t.size() > 1 && (t.back() == '\\' || t.back() == '/') && t[t.size() - 2] != ':') t.pop_back();
  if (t.size() == 2 && t[1] == ':') t += '\\';
  if (t.rfind(DOS_HOST_PREFIX, 0) != 0) {
    std::optional<std::string> full = dos_full_path(t);
    if (!full) {
      say("bad target directory " + given);
      return false;
    }
    t = *full;
    tree.drive = t[0] - 'A';
    // Make the missing directories of the path, upper-case as DOS would.
    for (size_t at = 3; at <= t.size(); ++at) {
      if (at < t.size() && t[at] != '\\') continue;
      std::string prefix = t.substr(0, at);
      if (prefix.size() > 3 && !dos_host_path(prefix) && !dos_mkdir(prefix)) {
        say("cannot make directory " + prefix);
        return false;
      }
    }
  }
  std::optional<std::string> host = dos_host_path(t);
  if (!host) {
    say("cannot reach target directory " + given);
    return false;
  }
  tree.root = *host;
  return true;
}

struct Archive {
  FILE* file = nullptr;
  LHAInputStream* stream = nullptr;
  LHAReader* reader = nullptr;
  ~Archive() {
    if (reader) lha_reader_free(reader);
    if (stream) lha_input_stream_free(stream);
    if (file) std::fclose(file);
  }
  bool open(const std::string& host) {
    file = std::fopen(host.c_str(), "rb");
    if (!file) return false;
    stream = lha_input_stream_from_FILE(file);
    if (!stream) return false;
    reader = lha_reader_new(stream);
    if (!reader) return false;
    lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
    return true;
  }
};

// The members end at the end of the file or at the end mark (a 0 byte).
bool ends_cleanly(FILE* f, long long end) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  long long size = std::ftell(f);
  if (end == size) return true;
  if (end > size || std::fseek(f, static_cast<long>(end), SEEK_SET) != 0) return false;
  return std::fgetc(f) == 0;
}

// Decompresses the current member into `handle`, checking length and CRC.
bool extract_member(LHAReader* reader, const LHAFileHeader* h, int handle, std::string& why) {
  std::unique_ptr<unsigned char[]> buf(new unsigned char[READ_BLOCK]);
  size_t total = 0;
  uint16_t crc = 0;
  for (;;) {
    size_t n = lha_reader_read(reader, buf.get(), READ_BLOCK);
    if (n == 0) break;
    crc = lha_crc16(buf.get(), n, crc);
    total += n;
    if (total > h->length) break;
    if (dos_write(handle, buf.get(), n) != static_cast<long>(n)) {
      why = dos_last_error_code() == DOSERR_DISK_FULL ? "disk full" : "write failed";
      return false;
    }
  }
  if (total != h->length) return why = "data cut short or damaged", false;
  if (crc != h->crc) return why = "CRC error", false;
  // The member's date and time, as the archiver gives them to its files.
  if (h->timestamp != 0) {
    uint16_t date, time;
    dos_pack_time(h->timestamp, date, time);
    dos_set_file_time(handle, date, time);
  }
  return true;
}

}  // namespace

int lha_run(const std::vector<std::string>& words) {
  Request req;
  if (!parse(words, req)) return 1;
  std::string archive = archive_name(req.archive);
  std::optional<std::string> host = dos_host_path(dos_command_line_name(archive));
  if (!host) {
    say("cannot open archive " + archive);
    return 1;
  }

  // First pass: headers only. One hostile member refuses the archive.
  std::vector<LhaMember> members;
  {
    Archive a;
    if (!a.open(*host)) {
      say("cannot open archive " + archive);
      return 1;
    }
    bool refused = false;
    long long end = 0;  // where the end mark should be
    while (LHAFileHeader* h = lha_reader_next_file(a.reader)) {
      end += static_cast<long long>(h->raw_data_len) + static_cast<long long>(h->compressed_length);
      LhaMember m;
      std::string why;
      if (!lha_member_of(h, m, why)) {
        say(archive + ": member \"" + m.shown + "\" " + why + "; nothing extracted");
        refused = true;
      }
      members.push_back(std::move(m));
    }
    if (refused) return 2;
    // The reader stops quietly at a header it cannot read, and at the end
    // of a cut archive: both would pass for a shorter archive.
    if (!ends_cleanly(a.file, end)) {
      say(archive + ": damaged or cut short after " + std::to_string(members.size()) + " members; nothing extracted");
      return 1;
    }
    if (members.empty()) {
      say(archive + ": no members (not an archive?)");
      return 1;
    }
  }

  LhaTree tree;
  if (!open_target(req.target, tree)) return 1;

  // Second pass: the selected members, in archive order.
  Archive a;
  if (!a.open(*host)) {
    say("cannot open archive " + archive);
    return 1;
  }
  int failures = 0;
  size_t index = 0;
  while (LHAFileHeader* h = lha_reader_next_file(a.reader)) {
    if (index >= members.size()) {
      say(archive + ": changed while being read");
      return 1;
    }
    const LhaMember& m = members[index++];
    std::string why, dir;
    bool ok = true;
    if (!lha_masks_select(req.masks, m)) {
      // Not selected; a directory a selected member needs is made with it.
    } else if (m.is_dir) {
      ok = lha_tree_dir(tree, m.components, m.components.size(), dir, why);
    } else {
      ok = lha_tree_write(
          tree, m.components,
          [&](int handle, std::string& w) { return extract_member(a.reader, h, handle, w); }, why);
    }
    if (!ok) {
      say(archive + ": " + m.shown + ": " + why);
      ++failures;
    }
  }
  if (index != members.size()) {
    say(archive + ": cut short");
    return 1;
  }
  return failures ? 1 : 0;
}
