/*
 * Loads numbered texts from a DOS text file into an allocated table and finds them by number. load
 * goes through the file twice with the same line reader and number test: once to count the usable
 * lines, then, after rewinding, to fill a table of that size. Failures go to the error record, and
 * the allocations pass through one function that tests can make fail. The two shared catalogues
 * must be built by init_message_catalogues before use.
 */
#include "textui/textui_catalogue.h"

#include <cstring>
#include <new>

#include "host/dos/dos.h"
#include "textui/textui_error.h"
#include "textui/textui_service.h"

namespace {

ServiceSlot<MessageCatalogue> main_slot;
ServiceSlot<MessageCatalogue> bootstrap_slot;

int allocation_to_fail = 0;

// Set to 3, the counter lets two requests through, refuses the third and rests at 0, so later ones
// go through again.
char* allocate(size_t bytes) {
  if (allocation_to_fail > 0 && --allocation_to_fail == 0) return nullptr;
  return new (std::nothrow) char[bytes];
}

void report(int16_t code, int16_t locus) { ErrorHandler::setError(code, locus, ERROR_ORIGIN_CATALOGUE); }

// One line as the reader sees it: at most line_size - 1 characters, and a
// NUL ends what is seen of them.
struct Line {
  size_t length = 0;     // without the newline
  bool has_newline = false;
};

bool read_line(DosStream* in, char* buffer, int size, Line& line) {
  if (!dos_fgets(buffer, size, in)) return false;
  size_t n = strnlen(buffer, static_cast<size_t>(size - 1));
  line.has_newline = n > 0 && buffer[n - 1] == '\n';
  line.length = line.has_newline ? n - 1 : n;
  return true;
}

}  // namespace

MessageCatalogue& main_texts = main_slot.object();
MessageCatalogue& bootstrap_texts = bootstrap_slot.object();

int MessageCatalogue::fieldNumber(const char* field, size_t width) {
  // as atoi reads it, within the field
  size_t i = 0;
  while (i < width && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < width && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int value = 0;
  // From 1000000 on, further digits are skipped, so value can't exceed 9999999: "12345678" gives
  // 1234567.
  for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i)
    if (value < 1000000) value = value * 10 + (field[i] - '0');  // wide fields stay in range
  return negative ? -value : value;
}

void catalogue_fail_allocation(int nth) { allocation_to_fail = nth < 0 ? 0 : nth; }

MessageCatalogue::~MessageCatalogue() { clear(); }

void MessageCatalogue::clear() {
  if (entries) {
    for (uint16_t i = 0; i < count; ++i) delete[] entries[i].text;
    // load gets the table as a char array, so it is freed as one.
    delete[] reinterpret_cast<char*>(entries);
  }
  entries = nullptr;
  count = 0;
}

uint16_t MessageCatalogue::load(const std::string& dos_path) {
  DosStream* in = dos_fopen(dos_path, "r");
  if (!in) {
    report(ERROR_CANNOT_OPEN, ERROR_LOCUS_FILE);
    return 0;
  }
  // A line size below 2 would take no characters a read.
  const int size = line_size < 2 ? 2 : line_size;
  char* number = allocate(id_width + 1u);
  char* buffer = number ? allocate(static_cast<size_t>(size) + 1) : nullptr;
  auto finish = [&](uint16_t result) {
    dos_fclose(in);
    delete[] number;
    delete[] buffer;
    return result;
  };
  // buffer is also null when number couldn't be allocated, so one check covers both; deleting null
  // does nothing.
  if (!buffer) {
    report(ERROR_NO_MEMORY, ERROR_LOCUS_CONTENT);
    return finish(0);
  }
  // The old entries go only now, so failures up to here leave them usable.
  clear();

  auto entry_number = [&](const Line& line) -> int {
    if (line.length <= id_width) return 0;
    std::memcpy(number, buffer, id_width);
    number[id_width] = '\0';
    return fieldNumber(number, id_width);
  };

  Line line;
  size_t lines = 0;
  while (lines < 0xFFFF && read_line(in, buffer, size, line))
    if (entry_number(line) != 0) ++lines;
  if (lines == 0) {
    report(ERROR_NOTHING_USABLE, ERROR_LOCUS_CONTENT);
    return finish(0);
  }
  char* table = allocate(lines * sizeof(Entry));
  if (!table) {
    report(ERROR_NO_MEMORY, ERROR_LOCUS_CONTENT);
    return finish(0);
  }
  entries = reinterpret_cast<Entry*>(table);
  // count follows the filled entries, so a failure leaves a usable table
  if (dos_fseek(in, 0, DOS_SEEK_SET) != 0) lines = 0;
  // Stopping at lines keeps a file that has gained entries since the first pass from overrunning
  // the table.
  while (count < lines && read_line(in, buffer, size, line)) {
    int n = entry_number(line);
    if (n == 0) continue;
    // For "012Hello." the length is 9 and 9 - 3 - 1 = 5, so "Hello" is kept.
    size_t length = line.length - id_width - 1;  // the closing character is dropped
    char* copy = allocate(length + 1);
    if (!copy) {  // the entries so far stay
      if (count == 0) clear();
      report(ERROR_NO_MEMORY, ERROR_LOCUS_CONTENT);
      return finish(0);
    }
    std::memcpy(copy, buffer + id_width, length);
    copy[length] = '\0';
    entries[count].number = static_cast<int16_t>(n);
    entries[count].text = copy;
    ++count;
  }
  if (count == 0) {  // the file changed between the passes
    clear();
    report(ERROR_NOTHING_USABLE, ERROR_LOCUS_CONTENT);
  }
  return finish(count);
}

const char* MessageCatalogue::text(int number) const {
  // The last number is taken as the highest, so the file must ascend: after 1, 5, 3 a search for 5
  // gives null.
  if (count == 0 || number == 0 || number > entries[count - 1].number) return nullptr;
  for (uint16_t i = 0; i < count; ++i)
    if (entries[i].number == number) return entries[i].text;
  return nullptr;
}

void init_message_catalogues() {
  main_slot.build("", 128);
  bootstrap_slot.build("", 128);
}

void exit_message_catalogues() {
  bootstrap_slot.destroy();
  main_slot.destroy();
}
