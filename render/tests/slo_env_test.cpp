// Configuration, search paths, the name map and shader libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/tests/render_fixture.h"
#include "render/slo_env.h"

namespace {

// The ELF object-file hash, written independently of the library.
uint16_t reference_elf_hash(const std::string& s) {
  unsigned long h = 0;
  // A step shifts in four bits, adds the character, then folds bits 28 to 31 down by 24 and clears
  // them. unsigned char keeps bytes above 127 from being added as negative numbers.
  for (unsigned char c : s) h = (((h << 4) + c) ^ ((((h << 4) + c) & 0xF0000000ul) >> 24)) & ~(((h << 4) + c) & 0xF0000000ul);
  return static_cast<uint16_t>(h & 0xFFFF);
}

// Joins the remaining lines with a bar after each, so an empty line shows as two bars in a row.
// Any code other than SLO_OK ends the loop, and the stream stays open for the caller to close.
std::string read_rest(DosStream* stream) {
  std::string line, all;
  while (shader_read_line(stream, line) == SLO_OK) all += line + "|";
  return all;
}

}  // namespace

TEST(NameMapHash, MatchesReferenceElfHash) {
  const std::vector<std::string> samples = {
      "", "a", "printf", "plastic.slo", "rendermn.ini", "a/very/long/path/to/some/shader/file.slo",
      std::string(200, 'z'), "\xff\xfe\x80 high bytes", "./x"};
  for (const std::string& s : samples) EXPECT_EQ(name_map_compute_hash(s), reference_elf_hash(s)) << s;
  // Known value: the ELF hash of "printf" is 0x077905a6.
  EXPECT_EQ(name_map_compute_hash("printf"), 0x05a6);
}

TEST(NameMapShortening, Table) {
  // The last component is cut to eight characters before its first dot, then to 13 in all:
  // "abcdefghij.tar.gz" becomes "abcdefgh.tar.gz" and then "abcdefgh.tar.". Without a dot just the
  // 13 applies. Directory names keep their length, and '/' turns into a backslash.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcdefghijklmnopqr.slo", "abcdefgh.slo"},
      {"shaders/plastic.slo", "shaders\\plastic.slo"},
      {"a/b/verylongname12.slo", "a\\b\\verylong.slo"},
      {"abcdefgh.slo", "abcdefgh.slo"},
      {"abcdefghi.slo", "abcdefgh.slo"},
      {"abcdefghijklmnop", "abcdefghijklm"},
      {"abcdefghij.tar.gz", "abcdefgh.tar."},
      {"x.y.z", "x.y.z"},
      {"C:\\rman/bin/rendermn.ini", "C:\\rman\\bin\\rendermn.ini"},
      {"longdirectoryname/f.slo", "longdirectoryname\\f.slo"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_map_make_dos_name(c.in), c.out) << c.in;
}

TEST(PathList, NormaliseAndExpand) {
  // A colon separates elements like a semicolon unless a backslash stands before it; then the pair
  // becomes a plain colon, as in a drive. Other backslashes stay.
  EXPECT_EQ(path_list_normalise("a:b;c\\:\\sh;d\\x"), "a;b;c:\\sh;d\\x");

  // '&' stands for the current list and '@' for the standard one. A mark without a list to stand
  // for stays as text and leaves the other to be expanded, so "&;@" with standard "s" alone gives
  // "&;s".
  struct Case {
    const char* current;   // null: none
    const char* standard;  // null: none
    const char* list;
    const char* expect;
  } cases[] = {
      {nullptr, ".", ".;@", ".;."},
      {".;.", ".", "&;c\\:/shaders", ".;.;c:/shaders"},
      {"x;y", "s", "&;@", "x;y;@"},  // only one of the marks is expanded
      {nullptr, "s", "&;@", "&;s"},
      {"x", "s", "@;z", "s;z"},
      {"x", "s", "@;@", "s;@"},
      {"x", nullptr, "q:r", "q;r"},
      {"x;y", "s", "&:&", "x;y;&"},
  };
  for (const Case& c : cases) {
    // A fresh record, because path_set_list changes current and '&' would bring in the row before.
    SearchPath record;
    if (c.current) record.current = c.current;
    if (c.standard) record.standard = c.standard;
    path_set_list(record, c.list);
    EXPECT_EQ(record.current.value_or("(none)"), c.expect) << c.list;
  }
}

