// The command processor: splitting, redirection, internal commands, batch
// files and child programs, on a temporary drive map.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "dos.h"
#include "dos_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(DosSplit, WordsStayWords) {
  struct { const char* line; std::vector<std::string> words; } cases[] = {
    {"prog a;b $(x) ..\\..\\etc", {"prog", "a;b", "$(x)", "..\\..\\etc"}},
    {"  copy\tA.TXT   B.TXT  ", {"copy", "A.TXT", "B.TXT"}},
    {"x \"two words\" it's", {"x", "two words", "it's"}},
    {"a\"b c\"d", {"ab cd"}},
    {"x `id` | more & y", {"x", "`id`", "|", "more", "&", "y"}},
    {"x \"\"", {"x", ""}},
    {"", {}},
  };
  for (auto& c : cases) EXPECT_EQ(dos_split_command_line(c.line), c.words) << c.line;
}

struct DosCommands : DosWorld {
  std::string bin;
  void SetUp() override {
    DosWorld::SetUp();
    bin = host("bin");
    fs::create_directories(bin);
    fs::create_symlink(DOS_CHILD_PATH, bin + "/rpjet");
    ::setenv("ZB_BIN", bin.c_str(), 1);
    ::unsetenv("ZB_PATH");
    // RPJET.EXE of the installed suite is a DOS file; ours runs in its place.
    write_host("c/UTILS/RPJET.EXE", "MZ\x90");
    fs::create_directories(host("c/TOOLS"));
    fs::copy_file(DOS_CHILD_PATH, host("c/TOOLS/CHILD.EXE"));
  }
  void TearDown() override {
    ::unsetenv("ZB_BIN");
    ::unsetenv("ZB_PATH");
    DosWorld::TearDown();
  }
  // Runs a command with our standard output caught in a string.
  int run_caught(const std::string& line, std::string& caught) {
    fflush(stdout);
    std::string file = host("caught.out");
    int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    int saved = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
    int r = dos_command(line);
    dos_fflush(dos_stdout());
    ::dup2(saved, 1);
    ::close(saved);
    caught = read_host("caught.out");
    return r;
  }
};

