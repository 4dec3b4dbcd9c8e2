/*
 * Keeps the shared option block, failure status and a fixed table of notes, where each new note
 * takes the first entry whose label is 0.
 */
#include "dxf/core/settings.h"

TranslatorSettings translator_settings;
FailureStatus failure_status = {MSG_CONVERSION_FAILED, 0};
int16_t settings_changed = 0;
int16_t is_2d_form = 0;
char failure_detail[FAILURE_DETAIL_SIZE];
FileNote file_notes[FILE_NOTE_COUNT];

void clear_file_notes() {
  failure_detail[0] = '\0';
  for (auto& note : file_notes) note = FileNote{};
}

void add_file_note(int16_t label_id, const char* text) {
  for (auto& note : file_notes)
    if (note.label_id == 0) {
      note.label_id = label_id;
      int n = 0;
      // Stops at 159 characters, leaving the last byte for the terminator.
      while (n + 1 < FILE_NOTE_SIZE && text[n]) {
        note.text[n] = text[n];
        ++n;
      }
      note.text[n] = '\0';
      return;
    }
}
