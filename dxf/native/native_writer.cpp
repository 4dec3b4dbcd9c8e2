#include "dxf/native/native_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"
#include "dxf/native/native_writer_internal.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"

NativeWriterState native_writer;

namespace {

NativeWriterState& w = native_writer;

// With every layer in files of its own, the files being filled stay in
// memory, one slot each (made as layers come, least recently used written
// out first when every slot is taken), so that a drawing whose layers
// alternate is not written and read back at every change of layer. Shared
// files fill the one detail buffer.
constexpr int OUTPUT_SLOTS = MAX_LAYER_ROWS;
struct OutputSlot {
  int set = -1, file = -1;
  long used_at = 0;
};
std::vector<std::unique_ptr<DetailImage>> slot_images;  // the slots made so far
OutputSlot output_slots[OUTPUT_SLOTS];
long slot_clock = 0;
DetailImage* active_image = &detail_buffer;
int active_slot = -1;

constexpr int NO_LAYER = -1;

// The 17 colours of the .DRW colour table; 17..255 are white.
const uint8_t WRITER_COLOUR_TABLE[17][3] = {
    {0, 0, 0},       {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255}, {0, 0, 255},
    {255, 0, 255},   {255, 255, 255}, {191, 191, 191}, {191, 0, 0}, {121, 63, 0}, {0, 150, 0},
    {0, 127, 191},   {0, 0, 160},   {150, 0, 191}, {127, 127, 127}, {191, 191, 191},
};

// Which source took which base name in this run: a second source whose
// names would overwrite the first one's is refused.
struct NameClaim {
  char base_name[6];
  char source[JOIN_PATH_MAX + 1];
};
constexpr int NAME_CLAIM_ROWS = 256;
NameClaim name_claims[NAME_CLAIM_ROWS];
int name_claim_count = 0, name_claim_next = 0;

int16_t files_written = 0, sets_written = 0;

int name_claimed_by_other(const char* source) {
  for (int i = 0; i < name_claim_count; ++i)
    if (dos_equal_nocase(name_claims[i].base_name, w.base_name))
      return dos_equal_nocase(name_claims[i].source, source) ? 0 : 1;
  return 0;
}

void claim_names(const char* source) {
  for (int i = 0; i < name_claim_count; ++i)
    if (dos_equal_nocase(name_claims[i].base_name, w.base_name)) return;
  NameClaim& row = name_claims[name_claim_next];
  copy_bounded(row.base_name, w.base_name, sizeof row.base_name);
  copy_bounded(row.source, source, sizeof row.source);
  name_claim_next = (name_claim_next + 1) % NAME_CLAIM_ROWS;
  if (name_claim_count < NAME_CLAIM_ROWS) ++name_claim_count;
}

// Sheets in inches, width and height.
void sheet_size(Point3& size) {
  static const double INCH_SHEETS[9][2] = {{8.75, 7},  {15, 8.75}, {19.5, 15}, {32, 19.5}, {41.5, 32},
                                          {21, 16},   {34, 21},   {39.5, 28}, {45.5, 34}};
  static const double MM_SHEETS[5][2] = {{1139, 790}, {769, 544}, {544, 370}, {370, 247}, {247, 160}};
  size = Point3{19.5, 15, 80};
  int code = translator_settings.sheet_code;
  if (!translator_settings.fit_to_sheet) {
    size = Point3{80, 80, 80};
  } else if (code >= 0 && code <= 8) {
    size = Point3{INCH_SHEETS[code][0], INCH_SHEETS[code][1], 80};
  } else if (code >= 9 && code <= 13) {
    size = Point3{convert_units(MM_SHEETS[code - 9][0], UNIT_MM, UNIT_INCH),
                  convert_units(MM_SHEETS[code - 9][1], UNIT_MM, UNIT_INCH), 80};
  }
}

int16_t native_sheet_code(int code) {
  static const int16_t CODES[14] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 10, 11, 12, 13, 14};
  return code >= 0 && code <= 13 ? CODES[code] : 2;
}

