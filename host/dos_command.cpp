// The command processor: word splitting, redirection, internal commands,
// batch files and program start by DOS name. No host shell is involved.
#include "dos_command.h"

#include "dos_internal.h"

std::vector<std::string> dos_split_command_line(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
      continue;
    }
    cur += c;
    in_word = true;
  }
  if (in_word) words.push_back(cur);
  return words;
}

int dos_command(const std::string&) { dos_fail(DOSERR_INVALID_FUNCTION); return -1; }
int dos_exec(const std::string&, const std::vector<std::string>&) { dos_fail(DOSERR_INVALID_FUNCTION); return -1; }
void dos_set_child_hooks(void (*)(), void (*)()) {}
