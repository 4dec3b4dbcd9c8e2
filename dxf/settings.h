// The translator's option block and failure status, shared by every reader
// and writer.
#pragma once
#include <cstdint>

struct TranslatorSettings {
  int16_t dxf_entities_only;
  int16_t log_enabled;
  char work_dir[70];
  char dxf_dir[70];
  char native_dir[70];
  char source_dir[70];
  char current_file_name[13];
  double start_scale;
  double scale_step;
  double elevation;
  int16_t file_fill_percent;
  int16_t files_per_set;
  int16_t dxf_precision;
  int16_t input_unit;
  int16_t output_unit;
  int16_t sheet_code;
  int16_t fit_to_sheet;
  int16_t origin_at_zero;
  int16_t use_set_pens;
  int16_t shared_layer_files;
  int16_t write_polylines;
};

// Message-string ids of the menu file; readers and writers set them before
// they report a failure.
struct FailureStatus {
  int16_t message_id;
  int16_t extra_message_id;  // 0 = none
};

enum MessageId : int16_t {
  MSG_READ_FAILED = 10,
  MSG_WRONG_EXTENSION = 11,
  MSG_START_EXTRA = 12,
  MSG_NO_FREE_FILE_EXTRA = 15,
  MSG_NO_FREE_FILE = 16,
  MSG_START_FAILED = 17,
  MSG_CONVERSION_FAILED = 18,
  MSG_BAD_INPUT = 19,
  MSG_DISK_ERROR_BASE = 26,
};

extern TranslatorSettings translator_settings;
extern FailureStatus failure_status;
extern int16_t settings_changed;
// Set by the native reader while the drawing comes from a 2D detail file.
extern int16_t is_2d_form;

// Defaults of every field; the directories are the current directory of the
// current drive ("C:\WORK\", a root stays "C:\").
void init_settings();