// The scale s = start x step^n that brings the drawing's reach between 1/k
// and 1 of the sheet, found from logarithms so that any step ends at once.
double fit_steps(double ratio, double start, double step) {
  double s = start;
  double log_k = std::log(step);
  if (ratio * s <= 1 / step) {
    double n = std::floor(std::log(1 / (step * ratio * s)) / log_k);
    if (n > 0) s *= std::pow(step, n);
    for (int guard = 0; guard < 8 && ratio * s <= 1 / step; ++guard) s *= step;
  }
  if (ratio * s > 1) {
    double n = std::floor(std::log(ratio * s) / log_k);
    if (n > 0) s /= std::pow(step, n);
    for (int guard = 0; guard < 8 && ratio * s > 1; ++guard) s /= step;
  }
  return s;
}

int fit_scale() {
  Point3 lo, hi;
  if (!db_extents(lo, hi)) return 0;
  w.origin = translator_settings.origin_at_zero ? Point3{0, 0, 0} : lo;
  auto reach = [](double max, double min, double origin) {
    return std::max(std::fabs(max - origin), std::fabs(origin - min));
  };
  double rx = reach(hi.x, lo.x, w.origin.x), ry = reach(hi.y, lo.y, w.origin.y),
         rz = reach(hi.z, lo.z, w.origin.z);
  if (w.writing_3d_form) std::swap(ry, rz);
  Point3 sheet;
  sheet_size(sheet);
  double ratio = std::max(rx / sheet.x, ry / sheet.y);
  if (w.writing_3d_form) ratio = std::max(ratio, rz / sheet.z);
  if (std::fabs(ratio) < 1e-16 || !std::isfinite(ratio)) ratio = 1;
  double start = translator_settings.start_scale > 1e-8 ? translator_settings.start_scale : 1.0;
  double step = translator_settings.scale_step > 1.00000001 ? translator_settings.scale_step : 2.0;
  w.drawing_scale = fit_steps(ratio, start, step);
  return w.drawing_scale > 0 && std::isfinite(w.drawing_scale) ? 1 : 0;
}

void reset_output_cursor() { output_image().words[0] = DETAIL_FIRST_RECORD; }

void init_detail_header() {
  std::memset(&detail_buffer, 0, sizeof detail_buffer);
  uint32_t* h = detail_buffer.words;
  h[1] = 0x083C0001;
  h[6] = 750;
  h[9] = h[10] = 1;
  h[13] = h[19] = h[25] = 255590400;
  h[14] = h[15] = h[20] = h[21] = h[26] = 196608000;
  h[27] = static_cast<uint32_t>(-786432000);
  h[28] = 8192000;
  h[40] = 400000;
  h[41] = 600000;
  h[43] = 2000;
  h[DETAIL_FIRST_GROUP_WORD] = 0x06050001;
  h[0] = DETAIL_FIRST_RECORD;
  active_image = &detail_buffer;
  active_slot = -1;
  for (OutputSlot& slot : output_slots) slot = OutputSlot{};
}

void set_header_scale() {
  detail_buffer.words[7] = static_cast<uint32_t>(native_sheet_code(translator_settings.sheet_code));
  detail_buffer.words[8] = static_cast<uint32_t>(to_native_units(10000 / w.drawing_scale));
  detail_set_double(detail_buffer, 49, w.drawing_scale * NATIVE_UNITS_PER_INCH);
  int percent = std::clamp<int>(translator_settings.file_fill_percent, 1, 100);
  w.word_limit = percent * 162;
}

void init_set_table() {
  w.sets_in_use = 0;
  std::memset(w.sets, 0, sizeof w.sets);
}

void reset_layer_table() {
  w.layer_row_count = 0;
  w.current_layer = NO_LAYER;
}

int reset_writer() {
  failure_status = FailureStatus{MSG_CONVERSION_FAILED, 0};
  w.expanding_insert = 0;
  w.block_pen = w.block_line_type = DB_BY_LAYER;
  w.layer_colour = 7;
  w.layer_line_type = 0;
  w.run_started = 0;
  w.run_attributes = Attributes{7, 0};
  w.arc_pending = 0;
  if (!fit_scale()) return 0;
  init_set_table();
  reset_layer_table();
  init_detail_header();
  mat_identity(w.current_transform);
  set_header_scale();
  files_written = sets_written = 0;
  return 1;
}