class EnvWorld : public RenderWorld {};

TEST_F(EnvWorld, ShaderPathFromConfiguration) {
  // Default: ".;@" with the standard "." gives two "." elements.
  shader_path_init();
  EXPECT_EQ(*shader_search_path().current, ".;.");

  write_file("rendermn.ini", "/shaderpath &;c\\:/shaders\r\n");
  // The configuration is read once, so it has to be reset and read again before shader_path_init
  // can see the new file. '&' then takes in the path from the first call.
  rman_config_reset();
  rman_config_init();
  shader_path_init();
  EXPECT_EQ(*shader_search_path().current, ".;.;c:/shaders");

  write_file("rendermn.ini", "/standardshaderpath lib1:c\\:\\lib2\n/shaderpath @;mine\n");
  rman_config_reset();
  rman_config_init();
  shader_path_init();
  EXPECT_EQ(*shader_search_path().standard, "lib1;c:\\lib2");
  // '@' takes the standard path given in the same file, after its colons have been turned into
  // separators.
  EXPECT_EQ(*shader_search_path().current, "lib1;c:\\lib2;mine");
}

TEST_F(EnvWorld, ConfigurationFileSyntax) {
  write_file("rendermn.ini",
             "# comment line\n"
             "\n"
             "   \t\n"
             "#key value\n"
             "/alone\n"
             "/a   first value  \t\r\n"
             "\t/b\tx y\tz \n"
             "/a second\n");
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/a").value_or("-"), "second");
  // Blanks around the value are cut off; the space and the tab inside it stay.
  EXPECT_EQ(rman_config_lookup("/b").value_or("-"), "x y\tz");
  EXPECT_FALSE(rman_config_lookup("/alone"));
  EXPECT_FALSE(rman_config_lookup("#key"));
  EXPECT_FALSE(rman_config_lookup("/a/"));
  // The parts are joined with '/', so an empty first part gives the leading slash of "/a".
  EXPECT_EQ(rman_config_lookup_parts({"", "a"}).value_or("-"), "second");
  EXPECT_EQ(rman_config_lookup_copy({"/a"}).value_or("-"), "second");
}

TEST_F(EnvWorld, ConfigurationPrecedence) {
  // The files give /k a value that names their place, so looking it up tells which one won. The
  // /only_ keys tell whether a file was read at all.
  write_file("rman/bin/rendermn.ini", "/k rman\n/only_rman yes\n");
  write_file("pathdir/rendermn.ini", "/k path\n/only_path yes\n");
  write_file("home/rendermn.ini", "/k home\n/h home\n");
  write_file("conf/my.ini", "/k rmanconfig\n/h rmanconfig\n");
  write_file("rendermn.ini", "/k cwd\n");
  set_env("PATH", "C:\\NOWHERE;C:\\PATHDIR");

  // The current directory wins over HOME, HOME over the rest.
  set_env("HOME", "C:\\home");
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/k").value_or("-"), "cwd");
  EXPECT_EQ(rman_config_lookup("/h").value_or("-"), "home");
  EXPECT_EQ(rman_config_lookup("/only_rman").value_or("-"), "yes");
  EXPECT_FALSE(rman_config_lookup("/only_path"));  // \rman\bin opened, PATH not searched

  // RMANCONFIG takes the place of the root-relative default and PATH.
  rman_config_reset();
  set_env("RMANCONFIG", "C:\\conf\\my.ini");
  // The current directory would win again and hide the order between HOME and RMANCONFIG.
  std::filesystem::remove(root / "rendermn.ini");
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/k").value_or("-"), "home");
  EXPECT_EQ(rman_config_lookup("/h").value_or("-"), "home");
  EXPECT_FALSE(rman_config_lookup("/only_rman"));

  set_env("HOME", nullptr);
  rman_config_reset();
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/k").value_or("-"), "rmanconfig");

  // Without RMANCONFIG and without \rman\bin, PATH is searched.
  set_env("RMANCONFIG", nullptr);
  // PATH comes last, reached once the root-relative file is gone.
  std::filesystem::remove_all(root / "rman");
  rman_config_reset();
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/k").value_or("-"), "path");

  // The configuration is read once per run.
  write_file("rendermn.ini", "/k late\n");
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/k").value_or("-"), "path");
}