TEST_F(DosCommands, ChildWithOutputToNul) {
  std::string out;
  EXPECT_EQ(run_caught("C:\\UTILS\\RPJET -x 0 hello > NUL", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run_caught("C:\\UTILS\\RPJET -x 9 >nul", out), 9);
  EXPECT_EQ(dos_errorlevel(), 9);
  EXPECT_EQ(out, "");
}

TEST_F(DosCommands, ChildSeesTheSameDosWorld) {
  ASSERT_TRUE(dos_mkdir("A:\\WORK"));
  ASSERT_TRUE(dos_chdir("A:\\WORK"));
  ASSERT_TRUE(dos_set_drive(0));
  write_host("a/WORK/CHILD.IN", "line one\r\n");
  ::setenv("ZB_PATH", "C:\\TOOLS;C:\\UTILS", 1);
  EXPECT_EQ(dos_command("rpjet a;b $(x) ..\\..\\etc \"two words\" -x 4 > C:\\OUT.TXT"), 4);
  std::string out = read_host("c/OUT.TXT");
  EXPECT_NE(out.find("argv0=C:\\UTILS\\RPJET.EXE\n"), std::string::npos) << out;
  EXPECT_NE(out.find("arg=a;b\narg=$(x)\narg=..\\..\\etc\narg=two words\n"), std::string::npos) << out;
  EXPECT_NE(out.find("drive=A\ncwd=WORK\n"), std::string::npos) << out;
  EXPECT_NE(out.find("path=C:\\TOOLS;C:\\UTILS\n"), std::string::npos) << out;
  EXPECT_NE(out.find("in=line one\n"), std::string::npos) << out;
  // A host executable in the DOS view runs as it is.
  EXPECT_EQ(dos_command("CHILD -x 2 > C:\\OUT2.TXT"), 2);
  EXPECT_NE(read_host("c/OUT2.TXT").find("argv0=C:\\TOOLS\\CHILD.EXE\n"), std::string::npos);
}

TEST_F(DosCommands, RedirectionOfInputAndAppend) {
  write_host("c/IN.TXT", "alpha\r\nbeta\r\n");
  EXPECT_EQ(dos_command("C:\\UTILS\\RPJET -i < IN.TXT > LOG.TXT"), 0);
  EXPECT_EQ(dos_command("ECHO more>>LOG.TXT"), 0);
  std::string log = read_host("c/LOG.TXT");
  EXPECT_NE(log.find("stdin=alpha\nstdin=beta\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 6), "more\r\n");
  std::string out;
  EXPECT_NE(run_caught("ECHO x > C:\\NODIR\\F.TXT", out), 0);
  EXPECT_NE(run_caught("ECHO x >", out), 0);
  EXPECT_NE(run_caught("ECHO x > a;b", out), 0);
  EXPECT_NE(run_caught("ECHO x > ..\\..\\escape.txt", out), 0);
  EXPECT_FALSE(host_exists("c/a;b"));
  EXPECT_FALSE(host_exists("escape.txt"));
  EXPECT_EQ(run_caught("ECHO x > $(x)", out), 0);
  EXPECT_EQ(read_host("c/$(x)"), "x\r\n");
}

TEST_F(DosCommands, BadCommandOrFileName) {
  std::string out;
  struct { const char* line; } cases[] = {
    {"2DMAKO -I[7A]"}, {"a;b"}, {"$(touch pwned)"}, {"..\\..\\bin\\sh -c id"}, {"/bin/sh"},
    {"C:\\UTILS\\RPJET.TXT"}, {"`id`"},
  };
  for (auto& c : cases) {
    EXPECT_NE(run_caught(c.line, out), 0) << c.line;
    EXPECT_EQ(out, "Bad command or file name\n") << c.line;
  }
  EXPECT_NE(run_caught("NOSUCH > NUL", out), 0);
  EXPECT_EQ(out, "");
  // A DOS binary that is not one of ours cannot run.
  write_host("c/FOREIGN.EXE", "MZ");
  EXPECT_NE(run_caught("FOREIGN", out), 0);
  EXPECT_EQ(out, "Bad command or file name\n");
  EXPECT_EQ(run_caught("ECHO $(touch pwned) `id`;x", out), 0);
  EXPECT_EQ(out, "$(touch pwned) `id`;x\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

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
  ASSERT_TRUE(dos_mkdir("C:\\SUB"));
  EXPECT_EQ(dos_command("run a;b $(x) > LOG.TXT"), 0);
  EXPECT_EQ(read_host("c/LOG.TXT"),
            "first=a;b second=$(x) self=run pct=100%\r\nlevel three\r\n\r\nshifted=$(x)\r\n");
  EXPECT_NE(read_host("c/OUT.TXT").find("arg=$(x)\n"), std::string::npos);
  EXPECT_EQ(dos_get_cwd(2), "SUB");
}

// IF ERRORLEVEL n holds for every exit code of n or more; GOTO finds its
// label whatever the case of either.
TEST_F(DosCommands, ErrorLevelAndLabelRules) {
  struct Row { int code; const char* condition; bool holds; } rows[] = {
      {3, "IF ERRORLEVEL 3", true},      {7, "IF ERRORLEVEL 3", true},
      {200, "IF ERRORLEVEL 1", true},    {2, "IF ERRORLEVEL 3", false},
      {0, "IF ERRORLEVEL 0", true},      {0, "IF ERRORLEVEL 1", false},
      {5, "if errorlevel 4", true},      {5, "IF NOT ERRORLEVEL 6", true},
      {6, "IF NOT ERRORLEVEL 6", false}, {9, "IF NOT ERRORLEVEL 2", false},
  };
  for (const Row& r : rows) {
    write_host("c/LEVEL.BAT", std::string("@ECHO OFF\r\nC:\\UTILS\\RPJET -x ") + std::to_string(r.code) +
                                  " > NUL\r\n" + r.condition + " ECHO holds\r\nECHO end\r\n");
    EXPECT_EQ(dos_command("LEVEL > LOG.TXT"), 0) << r.code << " " << r.condition;
    EXPECT_EQ(read_host("c/LOG.TXT"), r.holds ? "holds\r\nend\r\n" : "end\r\n") << r.code << " " << r.condition;
  }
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
  EXPECT_EQ(read_host("c/LOG.TXT"), "C:\\>ECHO hi\r\nhi\r\nquiet\r\n");
  EXPECT_EQ(dos_command("ECHO ON"), 0);
}

TEST_F(DosCommands, CopyFilesDirectoriesAndPrinter) {
  write_host("c/SRC/A.DAT", "aaa\x1A" "tail");
  write_host("c/SRC/B.DAT", "bb");
  ASSERT_TRUE(dos_mkdir("C:\\DST"));
  std::string out;
  EXPECT_EQ(run_caught("copy C:\\SRC\\A.DAT C:\\DST\\NEW.DAT", out), 0);
  EXPECT_EQ(out, "        1 file(s) copied\n");
  EXPECT_EQ(read_host("c/DST/NEW.DAT"), "aaa\x1A" "tail");
  EXPECT_EQ(run_caught("COPY C:\\SRC\\*.DAT C:\\DST > NUL", out), 0);
  EXPECT_EQ(read_host("c/DST/B.DAT"), "bb");
  EXPECT_EQ(dos_command("copy c:\\src\\b.dat prn > nul"), 0);
  EXPECT_EQ(read_host("printer.out"), "bb");
  EXPECT_NE(dos_command("COPY C:\\SRC\\NONE.DAT C:\\DST > NUL"), 0);
}

TEST_F(DosCommands, CopyReplacesLinksAndKeepsTheOldTargetOnFailure) {
  write_host("c/SRC/A.DAT", "new program");
  write_host("scratch/RASTEPS.EXE", "built program");
  fs::create_symlink(host("scratch/RASTEPS.EXE"), host("c/UTILS/RASTEPS.EXE"));
  std::string out;
  EXPECT_EQ(run_caught("COPY C:\\SRC\\A.DAT C:\\UTILS\\RASTEPS.EXE", out), 0) << out;
  EXPECT_EQ(read_host("scratch/RASTEPS.EXE"), "built program");
  EXPECT_FALSE(fs::is_symlink(host("c/UTILS/RASTEPS.EXE")));
  EXPECT_EQ(read_host("c/UTILS/RASTEPS.EXE"), "new program");

  // A disk that fills up part way, for one file and for files joined.
  write_host("c/DST/OLD.DAT", "old contents");
  write_host("c/SRC/B.DAT", "bb");
  for (const char* line : {"COPY C:\\SRC\\A.DAT C:\\DST\\OLD.DAT", "COPY C:\\SRC\\*.DAT C:\\DST\\OLD.DAT"}) {
    dos_set_full_after(2, 4);
    EXPECT_NE(run_caught(line, out), 0) << line;
    dos_set_full_after(2, -1);
    EXPECT_NE(out.find("Insufficient disk space\n"), std::string::npos) << out;
    EXPECT_EQ(read_host("c/DST/OLD.DAT"), "old contents") << line;
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(host("c/DST"))) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"OLD.DAT"}) << line;
  }
}

TEST_F(DosCommands, CopyToAPrinterProgramThatFails) {
  write_host("c/SRC/A.DAT", "page");
  struct { std::string sink; int code; } cases[] = {
    {"|sh -c \"cat > " + host("taken.out") + "\"", 0},
    {"|sh -c \"cat > /dev/null; exit 3\"", 1},
    {"|sh -c \"cat > /dev/null; kill -9 $$\"", 1},
    {"|" + host("no-such-printer"), 1},
  };
  for (auto& c : cases) {
    printer_set_target(c.sink);
    std::string out;
    EXPECT_EQ(run_caught("COPY C:\\SRC\\A.DAT PRN", out), c.code) << c.sink;
    EXPECT_EQ(out.find("Error writing to the printer\n") != std::string::npos, c.code != 0) << c.sink << out;
  }
  EXPECT_EQ(read_host("taken.out"), "page");
  printer_set_target(host("printer.out"));
}

TEST_F(DosCommands, CopyOntoItselfIsRefused) {
  write_host("c/SRC/A.DAT", "keep me");
  std::string out;
  struct { const char* line; } cases[] = {
    {"COPY C:\\SRC\\A.DAT C:\\SRC\\A.DAT"},
    {"COPY C:\\SRC\\A.DAT C:\\SRC"},
    {"COPY c:\\src\\a.dat C:\\SRC\\.\\A.DAT"},
    {"COPY C:\\SRC\\*.* C:\\SRC\\"},
  };
  for (auto& c : cases) {
    EXPECT_NE(run_caught(c.line, out), 0) << c.line;
    EXPECT_NE(out.find("File cannot be copied onto itself\n"), std::string::npos) << out;
    EXPECT_EQ(read_host("c/SRC/A.DAT"), "keep me");
  }
  ASSERT_TRUE(dos_chdir("C:\\SRC"));
  EXPECT_NE(run_caught("COPY A.DAT", out), 0);
  EXPECT_EQ(read_host("c/SRC/A.DAT"), "keep me");
}

TEST_F(DosCommands, DelWithWildcards) {
  write_host("c/W/ONE.TMP", "1");
  write_host("c/W/TWO.TMP", "2");
  write_host("c/W/KEEP.DAT", "k");
  write_host("c/W/long name.tmp", "invisible");
  EXPECT_EQ(dos_command("DEL C:\\W\\*.TMP > NUL"), 0);
  EXPECT_FALSE(host_exists("c/W/ONE.TMP"));
  EXPECT_FALSE(host_exists("c/W/TWO.TMP"));
  EXPECT_TRUE(host_exists("c/W/KEEP.DAT"));
  EXPECT_TRUE(host_exists("c/W/long name.tmp"));
  EXPECT_NE(dos_command("DEL C:\\W\\*.TMP > NUL"), 0);
  ASSERT_TRUE(dos_set_attributes("C:\\W\\KEEP.DAT", DOS_ATTR_READONLY));
  EXPECT_NE(dos_command("ERASE C:\\W\\KEEP.DAT > NUL"), 0);
  EXPECT_TRUE(host_exists("c/W/KEEP.DAT"));
}

TEST_F(DosCommands, DrivesDirectoriesAndEcho) {
  ASSERT_TRUE(dos_mkdir("A:\\DISK"));
  std::string out;
  EXPECT_EQ(run_caught("A:", out), 0);
  EXPECT_EQ(dos_get_drive(), 0);
  EXPECT_EQ(run_caught("cd disk", out), 0);
  EXPECT_EQ(run_caught("cd", out), 0);
  EXPECT_EQ(out, "A:\\DISK\n");
  EXPECT_EQ(run_caught("CD..", out), 0);
  EXPECT_EQ(dos_get_cwd(0), "");
  EXPECT_NE(run_caught("cd \\nope", out), 0);
  EXPECT_EQ(out, "Invalid directory\n");
  EXPECT_NE(run_caught("Q:", out), 0);
  EXPECT_EQ(out, "Invalid drive\n");
  EXPECT_EQ(run_caught("C:", out), 0);
  EXPECT_EQ(run_caught("ECHO  spaced   text ", out), 0);
  EXPECT_EQ(out, " spaced   text\n");
  EXPECT_EQ(run_caught("REM anything > C:\\REM.TXT", out), 0);
  EXPECT_EQ(run_caught("CLS > NUL", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(run_caught("PAUSE < NUL > NUL", out), 0);
}

int before_calls = 0, after_calls = 0;
void count_before() { ++before_calls; }
void count_after() { ++after_calls; }

TEST_F(DosCommands, ChildHooksAndPrinterRedirection) {
  before_calls = after_calls = 0;
  dos_set_child_hooks(count_before, count_after);
  std::string out;
  EXPECT_EQ(run_caught("C:\\UTILS\\RPJET on-screen", out), 0);
  EXPECT_NE(out.find("arg=on-screen\n"), std::string::npos);
  EXPECT_EQ(before_calls, 1);
  EXPECT_EQ(after_calls, 1);
  // Work with its output redirected keeps the screen.
  EXPECT_EQ(dos_command("C:\\UTILS\\RPJET printed > PRN"), 0);
  EXPECT_NE(dos_command("DEL C:\\NONE.XXX > NUL"), 0);
  EXPECT_EQ(before_calls, 1);
  EXPECT_EQ(after_calls, 1);
  dos_set_child_hooks(nullptr, nullptr);
  EXPECT_NE(read_host("printer.out").find("arg=printed\n"), std::string::npos);
}

TEST_F(DosCommands, ExecRunsProgramsDirectly) {
  EXPECT_EQ(dos_exec("C:\\UTILS\\RPJET.EXE", {"-x", "5", ">", "NUL"}), 5);
  EXPECT_EQ(dos_exec("C:\\UTILS\\RPJET", {"-x", "6"}), 6);
  EXPECT_EQ(dos_exec("C:\\UTILS\\NONE.EXE", {}), -1);
  EXPECT_EQ(dos_last_error_code(), DOSERR_FILE_NOT_FOUND);
  // A program missing from the DOS view that is one of ours still runs.
  EXPECT_EQ(dos_exec("C:\\ELSEWHERE\\RPJET.EXE", {"-x", "8"}), 8);
}

}  // namespace