// Names: the final one, and the working one ("$" last) that holds the file
// until the whole export has succeeded.
void output_name(char* path, int set, int file, bool drawing_set, bool working) {
  char name[32];
  unsigned set_index = static_cast<unsigned>(set) % 10, file_index = static_cast<unsigned>(file) & 0xFF;
  if (drawing_set)
    std::snprintf(name, sizeof name, "%.5s%u.DR%c", w.base_name, set_index, working ? '$' : 'W');
  else
    std::snprintf(name, sizeof name, "%.5s%u%02x.D%c%c", w.base_name, set_index, file_index,
                  w.writing_3d_form ? 'S' : 'T', working ? '$' : 'D');
  join_path(path, translator_settings.native_dir, name);
}

int find_layer_row(int16_t layer, int& position) {
  int lo = 0, hi = w.layer_row_count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (w.rows[mid].layer < layer) lo = mid + 1;
    else hi = mid;
  }
  position = lo;
  return lo < w.layer_row_count && w.rows[lo].layer == layer ? 1 : 0;
}

LayerFileRow* layer_row(int16_t layer) {
  int position;
  return find_layer_row(layer, position) ? &w.rows[position] : nullptr;
}

int insert_layer_row(int16_t layer, int set, int file, int16_t colour, int16_t line_type) {
  if (w.layer_row_count >= MAX_LAYER_ROWS) {
    failure_status.message_id = MSG_BAD_INPUT;
    return 0;
  }
  int position;
  if (find_layer_row(layer, position)) return 0;
  std::memmove(&w.rows[position + 1], &w.rows[position], (w.layer_row_count - position) * sizeof(LayerFileRow));
  w.rows[position] = LayerFileRow{layer, static_cast<uint8_t>(set), static_cast<uint8_t>(file),
                                  static_cast<uint8_t>(colour), static_cast<uint8_t>(line_type)};
  ++w.layer_row_count;
  return 1;
}

int set_layer_row_file(int16_t layer, int set, int file) {
  LayerFileRow* row = layer_row(layer);
  if (!row) return 0;
  if (translator_settings.shared_layer_files) {
    for (int i = 0; i < w.layer_row_count; ++i) {
      w.rows[i].set = static_cast<uint8_t>(set);
      w.rows[i].file = static_cast<uint8_t>(file);
    }
  } else {
    row->set = static_cast<uint8_t>(set);
    row->file = static_cast<uint8_t>(file);
  }
  return 1;
}

int files_per_set() { return std::clamp<int>(translator_settings.files_per_set, 1, SET_MAX_ENTRIES); }

int no_free_file() {
  failure_status = FailureStatus{MSG_NO_FREE_FILE, MSG_NO_FREE_FILE_EXTRA};
  return 0;
}

void take_file(int set, int file) {
  OutputSet& s = w.sets[set];
  if (s.file_count < file + 1) s.file_count = static_cast<int16_t>(file + 1);
  if (w.sets_in_use < set + 1) w.sets_in_use = static_cast<int16_t>(set + 1);
}

// Shared files: the first one not yet written, in set and file order.
int first_unwritten_file(int& set, int& file) {
  for (set = 0; set < OUTPUT_SET_COUNT; ++set)
    for (file = 0; file < files_per_set(); ++file)
      if (!w.sets[set].used[file]) {
        take_file(set, file);
        return 1;
      }
  return no_free_file();
}

// Separate files: the next index of `preferred`, else of the first set with room.
int next_file_in_sets(int preferred, int& set, int& file) {
  for (int pass = 0; pass <= OUTPUT_SET_COUNT; ++pass) {
    set = pass == 0 ? preferred : pass - 1;
    if (set < 0 || (pass > 0 && set == preferred)) continue;
    if (w.sets[set].file_count < files_per_set()) {
      file = w.sets[set].file_count;
      take_file(set, file);
      return 1;
    }
  }
  return no_free_file();
}

int next_output_file(int16_t layer, int& set, int& file) {
  if (translator_settings.shared_layer_files) return first_unwritten_file(set, file);
  LayerFileRow* row = layer_row(layer);
  return next_file_in_sets(row ? row->set : 0, set, file);
}

int assign_layer_file(int16_t layer, int& set, int& file) {
  if (w.layer_row_count >= MAX_LAYER_ROWS) {
    failure_status.message_id = MSG_BAD_INPUT;
    return 0;
  }
  int ok = translator_settings.shared_layer_files ? first_unwritten_file(set, file)
                                                  : next_file_in_sets(0, set, file);
  if (!ok) return 0;
  int16_t colour = 7, line_type = 0;
  if (!db_layer_attributes(layer, colour, line_type)) return 0;
  return insert_layer_row(layer, set, file, colour, line_type);
}