TEST_F(EnvWorld, ConfigurationFromTheCurrentDirectory) {
  // The root has no rendermn.ini here, so the value has to come from the DOS current directory set
  // below.
  write_file("work/sub/rendermn.ini", "/k sub\n");
  ASSERT_TRUE(dos_chdir("C:\\work\\sub"));
  rman_config_init();
  EXPECT_EQ(rman_config_lookup("/k").value_or("-"), "sub");
}

TEST_F(EnvWorld, ReadLineDropsCrAndBoundsTheBuffer) {
  write_file("lines.txt", "one\r\ntwo\n\r\nlong line here\nlast");
  DosStream* stream = dos_fopen("C:\\lines.txt", "rb");
  ASSERT_NE(stream, nullptr);
  // Room for five characters and the terminator, which "long line here" overruns.
  char buffer[6];
  ASSERT_EQ(shader_read_line(stream, buffer, sizeof buffer), SLO_OK);
  EXPECT_STREQ(buffer, "one");
  ASSERT_EQ(shader_read_line(stream, buffer, sizeof buffer), SLO_OK);
  EXPECT_STREQ(buffer, "two");
  ASSERT_EQ(shader_read_line(stream, buffer, sizeof buffer), SLO_OK);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(shader_read_line(stream, buffer, sizeof buffer), SLO_OK);
  EXPECT_STREQ(buffer, "long ");  // the rest of the line is passed over
  ASSERT_EQ(shader_read_line(stream, buffer, sizeof buffer), SLO_OK);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(shader_read_line(stream, buffer, sizeof buffer), SLO_ERR_END_OF_FILE);
  // "one" with its CR LF takes five bytes, so offset 5 is the start of "two".
  EXPECT_EQ(shader_seek_file(stream, SLO_SEEK_START, 5), SLO_OK);
  EXPECT_EQ(read_rest(stream), "two||long line here|last|");
  EXPECT_EQ(shader_close_file(stream), SLO_OK);
}

TEST_F(EnvWorld, OpeningAlongTheList) {
  write_file("a/one.slo", "in a\n");
  write_file("b/one.slo", "in b\n");
  write_file("b/two.slo", "two in b\n");
  write_file("three.slo", "three at root\n");
  SearchPath record;
  // The root is left off the list, so three.slo lies there unseen by a bare name.
  path_set_list(record, "a;b");

  DosStream* stream = nullptr;
  ASSERT_EQ(path_fopen(record, "one.slo", SLO_OPEN_READ, &stream), SLO_OK);
  EXPECT_EQ(read_rest(stream), "in a|");
  dos_fclose(stream);
  ASSERT_EQ(path_fopen(record, "two.slo", SLO_OPEN_READ, &stream), SLO_OK);
  EXPECT_EQ(read_rest(stream), "two in b|");
  dos_fclose(stream);
  EXPECT_EQ(path_fopen(record, "three.slo", SLO_OPEN_READ, &stream), SLO_ERR_NOT_FOUND);
  EXPECT_EQ(stream, nullptr);
  // A name with a directory is opened as it stands.
  ASSERT_EQ(path_fopen(record, "b/one.slo", SLO_OPEN_READ, &stream), SLO_OK);
  EXPECT_EQ(read_rest(stream), "in b|");
  dos_fclose(stream);
  // A drive alone counts as a directory, so the list is not used.
  ASSERT_EQ(path_fopen(record, "C:three.slo", SLO_OPEN_READ, &stream), SLO_OK);
  dos_fclose(stream);

  int handle = -1;
  ASSERT_EQ(path_open(record, "two.slo", SLO_OPEN_READ, &handle), SLO_OK);
  // Zeroed, so that the three bytes read form a terminated string.
  char bytes[8] = {};
  EXPECT_EQ(dos_read(handle, bytes, 3), 3);
  EXPECT_STREQ(bytes, "two");
  dos_close(handle);
  EXPECT_EQ(path_open(record, "nope.slo", SLO_OPEN_READ, &handle), SLO_ERR_NOT_FOUND);

  // Writing creates in the first element that takes the file.
  ASSERT_EQ(path_fopen(record, "new.txt", SLO_OPEN_WRITE, &stream), SLO_OK);
  dos_fputs("x\n", stream);
  dos_fclose(stream);
  EXPECT_EQ(read_file("a/new.txt"), "x\n");
}

