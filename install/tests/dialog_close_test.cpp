// Every dialog of the installer gives back the cells it covered: the
// screen after it closes is the screen before it opened.
#include <functional>
#include <string>
#include <vector>

#include "install/tests/dialogs_fixture.h"
#include "install/install_confirm_cancel_box.h"
#include "install/install_directory_dialog.h"
#include "install/install_graphics_dialog.h"
#include "install/install_language_dialog.h"
#include "install/install_notice_box.h"
#include "install/install_part_select_dialog.h"
#include "install/install_pointer_ports_dialog.h"
#include "install/install_program.h"
#include "install/install_source_drive_dialog.h"

namespace {

// Characters and attributes of every row above the help line, which shows
// the help of whatever is current.
std::vector<std::string> rows() {
  std::vector<std::string> out;
  // The text dump comes first and the attribute dump second, so a cell put back with the right
  // character but the wrong colour still shows as a difference.
  for (const std::string& dump : {console_dump_text(), console_dump_attributes()}) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = dump.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(dump.substr(at, nl - at));
    // The help line is the last line of a dump, so it is dropped from both before they are joined.
    // The test for empty is needed because pop_back on an empty vector is undefined.
    if (!lines.empty()) lines.pop_back();
    out.insert(out.end(), lines.begin(), lines.end());
  }
  return out;
}

struct Closing : DialogWorld {
  void check(const char* what, const std::function<void()>& run) {
    show_install_title();
    the_screen.refresh();
    const std::vector<std::string> before = rows();
    run();
    the_screen.refresh();
    const std::vector<std::string> after = rows();
    // The sizes must match first, because the loop indexes both vectors by the rows of before.
    // With n rows kept per dump, line r below n is a text row and line r from n on is attribute
    // row r - n.
    ASSERT_EQ(after.size(), before.size()) << what;
    for (size_t r = 0; r < before.size(); ++r) EXPECT_EQ(after[r], before[r]) << what << ", dump line " << r;
    // Drops keys a dialog left unread. With first_install 0 the graphics dialog cancels without
    // asking, so its queued 'y' would otherwise reach the next dialog.
    console_script_clear();
  }
};

}  // namespace

TEST_F(Closing, EachDialogGivesBackWhatItCovered) {
  for (int first : {1, 0}) {
    the_install_state.first_install = static_cast<uint16_t>(first);
    // The dialog lives inside the lambda, so its destructor has run before check takes the second
    // dump.
    check("directory", [] {
      DirectoryDialog dialog("Install into", "C:\\ZB", "The directory");
      keys({K_ESC, K_ENTER});
      dialog.handleEvent();
    });
    check("notice", [] {
      NoticeBox notice("A notice", "Title");
      keys({K_ENTER});
      notice.handleEvent();
    });
    check("cancel box", [] {
      ConfirmCancelBox box;
      keys({'n'});
      box.run();
    });
    check("source drive", [] {
      SourceDriveDialog dialog("Source disk");
      keys({K_ESC, K_ENTER});
      dialog.handleEvent();
    });
    check("language", [] {
      LanguageDialog dialog;
      keys({K_ESC, K_ENTER, 'y'});
      dialog.handleEvent();
    });
    check("pointer", [] {
      PointerPortsDialog dialog;
      keys({K_ESC, K_ENTER, 'y'});
      dialog.handleEvent();
    });
    // Built with every box checked: its groups' first boxes current.
    check("parts, taken", [] {
      PartSelectDialog dialog;
      dialog.selectAll();
      keys({K_ENTER, K_ENTER});
      dialog.handleEvent();
    });
    check("parts, cancelled", [] {
      PartSelectDialog dialog;
      keys({K_ESC, K_ENTER, 'y'});
      dialog.handleEvent();
    });
    check("graphics", [] {
      GraphicsDialog dialog;
      keys({K_ESC, K_ENTER, 'y'});
      dialog.handleEvent();
    });
  }
}
