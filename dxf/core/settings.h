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

// Second lines that give a failure's cause, where it is known.
enum CauseId : int16_t {
  CAUSE_NOT_DXF = 21,
  CAUSE_NOT_TAKEN = 22,  // followed by the first kind met
  CAUSE_NO_MEMORY = 23,
  CAUSE_CANNOT_WRITE = 24,
  CAUSE_NAME_TAKEN = 20,
};
// Log texts of the notes below.
enum : int16_t { STR_NOTE_PASSED_OVER = 57, STR_NOTE_TEXTS_RAISED = 58, STR_NOTE_ARCS_STRAIGHT = 59 };

// What a converter says about the file beside success or failure: the kind
// for CAUSE_NOT_TAKEN, and lines for the file's log entry (a menu string
// and a text after it). Cleared by the batch driver before each file.
constexpr int FAILURE_DETAIL_SIZE = 33;
extern char failure_detail[FAILURE_DETAIL_SIZE];
constexpr int FILE_NOTE_COUNT = 4;
constexpr int FILE_NOTE_SIZE = 160;
struct FileNote {
  int16_t label_id;  // 0: unused
  char text[FILE_NOTE_SIZE];
};
extern FileNote file_notes[FILE_NOTE_COUNT];
void clear_file_notes();
void add_file_note(int16_t label_id, const char* text);

extern TranslatorSettings translator_settings;
extern FailureStatus failure_status;
extern int16_t settings_changed;
// Set by the native reader while the drawing comes from a 2D detail file.
extern int16_t is_2d_form;

// Defaults of every field; the directories are the current directory of the
// current drive ("C:\WORK\", a root stays "C:\").
void init_settings();