TEST_F(EnvWorld, NameMapWithoutMapFile) {
  // The "./" goes first, and what remains is cut as name_map_make_dos_name does it.
  EXPECT_EQ(name_map_lookup("./abcdefghijklmnopqr.slo"), "abcdefgh.slo");
  EXPECT_EQ(name_map_lookup(".\\abcdefghijklmnopqr.slo"), "abcdefgh.slo");
  EXPECT_EQ(name_map_lookup("./.\\x.slo"), "x.slo");
  EXPECT_EQ(name_map_lookup("shaders/sub/plastic.slo"), "shaders\\sub\\plastic.slo");
}

TEST_F(EnvWorld, NameMapLooksBehindItsPosition) {
  write_file("rendfile.map",
             "# long names\r\n"
             "\r\n"
             "   first/long_shader_name.slo\tFIRST.SLO\r\n"
             "lonely\r\n"
             "second.slo    SECOND.SLO   trailing\r\n");
  EXPECT_EQ(name_map_lookup("second.slo"), "SECOND.SLO");
  EXPECT_EQ(name_map_lookup("./first/long_shader_name.slo"), "FIRST.SLO");  // found after the rewind
  // A line with one word maps nothing, so the name is treated as unlisted.
  EXPECT_EQ(name_map_lookup("lonely"), "lonely");
  EXPECT_EQ(name_map_lookup("unlisted_long_name.slo"), "unlisted.slo");
  EXPECT_EQ(name_map_lookup("second.slo"), "SECOND.SLO");
}

TEST_F(EnvWorld, NameCacheKeepsCollidingNamesApart) {
  // "aBc" and "aCS" have the same hash (0x61*256 + 0x42*16 + 0x63).
  ASSERT_EQ(reference_elf_hash("aBc"), reference_elf_hash("aCS"));
  write_file("rendfile.map", "aBc FIRST.MAP\naCS SECOND.MAP\n");
  EXPECT_EQ(name_map_lookup("aBc"), "FIRST.MAP");
  EXPECT_EQ(name_map_lookup("aCS"), "SECOND.MAP");
  // Asked again with both names seen: a cache that went by the hash alone could answer with
  // SECOND.MAP here.
  EXPECT_EQ(name_map_lookup("aBc"), "FIRST.MAP");
  // Same bucket, different hash.
  std::string other = "aBc";
  // Changing the last character until the bucket matches again gives a name that shares the bucket
  // but not the hash. The second condition keeps the loop from stopping at "aBc" itself.
  while (name_map_compute_hash(other) % NAME_CACHE_BUCKETS != name_map_compute_hash("aBc") % NAME_CACHE_BUCKETS ||
         other == "aBc")
    other[2]++;
  // The name is in no map line and short enough to stay as it is, so an answer taken from the
  // entry of aBc would show.
  EXPECT_EQ(name_map_lookup(other), other);
}

TEST_F(EnvWorld, ParameterFiles) {
  write_file("p.txt", "  # c\n\nkey1\nkey1   \nkey1 v1 extra\nkey2\tv2\nlong " + std::string(200, 'x') + "\nkey3 v3\n");
  DosStream* file = param_open("p.txt");
  ASSERT_NE(file, nullptr);
  // The two key1 lines without a value are passed over, and of "v1 extra" just the first word is
  // returned.
  EXPECT_EQ(param_lookup(file, "key1").value_or("-"), "v1");
  EXPECT_EQ(param_lookup(file, "key3").value_or("-"), "v3");
  EXPECT_FALSE(param_lookup(file, "key2"));  // only from the current position on
  dos_fclose(file);

  write_file("pdir/q.map", "k v\n");
  // Lying in pdir, the file is not found until PATH names that directory.
  EXPECT_EQ(param_open("q.map"), nullptr);
  set_env("PATH", "C:\\pdir");
  file = param_open("q.map");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(param_lookup(file, "k").value_or("-"), "v");
  dos_fclose(file);
}

// ---- libraries ----


