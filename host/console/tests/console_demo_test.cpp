// The demo headless: the same screen and echoes as in the terminal, from
// scripted input, read back through the dumps.
#include "host/console/console_demo.h"
#include "host/console/tests/console_fixture.h"

namespace {

using DemoHeadless = ConsoleTest;

TEST_F(DemoHeadless, EchoesKeysAndMouseAndEndsOnEsc) {
  console_close();   // the demo opens the console itself
  console_script_bytes("\x1b[A\x1b[1;5D" "\x1b" "a");
  console_script_bytes("\x1b[<0;11;6M\x1b[<0;11;6m");
  console_script_pause(10);   // Ctrl-Break would empty the buffer of what waits
  console_script_break();
  console_script_bytes("c");
  console_script_pause(100);   // Esc alone, after its timeout
  console_script_bytes("\x1b");
  ConsoleDemoOptions options;
  options.headless = true;
  const int exhausted = console_script_exhausted_count();
  EXPECT_EQ(console_demo_run(options), 0);
  EXPECT_EQ(console_script_exhausted_count(), exhausted);   // it ended on the scripted Esc
  const std::string text = console_dump_text(true);
  for (const char* line : {"key 4800 scan 48 char 00 shift 00", "key 7300 scan 73 char 00 shift 04",
                           "key 1E00 scan 1E char 00 shift 08",
                           "mouse conditions 03 buttons 1 x 80 y 40 cell 10,5",
                           "mouse conditions 04 buttons 0 x 80 y 40 cell 10,5", "key 0000 scan 00 char 00 shift 04 Ctrl-Break",
                           "key 2E63", "key 011B", "cursor half", "\u263A\u263B\u2665\u2666"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The attribute swatches hold every attribute in order.
  const std::string attributes = console_dump_attributes();
  for (int code = 0; code < 256; ++code) {
    const size_t at = static_cast<size_t>(2 + code / 32) * 161 + static_cast<size_t>(44 + code % 32) * 2;
    EXPECT_EQ(std::stoi(attributes.substr(at, 2), nullptr, 16), code);
  }
  EXPECT_EQ(video_get_cursor(0).row, 23);
  EXPECT_EQ(video_get_cursor(0).column, 10);
}

}  // namespace
