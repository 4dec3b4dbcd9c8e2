// Numbered message texts read from a text file and looked up by number:
// every text the installer shows comes from one of the two catalogues.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class MessageCatalogue {
 public:
  struct Entry {
    int16_t number;
    char* text;  // the entry's own copy
  };

  const char* name;            // kept for reference; load takes its own path
  Entry* entries = nullptr;    // null while empty
  uint16_t count = 0;
  uint16_t line_size;          // the line buffer: longer lines are read in pieces
  uint8_t id_width = 3;

  constexpr MessageCatalogue(const char* catalogue_name, uint16_t line_buffer_size)
      : name(catalogue_name), line_size(line_buffer_size) {}
  ~MessageCatalogue();
  MessageCatalogue(const MessageCatalogue&) = delete;
  MessageCatalogue& operator=(const MessageCatalogue&) = delete;

  // Reads the file (text mode) into the catalogue: the number of entries,
  // or 0 with the error record set. A file that cannot be opened leaves
  // the previous entries in place.
  uint16_t load(const std::string& dos_path);
  void clear();
  // The text of the first entry with the number; null for 0, for a number
  // above the last entry's, and when none has it. Lives until load/clear.
  const char* text(int number) const;

  // The number of an entry line's field: blanks, a sign and digits, read
  // up to the first other character; 0 when there are none.
  static int fieldNumber(const char* field, size_t width);
};

extern MessageCatalogue& main_texts;       // "INSTALL.DAT" of the chosen language
extern MessageCatalogue& bootstrap_texts;  // "INST.DAT", read before the language is known

// Start-up and exit entries: both built empty with line size 128; at exit
// bootstrap_texts goes first.
void init_message_catalogues();
void exit_message_catalogues();

// Tests: the nth allocation the catalogues make from now on fails (1 = the
// next one); 0 lets every allocation through.
void catalogue_fail_allocation(int nth);
