// The compiled-shader reader: a good shader, one mutation per error path,
// and the bounds on outside input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/tests/render_fixture.h"
#include "render/slo_env.h"
#include "render/slo_read.h"

namespace {

// Line by line, so that a test can replace one line.
const std::vector<std::string> GOOD_SHADER = {
    "shader_obj 3.0 2 0",             // 0
    "skipped line before the definition",
    "plastic 1 7 8 9 4 0 0 0 0 0 13",  // 2
    "3 18",                            // 3 strings
    "rgb",
    "plastic",
    "#hash",                           // 6 a string, not a comment
    "# a comment line",                // 7
    "4",                               // 8 constants
    "0.5",
    "1",
    "0.25",
    "-2.5",                            // 12
    "0",                               // 13 textures
    "7",                               // 14 symbols
    "Ka 4 5 0 0 3 1 0 1 0 0 0",        // 15
    "Cs 3 10 0 0 2 0 0 0 0 0 0",
    "c1 4 2 0 0 3 0 0 0 0 0 0",        // 17
    "c2 4 2 0 1 3 0 0 0 0 0 0",
    "Kcol 3 5 1 0 3 1 0 2 0 0 0",      // 19
    "N 2 10 0 0 2 0 0 3 0 0 0",
    "tmp 2 3 0 0 2 0 0 0 0 0 0",       // 21
    "5",                               // 22 arguments
    "1 2",
    "0 4 3",                           // 24
    "_assign\t2 0",                    // 25 ops
    "_color\t2 2",
    "_assign\t2 3",
    "_nil\t0 0",                       // 28
};

// Every element gets the line end, the last one too, so a text stops in the middle of a line only
// if an element does. An empty vector gives an empty text, which the "empty file" case uses.
std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Works on a copy, so one test's change never reaches another. The index counts elements from 0,
// as the numbers beside GOOD_SHADER do, and is not checked: it must name an existing line.
std::vector<std::string> with_line(int index, const std::string& line) {
  std::vector<std::string> lines = GOOD_SHADER;
  lines[static_cast<size_t>(index)] = line;
  return lines;
}

class ReaderWorld : public RenderWorld {
 protected:
  // Returns null when the reader rejects the text; otherwise the caller must release the shader
  // with slo_free_shader. The file is opened in binary so that carriage returns reach the reader.
  // The null check is an EXPECT because gtest's ASSERT macros need a function that returns void.
  SloShader* load_text(const std::string& text) {
    write_file("t.slo", text);
    DosStream* file = dos_fopen("C:\\t.slo", "rb");
    EXPECT_NE(file, nullptr);
    SloShader* shader = slo_read_shader("t", file);
    dos_fclose(file);
    return shader;
  }

  // Loads by name through the library's own search and checks its name.
  void expect_named_load(const char* name, const char* shader_name) {
    // A null stream makes the reader find the file itself from the name. A failed ASSERT below
    // leaves only this helper, so the calling test goes on.
    SloShader* s = slo_read_shader(name, nullptr);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_STREQ(s->name, shader_name);
    slo_free_shader(s);
  }
};

}  // namespace