// The layer's row, made when the layer is new; its colour and line type
// become the current layer's.
LayerFileRow* find_or_assign_row(int16_t layer) {
  LayerFileRow* row = layer_row(layer);
  if (!row) {
    int set, file;
    if (!assign_layer_file(layer, set, file)) return nullptr;
    row = layer_row(layer);
  }
  if (row) {
    w.layer_colour = row->colour;
    w.layer_line_type = row->line_type;
  }
  return row;
}

// Writes an image as the working file of (set, file).
int write_detail_image(const DetailImage& image, int set, int file) {
  int used = static_cast<int>(detail_int(image, 0));
  if (used <= DETAIL_FIRST_RECORD) return 1;
  char path[JOIN_PATH_MAX + 1];
  output_name(path, set, file, false, true);
  int ok = detail_write_file(path, image, used);
  w.sets[set].used[file] = 1;  // a part written is removed on failure too
  if (!ok) failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
  return ok;
}

int flush_detail_file(int16_t layer) {
  if (output_used_words() <= DETAIL_FIRST_RECORD) {
    reset_output_cursor();
    return 1;
  }
  LayerFileRow* row = layer_row(layer);
  if (!row) return 0;
  int ok = write_detail_image(output_image(), row->set, row->file);
  reset_output_cursor();
  if (active_slot >= 0) output_slots[active_slot].set = -1;  // its file is written
  return ok;
}

// A fresh image for a file: the header and nothing after it.
void start_image(DetailImage& image) {
  std::memcpy(image.words, detail_buffer.words, DETAIL_FIRST_RECORD * sizeof(uint32_t));
  image.words[0] = DETAIL_FIRST_RECORD;
}

// The file's earlier words, read back so that records are appended to them.
int read_back(DetailImage& image, int set, int file) {
  char path[JOIN_PATH_MAX + 1];
  output_name(path, set, file, false, true);
  long words = detail_read_file(path, image);
  if (words <= DETAIL_FIRST_RECORD - 1) return 0;
  // Appending goes on at the word in use, which must lie within what was read.
  long used = detail_int(image, 0);
  return used >= DETAIL_FIRST_RECORD && used <= words && used <= w.word_limit ? 1 : 0;
}

// Makes the layer's file the image being filled, from memory when it is
// held, else read back or started anew in the least recently used slot.
// The slot a layer's file was last held in, by layer: tried first. A file
// is held in one slot at most (a slot takes a file no other slot holds), so
// a hint that still holds the file is the slot the search would find.
struct SlotHint {
  int16_t layer = -1;
  int slot = -1;
};
constexpr int SLOT_HINTS = 1024;
SlotHint slot_hints[SLOT_HINTS];

int reload_detail_file(int16_t layer) {
  LayerFileRow* row = find_or_assign_row(layer);
  if (!row) return 0;
  int chosen = -1;
  const int made = static_cast<int>(slot_images.size());
  SlotHint& hint = slot_hints[static_cast<uint16_t>(layer) % SLOT_HINTS];
  if (hint.layer == layer && hint.slot >= 0 && hint.slot < made && output_slots[hint.slot].set == row->set &&
      output_slots[hint.slot].file == row->file)
    chosen = hint.slot;
  for (int i = 0; i < made && chosen < 0; ++i)
    if (output_slots[i].set == row->set && output_slots[i].file == row->file) chosen = i;
  if (chosen < 0) {
    for (int i = 0; i < made && chosen < 0; ++i)
      if (output_slots[i].set < 0) chosen = i;
    if (chosen < 0 && made < OUTPUT_SLOTS) {
      // Left unset: start_image and read_back fill what is read, and the
      // words past the one in use are written before they are read.
      slot_images.push_back(std::make_unique_for_overwrite<DetailImage>());
      chosen = made;
    }
    if (chosen < 0) {
      chosen = 0;
      for (int i = 1; i < made; ++i)
        if (output_slots[i].used_at < output_slots[chosen].used_at) chosen = i;
    }
    OutputSlot& slot = output_slots[chosen];
    DetailImage& image = *slot_images[chosen];
    if (slot.set >= 0 && !write_detail_image(image, slot.set, slot.file)) return 0;
    slot.set = row->set;
    slot.file = row->file;
    if (w.sets[row->set].used[row->file]) {
      if (!read_back(image, row->set, row->file)) return 0;
    } else {
      start_image(image);
    }
  }
  output_slots[chosen].used_at = ++slot_clock;
  active_slot = chosen;
  active_image = slot_images[chosen].get();
  hint = SlotHint{layer, chosen};
  return 1;
}

