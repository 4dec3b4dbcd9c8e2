/*
 * Turns a printer byte stream back into commands and dot planes, stopping at the first byte it
 * cannot account for. For PCL, a loop over the bytes hands each escape to a parser, which checks
 * the command and collects its data before a last step tracks raster mode and builds rows and
 * pages. These steps share one cursor, which stands just past the last byte consumed. The QuadJet
 * format needs no such state and is cut into fixed-size rows.
 */
#include "painting/tests/pcl_reader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

std::string PclCommand::text() const {
  if (parameterized == 0) return std::string(1, parameter);
  char value_text[32] = "";
  if (has_value) std::snprintf(value_text, sizeof value_text, "%g", value);
  return std::string(1, parameterized) + group + value_text + parameter;
}

namespace {

// Commands the streams may hold: parameterized char, group, parameter.
const std::set<std::string> KNOWN = {
    "&lO", "&lL", "&lA", "&kW", "*rA", "*rB", "*rC", "*rU", "*rQ", "*rS", "*rT", "*tR", "*tH",
    "*tV", "*tJ", "*tI", "*oD", "*oQ", "*bM", "*bV", "*bW", "*vW", "*vA", "*vB", "*vC", "*vI",
};
// Commands whose value counts data bytes that follow.
const std::set<std::string> WITH_DATA = {"*bV", "*bW", "*vW"};

// Keeps a reference to the caller's bytes, so it must not outlive them. `row` gathers the planes
// of the row being sent and is empty between rows.
struct Reader {
  explicit Reader(const std::string& text) : bytes(text) {}
  const std::string& bytes;
  size_t at = 0;
  PclStream out;
  bool raster = false;
  std::vector<std::vector<uint8_t>> row;

  // Returns false so that a caller can report and stop in one statement. The position is the
  // cursor's, so a stray first byte is reported at byte 1.
  bool fail(const std::string& why) {
    char where[32];
    std::snprintf(where, sizeof where, " at byte %zu", at);
    out.error = why + where;
    return false;
  }

  bool execute(const PclCommand& c) {
    const std::string key = std::string(1, c.parameterized) + c.group + c.parameter;
    if (key == "*rA") raster = true;
    if (key == "*rB" || key == "*rC") {
      if (!row.empty()) return fail("raster ended inside a row");
      raster = false;
    }
    if (key == "*bV" || key == "*bW") {
      if (!raster) return fail("raster data outside raster graphics");
      // *bV adds a plane and leaves the row open; *bW adds the last plane and closes it. A
      // three-plane row is therefore sent as V, V, W.
      row.push_back(c.data);
      if (key == "*bW") {
        if (out.pages.empty()) out.pages.emplace_back();
        out.pages.back().rows.push_back(row);
        row.clear();
      }
    }
    out.commands.push_back(c);
    return true;
  }

  bool escape() {
    if (at >= bytes.size()) return fail("escape at the end");
    const unsigned char first = static_cast<unsigned char>(bytes[at++]);
    if (first >= 0x30 && first <= 0x7E) {
      if (first != 'E') return fail(std::string("unknown two-character escape ") + char(first));
      PclCommand c;
      c.parameter = 'E';
      return execute(c);
    }
    if (first < 0x21 || first > 0x2F) return fail("bad escape");
    if (at >= bytes.size()) return fail("escape without group");
    const unsigned char group = static_cast<unsigned char>(bytes[at++]);
    if (group < 0x60 || group > 0x7E) return fail("bad group character");
    // Each turn reads one command of a combined escape. ESC *b2m3W and three bytes give *b2M, then
    // *b3W with its data.
    for (;;) {
      PclCommand c;
      c.parameterized = static_cast<char>(first);
      c.group = static_cast<char>(group);
      const size_t value_start = at;
      if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-')) ++at;
      while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
      if (at < bytes.size() && bytes[at] == '.') {
        ++at;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
      }
      if (at > value_start) {
        const std::string number = bytes.substr(value_start, at - value_start);
        if (number == "+" || number == "-" || number == ".") return fail("malformed value");
        c.has_value = true;
        c.value = std::stod(number);
      }
      if (at >= bytes.size()) return fail("escape without parameter");
      const unsigned char parameter = static_cast<unsigned char>(bytes[at++]);
      // A parameter in 0x40-0x5E ends the escape; one in 0x60-0x7E announces another command with
      // the same prefix. Folding the case afterwards lets both match one KNOWN entry.
      const bool last = parameter >= 0x40 && parameter <= 0x5E;
      if (!last && !(parameter >= 0x60 && parameter <= 0x7E)) return fail("bad parameter character");
      c.parameter = static_cast<char>(std::toupper(parameter));
      const std::string key = std::string(1, c.parameterized) + c.group + c.parameter;
      if (!KNOWN.count(key)) return fail("unknown command " + c.text());
      if (WITH_DATA.count(key)) {
        if (c.value < 0 || c.value != std::floor(c.value)) return fail("bad data count");
        const size_t count = static_cast<size_t>(c.value);
        if (at + count > bytes.size()) return fail("data past the end");
        c.data.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
        // Data is stepped over here because it may contain 27 or 12, which run would take for an
        // escape or a form feed.
        at += count;
      }
      if (!execute(c)) return false;
      if (last) return true;
    }
  }

  bool run() {
    while (at < bytes.size()) {
      const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
      if (byte == 27) {
        if (!escape()) return false;
      } else if (byte == 12) {
        if (raster) return fail("form feed inside raster graphics");
        PclCommand c;
        c.parameter = '\f';
        out.commands.push_back(c);
        if (out.pages.empty()) out.pages.emplace_back();
        out.pages.emplace_back();
      } else {
        return fail("stray byte " + std::to_string(byte));
      }
    }
    if (raster) return fail("raster graphics not ended");
    // Each form feed opens a page in advance, so the last one may be unused. Two form feeds
    // without rows make three pages, and two blank ones remain.
    if (!out.pages.empty() && out.pages.back().rows.empty()) out.pages.pop_back();
    return true;
  }
};

}  // namespace

PclStream pcl_read(const std::string& bytes) {
  Reader reader(bytes);
  reader.out.ok = reader.run();
  return reader.out;
}

// A row is 3 + 240 = 243 bytes, with plane c starting at 3 + 80c. Empty input is a valid stream of
// no rows.
QuadStream quad_read(const std::string& bytes) {
  QuadStream q;
  constexpr size_t ROW = 3 + 3 * 80;
  for (size_t at = 0; at < bytes.size(); at += ROW) {
    // The literal is split after \x1b because C is a hex digit and would be read as part of the
    // escape.
    if (at + ROW > bytes.size() || bytes.compare(at, 3, "\x1b" "CP") != 0) {
      q.error = "bad row at byte " + std::to_string(at);
      return q;
    }
    std::vector<std::vector<uint8_t>> planes;
    for (int c = 0; c < 3; ++c)
      planes.emplace_back(bytes.begin() + static_cast<long>(at + 3 + 80 * c),
                          bytes.begin() + static_cast<long>(at + 3 + 80 * (c + 1)));
    q.rows.push_back(planes);
  }
  q.ok = true;
  return q;
}