TEST_F(ReaderWorld, GoodShaderFields) {
  SloShader* s = load_text(join(GOOD_SHADER));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "plastic");
  EXPECT_EQ(s->major, 3);
  EXPECT_EQ(s->minor, 0);
  EXPECT_EQ(s->type, 13);
  // The definition line's numbers are kept from index 0: 1 7 8 9 gives header_numbers[1] = 7 and
  // header_numbers[3] = 9. The fifth number, 4, is the op count and the eleventh, 13, the type.
  EXPECT_EQ(s->storage_bound, 1);
  EXPECT_EQ(s->header_numbers[1], 7);
  EXPECT_EQ(s->header_numbers[3], 9);
  // "3 18" announces three strings in 18 bytes, terminators included: 4 for "rgb", 8 for "plastic"
  // and 6 for "#hash". While strings are being counted off, a leading # is text; the comment line
  // after them is skipped.
  ASSERT_EQ(s->string_count, 3);
  EXPECT_STREQ(s->strings[0], "rgb");
  EXPECT_STREQ(s->strings[1], "plastic");
  EXPECT_STREQ(s->strings[2], "#hash");
  ASSERT_EQ(s->constant_count, 4);
  EXPECT_FLOAT_EQ(s->constants[3], -2.5f);
  ASSERT_EQ(s->symbol_count, 7);
  // The parameters are Ka and Kcol. The globals Cs and N and the constants c1 and c2 add nothing
  // to the two float sums below.
  EXPECT_EQ(s->param_count, 2);
  EXPECT_EQ(s->uniform_floats, 4);  // Ka 1 + Kcol 3
  EXPECT_EQ(s->varying_floats, 3);  // tmp
  // N is symbol 5 and the argument list 1 2 0 4 3 never names it, so the flag comes from the
  // symbol line and not from an op's operand.
  EXPECT_EQ(s->flags, SLO_FLAG_WRITES_N);

  const SloSymbol& ka = s->symbols[0];
  EXPECT_STREQ(ka.name, "Ka");
  EXPECT_EQ(ka.float_size, 1);
  // The third number of Ka is 0, which picks strings[0], "rgb", and that name gives code 5. Kcol
  // has 1 there and so picks "plastic".
  EXPECT_EQ(ka.space_code, 5);
  EXPECT_EQ(ka.init_op, 1);
  EXPECT_EQ(ka.after_detail[0], 1);
  EXPECT_EQ(s->symbols[1].gstate_id, 3);
  ASSERT_NE(s->symbols[3].constant_value, nullptr);
  // The fourth number of c2 is 1, so its value is constants[1], the second constant line.
  EXPECT_FLOAT_EQ(*s->symbols[3].constant_value, 1.0f);
  EXPECT_EQ(s->symbols[4].space_code, 4);  // "plastic" is no space name
  EXPECT_EQ(s->symbols[5].gstate_id, 1);
  EXPECT_EQ(s->symbols[6].own_index, 6);

  ASSERT_EQ(s->arg_count, 5);
  // The two argument lines are joined into one list; where a line breaks has no meaning, as the
  // "args on one line" case confirms.
  const int16_t args[] = {1, 2, 0, 4, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->args[i], args[i]);
  ASSERT_EQ(s->op_count, 4);
  EXPECT_STREQ(s->ops[1].op_name->name, "_color");
  EXPECT_EQ(s->ops[1].first_operand, 2);
  // Compares pointers, not text: both _assign ops must share one entry of the name table.
  EXPECT_EQ(s->ops[0].op_name, s->ops[2].op_name);  // interned once

  EXPECT_STREQ(slo_find_param_by_index(s, 0)->name, "Ka");
  // Index 2 finds Kcol, which is symbol 4, while symbol 2 is c1: the index is not a position in
  // the symbol table.
  EXPECT_STREQ(slo_find_param_by_index(s, 2)->name, "Kcol");
  EXPECT_EQ(slo_find_param_by_index(s, 3), nullptr);
  EXPECT_STREQ(slo_find_param_by_name(s, "Kcol")->name, "Kcol");
  // c1 is in the symbol table but is no parameter, so the search by name must pass over it.
  EXPECT_EQ(slo_find_param_by_name(s, "c1"), nullptr);
  EXPECT_EQ(slo_last_error().number, 0);
  slo_free_shader(s);
}

// A carriage return left on "rgb" would spoil the match with the space name, and Ka would not get
// code 5. The last op line checks the same for names read from the op table.
TEST_F(ReaderWorld, CrLfReadsLikeLf) {
  SloShader* s = load_text(join(GOOD_SHADER, "\r\n"));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->strings[0], "rgb");
  EXPECT_EQ(s->symbols[0].space_code, 5);
  EXPECT_STREQ(s->ops[3].op_name->name, "_nil");
  EXPECT_EQ(slo_last_error().number, 0);
  slo_free_shader(s);
}

