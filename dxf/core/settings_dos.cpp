// Settings defaults that come from DOS (the current directory).
#include <cstring>
#include <string>

#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"
#include "host/dos/dos_path.h"

// Drive 0 becomes 'A', so drive 2 with directory WORK gives "C:\WORK\".
static void current_directory(char out[70]) {
  int drive = dos_get_drive();
  std::string dir = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dos_get_cwd(drive);
  copy_bounded(out, dir.c_str(), 70);
  size_t length = std::strlen(out);
  // A root such as "C:\" has length 3 and stays as it is. At length 68 the backslash goes to index
  // 68 and the terminator to 69, the last byte.
  if (length > 3 && out[length - 1] != '\\' && length < 69) {
    out[length] = '\\';
    out[length + 1] = '\0';
  }
}

void init_settings() {
  TranslatorSettings& s = translator_settings;
  // Zeroes the fields that get no value below, such as log_enabled and current_file_name.
  s = TranslatorSettings{};
  current_directory(s.work_dir);
  copy_bounded(s.dxf_dir, s.work_dir, sizeof s.dxf_dir);
  copy_bounded(s.native_dir, s.work_dir, sizeof s.native_dir);
  copy_bounded(s.source_dir, s.work_dir, sizeof s.source_dir);
  s.start_scale = 1.0;
  s.scale_step = 2.0;
  s.elevation = 0.0;
  s.file_fill_percent = 100;
  s.files_per_set = 128;
  s.dxf_precision = 6;
  s.input_unit = 4;
  s.output_unit = 4;
  s.sheet_code = 2;
  s.fit_to_sheet = 1;
  s.origin_at_zero = 1;
  s.write_polylines = 1;
  failure_status = FailureStatus{MSG_CONVERSION_FAILED, 0};
}
