// Two small library files, checked by hand once, pin the byte layout.
#include <gtest/gtest.h>

#include "typeface/tests/diskette_fixture.h"
#include "typeface/tests/typ_walker.h"
#include "typeface/tests/typeface_world.h"

#ifndef GOLDEN_DIR
#error GOLDEN_DIR must name the folder of the golden files
#endif

namespace {

using GoldenTest = TypefaceWorld;

// Two characters, only the required segments.
FixtureFont tiny_font() {
  FixtureFont f = fixture_font(42);
  // Number 66 stands before 65, so the golden bytes also pin the loader's sort by character
  // number.
  f.chars = {{66, 12}, {65, 16}};
  f.omit = {104, 107, 211, 212, 213, 231, 233, 234};
  f.alias_tables.clear();
  f.compounds.clear();
  return f;
}

TEST_F(GoldenTest, TinyTypefaceInTypeDAndTypeNFiles) {
  write_diskette(disk, {tiny_font()});
  for (const char* suffix : {"", "/n"}) {
    // The pass before leaves a file of the other type, and a load into it would be refused.
    std::filesystem::remove(lib / "LIB.TYP");
    ASSERT_EQ(load(42, 1, suffix), 0) << messages;
    Bytes made = lib_file();
    EXPECT_TRUE(walk_typ(made).errors.empty());
    std::string name = std::string(GOLDEN_DIR) + (suffix[0] ? "/tiny_n.typ" : "/tiny_d.typ");
    // The write comes before the comparison, so with the variable set the last check compares the
    // bytes with themselves.
    if (std::getenv("TYPEFACE_WRITE_GOLDEN")) write_host_file(name, made);
    EXPECT_EQ(made, read_host_file(name)) << name;
  }
}

}  // namespace