// Whether a shader loads and whether an error is recorded are separate results. Faults in the
// header, the counts or the layout give null; a bad symbol type, constant index, global name or op
// line is recorded and the shader still loads.
TEST_F(ReaderWorld, Mutations) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool loads;
    const char* message;  // last recorded, "" for none
  };
  std::vector<std::string> no_header(GOOD_SHADER.begin() + 2, GOOD_SHADER.end());
  // Keeps elements 0 to 26, so two of the four announced ops are there and the third is missing.
  std::vector<std::string> truncated(GOOD_SHADER.begin(), GOOD_SHADER.begin() + 27);
  std::vector<std::string> split_args = GOOD_SHADER;
  // The comment line takes the place of the second argument line, so the ops keep their positions.
  split_args[23] = "1 2 0 4 3";
  split_args[24] = "# moved";
  std::vector<std::string> short_args = GOOD_SHADER;
  // Ends the text right after the count 5, with no argument to read.
  short_args.erase(short_args.begin() + 23, short_args.end());
  std::vector<std::string> few_strings = GOOD_SHADER;
  few_strings.erase(few_strings.begin() + 4, few_strings.end());
  const Case cases[] = {
      {"no header: version 3.0", no_header, true, ""},
      {"version 4", with_line(0, "shader_obj 4.0 2 0"), false, "unrecognized shader format"},
      {"X = 1", with_line(0, "shader_obj 3.0 2 1"), true, ""},
      {"X = 2", with_line(0, "shader_obj 3.0 2 2"), false, "unrecognized shader format"},
      {"header without X", with_line(0, "shader_obj 3.0 2"), true, ""},
      {"header with N = 0", with_line(0, "shader_obj 3.0 0 0"), false, "bad shader header"},
      {"ten numbers", with_line(2, "plastic 1 7 8 9 4 0 0 0 0 0"), true, ""},
      {"nine numbers", with_line(2, "plastic 1 7 8 9 4 0 0 0 0"), false, "bad shader header"},
      {"negative op count", with_line(2, "plastic 1 7 8 9 -4 0 0 0 0 0 13"), false, "bad shader header"},
      {"huge op count", with_line(2, "plastic 1 7 8 9 99999999 0 0 0 0 0 13"), false, "bad shader header"},
      {"string spec", with_line(3, "3"), false, "bad string spec"},
      {"negative string count", with_line(3, "-3 18"), false, "bad string spec"},
      {"strings past the end", few_strings, false, "Unexpected EOF"},
      {"constant spec", with_line(8, "x"), false, "bad constant spec"},
      {"constant definition", with_line(9, "abc"), false, "bad constant definition"},
      {"texture spec", with_line(13, "t"), false, "bad texture spec"},
      {"symbol table spec", with_line(14, "y"), false, "bad symbol table spec"},
      {"symbol with ten numbers", with_line(15, "Ka 4 5 0 0 3 1 0 1 0 0"), false, "bad symbol definition"},
      {"symbol name of 32", with_line(15, std::string(32, 'k') + " 4 5 0 0 3 1 0 1 0 0 0"), false, "bad symbol definition"},
      {"symbol name of 31", with_line(15, std::string(31, 'k') + " 4 5 0 0 3 1 0 1 0 0 0"), true, ""},
      {"unknown type", with_line(15, "Ka 7 5 0 0 3 1 0 1 0 0 0"), true, "unknown shader variable type 7 for symbol \"Ka\""},
      {"type out of range", with_line(15, "Ka 99 5 0 0 3 1 0 1 0 0 0"), true, "unknown shader variable type 0 for symbol \"Ka\""},
      {"non-storage symbol", with_line(15, "Ka 13 5 0 0 3 1 0 1 0 0 0"), true, "illegal non-storage symbol \"Ka\""},
      {"constant index out of range", with_line(17, "c1 4 2 0 9 3 0 0 0 0 0 0"), true, "constant 9 out of range for symbol \"c1\""},
      {"string constant out of range", with_line(17, "c1 6 2 0 -1 3 0 0 0 0 0 0"), true, "string -1 out of range for symbol \"c1\""},
      {"constant of another type", with_line(17, "c1 3 2 0 0 3 0 0 0 0 0 0"), true, "unimplemented constant type 3"},
      {"undefined global", with_line(16, "Cx 3 10 0 0 2 0 0 0 0 0 0"), true, "undefined global \"Cx\""},
      {"arg spec", with_line(22, "z"), false, "bad arg spec"},
      {"arg definition", with_line(23, "x y"), false, "bad arg definition"},
      {"arg beyond 16 bits", with_line(23, "1 40000"), false, "bad arg definition"},
      {"args on one line", split_args, true, ""},
      {"args missing", short_args, false, "Unexpected EOF"},
      {"op spec", with_line(26, "_color"), true, "bad op spec"},
      {"op count beyond 16 bits", with_line(26, "_color\t70000 2"), true, "bad op spec"},
      {"ops cut short", truncated, true, "bad op spec"},
      {"empty file", {}, false, "Unexpected EOF"},
  };
  for (const Case& c : cases) {
    // The last error outlives a load, so without this a case that expects no message would see the
    // one of the case before.
    slo_clear_error();
    SloShader* s = load_text(join(c.lines));
    EXPECT_EQ(s != nullptr, c.loads) << c.what;
    EXPECT_STREQ(slo_last_error().message, c.message) << c.what;
    EXPECT_EQ(slo_last_error().number, c.message[0] ? SLO_FORMAT_ERROR : 0) << c.what;
    // Also reached with null for the rejected texts, so slo_free_shader has to accept null.
    slo_free_shader(s);
  }
}

