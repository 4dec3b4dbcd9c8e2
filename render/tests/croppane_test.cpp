// CROPPANE: the panel's crop window, the rewritten scene bytes, refusals.
#include <gtest/gtest.h>

#include "render/croppane.h"
#include "render/tests/render_fixture.h"

namespace {

// Calls croppane_run inside the test process on scenes written to the scratch drive, then compares
// the report, the status and the bytes of the scene left behind. The window arithmetic is tested
// apart, through croppane_window_text and without files. The other tests follow one path:
// write_file puts the scene in place, run or run_full calls the entry and sets `status`, and
// read_file fetches the result. A successful run changes the scene, so a test that needs the old
// bytes again has to write them again.
class CroppaneWorld : public RenderWorld {
 protected:
  int status = 0;

  // The entry gets `args` without a program name in front, so the scene is argv[0] and a full
  // command line has argc 4.
  std::string run(std::vector<std::string> args) { return run_program(croppane_run, std::move(args), &status); }

  std::string run_full(std::vector<std::string> args, int budget) {
    return run_on_full_disk(croppane_run, std::move(args), &status, budget);
  }
};

}  // namespace

TEST(CroppaneWindow, Table) {
  struct Case {
    int columns, rows, panel;
    const char* text;
  } cases[] = {
      {2, 2, 1, "CropWindow 0.500 1.000 0.500 1.000"},
      {2, 2, 2, "CropWindow 0.000 0.500 0.500 1.000"},
      {2, 2, 3, "CropWindow 0.500 1.000 0.000 0.500"},
      {2, 2, 4, "CropWindow 0.000 0.500 0.000 0.500"},
      {3, 1, 2, "CropWindow 0.333 0.667 0.000 1.000"},
      {1, 1, 1, "CropWindow 0.000 1.000 0.000 1.000"},
      {1, 3, 1, "CropWindow 0.000 1.000 0.667 1.000"},
      {4, 3, 12, "CropWindow 0.000 0.250 0.000 0.333"},
  };
  for (const Case& c : cases) EXPECT_EQ(croppane_window_text(c.columns, c.rows, c.panel), c.text);
}

TEST_F(CroppaneWorld, RewritesTheLineWhole) {
  struct Case {
    const char* what;
    // The binary case passes its lengths because a plain literal would end at the zero byte. Its
    // 0x1A, the DOS end-of-file mark, must not cut off the tail.
    std::string before, after;
  } cases[] = {
      {"LF", "Display \"x\"\nCropWindow 0.000 1.000 0.000 1.000\nWorldBegin\n",
       "Display \"x\"\nCropWindow 0.500 1.000 0.500 1.000\nWorldBegin\n"},
      {"CR LF", "Display \"x\"\r\nCropWindow 0.000 1.000 0.000 1.000\r\nWorldBegin\r\n",
       "Display \"x\"\r\nCropWindow 0.500 1.000 0.500 1.000\r\nWorldBegin\r\n"},
      {"shorter old line", "A\r\nCropWindow 0 1 0 1\r\nB\r\n", "A\r\nCropWindow 0.500 1.000 0.500 1.000\r\nB\r\n"},
      {"longer old line", "CropWindow 0.00000 1.00000 0.00000 1.00000 # whole frame\nB\n",
       "CropWindow 0.500 1.000 0.500 1.000\nB\n"},
      {"last line without end", "A\nCropWindow 0 1 0 1", "A\nCropWindow 0.500 1.000 0.500 1.000"},
      {"CR line ends alone", "CropWindow 0 1 0 1\rWorldBegin\rWorldEnd\r",
       "CropWindow 0.500 1.000 0.500 1.000\rWorldBegin\rWorldEnd\r"},
      {"only the first", "CropWindow 1\nCropWindow 2\n", "CropWindow 0.500 1.000 0.500 1.000\nCropWindow 2\n"},
      {"not at the line start", "  CropWindow 0 1 0 1\n# CropWindow\nCropWindow\n",
       "  CropWindow 0 1 0 1\n# CropWindow\nCropWindow 0.500 1.000 0.500 1.000\n"},
      {"binary bytes around", std::string("\x00\xff\r\n", 4) + "CropWindow 0 1 0 1\n" + std::string("\x1a\x00z", 3),
       std::string("\x00\xff\r\n", 4) + "CropWindow 0.500 1.000 0.500 1.000\n" + std::string("\x1a\x00z", 3)},
  };
  for (const Case& c : cases) {
    write_file("scene.rib", c.before);
    EXPECT_EQ(run({"C:\\scene.rib", "2", "2", "1"}), "Panel 1 of 4.\n") << c.what;
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(read_file("scene.rib"), c.after) << c.what;
  }
}

