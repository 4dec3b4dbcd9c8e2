// Batch files: %0..%9 and %NAME% expansion, IF, GOTO, SHIFT, CALL, and a
// batch file started from another taking its place.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/dos/dos_path.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "host/dos/internal/dos_command_internal.h"
#include "host/dos/internal/dos_internal.h"

namespace command_processor {

namespace {

// Runs a batch file line by line for the command processor. run_batch reads the whole file first,
// then expands each line as it is reached, settles an IF in front of it, deals with GOTO, SHIFT
// and CALL itself and hands the rest to run_line, which can come back to run_batch for a nested
// file. echo_on and last_errorlevel are shared with the rest of the processor, while each running
// file has its own arguments and shift.
constexpr int BATCH_DEPTH_LIMIT = 16;
int batch_depth = 0;

struct Batch {
  std::vector<std::string> lines;
  std::vector<std::string> args;  // %0 .. %n
  // Added to the digit in expand; %0 moves too, so after one SHIFT it yields the first argument.
  size_t shift = 0;
};

std::string expand(const std::string& line, const Batch& b) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    char n = line[i + 1];
    if (n == '%') {
      out += '%';
      ++i;
    } else if (n >= '0' && n <= '9') {
      size_t k = b.shift + static_cast<size_t>(n - '0');
      if (k < b.args.size()) out += b.args[k];
      ++i;
    } else {
      // %PATH% is replaced by the variable's value; without a closing percent sign, as in "100%
      // sure", the sign is kept as text.
      size_t end = line.find('%', i + 1);
      if (end == std::string::npos) {
        out += c;
        continue;
      }
      out += dos_getenv(dos_upper(line.substr(i + 1, end - i - 1)));
      i = end;
    }
  }
  return out;
}

// IF [NOT] ERRORLEVEL n | EXIST file | a==b  command
bool batch_condition(std::vector<std::string>& words, size_t& used) {
  size_t i = 1;
  bool negate = i < words.size() && dos_upper(words[i]) == "NOT";
  if (negate) ++i;
  bool result = false;
  if (i + 1 < words.size() && dos_upper(words[i]) == "ERRORLEVEL") {
    // Holds for any code at or above n, so a batch file has to test the highest values first.
    result = last_errorlevel >= std::atoi(words[i + 1].c_str());
    i += 2;
  } else if (i + 1 < words.size() && dos_upper(words[i]) == "EXIST") {
    result = !matching_files(words[i + 1]).empty();
    i += 2;
  } else if (i < words.size()) {
    const std::string& w = words[i];
    // Handles a==b written as one word; the branch below takes a == b as three. Case and quotes
    // count in both.
    size_t eq = w.find("==");
    if (eq != std::string::npos) {
      result = w.substr(0, eq) == w.substr(eq + 2);
      i += 1;
    } else if (i + 2 < words.size() && words[i + 1] == "==") {
      result = words[i] == words[i + 2];
      i += 3;
    }
  }
  used = i;
  return negate ? !result : result;
}

}  // namespace


int run_batch(const Program& p, const std::vector<std::string>& args, const std::string& typed,
              const Io& io) {
  // Even a file that takes another's place runs inside the call for the first, so a chain of such
  // files also counts towards the limit.
  if (batch_depth >= BATCH_DEPTH_LIMIT) {
    say(io, "Batch files nested too deeply\n");
    return 1;
  }
  DosStream* s = dos_fopen(p.dos, "r");
  if (!s) {
    say(io, "Batch file missing\n");
    return 1;
  }
  Batch b;
  std::string line;
  while (dos_getline(s, line)) b.lines.push_back(line);
  dos_fclose(s);
  b.args.push_back(typed);
  for (const std::string& a : args) b.args.push_back(a);
  ++batch_depth;
  bool saved_echo = echo_on;
  int result = 0;
  for (size_t pc = 0; pc < b.lines.size(); ++pc) {
    // Expanding now, not on reading, lets a line see an earlier SHIFT or changed variable.
    std::string text = expand(b.lines[pc], b);
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == ':') continue;
    text = text.substr(start);
    bool quiet = text[0] == '@';
    if (quiet) text = text.substr(1);
    if (echo_on && !quiet) say(io, current_prompt() + text + "\n");
    // IF runs the rest of its line when the condition holds.
    bool skip = false;
    while (!skip && dos_upper(text.substr(0, 3)) == "IF " ) {
      std::vector<std::string> words;
      for (const Token& t : tokenize(text, false, true)) words.push_back(t.text);
      size_t used = 0;
      if (!batch_condition(words, used) || used >= words.size()) {
        skip = true;
        break;
      }
      size_t pos = 0;
      // Cuts the text after the condition's words instead of joining the remaining ones, so the
      // command keeps its own spacing. The quotes kept by tokenize let each word be found as
      // written.
      for (size_t k = 0; k < used; ++k) {
        pos = text.find(words[k], pos);
        pos = pos == std::string::npos ? text.size() : pos + words[k].size();
      }
      text = text.substr(pos);
      text = text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
    }
    std::vector<Token> tokens = tokenize(text, false);
    if (skip || tokens.empty()) continue;
    std::string verb = dos_upper(tokens[0].text);
    if (verb == "GOTO" && tokens.size() > 1) {
      std::string label = dos_upper(tokens[1].text);
      if (!label.empty() && label[0] == ':') label = label.substr(1);
      size_t target = b.lines.size();
      for (size_t k = 0; k < b.lines.size() && target == b.lines.size(); ++k) {
        const std::string& l = b.lines[k];
        size_t st = l.find_first_not_of(" \t");
        if (st == std::string::npos || l[st] != ':') continue;
        std::vector<Token> name = tokenize(l.substr(st + 1), false);
        if (!name.empty() && dos_upper(name[0].text) == label) target = k;
      }
      if (target == b.lines.size()) say(io, "Label not found\n");
      // The loop's increment moves on to the line after the label; with no match target is the
      // line count, so the batch file ends.
      pc = target;
      continue;
    }
    if (verb == "SHIFT") {
      ++b.shift;
      continue;
    }
    if (verb == "CALL") {
      size_t cut = text.find_first_of(" \t");
      result = run_line(cut == std::string::npos ? "" : text.substr(cut), io, true);
      continue;
    }
    if (!is_internal(verb) && find_program(tokens[0].text).kind == PROGRAM_BATCH) {
      // A batch file started from a batch file takes its place.
      result = run_line(text, io, true);
      break;
    }
    result = run_line(text, io, true);
  }
  // Restored just as the outermost file ends, so a change made in a called file stays in force for
  // its caller.
  if (batch_depth == 1) echo_on = saved_echo;
  --batch_depth;
  return result;
}

}  // namespace command_processor