TEST_F(ReaderWorld, MutationDetails) {
  SloShader* s = load_text(join(with_line(2, "plastic 1 7 8 9 4 0 0 0 0 0")));
  ASSERT_NE(s, nullptr);
  // With only ten numbers the type is missing from the line and 12 is used instead.
  EXPECT_EQ(s->type, 12);
  slo_free_shader(s);

  s = load_text(join(with_line(26, "_color")));
  ASSERT_NE(s, nullptr);
  // An op line that cannot be read becomes a _nil without operands, so the ops after it keep their
  // indexes.
  EXPECT_STREQ(s->ops[1].op_name->name, "_nil");
  EXPECT_EQ(s->ops[1].operand_count, 0);
  slo_free_shader(s);

  s = load_text(join(with_line(17, "c1 4 2 0 9 3 0 0 0 0 0 0")));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->symbols[2].constant_value, nullptr);
  slo_free_shader(s);

  s = load_text(join(with_line(19, "Kcol 3 5 99 0 3 1 0 2 0 0 0")));
  ASSERT_NE(s, nullptr);
  // String index 99 is outside the three strings and gives 0, unlike a valid string that is no
  // space name, which gives 4.
  EXPECT_EQ(s->symbols[4].space_code, 0);
  slo_free_shader(s);

  s = load_text(join(with_line(20, "P 2 10 0 0 2 0 0 3 0 0 0")));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags, SLO_FLAG_WRITES_P);
  slo_free_shader(s);
}

// The out-of-memory test shows 20 bytes requested for a claim of 18, two more than claimed. A
// claim of 4 then leaves 6: "rgb" and its terminator take 4, "p" and its terminator the other 2,
// and the third string is empty. A claim of 0 leaves room for "r" alone.
TEST_F(ReaderWorld, StringBlockIsNeverOverrun) {
  // The count line claims 4 bytes for strings of 18.
  SloShader* s = load_text(join(with_line(3, "3 4")));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->strings[0], "rgb");
  EXPECT_STREQ(s->strings[1], "p");
  EXPECT_STREQ(s->strings[2], "");
  slo_free_shader(s);
  s = load_text(join(with_line(3, "3 0")));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->strings[0], "r");
  EXPECT_STREQ(s->strings[2], "");
  slo_free_shader(s);
}

TEST_F(ReaderWorld, LongLinesAreBounded) {
  std::vector<std::string> lines = GOOD_SHADER;
  // The cut falls inside the 150 letters of the name, so no number is left to read.
  lines[2] = std::string(150, 'n') + " 1 7 8 9 4 0 0 0 0 0 13";  // past the 99 of a header line
  EXPECT_EQ(load_text(join(lines)), nullptr);
  EXPECT_STREQ(slo_last_error().message, "bad shader header");

  lines = GOOD_SHADER;
  // The numbers stand at the front and survive the cut. The rest of the line has to be dropped:
  // taken as a line of its own, it would shift the symbols that follow.
  lines[15] = "Ka 4 5 0 0 3 1 0 1 0 0 0" + std::string(3000, ' ') + "junk";
  lines[25] = std::string(5000, 'o') + "\t2 0";
  SloShader* s = load_text(join(lines));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->ops[0].op_name->name, "_nil");  // the op line was cut before its numbers
  slo_free_shader(s);

  // Arguments on a line far longer than a text line are all read.
  lines = GOOD_SHADER;
  lines[22] = "600";
  std::string many;
  // Each value takes five characters with its space, so the line is 3000 long. The values lie far
  // beyond the seven symbols, yet reading accepts them.
  for (int i = 0; i < 600; ++i) many += std::to_string(1000 + i) + " ";
  lines[23] = many;
  lines[24] = "# nothing";
  s = load_text(join(lines));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->arg_count, 600);
  EXPECT_EQ(s->args[599], 1599);
  EXPECT_EQ(s->args[205], 1205);
  slo_free_shader(s);
}

