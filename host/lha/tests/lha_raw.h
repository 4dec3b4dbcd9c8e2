// A raw archive builder for tests: stored (-lh0-) members with level-0 or
// level-2 headers, written byte by byte so a test can also write what no
// sound archiver would (hostile names, wrong CRCs, links).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RawMember {
  std::string name;        // level 0: the whole name, '\' inside
  std::string data;
  int level = 0;           // 0 or 2
  std::string dir;         // level 2: directory, 0xFF-separated on output
  std::string method = "-lh0-";
  int crc = -1;            // -1: the right one
  unsigned unix_mode = 0;  // level 2: a Unix permission extension when not 0
  bool cut_data = false;   // the data ends early (a truncated archive)
};

inline uint16_t raw_crc16(const std::string& s) {
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

inline void raw_put16(std::string& o, unsigned v) {
  o += static_cast<char>(v & 0xFF);
  o += static_cast<char>((v >> 8) & 0xFF);
}
inline void raw_put32(std::string& o, uint32_t v) {
  raw_put16(o, v & 0xFFFF);
  raw_put16(o, v >> 16);
}

inline std::string raw_archive(const std::vector<RawMember>& members) {
  std::string out;
  for (const RawMember& m : members) {
    uint16_t crc = m.crc >= 0 ? static_cast<uint16_t>(m.crc) : raw_crc16(m.data);
    std::string h;
    if (m.level == 0) {
      h += m.method;
      raw_put32(h, static_cast<uint32_t>(m.data.size()));
      raw_put32(h, static_cast<uint32_t>(m.data.size()));
      raw_put32(h, 0x5A210000u);  // a DOS time stamp
      h += static_cast<char>(0x20);
      h += static_cast<char>(0);
      h += static_cast<char>(m.name.size());
      h += m.name;
      raw_put16(h, crc);
      unsigned sum = 0;
      for (unsigned char c : h) sum += c;
      out += static_cast<char>(h.size());
      out += static_cast<char>(sum & 0xFF);
      out += h;
    } else {
      std::string ext;
      auto add = [&](char type, const std::string& body) {
        raw_put16(ext, static_cast<unsigned>(body.size() + 3));
        ext += type;
        ext += body;
      };
      add(0x01, m.name);
      if (!m.dir.empty()) {
        std::string d = m.dir;
        for (char& c : d)
          if (c == '\\') c = static_cast<char>(0xFF);
        add(0x02, d);
      }
      if (m.unix_mode) {
        std::string b;
        raw_put16(b, m.unix_mode);
        add(0x50, b);
      }
      raw_put16(ext, 0);
      std::string body = m.method;
      raw_put32(body, static_cast<uint32_t>(m.data.size()));
      raw_put32(body, static_cast<uint32_t>(m.data.size()));
      raw_put32(body, 1600000000u);
      body += static_cast<char>(0x20);
      body += static_cast<char>(2);
      raw_put16(body, crc);
      body += 'U';
      size_t total = 2 + body.size() + ext.size();
      raw_put16(h, static_cast<unsigned>(total));
      h += body;
      h += ext;
      out += h;
    }
    out += m.cut_data ? m.data.substr(0, m.data.size() / 2) : m.data;
    if (m.cut_data) return out;
  }
  out += '\0';
  return out;
}