// Everything still held in memory goes to its file.
int flush_all_outputs() {
  if (translator_settings.shared_layer_files) return flush_detail_file(w.current_layer);
  int ok = 1;
  for (int i = 0; i < static_cast<int>(slot_images.size()); ++i)
    if (output_slots[i].set >= 0) {
      if (!write_detail_image(*slot_images[i], output_slots[i].set, output_slots[i].file)) ok = 0;
      output_slots[i].set = -1;
    }
  return ok;
}

void delete_outputs() {
  char path[JOIN_PATH_MAX + 1];
  for (int s = 0; s < OUTPUT_SET_COUNT; ++s) {
    for (int f = 0; f < SET_MAX_ENTRIES; ++f)
      if (w.sets[s].used[f]) {
        output_name(path, s, f, false, true);
        dos_delete(path);
      }
    output_name(path, s, 0, true, true);
    if (s < w.sets_in_use && dos_exists(path)) dos_delete(path);
  }
}

// The working file takes the final name, replacing an older output in the
// same step.
int commit_file(int set, int file, bool drawing_set) {
  char working[JOIN_PATH_MAX + 1], final_name[JOIN_PATH_MAX + 1];
  output_name(working, set, file, drawing_set, true);
  output_name(final_name, set, file, drawing_set, false);
  return dos_replace_file(working, final_name) ? 1 : 0;
}

int commit_detail_files() {
  for (int s = 0; s < w.sets_in_use; ++s)
    for (int f = 0; f < w.sets[s].file_count; ++f)
      if (w.sets[s].used[f]) {
        if (!commit_file(s, f, false)) return 0;
        ++files_written;
      }
  return 1;
}

int write_drawing_set(int set) {
  if (set < 0 || set >= w.sets_in_use) return 0;
  char path[JOIN_PATH_MAX + 1];
  output_name(path, set, 0, true, true);
  DosStream* drw = dos_fopen(path, "w");
  if (!drw) {
    failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
    return 0;
  }
  int n = w.sets[set].file_count;
  int ok = 1;
  auto line = [&](const char* text) {
    if (ok && dos_fprintf(drw, "%s\n", text) < 0) ok = 0;
  };
  char text[128];
  std::snprintf(text, sizeof text, "Block : %2d : 1 : Drawing Files", 5 * n + 2);
  line(text);
  std::snprintf(text, sizeof text, "%2d : # Files", n);
  line(text);
  line(" 1 : Work");
  for (int f = 0; f < n; ++f) {
    char detail[JOIN_PATH_MAX + 1];
    output_name(detail, set, f, false, false);
    PathParts parts;
    split_path(detail, parts);
    line(parts.name);
    std::snprintf(text, sizeof text, "%s : Ext", parts.ext);
    line(text);
    line(" 0 : Pen");
    line("M : S");
    line("TRUE  : V");
  }
  for (const char* fixed : {"Block : 1 : 2 : Con line", " 1", "Block : 6 : 3 : Redraw", "      31457280",
                            "      31457280", "             5", "             1", "             0",
                            "           256", " 1.525879000E-05"})
    line(fixed);
  for (int c = 0; c < 256 && ok; ++c) {
    for (int k = 0; k < 3; ++k) {
      unsigned value = c < 17 ? WRITER_COLOUR_TABLE[c][k] : 255;
      if (dos_fprintf(drw, "%4u", value) < 0) ok = 0;
    }
    if ((c + 1) % 6 == 0 || c == 255) line("");
  }
  if (dos_fclose(drw) != 0) ok = 0;
  if (ok) ok = commit_file(set, 0, true);
  if (ok) ++sets_written;
  else dos_delete(path);  // no half-written working file stays behind
  return ok;
}

int write_drawing_sets() {
  for (int s = 0; s < w.sets_in_use; ++s)
    if (!write_drawing_set(s)) return 0;
  return 1;
}