TEST_F(ReaderWorld, OperatorNameTableNeverOverflows) {
  // Keeps everything up to the arguments and drops the four ops; the definition line then
  // announces the 300 ops added below, each with a name of its own.
  std::vector<std::string> lines(GOOD_SHADER.begin(), GOOD_SHADER.begin() + 25);
  lines[2] = "many 1 0 0 0 300 0 0 0 0 0 13";
  for (int i = 0; i < 300; ++i) lines.push_back("_op" + std::to_string(i) + "\t0 0");
  EXPECT_EQ(load_text(join(lines)), nullptr);
  EXPECT_STREQ(slo_last_error().message, "too many operator names");
  // The 256 names that fit stay; known names still intern.
  EXPECT_NE(slo_intern_op_name("_op0"), nullptr);
  // _op0 to _op250 are 251 names, which leaves five of the 256 places for names that were in the
  // table before this load.
  EXPECT_NE(slo_intern_op_name("_op250"), nullptr);
  EXPECT_EQ(slo_intern_op_name("_brand_new"), nullptr);
}

TEST_F(ReaderWorld, FoundByNameAlongTheSearchPath) {
  write_file("shaders/plastic.slo", join(GOOD_SHADER, "\r\n"));
  // The file holds C\:\shaders: the backslash before the colon keeps the drive's colon from ending
  // the path entry. The first entry, "nowhere", does not exist, so the search must go on past it.
  write_file("rendermn.ini", "/shaderpath nowhere:&:C\\:\\shaders\r\n");
  expect_named_load("plastic", "plastic");
  EXPECT_EQ(slo_read_shader("metal", nullptr), nullptr);
}

TEST_F(ReaderWorld, FoundThroughTheNameMapAndShortening) {
  // The file name is the first eight letters of the name asked for. The loaded shader is still
  // called "plastic", because its name comes from the definition line and not from the file.
  write_file("AVERYLON.SLO", join(GOOD_SHADER));
  expect_named_load("averylongshadername", "plastic");

  write_file("rendfile.map", "wood_grain.slo WG.SLO\n");
  write_file("WG.SLO", join(with_line(2, "wood 1 0 0 0 4 0 0 0 0 0 13")));
  // The load above has already searched by name, so the map must be reset for the newly written
  // file to count.
  name_map_reset();
  expect_named_load("wood_grain", "wood");
}

TEST_F(ReaderWorld, FoundInsideALibrary) {
  std::string member = join(with_line(2, "glass 1 0 0 0 4 0 0 0 0 0 13"));
  // The junk member comes first, so the load succeeds only if reading starts at the member named
  // after the dot and not at the front of the library.
  write_file("std.slb", make_library({{"metal", "junk\n"}, {"glass", member}}));
  expect_named_load("std.glass", "glass");
  EXPECT_EQ(slo_read_shader("std.wood", nullptr), nullptr);
}

TEST_F(ReaderWorld, OutOfMemoryEndsTheProgram) {
  write_file("t.slo", join(GOOD_SHADER));
  // The block runs in a child process, so neither the forced allocation failure nor the exit
  // touches the other tests. The last argument is a regular expression matched against the child's
  // error output, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        slo_fail_allocation_after(2);
        DosStream* file = dos_fopen("C:\\t.slo", "rb");
        slo_read_shader("t", file);
      },
      ::testing::ExitedWithCode(1), "slo_GetStrings: out of memory \\(20 bytes for shader strings\\)");
}
