// The command processor: word splitting and redirection, on a temporary
// drive map.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "host/dos/dos.h"
#include "host/dos/tests/dos_command_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks how a command line is cut into words and how redirection picks its files. Splitting is
// tested on its own with a table; redirection runs whole commands and reads the resulting host
// files. Characters special to a host shell must come through as plain text.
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

TEST_F(DosCommands, RedirectionOfInputAndAppend) {
  write_host("c/IN.TXT", "alpha\r\nbeta\r\n");
  EXPECT_EQ(dos_command("C:\\UTILS\\RPJET -i < IN.TXT > LOG.TXT"), 0);
  EXPECT_EQ(dos_command("ECHO more>>LOG.TXT"), 0);
  std::string log = read_host("c/LOG.TXT");
  EXPECT_NE(log.find("stdin=alpha\nstdin=beta\n"), std::string::npos) << log;
  // ECHO ends its line with CR LF in a file, so the appended text is six bytes: four letters and
  // two for the line end.
  EXPECT_EQ(log.substr(log.size() - 6), "more\r\n");
  std::string out;
  EXPECT_NE(run_caught("ECHO x > C:\\NODIR\\F.TXT", out), 0);
  EXPECT_NE(run_caught("ECHO x >", out), 0);
  EXPECT_NE(run_caught("ECHO x > a;b", out), 0);
  EXPECT_NE(run_caught("ECHO x > ..\\..\\escape.txt", out), 0);
  EXPECT_FALSE(host_exists("c/a;b"));
  EXPECT_FALSE(host_exists("escape.txt"));
  // Nothing expands the name: it is a valid DOS file name and is created just as written.
  EXPECT_EQ(run_caught("ECHO x > $(x)", out), 0);
  EXPECT_EQ(read_host("c/$(x)"), "x\r\n");
}

}  // namespace
