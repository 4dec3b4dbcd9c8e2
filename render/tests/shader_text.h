// Hand-written compiled shaders for the tests, built line by line.
#pragma once
#include <string>
#include <vector>

// One symbol record, with its fields in the order the text carries them. The tests fill it by
// position, so reordering fields shifts their numbers without a compile error. space and value are
// zero-based indexes, value into the strings or the constants by type, while init_op counts ops
// from 1.
struct ShaderSymbolLine {
  std::string name;
  int type, storage, space, value, detail, has_default, init_op;
};

// A shader file: the definition line, strings, constants, symbols (with
// the unused numbers zero), arguments and ops ("name count first").
inline std::string shader_text(const std::string& name, int type_code, const std::vector<std::string>& strings,
                               const std::vector<std::string>& constants,
                               const std::vector<ShaderSymbolLine>& symbols, const std::vector<int>& args,
                               const std::vector<std::string>& ops) {
  std::string text = "shader_obj 3.0 1 0\n";
  text += name + " 0 0 0 0 " + std::to_string(ops.size()) + " 0 0 0 0 0 " + std::to_string(type_code) + "\n";
  size_t bytes = 0;
  // Counts one byte more per string than its text: "rgb" and "map.tx" give 4 + 7 = 11.
  for (const std::string& s : strings) bytes += s.size() + 1;
  text += std::to_string(strings.size()) + " " + std::to_string(bytes) + "\n";
  for (const std::string& s : strings) text += s + "\n";
  text += std::to_string(constants.size()) + "\n";
  for (const std::string& c : constants) text += c + "\n";
  text += "0\n" + std::to_string(symbols.size()) + "\n";
  for (const ShaderSymbolLine& s : symbols)
    text += s.name + " " + std::to_string(s.type) + " " + std::to_string(s.storage) + " " + std::to_string(s.space) +
            " " + std::to_string(s.value) + " " + std::to_string(s.detail) + " " + std::to_string(s.has_default) +
            " 0 " + std::to_string(s.init_op) + " 0 0 0\n";
  text += std::to_string(args.size()) + "\n";
  for (int a : args) text += std::to_string(a) + "\n";
  for (const std::string& op : ops) {
    std::string line = op;
    // Turns the first space alone into a tab; the numbers of "_assign 2 0" stay separated by a
    // space. An op passed in must hold a space for this index to be valid.
    line[line.find(' ')] = '\t';
    text += line + "\n";
  }
  return text;
}
