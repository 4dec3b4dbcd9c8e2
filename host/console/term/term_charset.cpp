// What the terminal can show when its locale is not UTF-8: frames and
// shades through its line-drawing set (terminfo acsc, smacs, rmacs,
// enacs), every other glyph as its nearest ASCII character.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <sstream>
#include <string>
#include <vector>

#include "host/console/term/internal/term_internal.h"

namespace {

// The VT100 line-drawing character standing for each glyph (0: none).
struct AcsGlyph {
  // Index into the glyph and line_drawing tables that term_charset_for fills.
  uint8_t cp437;
  char acs;
};
// Each cp437 code occurs once, so the order of the rows does not matter. Many codes share a letter
// because the set has one line weight: single, double and mixed upper left corners all become 'l'.
constexpr AcsGlyph ACS_GLYPHS[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},
    {0x1E, '-'}, {0x18, '-'}, {0x1F, '.'}, {0x19, '.'},
    {0x10, '+'}, {0x1A, '+'}, {0x11, ','}, {0x1B, ','},
    {0x04, '`'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF9, '~'}, {0xFA, '~'},
    {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},
};

// Nearest ASCII of every glyph.
constexpr char ASCII_GLYPHS[257] =
    " oo****.#oxmfdd*><|!PS_|^v><L-^v"  // 00-1F
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-3F
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"  // 60-7F
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?--24!<>.:%|++++++|+++++"  // A0-BF
    "++++-++++++++=+++++++++++++#####"  // C0-DF
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // E0-FF
static_assert(sizeof ASCII_GLYPHS == 257);

char ascii_of(uint8_t c) { return ASCII_GLYPHS[c]; }

// --- terminfo, compiled form ----------------------------------------------

constexpr int STRING_SMACS = 25, STRING_RMACS = 38, STRING_ACSC = 146, STRING_ENACS = 155;

// A file that cannot be opened gives an empty string, just like an empty one; find_entry takes
// either as "try the next place".
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the first non-empty entry, searching TERMINFO, then the home directory, then
// TERMINFO_DIRS, then the system directories. An empty result means none was found.
std::string find_entry(const std::string& name) {
  // The name becomes the last part of a path, so a slash would lead out of the directories
  // searched; name[0] below also needs at least one character.
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TERMINFO")) dirs.push_back(t);
  if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::string all = list;
    // The test is <= so that a trailing colon still yields its empty last element, which stands
    // for /usr/share/terminfo. "a::b" gives a, /usr/share/terminfo, b.
    for (size_t at = 0; at <= all.size();) {
      size_t end = all.find(':', at);
      if (end == std::string::npos) end = all.size();
      dirs.push_back(end > at ? all.substr(at, end - at) : std::string("/usr/share/terminfo"));
      at = end + 1;
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) dirs.push_back(d);
  char hex[3];
  // Entries are filed under their first letter or its hex code: xterm is looked for as x/xterm,
  // then 78/xterm. The cast keeps a byte above 0x7F to two digits, all that the buffer holds.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& d : dirs) {
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
      std::string bytes = read_whole(d + "/" + sub + "/" + name);
      if (!bytes.empty()) return bytes;
    }
  }
  return {};
}

// Signed little-endian read: FF FF is 65535 - 65536 = -1. A read past the end also gives -1, so
// callers need only one test for a missing value.
int le16(const std::string& b, size_t at) {
  if (at + 2 > b.size()) return -1;
  int v = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
  return v >= 0x8000 ? v - 0x10000 : v;
}

}  // namespace

bool term_terminfo_strings(const std::string& term, TermAcsStrings* out) {
  *out = TermAcsStrings{};
  const std::string b = find_entry(term);
  const int magic = le16(b, 0);
  // The magic tells 16-bit numbers (0432) from 32-bit ones (01036). An entry not found ends here
  // too, since le16 gives -1 on an empty string.
  if (magic != 0432 && magic != 01036) return false;
  const size_t number_size = magic == 01036 ? 4 : 2;
  const int names = le16(b, 2), bools = le16(b, 4), numbers = le16(b, 6), strings = le16(b, 8),
            table = le16(b, 10);
  if (names < 0 || bools < 0 || numbers < 0 || strings < 0 || table < 0) return false;
  size_t at = 12 + static_cast<size_t>(names) + static_cast<size_t>(bools);
  // The numbers start at an even offset. With 21 name bytes and 38 booleans, 12 + 21 + 38 = 71
  // becomes 72.
  if (at % 2) ++at;
  at += static_cast<size_t>(numbers) * number_size;
  const size_t offsets = at, table_start = at + static_cast<size_t>(strings) * 2;
  // Once this holds, every offset entry and the whole string table lie inside b, which get relies
  // on for its raw pointer.
  if (table_start + static_cast<size_t>(table) > b.size()) return false;
  auto get = [&](int index) -> std::string {
    if (index >= strings) return {};
    int offset = le16(b, offsets + static_cast<size_t>(index) * 2);
    // A negative offset marks a capability that the terminal lacks; the caller sees an empty
    // string.
    if (offset < 0 || offset >= table) return {};
    const char* start = b.data() + table_start + offset;
    return std::string(start, strnlen(start, static_cast<size_t>(table - offset)));
  };
  out->acsc = get(STRING_ACSC);
  out->smacs = get(STRING_SMACS);
  out->rmacs = get(STRING_RMACS);
  out->enacs = get(STRING_ENACS);
  return true;
}

void term_charset_for(TermCharset* out, bool utf8, const TermAcsStrings& strings) {
  *out = TermCharset{};
  out->utf8 = utf8;
  out->smacs = strings.smacs;
  out->rmacs = strings.rmacs;
  out->enacs = strings.enacs;
  for (int c = 0; c < 256; ++c) {
    out->glyph[c] = static_cast<uint8_t>(ascii_of(static_cast<uint8_t>(c)));
    out->line_drawing[c] = false;
  }
  // Only with a way in and out of the set, and for what the terminal lists.
  if (strings.smacs.empty() || strings.rmacs.empty()) return;
  for (const AcsGlyph& g : ACS_GLYPHS) {
    // acsc is a list of pairs: the VT100 letter, then the byte this terminal wants for it. With
    // the pair "qD", glyph[0xC4] becomes 'D'. An odd last character is ignored, and the first
    // matching pair wins.
    for (size_t i = 0; i + 1 < strings.acsc.size(); i += 2) {
      if (strings.acsc[i] != g.acs) continue;
      out->glyph[g.cp437] = static_cast<uint8_t>(strings.acsc[i + 1]);
      out->line_drawing[g.cp437] = true;
      break;
    }
  }
}

bool term_locale_is_utf8() {
  const char* was = setlocale(LC_CTYPE, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = was ? was : "C";
  bool utf8 = false;
  // The empty name takes the locale from the environment. Null means that locale is not available,
  // and the answer stays false.
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* set = nl_langinfo(CODESET);
    utf8 = set != nullptr && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0);
  }
  setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

void term_charset_detect(TermCharset* out) {
  TermAcsStrings strings;
  const bool utf8 = term_locale_is_utf8();
  const char* term = std::getenv("TERM");
  // The result can be ignored: on failure the strings stay empty and term_charset_for settles for
  // ASCII.
  if (!utf8 && term != nullptr) term_terminfo_strings(term, &strings);
  term_charset_for(out, utf8, strings);
}
