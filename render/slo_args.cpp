// The current shader and its parameter records with their default values.
#include <cstring>

#include "render/slo.h"
#include "render/slo_env.h"
#include "render/slo_read.h"

// Keeps one compiled shader loaded at a time and answers questions about its name, type and
// parameters. Loading a different name frees the old shader, reads the new one and counts its
// parameters; a query then looks up a symbol and turns it into a parameter record. The default
// value in that record is found by following the symbol's init operator to its constant operands.
// Queries return null or 0 while no shader is loaded, so a load has to come first.
struct DosStream;

namespace {

SloShader* current_shader = nullptr;
int current_param_count = 0;
// One record serves both parameter queries and is refilled by each lookup that finds a symbol, so
// a caller must take what it needs before asking for the next parameter. Its default_value may
// point into its own value_storage.
SloParamInfo param_info;

// Operators whose operands can supply a default. value_offset counts from the op's first operand
// to the first value operand.
struct DefaultOperator {
  const char* name;
  int value_offset;
};

constexpr DefaultOperator DEFAULT_OPERATORS[] = {
    {"_assign", 1}, {"_color", 1}, {"_point", 1}, {"_pointtransform", 2}};

// The file and the library number their types differently, so a file number has to pass through
// here before it is handed out. Numbers without a counterpart become 0, which Slo_TypeText reports
// as "unknown type".
int library_type(int file_type) {
  switch (file_type) {
    case SLO_FILE_TYPE_POINT: return SLO_TYPE_POINT;
    case SLO_FILE_TYPE_COLOR: return SLO_TYPE_COLOR;
    case SLO_FILE_TYPE_FLOAT: return SLO_TYPE_SCALAR;
    case SLO_FILE_TYPE_STRING: return SLO_TYPE_STRING;
    case 13: return SLO_TYPE_SURFACE;
    case 14: return SLO_TYPE_LIGHT;
    case 15: return SLO_TYPE_DISPLACEMENT;
    case 16: return SLO_TYPE_VOLUME;
    case 17: return SLO_TYPE_IMAGER;
    default: return 0;
  }
}

int library_storage(int file_storage) {
  switch (file_storage) {
    case 2: return SLO_STOR_CONSTANT;
    case 3: return SLO_STOR_VARIABLE;
    case 4: return SLO_STOR_TEMPORARY;
    case 5: return SLO_STOR_PARAMETER;
    case 10: return SLO_STOR_GSTATE;
    default: return 0;
  }
}

int library_detail(int file_detail) {
  return file_detail == 2 ? SLO_DETAIL_VARYING : file_detail == 3 ? SLO_DETAIL_UNIFORM : 0;
}

// An operand has a value when it names a constant symbol; the value is
// that symbol's value index. Every index is checked against its table and
// the operand against its op's own operands.
bool operand_value(const SloShader* shader, const SloOp& op, int operand, int* value_index) {
  if (operand < op.first_operand || operand >= op.first_operand + op.operand_count) return false;
  if (operand < 0 || operand >= shader->arg_count) return false;
  int symbol = shader->args[operand];
  if (symbol < 0 || symbol >= shader->symbol_count) return false;
  if (shader->symbols[symbol].storage != SLO_FILE_STORAGE_CONSTANT) return false;
  *value_index = shader->symbols[symbol].value_index;
  return true;
}

// Adds the constant-table bound to the operand checks, because the same value index may refer to
// strings instead, depending on the symbol's type.
bool operand_float(const SloShader* shader, const SloOp& op, int operand, float* value) {
  int index = 0;
  if (!operand_value(shader, op, operand, &index) || index < 0 || index >= shader->constant_count) return false;
  *value = shader->constants[index];
  return true;
}

bool find_default(const SloShader* shader, const SloSymbol& symbol, SloParamInfo& info) {
  // init_op counts operators from 1, so 0 means there is no init operator and an init_op of 5
  // refers to ops[4].
  if (symbol.init_op == 0 || symbol.after_detail[0] == 0) return false;
  if (symbol.init_op < 1 || symbol.init_op > shader->op_count) return false;
  const SloOp& op = shader->ops[symbol.init_op - 1];
  if (!op.op_name) return false;
  const DefaultOperator* known = nullptr;
  for (const DefaultOperator& entry : DEFAULT_OPERATORS)
    if (std::strcmp(op.op_name->name, entry.name) == 0) known = &entry;
  if (!known) return false;
  // With first_operand 20, an "_assign" value is at 21, while a "_pointtransform" has its space
  // name at 21 and its values from 22 on.
  int value_operand = op.first_operand + known->value_offset;

  switch (symbol.type) {
    case SLO_FILE_TYPE_POINT:
    case SLO_FILE_TYPE_COLOR:
      // More than three operands means three separate components. With fewer, a single value fills
      // all three, so an "_assign" with two operands and the constant 0.5 gives 0.5, 0.5, 0.5.
      if (op.operand_count > 3) {
        for (int i = 0; i < 3; ++i)
          if (!operand_float(shader, op, value_operand + i, &info.value_storage[i])) return false;
      } else {
        if (!operand_float(shader, op, value_operand, &info.value_storage[0])) return false;
        info.value_storage[1] = info.value_storage[2] = info.value_storage[0];
      }
      // The space named in the operator replaces the one taken from the symbol. If it can't be
      // resolved, the symbol's space stays and the default still counts as found.
      if (std::strcmp(known->name, "_pointtransform") == 0) {
        int space_index = 0;
        if (operand_value(shader, op, op.first_operand + 1, &space_index))
          if (const char* space = slo_string_at(shader, space_index)) info.space = space;
      }
      info.default_value = info.value_storage;
      return true;
    case SLO_FILE_TYPE_FLOAT:
      if (!operand_float(shader, op, value_operand, &info.value_storage[0])) return false;
      info.default_value = info.value_storage;
      return true;
    case SLO_FILE_TYPE_STRING: {
      int index = 0;
      if (!operand_value(shader, op, value_operand, &index)) return false;
      const char* text = slo_string_at(shader, index);
      if (!text) return false;
      info.default_value = text;
      return true;
    }
    default:
      return false;
  }
}

const SloParamInfo* fill_param_info(const SloSymbol* symbol) {
  if (!symbol) return nullptr;
  param_info = SloParamInfo{};
  param_info.symbol = symbol;
  param_info.name = symbol->name;
  param_info.type = library_type(symbol->type);
  param_info.storage = library_storage(symbol->storage);
  param_info.detail = library_detail(symbol->detail);
  param_info.space = "";
  if (symbol->type == SLO_FILE_TYPE_POINT || symbol->type == SLO_FILE_TYPE_COLOR) {
    const char* space = slo_string_at(current_shader, symbol->space_index);
    param_info.space = space ? space : "unknown space";
  }
  param_info.has_default = find_default(current_shader, *symbol, param_info);
  // find_default can give up after storing one or two components, so has_default decides whether
  // value_storage means anything.
  if (!param_info.has_default) param_info.default_value = nullptr;
  return &param_info;
}

}  // namespace