TEST_F(CroppaneWorld, SceneWithoutCropWindowIsLeftAlone) {
  // The only CropWindow here is indented, and the word counts just at the start of a line.
  const std::string scene = "Display \"x\"\r\nWorldBegin\r\n  CropWindow 0 1 0 1\r\n";
  write_file("scene.rib", scene);
  std::string report = run({"scene.rib", "3", "1", "2"});
  EXPECT_EQ(report.substr(0, 14), "Panel 2 of 3.\n");
  EXPECT_NE(status, 0);
  EXPECT_EQ(read_file("scene.rib"), scene);
}

TEST_F(CroppaneWorld, BadCommandLinesAreRefused) {
  const std::string scene = "CropWindow 0.000 1.000 0.000 1.000\n";
  write_file("scene.rib", scene);
  // Covers too few arguments, zero and negative counts, a word for a number, and panels outside 1
  // to columns times rows. The last grid would have 9,999,800,001 panels, more than a 32-bit int
  // holds.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"scene.rib"}, {"scene.rib", "2", "2"}, {"scene.rib", "0", "2", "1"}, {"scene.rib", "2", "0", "1"},
      {"scene.rib", "-2", "2", "1"}, {"scene.rib", "2", "2", "0"}, {"scene.rib", "2", "2", "5"},
      {"scene.rib", "2", "2", "-1"}, {"scene.rib", "two", "2", "1"}, {"scene.rib", "99999", "99999", "1"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string report = run(args);
    EXPECT_EQ(report.rfind("Usage: croppane", 0), 0u) << args.size();
    EXPECT_NE(status, 0);
    EXPECT_EQ(read_file("scene.rib"), scene);
  }
  run({"scene.rib", "2", "2", "1 extra"});  // numbers read as "%d" reads them
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("scene.rib"), "CropWindow 0.500 1.000 0.500 1.000\n");
  std::string report = run({"missing.rib", "2", "2", "1"});
  EXPECT_NE(status, 0);
  EXPECT_EQ(report, "Panel 1 of 4.\nCannot open missing.rib.\n");
}

// A disk that fills at any byte of the rewrite: "Cannot write", and the
// scene byte for byte as it was (its tail not lost), with nothing beside it.
TEST_F(CroppaneWorld, AFullDiskLeavesTheSceneAsItWas) {
  const std::string scene = "Display \"x\"\r\nCropWindow 0 1 0 1\r\nWorldBegin\r\nSphere 1 -1 1 360\r\nWorldEnd\r\n";
  const std::string after = "Display \"x\"\r\nCropWindow 0.500 1.000 0.500 1.000\r\nWorldBegin\r\nSphere 1 -1 1 360\r\nWorldEnd\r\n";
  // `after` is 90 bytes long. Written front to back, it runs out of room before the first byte,
  // after it, inside the new CropWindow line (bytes 14 to 49) and one byte before the end.
  for (int budget : {0, 1, 20, static_cast<int>(after.size()) - 1}) {
    write_file("scene.rib", scene);
    EXPECT_EQ(run_full({"scene.rib", "2", "2", "1"}, budget), "Panel 1 of 4.\nCannot write scene.rib.\n") << budget;
    EXPECT_NE(status, 0);
    EXPECT_EQ(read_file("scene.rib"), scene) << budget;
    // REPORT.TXT comes from the fixture; a temporary file left by the failed rewrite would show up
    // as a third name.
    EXPECT_EQ(root_names(), (std::vector<std::string>{"REPORT.TXT", "scene.rib"})) << budget;
  }
  // Exactly 90 bytes are enough, so the rewrite has room to write the new scene only once.
  EXPECT_EQ(run_full({"scene.rib", "2", "2", "1"}, static_cast<int>(after.size())), "Panel 1 of 4.\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("scene.rib"), after);
}