int write_db_entities() {
  HeapHandle stack = HEAP_NULL;
  int depth = 0;
  bool entering_block = false;
  Matrix4 insert_transform;
  mat_identity(insert_transform);
  HeapHandle head = drawing_db.entity_list;
  for (HeapHandle h = db_next(head); h != head; h = db_next(h)) {
    if (h == HEAP_NULL) return 0;
    int ok = 1;
    switch (db_record_type(h)) {
      case DB_POINT: ok = convert_point(h); break;
      case DB_LINE: ok = convert_line(h); break;
      case DB_POLYLINE: ok = convert_polyline(h); break;
      case DB_ARC: ok = convert_arc(h); break;
      case DB_TEXT: ok = convert_text(h); break;
      case DB_DIMENSION: ok = convert_dimension(h); break;
      case DB_INSERT: {
        if (db_is_empty(drawing_db.block_list)) break;
        if (stack == HEAP_NULL) {
          if (!start_insert_group(h)) return 0;
          w.expanding_insert = 1;
        }
        DbInsert insert;
        if (depth >= DB_MAX_INSERT_DEPTH || !db_get(h, insert) ||
            !push_transform(stack, h, w.current_transform) || !build_insert_transform(h, insert_transform))
          return 0;
        ++depth;
        HeapHandle block = db_find_block(insert.block_name);
        if (block == HEAP_NULL) return 0;
        h = db_prev(block);  // the loop steps onto the block record
        entering_block = true;
        continue;
      }
      case DB_BLOCK: {
        // Only reached through its insert: walking into the next
        // definition means the one before was never closed.
        if (!entering_block) return 0;
        Matrix4 base;
        if (!block_base_offset(h, base)) return 0;
        mat_multiply(w.current_transform, w.current_transform, insert_transform);
        mat_multiply(w.current_transform, w.current_transform, base);
        break;
      }
      case DB_END_BLOCK: {
        HeapHandle return_to;
        if (!pop_transform(stack, return_to, w.current_transform)) return 0;
        --depth;
        h = return_to;
        if (stack == HEAP_NULL) w.expanding_insert = 0;
        break;
      }
      case DB_LIST_HEAD:
      case -1: return 0;
      default: break;
    }
    entering_block = false;
    if (!ok) return 0;
  }
  return flush_all_outputs();
}

int16_t export_native(const char* source_path, int16_t three_d) {
  w.writing_3d_form = three_d;
  PathParts parts;
  split_path(source_path, parts);
  copy_bounded(w.base_name, parts.name, sizeof w.base_name);
  init_set_table();
  if (!reset_writer()) return 0;
  if (name_claimed_by_other(source_path)) {
    failure_status = FailureStatus{MSG_CONVERSION_FAILED, MSG_OUTPUT_NAMES_TAKEN_EXTRA};
    return 0;
  }
  native_texts_raised = 0;
  native_arcs_straightened = 0;
  if (!write_db_entities()) {
    delete_outputs();
    return 0;
  }
  if (!commit_detail_files()) {
    if (failure_status.extra_message_id == 0) failure_status.extra_message_id = CAUSE_CANNOT_WRITE;
    delete_outputs();
    return 0;
  }
  claim_names(source_path);
  if (native_texts_raised > 0) {
    // the height they now have in the drawing, in its own unit
    double inches = 0.01 / w.drawing_scale;
    char note[FILE_NOTE_SIZE];
    std::snprintf(note, sizeof note, "%d (%g high)", native_texts_raised,
                  convert_units(inches, UNIT_INCH, translator_settings.input_unit));
    add_file_note(STR_NOTE_TEXTS_RAISED, note);
  }
  if (native_arcs_straightened > 0) {
    char note[FILE_NOTE_SIZE];
    std::snprintf(note, sizeof note, "%d", native_arcs_straightened);
    add_file_note(STR_NOTE_ARCS_STRAIGHT, note);
  }
  return static_cast<int16_t>(write_drawing_sets());
}

}  // namespace

int16_t pen_from_color(int16_t colour) {
  if (colour == 0) colour = w.block_pen;
  if (colour == DB_BY_LAYER) colour = w.layer_colour;
  if (colour <= 0 || colour > 254) colour = 7;
  if (w.writing_3d_form && colour >= 16) {
    if (colour <= 30) return 9;
    if (colour <= 70) return 2;
    if (colour <= 110) return 11;
    if (colour <= 150) return 12;
    if (colour <= 190) return 13;
    return 14;
  }
  return colour;
}

