// The library's entry to its environment: configuration and search path
// set up once, shaders opened by name.
#include "host/dos/dos_stream.h"
#include "render/slo_env.h"
#include "render/slo.h"
#include "render/slo_read.h"

namespace {
bool initialised = false;
constexpr const char* SHADER_EXTENSION = ".slo";
}  // namespace

void slo_init_once() {
  if (initialised) return;
  initialised = true;
  rman_config_init();
  shader_path_init();
}

DosStream* slo_open_shader(const std::string& name) {
  slo_init_once();
  DosStream* file = nullptr;
  if (slolib_open(name, SHADER_EXTENSION, &file) != SLO_OK) return nullptr;
  return file;
}

void slo_close_shader(DosStream* file) { shader_close_file(file); }

void slo_reset_for_tests() {
  Slo_ReleaseShader();
  initialised = false;
  rman_config_reset();
  name_map_reset();
  shader_search_path().current.reset();
  shader_search_path().standard.reset();
  slo_op_names_reset();
  slo_clear_error();
  slo_fail_allocation_after(-1);
}
