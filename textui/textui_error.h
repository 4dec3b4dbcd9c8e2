// The library's one error record and the critical-error handler.
// Operations report failure by returning 0 (or null) and leave the reason
// here instead of throwing.
#pragma once
#include <cstdint>

struct ErrorRecord {
  int16_t pending;       // 1 when an error is recorded
  int16_t code;          // library code (below) or the DOS error code
  int16_t error_class;   // ERROR_CLASS_LIBRARY, ERROR_CLASS_CRITICAL or the DOS class
  int16_t locus;         // library locus, DOS suggested action, or the critical code
  int16_t origin;        // reporting module (below), DOS locus, or 0
};
extern ErrorRecord the_error_record;

constexpr int16_t ERROR_CLASS_LIBRARY = -3;
constexpr int16_t ERROR_CLASS_CRITICAL = -1;

// Library codes.
constexpr int16_t ERROR_NO_MEMORY = 1;
constexpr int16_t ERROR_CANNOT_OPEN = 3;
constexpr int16_t ERROR_CANNOT_WRITE = 4;
constexpr int16_t ERROR_NOTHING_USABLE = 5;
// Library loci.
constexpr int16_t ERROR_LOCUS_NONE = 0;
constexpr int16_t ERROR_LOCUS_CONTENT = 6;   // memory and content errors of editor and catalogue
constexpr int16_t ERROR_LOCUS_FILE = 7;
// Reporting modules.
constexpr int16_t ERROR_ORIGIN_WORD_ARRAY = 1;
constexpr int16_t ERROR_ORIGIN_MOUSE = 2;
constexpr int16_t ERROR_ORIGIN_STATIC_TEXT = 3;
constexpr int16_t ERROR_ORIGIN_TEXT_EDITOR = 4;
constexpr int16_t ERROR_ORIGIN_INPUT_FIELD = 5;
constexpr int16_t ERROR_ORIGIN_WINDOW = 6;
constexpr int16_t ERROR_ORIGIN_CATALOGUE = 8;
constexpr int16_t ERROR_ORIGIN_MESSAGE_BOX = 9;

class ErrorHandler {
 public:
  ErrorHandler();    // install, once per program
  ~ErrorHandler();   // remove

  // pending 1, class -3 and the three values.
  static void setError(int16_t code, int16_t locus, int16_t origin);
  // All five words 0.
  static void clearError();
  // 1 when an error is recorded; when none is, DOS's extended error (when
  // nonzero) is recorded first.
  static int16_t errorPending();

  void install();
  void remove();
  bool installed() const;
};
extern ErrorHandler& the_error_handler;

// Start-up and exit entries.
void init_the_error_handler();
void exit_the_error_handler();
