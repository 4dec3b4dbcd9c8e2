// SHADFORM: one data form per surface, light, displacement or volume shader.
#include "render/shadform.h"

#include <cctype>
#include <cstring>

#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"
#include "render/slo.h"

namespace {

constexpr int DFI_FIRST_FIELD_ROW = 5;
constexpr int DFI_TYPE_BASE = 128;
constexpr size_t FORM_NAME_MAX = 8;

struct FieldLayout {
  int type;
  int width;
};

constexpr FieldLayout FIELD_LAYOUTS[] = {
    {SLO_TYPE_POINT, 30}, {SLO_TYPE_COLOR, 25}, {SLO_TYPE_SCALAR, 10}, {SLO_TYPE_STRING, 59}};

struct LabelSuffix {
  const char* name;
  const char* suffix;
};

constexpr LabelSuffix LABEL_SUFFIXES[] = {
    {"Ka", ": Ambient"}, {"Kd", ": Diffuse"}, {"Kr", ": Reflection"}, {"Ks", ": Specular"}};

// Parameters the 3D program sets itself.
constexpr const char* OBSCURE_PARAMETERS[] = {
    "A_name", "AP_atvector", "AP_upvector", "AP_worldupaxis", "Name", "AtVector",
    "UpVector", "WorldUpAxis", "AT_swapst", "AT_sscale", "AT_tscale", "AT_soffset",
    "AT_toffset", "SwapST", "SScale", "TScale", "SOffset", "TOffset"};

bool is_obscure(const char* name) {
  for (const char* obscure : OBSCURE_PARAMETERS)
    if (std::strcmp(name, obscure) == 0) return true;
  return false;
}

const char* label_suffix(const char* name) {
  for (const LabelSuffix& entry : LABEL_SUFFIXES)
    if (std::strcmp(name, entry.name) == 0) return entry.suffix;
  return "";
}

const FieldLayout* field_layout(int type) {
  for (const FieldLayout& layout : FIELD_LAYOUTS)
    if (layout.type == type) return &layout;
  return nullptr;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Characters a DOS file name may hold besides letters and digits (bytes
// above 127 among them).
bool is_dos_name_char(char c) {
  if (static_cast<unsigned char>(c) >= 128) return true;
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Adds characters of `text` to `name` until it holds `limit` characters;
// blanks and characters a file name cannot hold are left out.
void append_name_chars(std::string& name, const std::string& text, size_t limit) {
  for (char c : text) {
    if (name.size() >= limit) return;
    if (c == ' ' || !is_dos_name_char(c)) continue;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
}

// A drive or a DOS directory; a '/' is no place here: the shader is read
// through it and the form still goes to the current directory.
bool has_place(const std::string& name) { return name.find_first_of("\\:") != std::string::npos; }

// The typed name without the directories a '/' puts before it.
std::string without_directories(const std::string& typed) {
  size_t slash = typed.rfind('/');
  return slash == std::string::npos ? typed : typed.substr(slash + 1);
}

struct ShaderRun {
  DosStream* out;
  bool verbose;
};

void write_field(DosStream* form, const char* label, const char* suffix, int row, int width, int type_code) {
  dos_fprintf(form, "%s%s\n%d 1\n%d 22\n%d\n%d\n", label, suffix, row, row, width, type_code);
}

// Writes one data form; false when the form could not be written.
bool make_data_form(const ShaderRun& run, const std::string& typed) {
  DosStream* out = run.out;
  int type = Slo_ShaderType();
  if (type < SLO_TYPE_SURFACE || type > SLO_TYPE_VOLUME) return true;

  std::string shader_name = Slo_ShaderName();
  bool has_name_parameter = false;
  std::string description;
  const SloParamInfo* first = Slo_ParamCount() > 0 ? Slo_ParamByIndex(1) : nullptr;
  if (first && (std::strcmp(first->name, "A_name") == 0 || std::strcmp(first->name, "Name") == 0)) {
    has_name_parameter = true;
    if (first->has_default && first->type == SLO_TYPE_STRING)
      description = static_cast<const char*>(first->default_value);
    else
      description = "(none)";
    if (description.size() > DFI_DESCRIPTION_MAX) description.resize(DFI_DESCRIPTION_MAX);
  }
  std::string form_name =
      has_name_parameter ? shadform_form_name(typed, description) : without_directories(typed);
  std::string file_name = form_name + ".DFI";

  // Written beside its name and put there only when whole: a form that
  // fails leaves an older form of that name as it was, or none.
  std::string companion;
  DosStream* form = dos_fopen_companion(file_name, "w", companion);
  dos_fprintf(out, "Shader name:    %s\n", shader_name.c_str());
  if (has_name_parameter) dos_fprintf(out, "Description:    %s\n", description.c_str());
  dos_fprintf(out, "Data Form name: %s\n", file_name.c_str());
  dos_fprintf(out, "Shader type:    %s\n", Slo_TypeText(type));
  if (!form) {
    dos_fprintf(out, "Cannot create %s.\n\n", file_name.c_str());
    return false;
  }

  dos_fprintf(form, "%s\n%d\n", form_name.c_str(), type + DFI_TYPE_BASE);
  if (has_name_parameter)
    dos_fprintf(form, "%s: %s\n", shader_name.c_str(), description.c_str());
  else
    dos_fprintf(form, "%s\n", shader_name.c_str());
  dos_fputs("3 1\n4 1\n80\n0\n", form);

  int fields = 1;
  bool skipped_for_limit = false;
  int count = Slo_ParamCount();
  for (int i = 1; i <= count; ++i) {
    const SloParamInfo* param = Slo_ParamByIndex(i);
    if (!param) break;
    const char* skip = "";
    const FieldLayout* layout = field_layout(param->type);
    if (is_obscure(param->name)) {
      skip = "  *** parameter skipped (obscure) ***";
    } else if (fields == DFI_MAX_FIELDS) {
      skip = "  *** parameter skipped (DFI limit) ***";
      skipped_for_limit = true;
    } else if (!layout) {
      skip = "  *** parameter skipped (unknown type) ***";
    } else {
      int row = DFI_FIRST_FIELD_ROW + fields - 1;
      write_field(form, param->name, label_suffix(param->name), row, layout->width, param->type + DFI_TYPE_BASE);
      ++fields;
    }
    if (run.verbose)
      dos_fprintf(out, "  parameter #%d: \"%s\" is type %s.%s\n", i, param->name, Slo_TypeText(param->type), skip);
  }
  bool written = !dos_ferror(form);
  if (dos_fclose(form) != 0) written = false;
  if (written) written = dos_put_in_place(companion, file_name);
  else dos_discard_companion(companion);
  if (!written) dos_fprintf(out, "Cannot write %s.\n", file_name.c_str());
  if (skipped_for_limit) {
    dos_fputs("Warning: Some shader parameters had to be skipped;\n", out);
    dos_fprintf(out, "         data forms can only have %d fields.\n", DFI_MAX_FIELDS);
  }
  dos_fputs("\n", out);
  return written;
}

}  // namespace

std::string shadform_form_name(const std::string& typed, const std::string& description) {
  std::string name;
  if (typed.size() >= 2 && is_letter(typed[0]) && is_letter(typed[1])) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(typed[1])));
  } else {
    name = "LK";
  }
  size_t comma = description.find(',');
  if (comma == std::string::npos) {
    append_name_chars(name, description, FORM_NAME_MAX);
  } else {
    append_name_chars(name, description.substr(0, comma), 6);
    size_t rest = comma + 1;
    if (rest < description.size()) ++rest;  // the character after the comma
    append_name_chars(name, description.substr(rest), FORM_NAME_MAX);
  }
  // A form named like a device would go to the printer or the screen.
  if (dos_is_device_name(name)) name += '_';
  return name;
}

int shadform_run(int argc, char** argv, DosStream* out) {
  int status = 0;
  Slo_SetSearchPath(".");
  ShaderRun run{out, false};
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg[0] == '-') {
      if (arg.size() > 1 && std::tolower(static_cast<unsigned char>(arg[1])) == 'v') run.verbose = true;
      continue;
    }
    std::string typed = arg.substr(0, arg.find('.'));
    if (has_place(typed)) {
      dos_fputs("Filenames must not have drive or path specifiers.\n", out);
      return 1;
    }
    if (Slo_LoadShader(typed) != 0) {
      dos_fprintf(out, "Shader \"%s\" not found.\n", typed.c_str());
      continue;
    }
    if (!make_data_form(run, typed)) status = 1;
    Slo_ReleaseShader();
  }
  // No reminder to copy forms that were not all made.
  if (status == 0) dos_fputs("Remember to copy *.DFI to your \\ZB\\3D directory.\n", out);
  return status;
}
