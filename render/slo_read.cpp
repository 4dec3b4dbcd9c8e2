// The compiled-shader reader: header, definition line, strings, constants,
// textures, symbols, operator arguments and operators.
#include "render/slo_read.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
#include "render/slo_env.h"

namespace {

// Turns the text of a compiled shader into one SloShader record with its tables. The sections are
// read strictly in file order, and later ones rely on earlier ones: symbols point into the strings
// and constants, and operators refer to ranges of the argument table. Some faults stop the reading
// and free the partial shader, while others are recorded and replaced by a neutral value so that
// loading goes on. The table of operator names and the error record are shared by all shaders and
// outlive each of them.
constexpr int HEADER_LINE_MAX = 99;
constexpr int BODY_LINE_MAX = 1023;

struct GstateName {
  const char* name;
  int id;
};

// Several names may share an id, such as "normal" and "N" with 1. fix_gstate_symbol takes the
// first match and tests the ids 1 and 2 itself, so those two can't be renumbered here alone.
constexpr GstateName GSTATE_NAMES[] = {
    {"finalcolor", 0}, {"Ci", 0},     {"finalopacity", 17}, {"Oi", 17},     {"defaultcolor", 3},
    {"Cs", 3},         {"defaultopacity", 16},  {"Os", 16},     {"normal", 1},  {"N", 1},
    {"Ng", 13},        {"eye", 2},    {"P", 2},             {"Ps", 2},      {"I", 2},
    {"dPdu", 4},       {"dPdv", 5},   {"L", 8},             {"Cl", 9},      {"s", 11},
    {"t", 12},         {"u", 22},     {"v", 23},            {"du", 20},     {"dv", 21},
    {"_proc", 14},     {"_nproc", 15}, {"E", 25},           {"ncomps", 27}, {"time", 28},
};

struct SpaceName {
  const char* name;
  int code;
};

constexpr SpaceName SPACE_NAMES[] = {{"eye", 1}, {"object", 2}, {"world", 3}, {"rgb", 5}, {"hsv", 6}};
constexpr int SPACE_OTHER = 4;

// Operators keep pointers to these entries. The fixed array keeps the addresses stable, but a
// reset frees the names, so loaded shaders must be released before it.
OpNameEntry op_names[SLO_OP_NAMES_MAX];
int op_name_count = 0;

SloErrorRecord error_record;
// Number of allocations that still succeed before one fails; -1 switches the counting off. With 2,
// the third allocation fails.
int allocations_before_failure = -1;

// State passed through the section readers. shader stays null until the definition line has been
// accepted, and from then on slo_read_shader frees it if a later section fails.
struct ShaderReader {
  DosStream* file;
  SloShader* shader;
  const char* name;  // for the error records
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// First word of `line` into `word` (at most `max` characters); the rest
// after it in `rest`. False when there is no word or it is too long.
bool take_word(const char* line, char* word, size_t max, const char** rest) {
  const char* p = line;
  while (*p && is_space(*p)) ++p;
  const char* start = p;
  while (*p && !is_space(*p)) ++p;
  size_t length = static_cast<size_t>(p - start);
  if (length == 0 || length > max) return false;
  std::memcpy(word, start, length);
  word[length] = '\0';
  *rest = p;
  return true;
}

bool fits_count(int n) { return n >= 0 && n <= SLO_COUNT_MAX; }
bool fits_int16(long n) { return n >= INT16_MIN && n <= INT16_MAX; }

void record(const ShaderReader& reader, const char* routine, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void record(const ShaderReader& reader, const char* routine, const char* format, ...) {
  char message[sizeof error_record.message];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  slo_record_error(routine, reader.name, message);
}

// One "%d" spec line of a section: false (recorded) when it is missing,
// malformed or out of range.
bool read_count(ShaderReader& reader, const char* routine, const char* bad_spec, int* count) {
  char line[BODY_LINE_MAX + 1];
  if (slo_getline(reader.file, line, sizeof line) < 0) return false;
  if (std::sscanf(line, "%d", count) != 1 || !fits_count(*count)) {
    record(reader, routine, "%s", bad_spec);
    return false;
  }
  return true;
}

bool read_definition(ShaderReader& reader) {
  char line[HEADER_LINE_MAX + 1];
  if (slo_getline(reader.file, line, sizeof line) < 0) return false;
  int major = 3, minor = 0, following = 0, extension = 0;
  int got = std::sscanf(line, "shader_obj %d.%d %d %d", &major, &minor, &following, &extension);
  // "shader_obj 3.1 1 0" announces version 3.1 with one line to follow. The last line read is then
  // the definition line. A file without this marker starts directly with the definition.
  if (got >= 3) {
    if (got == 3) extension = 0;
    if (major > 3 || extension > 1) {
      record(reader, "Slo_GetDefFile", "unrecognized shader format");
      return false;
    }
    for (int i = 0; i < following; ++i)
      if (slo_getline(reader.file, line, sizeof line) < 0) return false;
  } else {
    // The scan may have stored some numbers before it stopped, so the version is put back to 3.0.
    major = 3;
    minor = 0;
  }

  char name[SLO_SHADER_NAME_MAX + 1];
  const char* rest = nullptr;
  int n[SLO_HEADER_NUMBERS] = {};
  got = 0;
  if (take_word(line, name, SLO_SHADER_NAME_MAX, &rest))
    got = std::sscanf(rest, "%d %d %d %d %d %d %d %d %d %d %d", &n[0], &n[1], &n[2], &n[3], &n[4],
                      &n[5], &n[6], &n[7], &n[8], &n[9], &n[10]);
  // The last header number may be absent and then becomes 12. The operator count n[4] is checked
  // here because it sizes the ops array below.
  if (got < SLO_HEADER_NUMBERS - 1 || !fits_count(n[4])) {
    record(reader, "Slo_GetDefFile", "bad shader header");
    return false;
  }
  if (got == SLO_HEADER_NUMBERS - 1) n[10] = 12;

  SloShader* shader = static_cast<SloShader*>(slo_alloc("Slo_GetDefFile", "shader definition", sizeof(SloShader)));
  // Handed to the reader at once, so that any later failure can free it.
  reader.shader = shader;
  std::strcpy(shader->name_buffer, name);
  // name points into the record itself, so it needs no free of its own, and a bytewise copy of the
  // record would still point to the original.
  shader->name = shader->name_buffer;
  shader->major = major;
  shader->minor = minor;
  std::memcpy(shader->header_numbers, n, sizeof n);
  shader->storage_bound = n[0];
  shader->op_count = n[4];
  shader->type = n[10];
  shader->ops = static_cast<SloOp*>(slo_alloc("Slo_GetDefFile", "shader definition", static_cast<long>(sizeof(SloOp)) * (shader->op_count + 1L)));
  return true;
}

bool read_strings(ShaderReader& reader) {
  SloShader* shader = reader.shader;
  char line[BODY_LINE_MAX + 1];
  if (slo_getline(reader.file, line, sizeof line) < 0) return false;
  int count = 0, bytes = 0;
  if (std::sscanf(line, "%d %d", &count, &bytes) != 2 || !fits_count(count) || bytes < 0 ||
      bytes > SLO_STRING_BYTES_MAX) {
    record(reader, "slo_GetStrings", "bad string spec");
    return false;
  }
  // All strings share one block, sized from the byte count in the file. With 6 bytes declared the
  // block has 8: "abc" uses 4, "world" is cut to "wor" and uses the other 4, and later strings are
  // empty. Their lines are read all the same, so the next section starts in the right place.
  long block_size = bytes + 2L;
  shader->string_block = static_cast<char*>(slo_alloc("slo_GetStrings", "shader strings", block_size));
  shader->strings = static_cast<const char**>(slo_alloc("slo_GetStrings", "shader strings", sizeof(char*) * (count + 1L)));
  shader->string_count = count;
  long used = 0;
  std::string raw;
  for (int i = 0; i < count; ++i) {
    // Read without slo_getline, which would skip a string that begins with '#'.
    if (shader_read_line(reader.file, raw) != SLO_OK) {
      record(reader, "slo_GetStrings", "Unexpected EOF");
      return false;
    }
    long room = block_size - used;
    if (room <= 0) {
      shader->strings[i] = "";  // the block is full
      continue;
    }
    long kept = static_cast<long>(raw.size()) < room - 1 ? static_cast<long>(raw.size()) : room - 1;
    char* text = shader->string_block + used;
    std::memcpy(text, raw.data(), static_cast<size_t>(kept));
    text[kept] = '\0';
    shader->strings[i] = text;
    used += kept + 1;
  }
  return true;
}

bool read_constants(ShaderReader& reader) {
  SloShader* shader = reader.shader;
  int count = 0;
  if (!read_count(reader, "slo_GetFcons", "bad constant spec", &count)) return false;
  shader->constants = static_cast<float*>(slo_alloc("slo_GetFcons", "shader constants", sizeof(float) * (count + 1L)));
  shader->constant_count = count;
  bool all_good = true;
  char line[BODY_LINE_MAX + 1];
  for (int i = 0; i < count; ++i) {
    if (slo_getline(reader.file, line, sizeof line) < 0) return false;
    if (std::sscanf(line, "%f", &shader->constants[i]) != 1) {
      record(reader, "slo_GetFcons", "bad constant definition");
      // Reading goes on after a bad number so that each bad line is recorded, but the section as a
      // whole still fails.
      all_good = false;
    }
  }
  return all_good;
}

// Number of floats a value of this type occupies. An unknown type counts as one float, and the
// caller records an error but keeps the symbol.
int float_size_of(int type, bool* known) {
  *known = true;
  switch (type) {
    case 1: case 2: case 3: return 3;
    case 10: return 4;
    case 4: case 9: case 11: return 1;
    case 6: return 0;
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: return 0;
    default: *known = false; return 1;
  }
}

// Gives 0 when the index names no string and SPACE_OTHER for a space that is not in the table, so
// the two cases stay distinct.
int space_code_of(const SloShader* shader, int index) {
  const char* space = slo_string_at(shader, index);
  if (!space) return 0;
  for (const SpaceName& entry : SPACE_NAMES)
    if (std::strcmp(space, entry.name) == 0) return entry.code;
  return SPACE_OTHER;
}

// Resolves the value index to a pointer into the shader's own tables, so the constants and strings
// must be read before the symbols. A bad index is recorded and leaves the pointer null, but does
// not stop the loading.
void fix_constant_symbol(ShaderReader& reader, SloSymbol& symbol) {
  const SloShader* shader = reader.shader;
  if (symbol.type == SLO_FILE_TYPE_POINT || symbol.type == SLO_FILE_TYPE_FLOAT) {
    if (symbol.value_index >= 0 && symbol.value_index < shader->constant_count)
      symbol.constant_value = &shader->constants[symbol.value_index];
    else
      record(reader, "slo_FixConstantSymbol", "constant %d out of range for symbol \"%s\"",
             symbol.value_index, symbol.name);
  } else if (symbol.type == SLO_FILE_TYPE_STRING) {
    symbol.string_value = slo_string_at(shader, symbol.value_index);
    if (!symbol.string_value)
      record(reader, "slo_FixConstantSymbol", "string %d out of range for symbol \"%s\"",
             symbol.value_index, symbol.name);
  } else {
    record(reader, "slo_FixConstantSymbol", "unimplemented constant type %d", symbol.type);
  }
}

void fix_gstate_symbol(ShaderReader& reader, SloSymbol& symbol) {
  symbol.gstate_id = SLO_GSTATE_UNDEFINED;
  for (const GstateName& entry : GSTATE_NAMES)
    if (std::strcmp(symbol.name, entry.name) == 0) {
      symbol.gstate_id = entry.id;
      break;
    }
  if (symbol.gstate_id == SLO_GSTATE_UNDEFINED)
    record(reader, "slo_FixGstateSymbol", "undefined global \"%s\"", symbol.name);
  // A global with an init operator is one the shader sets itself. For ids 1 and 2 this raises a
  // flag on the whole shader.
  if (symbol.init_op != 0) {
    if (symbol.gstate_id == 1) reader.shader->flags |= SLO_FLAG_WRITES_N;
    if (symbol.gstate_id == 2) reader.shader->flags |= SLO_FLAG_WRITES_P;
  }
}

bool read_symbol(ShaderReader& reader, int index) {
  SloShader* shader = reader.shader;
  SloSymbol& symbol = shader->symbols[index];
  char line[BODY_LINE_MAX + 1];
  if (slo_getline(reader.file, line, sizeof line) < 0) return false;
  const char* rest = nullptr;
  int n[11] = {};
  int got = 0;
  if (take_word(line, symbol.name, SLO_SYMBOL_NAME_MAX, &rest))
    got = std::sscanf(rest, "%d %d %d %d %d %d %d %d %d %d %d", &n[0], &n[1], &n[2], &n[3], &n[4],
                      &n[5], &n[6], &n[7], &n[8], &n[9], &n[10]);
  if (got != 11) {
    record(reader, "slo_GetSymbol", "bad symbol definition");
    // Clears the name that take_word may already have stored, so a rejected line leaves no
    // half-filled symbol.
    std::memset(&symbol, 0, sizeof symbol);
    return false;
  }
  // Out-of-range codes become 0 instead of failing the load. Type 25, for example, is stored as 0,
  // which float_size_of then reports as unknown.
  symbol.type = n[0] >= 0 && n[0] <= 19 ? n[0] : 0;
  symbol.storage = n[1] >= 0 && n[1] <= 12 ? n[1] : 0;
  symbol.space_index = n[2];
  symbol.value_index = n[3];
  symbol.detail = n[4] >= 0 && n[4] <= 3 ? n[4] : 0;
  symbol.after_detail[0] = n[5];
  symbol.after_detail[1] = n[6];
  symbol.init_op = n[7];
  symbol.further[0] = n[8];
  symbol.further[1] = n[9];
  symbol.further[2] = n[10];
  symbol.own_index = index;

  bool known = true;
  symbol.float_size = float_size_of(symbol.type, &known);
  if (!known)
    record(reader, "slo_GetSymbol", "unknown shader variable type %d for symbol \"%s\"", symbol.type, symbol.name);
  symbol.space_code = space_code_of(shader, symbol.space_index);
  // These types take no float storage, so they belong at or above storage_bound. A violation is
  // recorded and the symbol is kept.
  if (symbol.type >= 12 && symbol.type <= 18 && index < shader->storage_bound)
    record(reader, "slo_GetSymbol", "illegal non-storage symbol \"%s\"", symbol.name);

  switch (symbol.storage) {
    case SLO_FILE_STORAGE_CONSTANT:
      fix_constant_symbol(reader, symbol);
      break;
    // Parameters add to the uniform total whatever their detail is. For storage kinds not listed
    // here the detail decides: a varying temporary point adds 3 to varying_floats.
    case SLO_FILE_STORAGE_PARAMETER:
      shader->param_count++;
      shader->uniform_floats += symbol.float_size;
      break;
    case SLO_FILE_STORAGE_GSTATE:
      fix_gstate_symbol(reader, symbol);
      break;
    case 8:
    case 12:
      break;
    default:
      if (symbol.detail == SLO_FILE_DETAIL_UNIFORM)
        shader->uniform_floats += symbol.float_size;
      else
        shader->varying_floats += symbol.float_size;
  }
  return true;
}

// Only the count of the texture section is read.
bool read_textures(ShaderReader& reader) {
  int count = 0;
  return read_count(reader, "slo_GetTextures", "bad texture spec", &count);
}

bool read_symbols(ShaderReader& reader) {
  SloShader* shader = reader.shader;
  int count = 0;
  if (!read_count(reader, "slo_GetTables", "bad symbol table spec", &count)) return false;
  shader->symbols = static_cast<SloSymbol*>(slo_alloc("slo_GetTables", "shader symbols", sizeof(SloSymbol) * (count + 1L)));
  shader->symbol_count = count;
  for (int i = 0; i < count; ++i)
    if (!read_symbol(reader, i)) return false;
  return true;
}

bool read_arguments(ShaderReader& reader) {
  SloShader* shader = reader.shader;
  int count = 0;
  if (!read_count(reader, "GetArgs", "bad arg spec", &count)) return false;
  shader->args = static_cast<int16_t*>(slo_alloc("GetArgs", "shader operator arguments", sizeof(int16_t) * (count + 1L)));
  shader->arg_count = count;
  std::string line;
  int filled = 0;
  // The arguments may be spread over lines in any grouping: a count of 5 can come as "1 2 3" and
  // then "4 5". A line that yields no number ends the section with an error, which also keeps the
  // loop from running on without progress.
  while (filled < count) {
    if (slo_getline(reader.file, line) < 0) return false;
    const char* p = line.c_str();
    int on_line = 0;
    while (filled < count) {
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
      // make a good number look bad.
      errno = 0;
      long value = std::strtol(p, &end, 10);
      if (end == p) break;
      if (errno == ERANGE || !fits_int16(value)) {
        on_line = 0;
        break;
      }
      shader->args[filled++] = static_cast<int16_t>(value);
      ++on_line;
      p = end;
    }
    if (on_line == 0) {
      record(reader, "GetArgs", "bad arg definition");
      return false;
    }
  }
  return true;
}

bool read_ops(ShaderReader& reader) {
  SloShader* shader = reader.shader;
  char line[BODY_LINE_MAX + 1];
  char name[BODY_LINE_MAX + 1];
  for (int i = 0; i < shader->op_count; ++i) {
    SloOp& op = shader->ops[i];
    const char* rest = nullptr;
    long operand_count = 0, first_operand = 0;
    // The order matters: rest is set only once take_word succeeds, and the range checks need both
    // numbers from the scan.
    bool good = slo_getline(reader.file, line, sizeof line) >= 0 &&
                take_word(line, name, BODY_LINE_MAX, &rest) &&
                std::sscanf(rest, "%ld %ld", &operand_count, &first_operand) == 2 &&
                fits_int16(operand_count) && fits_int16(first_operand);
    if (!good) {
      record(reader, "slo_GetOps", "bad op spec");
      // A bad line becomes a "_nil" operator without operands. It keeps its slot, so the init_op
      // numbers in the symbols still refer to the right operators.
      std::strcpy(name, "_nil");
      operand_count = first_operand = 0;
    }
    op.op_name = slo_intern_op_name(name);
    if (!op.op_name) {
      record(reader, "slo_GetOps", "too many operator names");
      return false;
    }
    // The operand range is not compared with the argument table here; operand_value checks each
    // operand when it is used.
    op.operand_count = static_cast<int16_t>(operand_count);
    op.first_operand = static_cast<int16_t>(first_operand);
    if (op.op_name->flags & 1) shader->flags |= SLO_FLAG_OPERATOR;
  }
  return true;
}

}  // namespace

void slo_record_error(const char* routine, const char* shader_name, const char* message) {
  (void)shader_name;
  // The number is set by the first error and kept until the record is cleared. The count grows
  // with each error, while routine and message describe the latest one.
  if (error_record.number == 0) error_record.number = SLO_FORMAT_ERROR;
  error_record.count++;
  std::snprintf(error_record.routine, sizeof error_record.routine, "%s", routine);
  std::snprintf(error_record.message, sizeof error_record.message, "%s", message);
}

const SloErrorRecord& slo_last_error() { return error_record; }
void slo_clear_error() { error_record = SloErrorRecord{}; }

void slo_out_of_memory(const char* routine, const char* what, long bytes) {
  DosStream* err = dos_stderr();
  dos_fprintf(err, "%s: out of memory (%ld bytes for %s)\n", routine, bytes, what);
  dos_fflush(err);
  dos_exit(1);
}

// Returns zeroed memory, to be released with std::free. The section readers depend on the zeros:
// tables that have not been reached are null and can be freed in any state. The extra byte makes a
// request for 0 bytes valid, and a negative size is treated as out of memory. Callers use the
// result without a null test and so depend on dos_exit not returning.
void* slo_alloc(const char* routine, const char* what, long bytes) {
  void* memory = nullptr;
  bool fail = allocations_before_failure == 0;
  if (allocations_before_failure > 0) --allocations_before_failure;
  if (bytes >= 0 && !fail) memory = std::calloc(1, static_cast<size_t>(bytes) + 1);
  if (!memory) slo_out_of_memory(routine, what, bytes);
  return memory;
}

void slo_fail_allocation_after(int count) { allocations_before_failure = count; }

// Skips lines with '#' in the first column, so comments may stand between the lines of most
// sections. An empty line is returned as it is. The end of the file is recorded as an error,
// because callers ask for a line only when one is due.
int slo_getline(DosStream* file, std::string& line) {
  while (true) {
    if (shader_read_line(file, line) != SLO_OK) {
      slo_record_error("slo_getline", "", "Unexpected EOF");
      return -1;
    }
    if (line.empty() || line[0] != '#') return 0;
  }
}

int slo_getline(DosStream* file, char* buffer, int size) {
  while (true) {
    if (shader_read_line(file, buffer, size) != SLO_OK) {
      slo_record_error("slo_getline", "", "Unexpected EOF");
      return -1;
    }
    if (buffer[0] != '#') return 0;
  }
}

// Equal names share one entry, so the table grows with the number of different names rather than
// with the number of operators. Null means the table is full; read_ops then fails the load.
OpNameEntry* slo_intern_op_name(const std::string& name) {
  for (int i = 0; i < op_name_count; ++i)
    if (name == op_names[i].name) return &op_names[i];
  if (op_name_count == SLO_OP_NAMES_MAX) return nullptr;
  OpNameEntry& entry = op_names[op_name_count];
  entry.name = static_cast<char*>(slo_alloc("slo_intern_op_name", "operator name", static_cast<long>(name.size()) + 1));
  std::memcpy(entry.name, name.c_str(), name.size() + 1);
  entry.flags = 0;
  ++op_name_count;
  return &entry;
}

void slo_op_names_reset() {
  for (int i = 0; i < op_name_count; ++i) std::free(op_names[i].name);
  op_name_count = 0;
}

// The text belongs to the shader and is gone once that is freed. Null covers both a missing shader
// and an index outside the table.
const char* slo_string_at(const SloShader* shader, int index) {
  if (!shader || index < 0 || index >= shader->string_count) return nullptr;
  return shader->strings[index];
}

// Works on a partly read shader too, since tables not yet allocated are null. The string pointers
// lead into string_block or to a literal, so they are not freed one by one. Operator names stay in
// the shared table.
void slo_free_shader(SloShader* shader) {
  if (!shader) return;
  std::free(shader->symbols);
  std::free(shader->args);
  std::free(shader->strings);
  std::free(shader->string_block);
  std::free(shader->constants);
  std::free(shader->ops);
  std::free(shader);
}

SloShader* slo_read_shader(const std::string& name, DosStream* file) {
  DosStream* own_file = nullptr;
  if (!file) {
    own_file = slo_open_shader(name);
    if (!own_file) return nullptr;
    file = own_file;
  }
  ShaderReader reader{file, nullptr, name.c_str()};
  // The chain stops at the first section that fails, so no reader runs on a stream that has lost
  // its place or on tables that were not filled.
  bool good = read_definition(reader) && read_strings(reader) && read_constants(reader) &&
              read_textures(reader) && read_symbols(reader) && read_arguments(reader) && read_ops(reader);
  // Only a file opened here is closed, on success and on failure alike. A stream passed in stays
  // open for the caller.
  if (own_file) slo_close_shader(own_file);
  if (!good) {
    slo_free_shader(reader.shader);
    return nullptr;
  }
  return reader.shader;
}

const SloSymbol* slo_find_param_by_index(const SloShader* shader, int n) {
  if (n < 1) n = 1;
  for (int i = 0; i < shader->symbol_count; ++i)
    if (shader->symbols[i].storage == SLO_FILE_STORAGE_PARAMETER && --n == 0) return &shader->symbols[i];
  return nullptr;
}

// Other symbols with the same name, such as temporaries, are passed over. Among parameters of
// equal name the first one wins.
const SloSymbol* slo_find_param_by_name(const SloShader* shader, const std::string& name) {
  for (int i = 0; i < shader->symbol_count; ++i)
    if (shader->symbols[i].storage == SLO_FILE_STORAGE_PARAMETER && name == shader->symbols[i].name)
      return &shader->symbols[i];
  return nullptr;
}
