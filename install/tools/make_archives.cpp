// Writes the part archives of the distribution disk with our stored
// archive writer, and the size texts 40 and 50 of the disk's INST.DAT from
// what the archives unpack to:
//   make_archives DISK_DIR PROJECT_DIR
// DISK_DIR is the disk's root as make_dist.sh left it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "install/install_archive_writer.h"
#include "install/install_part_table.h"

namespace fs = std::filesystem;

namespace {

// DOS packed date: years since 1980 from bit 9, the month from bit 5, the day in the low five
// bits; here 23552 + 384 + 27 = 23963. Being fixed, it keeps the build's clock out of the
// archives.
constexpr uint16_t STAMP_DATE = ((2026 - 1980) << 9) | (12 << 5) | 27;
// DOS packed time has the hour from bit 11, so this is noon with minutes and seconds zero.
constexpr uint16_t STAMP_TIME = 12 << 11;

// Must be set before contents() is called, since add_dir() and the paths given to slurp() start
// with it.
std::string project;

// An unreadable file ends the whole run with exit code 1, so it can't slip into an archive as an
// empty member. Binary mode keeps the bytes, and with them the counted sizes, exact.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_archives: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string stub(const std::string& program) {
  return "MZ stub of " + program + ": the command processor runs the built program of this name.\r\n";
}

std::string standin(const std::string& program) {
  return "Stand-in for " + program + ", a program of the suite that is not part of this build.\r\n";
}

std::string text(const std::string& what) {
  return what + "\r\nWritten for the sample distribution set.\r\n";
}

using Members = std::vector<std::pair<std::string, std::string>>;

// Every file of a project directory, under `prefix`.
void add_dir(Members& m, const std::string& rel, const std::string& prefix = "") {
  std::string dir = project + "/" + rel;
  // A missing directory adds no members and is no error, unlike a missing single file, which ends
  // the run in slurp().
  if (!fs::is_directory(dir)) return;
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  // Directory iteration has no promised order; sorting gives the same member order on every host.
  std::sort(names.begin(), names.end());
  // The prefix is joined as it is, so it must bring its own final backslash, as "WORK\\" does.
  for (auto& n : names) m.push_back({prefix + n, slurp(dir + "/" + n)});
}

// Maps an archive's name without .LZH to its members, each a name inside the archive and its
// bytes. The keys have to match the archive names in part_table: main() looks them up there, and a
// name without an entry here gets an archive to which nothing is added.
std::map<std::string, Members> contents() {
  std::map<std::string, Members> a;
  for (const char* p : {"DXFXLAT", "RASTEPS", "RDJ500", "RBENCTP", "RPJXL", "RSEIKO", "RJDL", "RPJET", "RQUAD",
                        "PALDUMP", "DPXCONV", "FACEDESK", "FNTBUILD", "SHADFORM", "CROPPANE", "MENUPTCH"})
    a["UTILS"].push_back({std::string(p) + ".EXE", stub(std::string(p) + ".EXE")});
  a["UTILS"].push_back({"FACEDESK.DAT", slurp(project + "/typeface/FACEDESK.DAT")});
  a["UTILS"].push_back({"DXFMAIN.DAT", slurp(project + "/dxf/sample/dxfmain.dat")});
  a["UTILS"].push_back({"DXFXLAT.HLP", slurp(project + "/dxf/sample/DXFXLAT.HLP")});
  add_dir(a["UTILS"], "install/dist/UTILS");
  a["UTILSDAT"] = {{"CUNITS.DBN", text("C unit table (kept user data)")},
                   {"CCOLOUR.DBN", text("C colour table (kept user data)")},
                   {"CUNITS.$US", text("C unit table, US units")}};
  a["ZB_MENU"] = {{"ZB_MENU.EXE", stub("ZB_MENU.EXE")}};
  a["MENUDAT"] = {{"ZB_MENU.DAT", slurp(project + "/shell/sample/zb_menu.dat")},
                  {"ZB_MENU.HLP", slurp(project + "/shell/sample/ZB_MENU.HLP")}};
  add_dir(a["MENUDAT"], "shell/sample/files", "WORK\\");
  a["2D"] = {{"2DMAKO.EXE", standin("2DMAKO.EXE")}};
  a["2DDAT"] = {{"DSYMBOL.DBN", text("2D symbol table (kept user data)")},
                {"SAMPLE.DTL", text("2D detail library (kept user data)")},
                {"SAMPLE.DSL", text("2D symbol library (kept user data)")}};
  a["2DMAC"] = {{"2DMACROS.MAC", text("2D macros")}};
  a["2DTB"] = {{"2DTABLET.TB", text("2D tablet overlay")}};
  a["2DTBDAT"] = {{"2DTABLET.DAT", text("2D tablet menu data")}};
  a["3D"] = {{"3DKUBO.EXE", standin("3DKUBO.EXE")}};
  a["3DDAT"] = {{"DMATERL.DBN", text("3D material table (kept user data)")},
                {"PARTS.DTL", text("3D detail library (kept user data)")},
                {"PARTS.DSL", text("3D symbol library (kept user data)")}};
  a["3DMAC"] = {{"3DMACROS.MAC", text("3D macros")}};
  a["3DTB"] = {{"3DTABLET.TB", text("3D tablet overlay")}};
  a["3DTBDAT"] = {{"3DTABLET.DAT", text("3D tablet menu data")}};
  a["PAINT"] = {{"PAINT.EXE", standin("PAINT.EXE")}};
  a["PAINTDAT"] = {{"PAINT.PAL", text("PAINT palettes")}};
  a["DPI"] = {{"SAMPLE.DPI", slurp(project + "/shell/sample/files/SAMPLE.DPI")}};
  a["ZBRMAN1"] = {{"RMAN\\DEZIDUVO.EXE", standin("DEZIDUVO.EXE")}, {"RMAN\\RENDERMN.INI", text("renderer settings")}};
  a["ZBRMAN2"] = {{"RMAN\\SHADERS.SLB", text("shader library")}, {"RMAN\\PLASTIC.SLO", text("a shader")}};
  add_dir(a["DRVINIT"], "install/dist/DRVINIT");
  add_dir(a["DRVDAT"], "install/dist/DRVDAT");
  add_dir(a["DRIVERS"], "install/dist/DRIVERS");
  return a;
}

