// The sample menu files as a user reads them: every hot key is shown in a
// label. The files are read here with a reader of their own (records of
// whitespace-separated fields), not through the menu library.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses the sample menu files into plain maps and checks what a user sees in them: keys in
// labels, the line on how to choose, and help sections for buttons with keys. A menu holds button
// ids, a button holds the number of its label, and the text is in the strings; the tests follow
// that chain. The maps are read with operator[], so an id that is not in the file gives a default
// Button without a key, or an empty string, rather than an error.
struct Button {
  int id = 0;
  char hot_key = 0;   // a "(K c)" key, upper case
  int style = 0;
  int label = 0;
};

struct MenuFile {
  std::map<int, Button> buttons;
  std::map<int, std::vector<int>> menus;
  std::map<int, std::string> strings;
};

// A menu record may run over several lines, so a nonzero menu_id marks an open one and its lines
// are gathered up to the ']'. When a number comes twice, the later button or string replaces the
// earlier one, while menu ids are appended. A file that cannot be opened gives empty maps.
MenuFile read_menu_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  MenuFile file;
  std::istringstream lines(all.str());
  std::string line, menu_text;
  int menu_id = 0;
  auto end_menu = [&] {
    std::istringstream words(menu_text);
    std::string word;
    while (words >> word)
      if (word != "[" && word != "]") file.menus[menu_id].push_back(std::stoi(word));
    menu_text.clear();
    // Zero closes the record; otherwise the next line would be read as more button ids.
    menu_id = 0;
  };
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (menu_id != 0) {
      menu_text += " " + line.substr(0, line.find(']'));
      if (line.find(']') != std::string::npos) end_menu();
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    std::istringstream words(line.substr(1));
    if (line[0] == 'S') {
      int n = 0;
      words >> n;
      std::string text;
      std::getline(words, text);
      text = text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                           : text.find_first_not_of(' '));
      file.strings[n] = text.substr(0, text.find('^'));
    } else if (line[0] == 'M') {
      words >> menu_id;
      std::string rest;
      std::getline(words, rest);
      menu_text = rest.substr(0, rest.find(']'));
      if (rest.find(']') != std::string::npos) end_menu();
    } else if (line[0] == 'B') {
      Button b;
      words >> b.id;
      std::string word;
      words >> word;
      // "(K c)" is two words, so one more read gives the key and the next the style. Without a
      // bracketed part the word is already the style.
      if (word == "(K") {
        words >> word;   // "c)"
        b.hot_key = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        words >> word;
      } else if (word == "(S") {
        words >> word >> word;
      }
      b.style = std::stoi(word);
      int field = 0;
      // In "B 182 617 700 807 0 0 1 0 7 0 7 8 117 0 6 0" the style is 617, the ten fields run from
      // 700 to 8, and the label is 117.
      for (int i = 0; i < 10; ++i) words >> field;   // click .. shadow colour
      words >> b.label;
      file.buttons[b.id] = b;
    }
  }
  return file;
}

// The label is raised to upper case before the search, so the key must be upper case too: 'P' is
// found in "Plot (p)".
bool shows_key(const std::string& label, char key) {
  std::string upper;
  for (char c : label) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(std::string("(") + key + ")") != std::string::npos ||
         (upper.size() > 1 && upper[0] == key && upper[1] == ' ');   // "1 DXF to ..."
}

constexpr int STYLE_EDIT = 608;

TEST(SampleMenuFiles, EveryHotKeyIsShownInALabel) {
  for (const std::string& path : {std::string(SAMPLE_DIR) + "/zb_menu.dat", std::string(DXF_SAMPLE_DIR) + "/dxfmain.dat"}) {
    MenuFile file = read_menu_file(path);
    ASSERT_GT(file.menus.size(), 5u) << path;
    int keys = 0;
    for (const auto& [menu, ids] : file.menus) {
      for (int id : ids) {
        // The reference stays good while the loop below adds missing ids, as std::map does not
        // move its elements.
        const Button& b = file.buttons[id];
        if (b.hot_key == 0) continue;
        ++keys;
        // An edit field shows its text: the key is on a label beside it.
        bool shown = b.style != STYLE_EDIT && shows_key(file.strings[b.label], b.hot_key);
        for (int other : ids)
          shown = shown || (b.style == STYLE_EDIT && shows_key(file.strings[file.buttons[other].label], b.hot_key));
        EXPECT_TRUE(shown) << path << ": menu " << menu << ", button " << id << " key " << b.hot_key << " \""
                           << file.strings[b.label] << "\"";
      }
    }
    // Without this lower bound a reader that found no keys at all would pass.
    EXPECT_GT(keys, 20) << path;
  }
}

TEST(SampleMenuFiles, TheMainMenusSayHowToChoose) {
  MenuFile zb = read_menu_file(std::string(SAMPLE_DIR) + "/zb_menu.dat");
  MenuFile dxf = read_menu_file(std::string(DXF_SAMPLE_DIR) + "/dxfmain.dat");
  const std::string line = "Arrows move the cursor, Enter clicks, or press a key in brackets";
  for (MenuFile* file : {&zb, &dxf}) {
    bool found = false;
    for (int id : file->menus[100]) found = found || file->strings[file->buttons[id].label].find(line) == 0;
    EXPECT_TRUE(found);
  }
}

// Alt with a button's key shows its help: the sample's buttons with keys
// on the menus of the shell all have a section.
TEST(SampleMenuFiles, EveryButtonWithAKeyHasHelp) {
  MenuFile zb = read_menu_file(std::string(SAMPLE_DIR) + "/zb_menu.dat");
  std::ifstream help(std::string(SAMPLE_DIR) + "/ZB_MENU.HLP", std::ios::binary);
  std::string line;
  std::map<int, bool> sections;
  while (std::getline(help, line))
    if (line.size() > 2 && line[0] == 'H' && line[1] == ' ') sections[std::stoi(line.substr(2))] = true;
  for (int menu : {100, 101, 102, 103})
    for (int id : zb.menus[menu])
      if (zb.buttons[id].hot_key != 0) {
        // An id without an H line is added to the map as false, which fails here.
        EXPECT_TRUE(sections[id]) << "menu " << menu << ", button " << id;
      }
}

}  // namespace
