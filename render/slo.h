// The shader-object library: one current shader, its parameters with their
// types, storage, details, spaces and defaults, in the library's codes.
#pragma once
#include <string>

struct SloSymbol;

// Library type codes.
constexpr int SLO_TYPE_POINT = 1;
constexpr int SLO_TYPE_COLOR = 2;
constexpr int SLO_TYPE_SCALAR = 3;
constexpr int SLO_TYPE_STRING = 4;
constexpr int SLO_TYPE_SURFACE = 5;
constexpr int SLO_TYPE_LIGHT = 6;
constexpr int SLO_TYPE_DISPLACEMENT = 7;
constexpr int SLO_TYPE_VOLUME = 8;
constexpr int SLO_TYPE_TRANSFORMATION = 9;
constexpr int SLO_TYPE_IMAGER = 10;

// Library storage and detail codes.
constexpr int SLO_STOR_CONSTANT = 1;
constexpr int SLO_STOR_VARIABLE = 2;
constexpr int SLO_STOR_TEMPORARY = 3;
constexpr int SLO_STOR_PARAMETER = 4;
constexpr int SLO_STOR_GSTATE = 5;
constexpr int SLO_DETAIL_VARYING = 1;
constexpr int SLO_DETAIL_UNIFORM = 2;

// Refilled by every parameter query: copy what you keep.
struct SloParamInfo {
  const SloSymbol* symbol;
  const char* name;
  int type, storage, detail;
  const char* space;
  const void* default_value;  // three floats, one float or a string
  bool has_default;
  float value_storage[3];
};

int Slo_LoadShader(const std::string& name);  // 0, or -1
void Slo_ReleaseShader();
const char* Slo_ShaderName();  // null without a current shader
int Slo_ShaderType();
int Slo_ParamCount();
const SloParamInfo* Slo_ParamByIndex(int n);  // n from 1
const SloParamInfo* Slo_ParamByName(const std::string& name);
const char* Slo_TypeText(int type);
const char* Slo_StorageText(int storage);
const char* Slo_DetailText(int detail);
void Slo_SetSearchPath(const std::string& path_list);
const char* Slo_NoPathText();