TEST_F(EnvWorld, LibraryMembersAreFound) {
  write_file("shaders/mylib.slb", make_library({{"wood", "wood body\n"}, {"glass", "glass body\nline 2\n"}}));
  shader_path_set("shaders");
  DosStream* stream = nullptr;
  // The text before the dot names the library, mylib.slb on the shader path, and the text after it
  // the member. The stream comes back placed at the member's first line.
  ASSERT_EQ(slolib_open("mylib.glass", ".slo", &stream), SLO_OK);
  // Compares 18 characters, the member's two lines with their bars. What follows them is left
  // unchecked.
  EXPECT_EQ(read_rest(stream).substr(0, 18), "glass body|line 2|");
  dos_fclose(stream);
  ASSERT_EQ(slolib_open("mylib.wood", ".slo", &stream), SLO_OK);
  std::string line;
  shader_read_line(stream, line);
  EXPECT_EQ(line, "wood body");
  dos_fclose(stream);

  EXPECT_EQ(slolib_open("mylib.metal", ".slo", &stream), SLO_ERR_NOT_FOUND);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(slolib_open("nolib.wood", ".slo", &stream), SLO_ERR_NOT_FOUND);

  // Directory lines ending in CR LF name their members without the CR.
  write_file("shaders/dos.slb", make_library({{"wood", "wood body\r\n"}, {"oak", "oak body\r\n"}}, "SLOL", "", "\r\n"));
  ASSERT_EQ(slolib_open("dos.oak", ".slo", &stream), SLO_OK);
  shader_read_line(stream, line);
  EXPECT_EQ(line, "oak body");
  dos_fclose(stream);

  // The configuration can name the library file.
  write_file("stones/other.slb", make_library({{"stone", "stone body\n"}}));
  // The key ends in the library part of the name, so rocks.stone opens a file that is neither
  // called rocks nor on the shader path.
  write_file("rendermn.ini", "/shaderlib/rocks C:\\stones\\other.slb\n");
  rman_config_init();
  ASSERT_EQ(slolib_open("rocks.stone", ".slo", &stream), SLO_OK);
  shader_read_line(stream, line);
  EXPECT_EQ(line, "stone body");
  dos_fclose(stream);
}

TEST_F(EnvWorld, LibraryFormatErrors) {
  // The header is the tag and eight hex digits giving the directory's offset; a directory line is
  // the extension, eight hex digits and the name. In "no SLOE" the header with its line feed takes
  // 13 bytes, 0x0D, so the directory starts at the end of the file and the read fails there. Lines
  // for another extension are passed over before their digits are checked, as ".txt0000m" shows.
  struct Case {
    const char* what;
    std::string library;
    int expect;
  } cases[] = {
      {"wrong tag", make_library({{"m", "x\n"}}, "SLOX"), SLO_ERR_BAD_LIBRARY_HEADER},
      {"SLOL tag", make_library({{"m", "x\n"}}, "SLOL"), SLO_OK},
      {"empty file", "", SLO_ERR_BAD_LIBRARY_HEADER},
      {"negative directory offset", "SLOBFFFFFFFF\nSLOE\n", SLO_ERR_BAD_LIBRARY_LINE},
      {"directory offset not hex", "SLOB0000zz00\nSLOE\n", SLO_ERR_BAD_LIBRARY_LINE},
      {"short header", "SLOB\n", SLO_ERR_BAD_LIBRARY_LINE},
      {"short directory line", make_library({{"m", "x\n"}}, "SLOB", ".slo0000\n"), SLO_ERR_BAD_LIBRARY_LINE},
      {"negative member offset", make_library({{"n", "x\n"}}, "SLOB", ".sloFFFFFFF0m\n"), SLO_ERR_BAD_LIBRARY_LINE},
      {"other extensions passed over", make_library({{"m", "x\n"}}, "SLOB", ".txt0000m\n.slx00000000m\n"), SLO_OK},
      {"no SLOE", "SLOB0000000D\n", SLO_ERR_END_OF_FILE},
  };
  for (const Case& c : cases) {
    write_file("lib.slb", c.library);
    DosStream* stream = nullptr;
    EXPECT_EQ(slolib_open("lib.m", ".slo", &stream), c.expect) << c.what;
    // A stream must come back exactly when the call succeeds.
    EXPECT_EQ(stream != nullptr, c.expect == SLO_OK) << c.what;
    if (stream) dos_fclose(stream);
  }
}
