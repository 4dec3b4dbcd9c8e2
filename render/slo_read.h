// Compiled shaders (".slo"): the shader record, its reader, the operator
// name table and the library's error routines.
#pragma once
#include <cstdint>
#include <string>

struct DosStream;

constexpr int SLO_SHADER_NAME_MAX = 100;
constexpr int SLO_SYMBOL_NAME_MAX = 31;
constexpr int SLO_OP_NAMES_MAX = 256;
constexpr int SLO_FORMAT_ERROR = 22;
// Counts and indices of a shader file are 16-bit numbers.
constexpr int SLO_COUNT_MAX = 32767;
constexpr int SLO_STRING_BYTES_MAX = 65533;
constexpr int SLO_HEADER_NUMBERS = 11;

// Codes as the file stores them.
constexpr int SLO_FILE_TYPE_POINT = 2;
constexpr int SLO_FILE_TYPE_COLOR = 3;
constexpr int SLO_FILE_TYPE_FLOAT = 4;
constexpr int SLO_FILE_TYPE_STRING = 6;
constexpr int SLO_FILE_STORAGE_CONSTANT = 2;
constexpr int SLO_FILE_STORAGE_PARAMETER = 5;
constexpr int SLO_FILE_STORAGE_GSTATE = 10;
constexpr int SLO_FILE_DETAIL_UNIFORM = 3;
constexpr int SLO_GSTATE_UNDEFINED = 31;

// Shader flag bits.
constexpr unsigned SLO_FLAG_OPERATOR = 1;
constexpr unsigned SLO_FLAG_WRITES_P = 2;
constexpr unsigned SLO_FLAG_WRITES_N = 4;

struct OpNameEntry {
  char* name;      // own copy
  uint16_t flags;  // bit 0 passes to the shaders that use the op
};

struct SloOp {
  OpNameEntry* op_name;
  int16_t operand_count;
  int16_t first_operand;  // index into the argument list
};

struct SloSymbol {
  char name[SLO_SYMBOL_NAME_MAX + 1];
  int type, storage, detail;
  int space_index, value_index;
  int after_detail[2];  // the line's sixth and seventh numbers
  int init_op;          // 1-based index into the ops, 0 none
  int further[3];
  int own_index;
  int float_size;
  int space_code;
  const float* constant_value;  // into the constants, or null
  const char* string_value;     // into the string table, or null
  int gstate_id;
};

struct SloShader {
  char* name;  // points at name_buffer
  int type;
  int major, minor;
  unsigned flags;
  int storage_bound;
  int header_numbers[SLO_HEADER_NUMBERS];  // the definition line, as read
  int op_count;
  SloOp* ops;
  int symbol_count;
  SloSymbol* symbols;
  int constant_count;
  float* constants;
  int string_count;
  const char** strings;
  char* string_block;
  int arg_count;
  int16_t* args;
  int param_count;
  int uniform_floats, varying_floats;
  char name_buffer[SLO_SHADER_NAME_MAX + 1];
};

// Reads from `file`, or opens `name` with ".slo" when `file` is null.
SloShader* slo_read_shader(const std::string& name, DosStream* file);
void slo_free_shader(SloShader* shader);
const SloSymbol* slo_find_param_by_index(const SloShader* shader, int n);
const SloSymbol* slo_find_param_by_name(const SloShader* shader, const std::string& name);
// The string at `index`, or null outside the string table.
const char* slo_string_at(const SloShader* shader, int index);

// Null when the table is full.
OpNameEntry* slo_intern_op_name(const std::string& name);
void slo_op_names_reset();  // tests

// Next line that does not begin with "#"; -1 (with "Unexpected EOF"
// recorded) at the end of the file.
int slo_getline(DosStream* file, char* buffer, int size);
int slo_getline(DosStream* file, std::string& line);

// Format errors are recorded, never shown.
struct SloErrorRecord {
  int number;
  int count;
  char routine[32];
  char message[160];
};
void slo_record_error(const char* routine, const char* shader_name, const char* message);
const SloErrorRecord& slo_last_error();
void slo_clear_error();

[[noreturn]] void slo_out_of_memory(const char* routine, const char* what, long bytes);
// Zeroed memory, or the out-of-memory end.
void* slo_alloc(const char* routine, const char* what, long bytes);
// Tests: the allocation after `count` more fails (-1: none fails).
void slo_fail_allocation_after(int count);

// Configuration and search path, once per run.
void slo_init_once();
void slo_reset_for_tests();
// The shader of that name with ".slo", from a library or the search path.
DosStream* slo_open_shader(const std::string& name);
void slo_close_shader(DosStream* file);
// Makes the shader current (by name, or from an open file); 0 or -1.
int slo_load_current(const char* name, DosStream* file);
