// SHADFORM: data form names, golden data forms and reports, the limits.
#include <gtest/gtest.h>

#include "render/tests/render_fixture.h"
#include "render/tests/shader_text.h"
#include "render/shadform.h"

namespace {

// A surface shader with a name parameter and one parameter of each kind.
std::string plastic_shader(const std::string& description = "Plastic surface") {
  // The args list is read in runs chosen by the ops. "_assign 2 0" takes two args from position 0,
  // symbols 0 and 8, so Name gets s_desc, whose value 0 picks the description from the strings.
  // "_assign 2 2" takes symbols 1 and 9 and gives Ka the constant "1". Inserting a symbol means
  // renumbering these args.
  return shader_text("plastic", 13, {description, "rgb", "current", "map.tx"}, {"1", "0.5"},
                     {
                         {"Name", 6, 5, 0, 0, 3, 1, 1},
                         {"Ka", 4, 5, 0, 0, 3, 1, 2},
                         {"Kd", 4, 5, 0, 0, 3, 0, 0},
                         {"specularcolor", 3, 5, 1, 0, 3, 0, 0},
                         {"from", 2, 5, 2, 0, 2, 0, 0},
                         {"texname", 6, 5, 0, 0, 3, 0, 0},
                         {"SwapST", 4, 5, 0, 0, 3, 0, 0},
                         {"mtx", 10, 5, 0, 0, 3, 0, 0},
                         {"s_desc", 6, 2, 0, 0, 3, 0, 0},
                         {"c_one", 4, 2, 0, 0, 3, 0, 0},
                     },
                     {0, 8, 1, 9}, {"_assign 2 0", "_assign 2 2"});
}

// Expected forms are written with bare line feeds and converted here, because the forms on disk
// end their lines in CR LF. Text passed in must not hold CR LF already, or the CR would be
// doubled.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// `count` scalar parameters p1..pN, plus extra ones given.
std::string many_shader(int count, const std::vector<ShaderSymbolLine>& extra = {}) {
  std::vector<ShaderSymbolLine> symbols;
  for (int i = 1; i <= count; ++i) symbols.push_back({"p" + std::to_string(i), 4, 5, 0, 0, 3, 0, 0});
  // Extras follow the numbered parameters, so with count 19 the first extra is parameter 20.
  symbols.insert(symbols.end(), extra.begin(), extra.end());
  return shader_text("many", 15, {}, {}, symbols, {}, {});
}

// Runs SHADFORM on files written under root. run returns the report and leaves the exit status in
// status, which the next run overwrites, so a test checks it before running again.
class ShadformWorld : public RenderWorld {
 protected:
  int status = 0;

  std::string run(std::vector<std::string> args) { return run_program(shadform_run, std::move(args), &status); }
};

// Expected at the end of a run that went through all its arguments, even when no form came out. A
// run ended by a bad name lacks it.
const char* const REMINDER = "Remember to copy *.DFI to your \\ZB\\3D directory.\n";

}  // namespace

// A form name is the first two characters of the typed name, then up to six from the description,
// in capitals and without blanks. With a comma, up to four come from before it, and the character
// right after it is passed over: "Wood,dark" gives WOOD and AR, "Wood, dark oak" gives WOOD and
// DA. A typed name of fewer than two characters, or one starting with a digit as in "9lives", is
// replaced by LK.
TEST(ShadformName, Table) {
  struct Case {
    const char* typed;
    const char* description;
    const char* name;
  } cases[] = {
      {"plastic", "Plastic surface", "PLPLASTI"},
      {"plastic", "Wood, dark oak", "PLWOODDA"},
      {"glass", "Glass,", "GLGLAS"},
      {"ab", "AB, cdefgh", "ABABCDEF"},
      {"wo", "Wood,dark", "WOWOODAR"},
      {"9lives", "x", "LKX"},
      {"p", "x", "LKX"},
      {"", "", "LK"},
      {"Pl", "(none)", "PL(NONE)"},
      {"pl", "a b c", "PLABC"},
      {"pl", "Ab,", "PLAB"},
      {"pl", "  ,  x y z w v u", "PLXYZWVU"},
      // Characters a file name cannot hold are left out.
      {"pl", "../../etc/x", "PLETCX"},
      {"pl", "a\\b:c*d?e", "PLABCDE"},
      {"pl", "C:\\.., \\..\\X", "PLCX"},
      {"pl", "\"<>|+=;[].\t\x01", "PL"},
      // A device name is no file: the form would go to the device.
      {"co", "n", "CON_"},
      {"lp", "T1", "LPT1_"},
      {"lpt", "t 3", "LPT3_"},
      {"pr", "N", "PRN_"},
      {"au", "x", "AUX_"},
      {"nu", "l", "NUL_"},
      {"co", "M, 4", "COM4_"},
      {"cl", "ock$", "CLOCK$_"},
      {"co", "m5", "COM5"},
      {"lp", "t1x", "LPT1X"},
      {"co", "nsole", "CONSOLE"},
      // Bytes above 127 are file name characters and stay.
      {"hb", "\xD6lfarbe", "HB\xD6LFARB"},
      {"pl", "caf\xE9 noir, x", "PLCAF\xE9X"},
  };
  for (const Case& c : cases) EXPECT_EQ(shadform_form_name(c.typed, c.description), c.name) << c.description;
}