int slo_load_current(const char* name, DosStream* file) {
  // Asking again for the loaded name keeps the shader, so pointers into it that were handed out
  // earlier stay valid.
  if (current_shader && name && std::strcmp(name, current_shader->name) == 0) return 0;
  // The old shader goes before the new one is read. A failed read therefore leaves no current
  // shader rather than the previous one.
  Slo_ReleaseShader();
  current_shader = slo_read_shader(name ? name : "", file);
  if (!current_shader) return -1;
  current_param_count = 0;
  for (int i = 0; i < current_shader->symbol_count; ++i)
    if (current_shader->symbols[i].storage == SLO_FILE_STORAGE_PARAMETER) ++current_param_count;
  return 0;
}

int Slo_LoadShader(const std::string& name) { return slo_load_current(name.c_str(), nullptr); }

void Slo_ReleaseShader() {
  slo_free_shader(current_shader);
  current_shader = nullptr;
  current_param_count = 0;
}

const char* Slo_ShaderName() { return current_shader ? current_shader->name : nullptr; }
int Slo_ShaderType() { return current_shader ? library_type(current_shader->type) : 0; }
int Slo_ParamCount() { return current_shader ? current_param_count : 0; }

// Parameters count from 1, and a smaller n is taken as 1. An n past the last parameter gives null.
const SloParamInfo* Slo_ParamByIndex(int n) {
  if (!current_shader) return nullptr;
  return fill_param_info(slo_find_param_by_index(current_shader, n));
}

const SloParamInfo* Slo_ParamByName(const std::string& name) {
  if (!current_shader) return nullptr;
  return fill_param_info(slo_find_param_by_name(current_shader, name));
}

const char* Slo_TypeText(int type) {
  static const char* const TEXTS[] = {"point", "color", "scalar", "string", "surface",
                                      "light", "displacement", "volume", "transformation", "imager"};
  return type >= 1 && type <= 10 ? TEXTS[type - 1] : "unknown type";
}

const char* Slo_StorageText(int storage) {
  static const char* const TEXTS[] = {"constant", "variable", "temporary", "parameter", "graphics state"};
  return storage >= 1 && storage <= 5 ? TEXTS[storage - 1] : "unknown storage";
}

const char* Slo_DetailText(int detail) {
  return detail == SLO_DETAIL_VARYING ? "varying" : detail == SLO_DETAIL_UNIFORM ? "uniform" : "unknown detail";
}

void Slo_SetSearchPath(const std::string& path_list) {
  // The environment must be set up first: shader_path_init resets the current list, so a later
  // first-time setup would discard the path set here.
  slo_init_once();
  shader_path_set(path_list);
}

const char* Slo_NoPathText() { return "no path available"; }
