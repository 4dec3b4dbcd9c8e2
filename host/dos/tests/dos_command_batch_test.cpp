// Batch files: arguments, IF ERRORLEVEL, labels, ECHO.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(DosCommands, BatchFileWithArguments) {
  write_host("c/RUN.BAT",
             "@ECHO OFF\r\n"
             "REM arguments %1 and %2\r\n"
             "ECHO first=%1 second=%2 self=%0 pct=100%%\r\n"
             "C:\\UTILS\\RPJET %2 -x 3 > OUT.TXT\r\n"
             "IF ERRORLEVEL 3 ECHO level three\r\n"
             "IF NOT ERRORLEVEL 3 ECHO wrong\r\n"
             "IF \"%1\"==\"a;b\" GOTO SKIP\r\n"
             "ECHO not skipped\r\n"
             ":SKIP\r\n"
             "CD SUB\r\n"
             "ECHO.\r\n"
             "SHIFT\r\n"
             "ECHO shifted=%1\r\n");
  // Made before the run because the batch file's CD SUB needs it; OUT.TXT and LOG.TXT still land
  // in the root, since both are named before that CD.
  ASSERT_TRUE(dos_mkdir("C:\\SUB"));
  EXPECT_EQ(dos_command("run a;b $(x) > LOG.TXT"), 0);
  // %0 is the name as typed. Exit code 3 meets ERRORLEVEL 3, so "wrong" stays out; the empty line
  // comes from ECHO. and SHIFT moves the old %2 into %1.
  EXPECT_EQ(read_host("c/LOG.TXT"),
            "first=a;b second=$(x) self=run pct=100%\r\nlevel three\r\n\r\nshifted=$(x)\r\n");
  // The argument must reach the program literally, with no host shell expanding $(x).
  EXPECT_NE(read_host("c/OUT.TXT").find("arg=$(x)\n"), std::string::npos);
  // Drive 2 is C:. A CD inside a batch file outlasts it.
  EXPECT_EQ(dos_get_cwd(2), "SUB");
}

// IF ERRORLEVEL n holds for every exit code of n or more; GOTO finds its
// label whatever the case of either.
TEST_F(DosCommands, ErrorLevelAndLabelRules) {
  // 200 also catches an exit code read as a signed byte: it would become -56 and fail ERRORLEVEL
  // 1.
  struct Row { int code; const char* condition; bool holds; } rows[] = {
      {3, "IF ERRORLEVEL 3", true},      {7, "IF ERRORLEVEL 3", true},
      {200, "IF ERRORLEVEL 1", true},    {2, "IF ERRORLEVEL 3", false},
      {0, "IF ERRORLEVEL 0", true},      {0, "IF ERRORLEVEL 1", false},
      {5, "if errorlevel 4", true},      {5, "IF NOT ERRORLEVEL 6", true},
      {6, "IF NOT ERRORLEVEL 6", false}, {9, "IF NOT ERRORLEVEL 2", false},
  };
  for (const Row& r : rows) {
    // The program's own output goes to NUL, leaving just the ECHO lines in the log.
    write_host("c/LEVEL.BAT", std::string("@ECHO OFF\r\nC:\\UTILS\\RPJET -x ") + std::to_string(r.code) +
                                  " > NUL\r\n" + r.condition + " ECHO holds\r\nECHO end\r\n");
    EXPECT_EQ(dos_command("LEVEL > LOG.TXT"), 0) << r.code << " " << r.condition;
    EXPECT_EQ(read_host("c/LOG.TXT"), r.holds ? "holds\r\nend\r\n" : "end\r\n") << r.code << " " << r.condition;
  }
  // The last label also has leading blanks and a trailing word, neither of which may stop the
  // match.
  struct Jump { const char* go; const char* label; } jumps[] = {
      {"GOTO SKIP", ":skip"}, {"goto skip", ":SKIP"}, {"GoTo :Skip", ":sKIP"}, {"GOTO later", "  :Later extra"},
  };
  for (const Jump& j : jumps) {
    write_host("c/JUMP.BAT", std::string("@ECHO OFF\r\n") + j.go + "\r\nECHO not skipped\r\n" + j.label +
                                 "\r\nECHO after\r\n");
    EXPECT_EQ(dos_command("JUMP > LOG.TXT"), 0) << j.go;
    EXPECT_EQ(read_host("c/LOG.TXT"), "after\r\n") << j.go << " to " << j.label;
  }
}

TEST_F(DosCommands, BatchEchoesItsLinesUntilEchoOff) {
  write_host("c/ECHOES.BAT", "ECHO hi\r\n@ECHO OFF\r\nECHO quiet\r\n");
  EXPECT_EQ(dos_command("ECHOES > LOG.TXT"), 0);
  // The first line is echoed behind the prompt, into the same redirected log; @ hides the ECHO OFF
  // line itself.
  EXPECT_EQ(read_host("c/LOG.TXT"), "C:\\>ECHO hi\r\nhi\r\nquiet\r\n");
  // The echo state is kept between command lines, so it is left on for what runs next.
  EXPECT_EQ(dos_command("ECHO ON"), 0);
}

}  // namespace