int16_t native_line_type(int16_t line_type) {
  if (line_type == 0) line_type = w.block_line_type;
  if (line_type == DB_BY_LAYER) line_type = w.layer_line_type;
  return line_type < 0 || line_type > 10 ? 0 : line_type;
}

int16_t arc_segment_count(double sweep_degrees, double radius, int16_t& count) {
  count = 0;
  Point3 lo, hi;
  if (!db_extents(lo, hi)) return 0;
  double side = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  // A drawing of no size (or none at all): take an arc as large as the drawing.
  double t = side > 0 && std::isfinite(side) ? std::fabs(radius / side) : 1.0;
  int limit = w.writing_3d_form ? NATIVE_SEGMENTS_3D : NATIVE_SEGMENTS_2D;
  double full = std::ceil(std::min(t, 2.0) * 351 + 9);
  double n = std::ceil(full * sweep_degrees / 360);
  if (!(n > 0)) return 1;
  count = static_cast<int16_t>(std::min<double>(n, limit));
  return 1;
}

namespace {

// The scales and the uniformity of the current transform, kept with the
// matrix (bit for bit) they were taken from: the transform changes only
// at a block's start and end, while every arc and text asks.
struct TransformTraits {
  bool known = false;
  Matrix4 of;
  double scale_x, scale_y;
  int uniform;
};
TransformTraits transform_traits;

const TransformTraits& current_traits() {
  TransformTraits& t = transform_traits;
  const Matrix4& m = w.current_transform;
  if (t.known && std::memcmp(&t.of, &m, sizeof m) == 0) return t;
  t.of = m;
  t.scale_x = std::hypot(m.m[0][0], m.m[1][0]);
  t.scale_y = std::hypot(m.m[0][1], m.m[1][1]);
  // Equal scales in x and y with perpendicular axes: circles stay circles.
  double sx = t.scale_x, sy = t.scale_y;
  double dot = m.m[0][0] * m.m[0][1] + m.m[1][0] * m.m[1][1];
  double tolerance = 1e-9 * std::max(sx, sy);
  t.uniform = sx > 0 && std::fabs(sx - sy) <= tolerance && std::fabs(dot) <= tolerance * std::max(sx, sy) ? 1 : 0;
  t.known = true;
  return t;
}

}  // namespace

double transform_scale_x() { return current_traits().scale_x; }

double transform_scale_y() { return current_traits().scale_y; }

int transform_mirrors() {
  const Matrix4& m = w.current_transform;
  return m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0] < 0 ? 1 : 0;
}

int transform_is_uniform() { return current_traits().uniform; }

DetailImage& output_image() { return *active_image; }

int output_used_words() {
  int used = static_cast<int>(detail_int(output_image(), 0));
  return used < DETAIL_FIRST_RECORD ? DETAIL_FIRST_RECORD : used;
}

int reserve_words(int n, int zeroed) {
  int ok = 1;
  if (w.word_limit - n < output_used_words()) {
    int set = 0, file = 0;
    ok = flush_detail_file(w.current_layer) && next_output_file(w.current_layer, set, file) &&
         set_layer_row_file(w.current_layer, set, file);
    if (ok && active_slot >= 0) {
      output_slots[active_slot].set = set;
      output_slots[active_slot].file = file;
    }
  }
  if (ok) {
    DetailImage& image = output_image();
    int at = output_used_words();
    int end = std::min(at + (zeroed < 0 ? n : std::min(zeroed, n)), DETAIL_MAX_WORDS);
    std::fill(image.words + at, image.words + end, 0u);
  }
  return ok;
}

void advance_output() {
  DetailImage& image = output_image();
  int at = output_used_words();
  image.words[0] = static_cast<uint32_t>(at + static_cast<int>(record_length(image.words[at])));
}

int select_layer_output(int16_t layer) {
  if (w.expanding_insert || layer == w.current_layer) return 1;
  if (translator_settings.shared_layer_files) {
    if (!find_or_assign_row(layer)) return 0;
  } else {
    if (!reload_detail_file(layer)) return 0;
  }
  w.current_layer = layer;
  return 1;
}

int16_t export_dtd(const char* source_path) { return export_native(source_path, 0); }
int16_t export_dsd(const char* source_path) { return export_native(source_path, 1); }

NativeWriteSummary native_write_summary() {
  return NativeWriteSummary{w.drawing_scale, sets_written, files_written};
}

void native_forget_output_names() { name_claim_count = name_claim_next = 0; }