TEST_F(ShadformWorld, GoldenDataFormAndReport) {
  write_file("plastic.slo", plastic_shader());
  std::string report = run({"plastic.slo"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(report, std::string("Shader name:    plastic\n"
                                "Description:    Plastic surface\n"
                                "Data Form name: PLPLASTI.DFI\n"
                                "Shader type:    surface\n"
                                "\n") + REMINDER);
  // A kept parameter takes five lines: its label, its row with 1, its row with 22, and two numbers
  // that follow its type, such as 10 and 131 for a scalar or 25 and 130 for a color. Rows start at
  // 5 and count kept parameters alone, so Ka has row 5 although it is the second parameter. Name,
  // SwapST and mtx leave no lines.
  EXPECT_EQ(read_file("PLPLASTI.DFI"), crlf("PLPLASTI\n133\nplastic: Plastic surface\n3 1\n4 1\n80\n0\n"
                                            "Ka: Ambient\n5 1\n5 22\n10\n131\n"
                                            "Kd: Diffuse\n6 1\n6 22\n10\n131\n"
                                            "specularcolor\n7 1\n7 22\n25\n130\n"
                                            "from\n8 1\n8 22\n30\n129\n"
                                            "texname\n9 1\n9 22\n59\n132\n"));
}

TEST_F(ShadformWorld, VerboseOnlyForShadersNamedAfterTheSwitch) {
  write_file("plastic.slo", plastic_shader());
  write_file("many.slo", many_shader(1));
  // Arguments take effect from left to right: many is reported before -V and gets no parameter
  // lines, plastic after it gets them. The switch works in either case, as other tests pass -v,
  // and -x leaves no trace in the report.
  std::string report = run({"many", "-V", "plastic", "-x"});
  EXPECT_EQ(report, std::string("Shader name:    many\n"
                                "Data Form name: many.DFI\n"
                                "Shader type:    displacement\n"
                                "\n"
                                "Shader name:    plastic\n"
                                "Description:    Plastic surface\n"
                                "Data Form name: PLPLASTI.DFI\n"
                                "Shader type:    surface\n"
                                "  parameter #1: \"Name\" is type string.  *** parameter skipped (obscure) ***\n"
                                "  parameter #2: \"Ka\" is type scalar.\n"
                                "  parameter #3: \"Kd\" is type scalar.\n"
                                "  parameter #4: \"specularcolor\" is type color.\n"
                                "  parameter #5: \"from\" is type point.\n"
                                "  parameter #6: \"texname\" is type string.\n"
                                "  parameter #7: \"SwapST\" is type scalar.  *** parameter skipped (obscure) ***\n"
                                "  parameter #8: \"mtx\" is type unknown type.  *** parameter skipped (unknown type) ***\n"
                                "\n") + REMINDER);
  // Without a name parameter the typed name names the form and the title
  // is the shader's name alone.
  EXPECT_EQ(read_file("many.DFI"), crlf("many\n135\nmany\n3 1\n4 1\n80\n0\np1\n5 1\n5 22\n10\n131\n"));
}

TEST_F(ShadformWorld, NineteenDataFieldsAtMost) {
  write_file("many.slo", many_shader(25));
  std::string report = run({"-v", "many"});
  EXPECT_NE(report.find("  parameter #19: \"p19\" is type scalar.\n"
                        "  parameter #20: \"p20\" is type scalar.  *** parameter skipped (DFI limit) ***\n"),
            std::string::npos);
  EXPECT_NE(report.find("  parameter #25: \"p25\" is type scalar.  *** parameter skipped (DFI limit) ***\n"
                        "Warning: Some shader parameters had to be skipped;\n"
                        "         data forms can only have 20 fields.\n\n"),
            std::string::npos);
  std::string form = read_file("many.DFI");
  EXPECT_NE(form.find("p19\r\n23 1\r\n23 22\r\n10\r\n131\r\n"), std::string::npos);
  EXPECT_EQ(form.find("p20"), std::string::npos);
  std::string expected = "many\n135\nmany\n3 1\n4 1\n80\n0\n";
  for (int i = 1; i <= 19; ++i) {
    // The first parameter sits on row 5 and the nineteenth on row 23.
    std::string row = std::to_string(4 + i);
    expected += "p" + std::to_string(i) + "\n" + row + " 1\n" + row + " 22\n10\n131\n";
  }
  EXPECT_EQ(form, crlf(expected));
}

TEST_F(ShadformWorld, SkipOrderObscureThenLimitThenType) {
  // p1 to p19 fill the form, so both extras come too late for a field. TScale is still called
  // obscure, which puts that test before the limit; mtx is blamed on the limit, which puts the
  // limit before the type.
  write_file("many.slo", many_shader(19, {{"TScale", 4, 5, 0, 0, 3, 0, 0}, {"mtx", 10, 5, 0, 0, 3, 0, 0}}));
  std::string report = run({"-v", "many"});
  EXPECT_NE(report.find("\"TScale\" is type scalar.  *** parameter skipped (obscure) ***\n"), std::string::npos);
  EXPECT_NE(report.find("\"mtx\" is type unknown type.  *** parameter skipped (DFI limit) ***\n"), std::string::npos);
  EXPECT_NE(report.find("Warning: Some shader parameters"), std::string::npos);

  // With three parameters there is room, so mtx falls through to the type reason, and the warning,
  // which belongs to the limit, must stay away.
  write_file("many.slo", many_shader(3, {{"mtx", 10, 5, 0, 0, 3, 0, 0}}));
  report = run({"-v", "many"});
  EXPECT_NE(report.find("\"mtx\" is type unknown type.  *** parameter skipped (unknown type) ***\n"), std::string::npos);
  EXPECT_EQ(report.find("Warning"), std::string::npos);
}

TEST_F(ShadformWorld, OtherShaderTypesGiveNothing) {
  // Type codes 17 and 12 make no form. Even with -v no line names these shaders, and the run still
  // counts as a success.
  write_file("imager.slo", shader_text("imager", 17, {}, {}, {}, {}, {}));
  write_file("odd.slo", shader_text("odd", 12, {}, {}, {}, {}, {}));
  EXPECT_EQ(run({"-v", "imager", "odd"}), REMINDER);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(root / "imager.DFI"));
}

TEST_F(ShadformWorld, NotFoundGoesOn) {
  write_file("many.slo", many_shader(1));
  // The file exists but its first line is not a shader_obj header, so it gets the same message as
  // a missing file.
  write_file("broken.slo", "broken 1 2 3\n");
  EXPECT_EQ(run({"nothere", "broken", "many"}),
            std::string("Shader \"nothere\" not found.\nShader \"broken\" not found.\n") +
                "Shader name:    many\nData Form name: many.DFI\nShader type:    displacement\n\n" + REMINDER);
  EXPECT_EQ(status, 0);
}

TEST_F(ShadformWorld, DirectoryInTheNameEndsTheRun) {
  write_file("many.slo", many_shader(1));
  // The shader exists under sub, so "sub\many" is refused for its spelling and not because the
  // file is missing.
  write_file("sub/many.slo", many_shader(1));
  for (const char* bad : {"sub\\many", "c:many", "sub/x\\many"}) {
    std::filesystem::remove(root / "many.DFI");
    // many stands on both sides of the bad name: the first one must be reported, the second must
    // not be reached.
    std::string report = run({"many", bad, "many"});
    EXPECT_EQ(status, 1) << bad;
    EXPECT_EQ(report, "Shader name:    many\nData Form name: many.DFI\nShader type:    displacement\n\n"
                      "Filenames must not have drive or path specifiers.\n")
        << bad;
    EXPECT_TRUE(std::filesystem::exists(root / "many.DFI")) << bad;  // forms already written stay
  }
  // A '/' after the first '.' is cut off with the extension.
  run({"many.x/y"});
  EXPECT_EQ(status, 0);
}

TEST_F(ShadformWorld, DescriptionShapesTheNameAndIsBounded) {
  write_file("plastic.slo", plastic_shader("Wood, dark oak"));
  std::string report = run({"plastic"});
  EXPECT_NE(report.find("Data Form name: PLWOODDA.DFI\n"), std::string::npos);
  // rfind with position 0 can match at the very start only, so this checks how the file begins
  // without fixing the rest.
  EXPECT_EQ(read_file("PLWOODDA.DFI").rfind("PLWOODDA\r\n133\r\nplastic: Wood, dark oak\r\n3 1\r\n", 0), 0u);

  // A description that tries to leave the directory names a plain file.
  write_file("plastic.slo", plastic_shader("../..\\x"));
  report = run({"plastic"});
  EXPECT_NE(report.find("Data Form name: PLX.DFI\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(root / "PLX.DFI"));

  // Longer than the limit of 103 characters, to which the description is cut in the report and in
  // the form's title alike. The form name uses just six of them.
  std::string long_text(150, 'w');
  write_file("plastic.slo", plastic_shader(long_text));
  report = run({"plastic"});
  EXPECT_NE(report.find("Description:    " + std::string(103, 'w') + "\n"), std::string::npos);
  EXPECT_EQ(read_file("PLWWWWWW.DFI").rfind("PLWWWWWW\r\n133\r\nplastic: " + std::string(103, 'w') + "\r\n3 1\r\n", 0), 0u);
}

TEST_F(ShadformWorld, DescriptionNamingADeviceStillGivesAFile) {
  // "lpt" gives LP and the description T1, together the device name LPT1, so an underscore is
  // added. The args 0 and 1 assign symbol s, the string "T1", to Name.
  write_file("lpt.slo", shader_text("lpt", 13, {"T1"}, {}, {{"Name", 6, 5, 0, 0, 3, 1, 1}, {"s", 6, 2, 0, 0, 3, 0, 0}},
                                    {0, 1}, {"_assign 2 0"}));
  std::string report = run({"lpt"});
  EXPECT_EQ(status, 0);
  EXPECT_NE(report.find("Data Form name: LPT1_.DFI\n"), std::string::npos);
  // The underscore is part of the name inside the form as well. Name, the one parameter, is
  // skipped, so the form ends after its head.
  EXPECT_EQ(read_file("LPT1_.DFI"), crlf("LPT1_\n133\nlpt: T1\n3 1\n4 1\n80\n0\n"));
}

TEST_F(ShadformWorld, NameParameterWithoutDefault) {
  std::string text = plastic_shader();
  // Clears has_default by replacing 16 characters with 16. init_op still points at op 1, so the
  // missing default is due to the flag alone.
  text.replace(text.find("Name 6 5 0 0 3 1"), 16, "Name 6 5 0 0 3 0");
  write_file("plastic.slo", text);
  std::string report = run({"plastic"});
  EXPECT_NE(report.find("Description:    (none)\nData Form name: PL(NONE).DFI\n"), std::string::npos);
  EXPECT_EQ(read_file("PL(NONE).DFI").rfind("PL(NONE)\r\n133\r\nplastic: (none)\r\n3 1\r\n", 0), 0u);
}

TEST_F(ShadformWorld, UnwritableFormFails) {
  // Found through the name map; the form takes the typed name, which DOS refuses.
  write_file("many.slo", many_shader(1));
  // The key holds the extension although the typed name does not, so .slo is added before the map
  // is asked. many.slo has no Name parameter, which is why the typed name becomes the form name.
  write_file("rendfile.map", "odd+name.slo many.slo\n");
  std::string report = run({"odd+name"});
  EXPECT_NE(report.find("Cannot create odd+name.DFI.\n"), std::string::npos) << report;
  EXPECT_EQ(status, 1);
}

// Shaders found through a '/' directory, under a name longer than DOS takes,
// or named with bytes above 127: each form lands in the current directory
// under the name built from the typed name and the description.
TEST_F(ShadformWorld, FormsForNamesAsUsersTypeThem) {
  // The report can show a longer name than the disk holds, as with longshadername.DFI and
  // longshad.DFI, so the two are given separately. SU in the first rows comes from the typed name
  // with its directory, "sub/...".
  struct Row {
    const char* what;
    const char* shader_file;
    std::string shader;
    const char* typed;
    const char* report_name;  // after "Data Form name: "
    const char* form_file;    // host name in the current directory
    const char* form_head;
  } rows[] = {
      {"a '/' reads through its directory", "sub/plastic.slo", plastic_shader(), "sub/plastic",
       "SUPLASTI.DFI", "SUPLASTI.DFI", "SUPLASTI\r\n133\r\nplastic: Plastic surface\r\n3 1\r\n"},
      {"two directories and an extension", "sub/deep/plastic.slo", plastic_shader("Wood, dark oak"),
       "sub/deep/plastic.slo", "SUWOODDA.DFI", "SUWOODDA.DFI", "SUWOODDA\r\n133\r\nplastic: Wood, dark oak\r\n"},
      {"no Name parameter, through a directory", "sub/many.slo", many_shader(1), "sub/many", "many.DFI",
       "many.DFI", "many\r\n135\r\nmany\r\n3 1\r\n"},
      {"a long name is cut as DOS cuts it", "longshad.slo", many_shader(2), "longshadername",
       "longshadername.DFI", "longshad.DFI", "longshadername\r\n135\r\nmany\r\n3 1\r\n4 1\r\n80\r\n0\r\np1\r\n"},
      {"bytes above 127 stay", "hb.slo", plastic_shader("\xD6lfarbe"), "hb", "HB\xD6LFARB.DFI",
       "HB\xD6LFARB.DFI", "HB\xD6LFARB\r\n133\r\nplastic: \xD6lfarbe\r\n"},
  };
  for (const Row& r : rows) {
    // Starts each row with an empty directory, so that a form from an earlier row cannot be found
    // by the walk below.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    write_file(r.shader_file, r.shader);
    std::string report = run({r.typed});
    EXPECT_EQ(status, 0) << r.what;
    EXPECT_NE(report.find(std::string("Data Form name: ") + r.report_name + "\n"), std::string::npos)
        << r.what << "\n" << report;
    EXPECT_NE(report.find(REMINDER), std::string::npos) << r.what;
    EXPECT_EQ(read_file(r.form_file).rfind(r.form_head, 0), 0u) << r.what;
    std::vector<std::string> forms;
    // Walks the subdirectories too, so a form written beside its shader in sub would show up as an
    // extra entry.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.path().extension() == ".DFI") forms.push_back(entry.path().lexically_relative(root).string());
    EXPECT_EQ(forms, std::vector<std::string>{r.form_file}) << r.what;
  }
}

// A disk that fills anywhere in a form: "Cannot write", no reminder, exit
// status 1, and under the form's name the older form as it was or nothing.
TEST_F(ShadformWorld, AFullDiskLeavesNoCutForm) {
  write_file("plastic.slo", plastic_shader());
  run({"plastic"});
  const std::string whole = read_file("PLPLASTI.DFI");
  ASSERT_FALSE(whole.empty());
  const std::string report_head = "Shader name:    plastic\nDescription:    Plastic surface\n"
                                  "Data Form name: PLPLASTI.DFI\nShader type:    surface\n";
  for (bool with_old : {false, true})
    for (long long budget : {0LL, 1LL, static_cast<long long>(whole.size() / 2), static_cast<long long>(whole.size()) - 1}) {
      SCOPED_TRACE(testing::Message() << "old " << with_old << " budget " << budget);
      if (with_old) write_file("PLPLASTI.DFI", "an older form\r\n");
      else std::filesystem::remove(root / "PLPLASTI.DFI");
      const auto before = root_names();
      const std::string report = run_on_full_disk(shadform_run, {"plastic"}, &status, budget);
      EXPECT_EQ(report, report_head + "Cannot write PLPLASTI.DFI.\n\n");
      EXPECT_EQ(status, 1);
      if (with_old) EXPECT_EQ(read_file("PLPLASTI.DFI"), "an older form\r\n");
      else EXPECT_FALSE(std::filesystem::exists(root / "PLPLASTI.DFI"));
      // The same names as before the run, so no partly written file is left under another name
      // either.
      EXPECT_EQ(root_names(), before);
    }
  // One byte more than the last failing budget is enough, so the failures come from the size
  // alone. The older form left by the last case must be replaced.
  EXPECT_EQ(run_on_full_disk(shadform_run, {"plastic"}, &status, static_cast<long long>(whole.size())),
            report_head + "\n" + REMINDER);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("PLPLASTI.DFI"), whole);
}