// Replaces the number after the ':' of text `number` in the catalogue.
bool set_size_text(std::string& catalogue, int number, uint64_t bytes) {
  // The newline ties the number to the start of a line: 40 gives "\n040", which can't match digits
  // inside another text.
  char key[8];
  std::snprintf(key, sizeof key, "\n%03d", number);
  size_t at = catalogue.find(key);
  if (at == std::string::npos) return false;
  size_t colon = catalogue.find(':', at);
  size_t bar = catalogue.find('|', at);
  // The ':' has to come before the first '|' after the key; otherwise the text has no number field
  // and the catalogue stays unchanged.
  if (colon == std::string::npos || bar == std::string::npos || colon > bar) return false;
  // No padding, so the catalogue's length may change: 12345 put in place of 900 makes it two bytes
  // longer.
  catalogue.replace(colon + 1, bar - colon - 1, std::to_string(bytes));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_archives DISK_DIR PROJECT_DIR\n");
    return 2;
  }
  dos_startup(argc, argv);
  std::string disk = fs::absolute(argv[1]).string();
  project = fs::absolute(argv[2]).string();
  // Drive 1 is B:, so the "B:\\" names below land in the disk directory.
  dos_map_drive(1, disk);
  std::map<std::string, Members> all = contents();
  std::map<std::string, uint64_t> unpacked;
  for (const PartRow& row : part_table) {
    for (const char* const* a = row.archives; a && *a; ++a) {
      // An archive named by several rows is written once; its entry in the map marks it as done.
      if (unpacked.count(*a)) continue;
      ArchiveWriter w;
      std::string name = std::string("B:\\") + *a + ".LZH";
      bool ok = w.open(name);
      for (auto& [member, data] : all[*a]) ok = ok && w.add(member, data, STAMP_DATE, STAMP_TIME);
      // A failed open or add skips the remaining members, and a failing close counts as a failed
      // write too.
      if (!ok || !w.close()) {
        std::fprintf(stderr, "make_archives: cannot write %s\n", name.c_str());
        return 1;
      }
      unpacked[*a] = w.unpackedBytes();
    }
  }
  // Text 40: every part installed on every installation, plain files too;
  // text 50: both render archives. INST.DAT is one of the plain files and
  // its length moves with the number written into it.
  std::string catalogue = slurp(disk + "/INST.DAT");
  uint64_t always = 0, render = 0, inst_dat = catalogue.size();
  // The sum contains the length of INST.DAT, which depends on the digits of the sum, so it is
  // repeated until the length settles. Say the catalogue has 1000 bytes with "0" in text 40, and
  // the other files make 300000: the first round writes 301000 and the length grows to 1005, the
  // second writes 301005 and the length stays.
  for (int round = 0; round < 4; ++round) {
    always = render = 0;
    for (const PartRow& row : part_table) {
      uint64_t bytes = 0;
      for (const char* const* a = row.archives; a && *a; ++a) bytes += unpacked[*a];
      for (const char* const* f = row.plain_files; f && *f; ++f) {
        if (std::string(*f) == "INST.DAT") {
          // Takes the length from memory, because the file on disk still holds the old numbers.
          bytes += inst_dat;
          continue;
        }
        std::error_code ec;
        // The disk's root is tried before ENGLISH, and the first hit ends the search, so a file
        // present in both counts once. The error code keeps a missing file from throwing.
        for (const char* where : {"", "ENGLISH/"}) {
          auto size = fs::file_size(disk + "/" + where + *f, ec);
          if (!ec) {
            bytes += size;
            break;
          }
        }
      }
      if (!row.optional) always += bytes;
      // Only a match at position 0 counts, so this tests for a prefix. The row's first archive
      // decides for the whole row, its plain files included.
      if (std::string(row.archives[0]).rfind("ZBRMAN", 0) == 0) render += bytes;
    }
    if (!set_size_text(catalogue, 40, always) || !set_size_text(catalogue, 50, render)) {
      std::fprintf(stderr, "make_archives: INST.DAT lacks size text 40 or 50\n");
      return 1;
    }
    // An equal length means the sums just written were made with the right size of INST.DAT.
    if (catalogue.size() == inst_dat) break;
    inst_dat = catalogue.size();
  }
  std::ofstream(disk + "/INST.DAT", std::ios::binary) << catalogue;
  return 0;
}
