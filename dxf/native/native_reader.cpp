/*
 * Loads native detail files, alone or through a drawing set, into the drawing database. A load
 * clears the database, fills the shared detail buffer from a file, derives the scale, adds a layer
 * and walks the records, handing each to a loader chosen by its type. Geometry goes into numbered
 * blocks, opened by group records or on demand, and each block gets an insert in the entity list.
 * The reader state carries scale, set entry and open block between these steps, so it must be set
 * before the walk.
 */
#include "dxf/native/native_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "dxf/core/drawing_db.h"
#include "dxf/core/geometry.h"
#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_stream.h"

namespace {

// State of one load. The group counter runs on across the files of a set so that block names stay
// unique; open_group_block is 1 while a block awaits its end, else 0.
struct ReaderState {
  double file_scale = 1.0;
  int16_t current_set_entry = 0;
  int32_t group_counter = 0;
  int32_t open_group_block = 0;
  long words_read = 0;  // of the file in the detail buffer
};

ReaderState reader;
DrawingSet reader_set;
const DetailImage& image = detail_buffer;

// A damaged file stops the read: what it held so far stays in the database,
// and the file fails.
int damaged() {
  // Replaces the general message set by reset_native_reader. The 0 travels up to native_to_db,
  // which still closes the open block.
  failure_status.message_id = MSG_BAD_INPUT;
  return 0;
}

// The scale is a divisor: with 26214400, the stored value 13107200 gives 0.5.
double native_to_inches(int32_t n) { return n / reader.file_scale; }

// Words of the record walk: word 0, never past the words read.
int records_end() {
  // Word 0 is the file's own count and may exceed what was read or be negative. The smaller count
  // bounds the walk, and a negative one leaves nothing to walk.
  long end = std::min<long>(detail_int(image, 0), reader.words_read);
  return end < 0 ? 0 : static_cast<int>(end);
}

int16_t current_layer() { return static_cast<int16_t>(reader.current_set_entry + 1); }

// A nonzero pen of the set entry replaces the record's own when set pens are on. Anything outside
// 1 to 254 then becomes 7.
int16_t record_pen(unsigned pen) {
  int entry = reader.current_set_entry;
  if (translator_settings.use_set_pens && entry >= 0 && entry < reader_set.file_count &&
      reader_set.entries[entry].pen != 0)
    pen = reader_set.entries[entry].pen;
  return static_cast<int16_t>(pen >= 1 && pen <= 254 ? pen : 7);
}

int16_t short_pen(int at) { return record_pen(detail_byte(image, at, 0)); }
int16_t short_line_type(int at) { return detail_byte(image, at, 1) & 0x3F; }
int16_t long_pen(int at) { return record_pen(detail_byte(image, at, 7)); }
int vertex_count(int at) { return detail_half(image, at, 4) & 0x0FFF; }

// Slots follow a four-word head: slot 2 of a record at word 100 starts at word 112.
int slot_word(int at, int slot) { return at + LONG_HEAD_WORDS + slot * VERTEX_SLOT_WORDS; }
uint8_t slot_flag(int at, int slot) { return detail_byte(image, slot_word(at, slot), 12); }
int32_t slot_int(int at, int slot, int k) { return detail_int(image, slot_word(at, slot) + k); }

// The slot's three words as stored.
Point3 slot_stored(int at, int slot) {
  return Point3{native_to_inches(slot_int(at, slot, 0)), native_to_inches(slot_int(at, slot, 1)),
                native_to_inches(slot_int(at, slot, 2))};
}
// Faces and patches are stored x, z, y.
Point3 slot_3d(int at, int slot) {
  Point3 p = slot_stored(at, slot);
  std::swap(p.y, p.z);
  return p;
}

Point3 flat_point(int word) {
  return Point3{native_to_inches(detail_int(image, word)), native_to_inches(detail_int(image, word + 1)),
                translator_settings.elevation};
}

int is_base_type(unsigned type) {
  switch (type) {
    case REC_LINE: case REC_CIRCLE: case REC_ARC: case REC_SIZED_TEXT: case REC_TEXT:
    case REC_SMALL_FACE: case REC_FACE: case REC_PATCH: case REC_DIMENSION: case REC_POLYLINE:
      return 1;
    default: return 0;
  }
}

int is_drawn_type(unsigned type) { return type != REC_DIMENSION && is_base_type(type); }

// Point 1..4 of a dimension: the first whose kind nibble says "a position".
Point3 dimension_position(int at, int length) {
  uint16_t kinds = detail_half(image, at, 6);
  // Nibbles are read from the top, one per point: 0x0100 skips point 1 and takes words 4 and 5 for
  // point 2. Ten words are needed because point 4 ends at word 9.
  for (int k = 0; k < 4 && length >= 10; ++k)
    if (((kinds >> (12 - 4 * k)) & 0xF) == 1) return flat_point(at + 2 + 2 * k);
  return Point3{0, 0, translator_settings.elevation};
}

Point3 record_base_point(int at, int length) {
  unsigned type = record_type(image.words[at]);
  // Words past the record's length count as 0, because load_group_record asks for a base point
  // before the record's own loader has checked its length.
  auto word = [&](int k) { return k < length ? native_to_inches(detail_int(image, at + k)) : 0.0; };
  double elevation = translator_settings.elevation;
  Point3 p{0, 0, elevation};
  switch (type) {
    case REC_LINE: case REC_CIRCLE: case REC_SIZED_TEXT: p = Point3{word(1), word(2), elevation}; break;
    case REC_ARC: p = Point3{word(5), word(6), elevation}; break;
    case REC_TEXT: p = Point3{word(1), word(2), word(3)}; break;
    case REC_SMALL_FACE: case REC_FACE: case REC_PATCH: case REC_POLYLINE:
      p = Point3{word(4), word(5), word(6)};
      break;
    case REC_DIMENSION: p = dimension_position(at, length); break;
    default: break;
  }
  if (!is_2d_form) std::swap(p.y, p.z);
  return p;
}

// Ends the open block, starts the next and inserts it at its own base point, so the geometry stays
// where the file put it. Blocks do not nest here. The name is the counter plus one, so the first
// block is 1.
int open_group_block(const Point3& base) {
  if (reader.open_group_block) {
    if (!db_end_block(drawing_db.block_list)) return 0;
    --reader.open_group_block;
  }
  char name[DB_NAME_SIZE];
  std::snprintf(name, sizeof name, "%ld", static_cast<long>(reader.group_counter) + 1);
  ++reader.group_counter;
  if (!db_add_block(name, base, DB_BY_LAYER, 0, current_layer(), drawing_db.block_list)) return 0;
  ++reader.open_group_block;
  return db_add_insert(name, base, 1, 1, 1, 0, 0, 0, DB_BY_LAYER, 0, current_layer(),
                       drawing_db.entity_list);
}

// Records met with no group block open (the first group held only
// dimensions, or no group record came first) get a block of their own.
int ensure_group_block(int at, int length) {
  return reader.open_group_block ? 1 : open_group_block(record_base_point(at, length));
}

// Looks ahead to the next group, or the end, to learn whether anything will be drawn and where the
// base lies. No geometry is added here: the walk in native_to_db meets the same records again and
// loads them into the block opened here.
int load_group_record(int at, int length) {
  long used = detail_int(image, 0) > DETAIL_FIRST_RECORD ? detail_int(image, 0) : DETAIL_FIRST_RECORD - 1;
  int end = static_cast<int>(std::min<long>(used, reader.words_read));
  int base_at = -1, base_length = 0;
  bool drawn = false;
  for (int c = at + length; c < end;) {
    uint32_t head = image.words[c];
    int l = static_cast<int>(record_length(head));
    unsigned type = record_type(head);
    if (l == 0 || c + l > end || type == REC_GROUP) break;
    // A dimension may supply the base though it does not count as drawn: in a group holding a
    // dimension and then a line, the dimension's position is used.
    if (base_at < 0 && is_base_type(type)) {
      base_at = c;
      base_length = l;
    }
    if (is_drawn_type(type)) {
      drawn = true;
      break;
    }
    c += l;
  }
  if (!drawn) return 1;  // its records join the block that is open
  return open_group_block(record_base_point(base_at, base_length));
}

int load_line_record(int at, int length) {
  if (length < 5) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  return db_add_line(flat_point(at + 1), flat_point(at + 3), short_pen(at), short_line_type(at),
                     current_layer(), drawing_db.block_list);
}

// Serves circles and arcs, told apart by the place of the radius: word 5 puts the centre at words
// 1 and 2, any other at words 5 and 6.
int add_arc(int at, double start_angle, double end_angle, int radius_word) {
  Point3 centre = flat_point(radius_word == 5 ? at + 1 : at + 5);
  double radius = native_to_inches(detail_int(image, at + radius_word));
  Point3 axis{centre.x + 1, centre.y, centre.z};
  return db_add_arc(centre, Point3{0, 0, 1}, 0, radius, radius, axis, start_angle, end_angle,
                    short_pen(at), short_line_type(at), current_layer(), drawing_db.block_list);
}

int load_circle_record(int at, int length) {
  if (length < 6) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  return add_arc(at, 0, 0, 5);
}

int load_arc_record(int at, int length) {
  if (length < 9) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  // Raw integers will do here, since angles do not depend on the scale.
  int32_t cx = detail_int(image, at + 5), cy = detail_int(image, at + 6);
  double start = angle_between_points(detail_int(image, at + 1), detail_int(image, at + 2), cx, cy);
  double end = angle_between_points(detail_int(image, at + 3), detail_int(image, at + 4), cx, cy);
  if (detail_int(image, at + 7) < 0) std::swap(start, end);  // clockwise: the database runs ccw
  return add_arc(at, start, end, 8);
}

// `count` characters from `byte` of the record, markers decoded.
void record_text(char out[DB_TEXT_SIZE], int at, int byte, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char c = static_cast<char>(detail_byte(image, at, byte + i));
    if (c == '\0') break;
    text += c;
  }
  copy_bounded(out, text.c_str(), DB_TEXT_SIZE);
  decode_native_markers(out);
}

double sized_text_height(unsigned code) {
  switch (code) {
    case 1: return 0.0625;
    case 2: return 0.125;
    case 9: return 0.9375;
    case 10: return 0.21875;
    case 11: return 0.40625;
    default: return 0.25;
  }
}

int load_sized_text_record(int at, int length) {
  if (length < 6) return damaged();
  int count = detail_byte(image, at, 22);
  // Text begins at byte 24, so a record of 8 words, or 32 bytes, holds up to 8 characters.
  if (24 + count > 4 * length) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  // The top four bits are the size code and bits 8 to 10 the direction: 0x2200 means height 0.125
  // and direction 2, which puts the end point straight above or below the start.
  uint16_t layout = detail_half(image, at, 20);
  double size = sized_text_height(layout >> 12);
  // Cut to whole native units before scaling: 0.25 gives 6553600 for the height and 4681142 for
  // the width.
  double height = native_to_inches(static_cast<int32_t>(size * NATIVE_UNITS_PER_INCH));
  double width = native_to_inches(static_cast<int32_t>(size * NATIVE_UNITS_PER_INCH * 0.714285714));
  Point3 start = flat_point(at + 1);
  unsigned direction = (layout >> 8) & 0x7;
  Point3 end = direction == 2 || direction == 4
                   ? Point3{start.x, native_to_inches(detail_int(image, at + 4)), start.z}
                   : Point3{native_to_inches(detail_int(image, at + 3)), start.y, start.z};
  char text[DB_TEXT_SIZE];
  record_text(text, at, 24, count);
  return db_add_text(text, height, width, 0, start, end, 0, short_pen(at), short_line_type(at),
                     current_layer(), drawing_db.block_list);
}

// Unlike the flat records, text carries its own third coordinate. With is_2d_form at 0 that
// coordinate is stored second, hence the swap.
Point3 text_point(int word) {
  Point3 p{native_to_inches(detail_int(image, word)), native_to_inches(detail_int(image, word + 1)),
           native_to_inches(detail_int(image, word + 2))};
  if (!is_2d_form) std::swap(p.y, p.z);
  return p;
}

int load_text_record(int at, int length, bool inside_dimension) {
  if (length < 12) return damaged();
  int count = detail_byte(image, at, 44);
  if (48 + count > 4 * length) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  // Sizes are 16-bit codes of 1/3200 inch: 800 becomes 6553600 native units, a quarter inch. The
  // largest product, 536862720, still fits 32 bits.
  auto size = [&](int byte) { return native_to_inches(detail_half(image, at, byte) * NATIVE_SIZE_CODE_UNIT); };
  Point3 start = text_point(at + 1);
  Point3 end;
  // Inside a dimension the direction is stored as an angle in hundredths, 9000 for 90.0, and the
  // end is made one unit away along it. Elsewhere words 4 to 6 hold the end point.
  if (inside_dimension)
    polar_point(end, 1.0, detail_half(image, at, 34) / 100.0, start);
  else
    end = text_point(at + 4);
  char text[DB_TEXT_SIZE];
  record_text(text, at, 48, count);
  return db_add_text(text, size(28), size(30), size(46), start, end, 0, short_pen(at),
                     short_line_type(at), current_layer(), drawing_db.block_list);
}

// The vertex count must fit the slots the record holds.
int checked_vertex_count(int at, int length) {
  int count = vertex_count(at);
  return LONG_HEAD_WORDS + count * VERTEX_SLOT_WORDS <= length ? count : -1;
}

// Adds the corners as a closed polyline. The small kind uses the full count; the other stops after
// the first slot with a nonzero flag, that slot included.
int load_face_record(int at, int length, bool small) {
  int count = checked_vertex_count(at, length);
  if (count < 0) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  if (!db_add_polyline(0, Point3{0, 0, 0}, 0, 1, long_pen(at), 0, current_layer(), drawing_db.block_list))
    return 0;
  for (int i = 0; i < count; ++i) {
    if (!db_add_vertex(slot_3d(at, i), 0, 0, drawing_db.block_list)) return 0;
    if (!small && slot_flag(at, i) != 0) break;
  }
  return db_add_seqend(drawing_db.block_list);
}

int load_patch_record(int at, int length) {
  // Needs 4 + 16 * 4 = 68 words; the vertex count in the head is not consulted.
  if (length < LONG_HEAD_WORDS + PATCH_SLOTS * VERTEX_SLOT_WORDS) return damaged();
  if (!ensure_group_block(at, length)) return 0;
  if (!db_add_mesh(1, 8, 8, 4, 4, 0, 0, long_pen(at), 0, current_layer(), drawing_db.block_list)) return 0;
  // Control points of the Bezier surface, the kind the writers look for.
  for (int i = 0; i < PATCH_SLOTS; ++i)
    if (!db_add_vertex(slot_3d(at, i), 0, 1, drawing_db.block_list)) return 0;
  return db_add_seqend(drawing_db.block_list);
}

// Turns slots into polyline vertices. An arc takes four slots: start, end, centre and angle. Its
// start vertex carries the bulge, while centre and angle yield no vertices of their own. A count
// of one makes a point, and a count of zero is accepted without opening a block.
int load_polyline_record(int at, int length) {
  int count = checked_vertex_count(at, length);
  if (count < 0) return damaged();
  if (count == 0) return 1;
  if (!ensure_group_block(at, length)) return 0;
  int16_t pen = long_pen(at);
  HeapHandle list = drawing_db.block_list;
  if (count == 1) return db_add_point(slot_stored(at, 0), pen, current_layer(), list);
  bool closed = false;
  // The flag may sit in any slot; its presence closes the outline unless the first slot is marked
  // open.
  for (int i = 0; i < count; ++i)
    if (slot_flag(at, i) & VERTEX_LAST) closed = true;
  if (slot_flag(at, 0) & VERTEX_OPEN) closed = false;
  int16_t line_type = detail_byte(image, at, 6) >> 4;
  if (!db_add_polyline(0, Point3{0, 0, 0}, 0, closed ? 1 : 0, pen, line_type, current_layer(), list))
    return 0;
  bool arc_pending = false, full_circle = false;
  Point3 circle_start{};
  // The vertex that ended the last arc: an arc starting from the same point
  // (consecutive arcs repeat it) puts its bulge there instead of a copy.
  HeapHandle arc_end_vertex = HEAP_NULL;
  int32_t arc_end_x = 0, arc_end_y = 0;
  auto same_point = [&](int i, int32_t x, int32_t y) { return slot_int(at, i, 0) == x && slot_int(at, i, 1) == y; };
  for (int i = 0; i < count; ++i) {
    uint8_t flag = slot_flag(at, i);
    if (flag & VERTEX_SKIP) continue;
    Point3 p = slot_stored(at, i);
    if ((flag & VERTEX_ARC) && !arc_pending) {
      if (i + 3 >= count) return damaged();  // the centre and angle slots are missing
      int32_t angle = slot_int(at, i + 3, 0);
      arc_pending = true;
      full_circle = angle == NATIVE_FULL_CIRCLE;
      if (full_circle) circle_start = p;
      // Bulge is the tangent of a quarter of the arc's angle, stored in 1/10000 degree: 900000 is
      // 90 degrees and gives tan 22.5, about 0.414. A quarter of a full circle has no finite
      // tangent, so that case is built from two half circles of bulge 1.
      double bulge = full_circle ? 1.0 : std::tan(angle / 10000.0 * 3.1415926 / 180 / 4);
      DbVertex end;
      // Stored integers are compared, so only an exact repeat of x and y shares the vertex. It is
      // fetched and put back with the new bulge.
      if (!full_circle && arc_end_vertex != HEAP_NULL && same_point(i, arc_end_x, arc_end_y) &&
          db_get(arc_end_vertex, end)) {
        end.bulge = bulge;
        if (!db_put(arc_end_vertex, end)) return 0;
      } else if (!db_add_vertex(p, bulge, 0, list)) {
        return 0;
      }
      arc_end_vertex = HEAP_NULL;
    } else {
      arc_end_vertex = HEAP_NULL;
      if (full_circle) {
        if (i + 1 >= count) return damaged();
        // The loop stands on the end slot, so the centre is one further. Mirroring the start
        // through it gives the opposite point: start 7 and centre 5 give 3. That point ends the
        // first half and, added again with bulge 1, starts the second.
        Point3 centre = slot_stored(at, i + 1);
        Point3 opposite{2 * centre.x - circle_start.x, 2 * centre.y - circle_start.y,
                        2 * centre.z - circle_start.z};
        if (!db_add_vertex(opposite, 0, 0, list) || !db_add_vertex(opposite, 1, 0, list) ||
            !db_add_vertex(circle_start, 0, 0, list))
          return 0;
      } else if (arc_pending && closed && i + 2 < count && (slot_flag(at, i + 2) & VERTEX_LAST) &&
                 same_point(i, slot_int(at, 0, 0), slot_int(at, 0, 1))) {
        // A closed outline's last arc ends on its first vertex: the closing
        // segment carries it.
      } else {
        if (!db_add_vertex(p, 0, 0, list)) return 0;
        if (arc_pending) {
          // The vertex just added; the next slot that is not skipped either reuses this handle or
          // clears it.
          arc_end_vertex = drawing_db.last_record;
          arc_end_x = slot_int(at, i, 0);
          arc_end_y = slot_int(at, i, 1);
        }
      }
      if (arc_pending) {
        arc_pending = full_circle = false;
        // Moves over the centre to the angle slot, whose flag is then tested below for the last
        // vertex; the loop's own increment leaves it.
        i += 2;
        if (i >= count) break;
      }
    }
    if (slot_flag(at, i) & VERTEX_LAST) break;
  }
  return db_add_seqend(list);
}

int load_record(int at, int length, bool inside_dimension);

// Only the graphics lists of a dimension are read; a record this translator
// made carries none.
int load_dimension_record(int at, int length) {
  constexpr int FIRST_SUB_BLOCK = 15;
  if (length < FIRST_SUB_BLOCK) return damaged();
  if (detail_byte(image, at, 5) & 1) return 1;
  int end = at + length;
  for (int w = at + FIRST_SUB_BLOCK; w < end;) {
    // The low byte counts the words after the sub-block head: with 10 there, the next head is 11
    // words on. A count of 0 still moves one word, so the loop ends.
    uint32_t sub = image.words[w];
    int span = static_cast<int>(record_low_byte(sub));
    if (w + 1 + span > end) return damaged();
    if (record_type(sub) == 1) {
      int list_end = w + 1 + span;
      for (int c = w + 1; c < list_end;) {
        int l = static_cast<int>(record_length(image.words[c]));
        if (l == 0) break;  // the rest of the list is empty
        if (c + l > list_end) return damaged();
        // Passing true makes load_record step over nested groups and dimensions, which keeps the
        // recursion one level deep, and makes text use its stored angle.
        if (!load_record(c, l, true)) return 0;
        c += l;
      }
    }
    w += 1 + span;
  }
  return 1;
}

// Groups and dimensions only at the top level; unknown types are stepped over.
int load_record(int at, int length, bool inside_dimension) {
  switch (record_type(image.words[at])) {
    case REC_GROUP: return inside_dimension ? 1 : load_group_record(at, length);
    case REC_LINE: return load_line_record(at, length);
    case REC_CIRCLE: return load_circle_record(at, length);
    case REC_ARC: return load_arc_record(at, length);
    case REC_SIZED_TEXT: return load_sized_text_record(at, length);
    case REC_TEXT: return load_text_record(at, length, inside_dimension);
    case REC_SMALL_FACE: return load_face_record(at, length, true);
    case REC_FACE: return load_face_record(at, length, false);
    case REC_PATCH: return load_patch_record(at, length);
    case REC_DIMENSION: return inside_dimension ? 1 : load_dimension_record(at, length);
    case REC_POLYLINE: return load_polyline_record(at, length);
    default: return 1;
  }
}

// Walks the buffer from word 1, one record length at a time. The current set entry and the scale
// must be set first, as layers, pens and coordinates depend on them.
int16_t native_to_db() {
  reader.open_group_block = 0;
  int end = records_end();
  int ok = 1;
  for (int c = 1; c < end;) {
    int length = static_cast<int>(record_length(image.words[c]));
    // A length of 0 would keep the loop on the same record for ever.
    if (length == 0 || c + length > end) {
      ok = damaged();
      break;
    }
    if (!load_record(c, length, false)) {
      ok = 0;
      break;
    }
    c += length;
  }
  // Runs after a failure too, so that a block left open by the walk still gets its end.
  if (reader.open_group_block) {
    if (!db_end_block(drawing_db.block_list)) ok = 0;
    reader.open_group_block = 0;
  }
  return static_cast<int16_t>(ok);
}

int has_detail_extension(const char* path) {
  return has_extension(path, ".dsd") || has_extension(path, ".dsl") || has_extension(path, ".dtd") ||
         has_extension(path, ".dtl");
}

// Leaves the first readable file in the detail buffer, where load_drawing_set takes the scale from
// it. The work file is tried first; an index outside the set, such as -1, is refused by
// set_entry_path, and the entries follow in order.
int find_readable_set_file() {
  char path[DOS_MAX_PATH + 1];
  int count = std::min<int>(reader_set.file_count, SET_MAX_ENTRIES);
  int work = reader_set.work_index;
  if (set_entry_path(path, sizeof path, reader_set, work) && read_detail_file(path)) return 1;
  for (int i = 0; i < count; ++i)
    if (i != work && set_entry_path(path, sizeof path, reader_set, i) && read_detail_file(path)) return 1;
  return 0;
}

// Line reading for .DRW files.
bool next_line(DosStream* in, std::string& line) {
  if (!dos_getline(in, line)) return false;
  // A carriage return left here could cling to a word such as TRUE and spoil the comparison.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string first_word(const std::string& line) {
  size_t from = line.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  size_t to = line.find_first_of(" \t", from);
  return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Text after the number is ignored, so "12 files" gives 12. Without digits out keeps its old
// value, which leaves the caller's default in place.
bool leading_number(const std::string& line, long& out) {
  const char* s = line.c_str();
  char* end = nullptr;
  long value = std::strtol(s, &end, 10);
  if (end == s) return false;
  out = value;
  return true;
}

// A word longer than its field is refused: the field stays empty.
bool take_word(const std::string& line, char* field, size_t size) {
  std::string word = first_word(line);
  if (word.empty() || word.size() >= size) return false;
  copy_bounded(field, word.c_str(), size);
  return true;
}

// Five lines make an entry: name, extension, pen, mode and visibility. A bad value clears ok but
// reading goes on, which keeps later lines in step; false is returned only when a line cannot be
// read.
bool read_set_entry(DosStream* in, DrawingSetEntry& entry, bool& ok) {
  std::string line;
  if (!next_line(in, line)) return false;
  if (!take_word(line, entry.name, sizeof entry.name)) ok = false;
  if (!next_line(in, line)) return false;
  if (!take_word(line, entry.extension, sizeof entry.extension)) ok = false;
  if (!next_line(in, line)) return false;
  long pen = 0;
  if (leading_number(line, pen) && pen >= 0 && pen <= 0xFFFF)
    entry.pen = static_cast<uint16_t>(pen);
  else
    ok = false;
  if (!next_line(in, line)) return false;
  if (line.empty()) ok = false;
  else entry.mode = line[0] == 'T' ? 'S' : line[0];
  if (!next_line(in, line)) return false;
  std::string visible = first_word(line);
  if (visible.empty()) ok = false;
  entry.visible = visible == "TRUE" ? 1 : 0;
  return true;
}

}  // namespace

double native_file_scale() { return reader.file_scale; }

// Works in place and can lengthen the string, so text must have room for DB_TEXT_SIZE bytes.
void decode_native_markers(char* text) {
  std::string s(text);
  replace_all(s, "~", "\xF8");
  replace_all(s, "[]", "ZBHACKq");
  copy_bounded(text, s.c_str(), DB_TEXT_SIZE);
}

int16_t reset_native_reader() {
  // Stands for later failures that set no message of their own.
  failure_status.message_id = MSG_CONVERSION_FAILED;
  reader.group_counter = 0;
  reader.file_scale = 1.0;  // a real scale comes with the first file read
  reader.current_set_entry = 0;
  reader.open_group_block = 0;
  is_2d_form = 1;
  return static_cast<int16_t>(db_clear());
}

// Only fills the buffer; native_to_db does the loading. The extension decides the form: .dsl and
// .dsd set is_2d_form to 0, others to 1. A file that cannot be opened and one under four bytes
// both return 0.
int16_t read_detail_file(const char* path) {
  is_2d_form = has_extension(path, ".dsl") || has_extension(path, ".dsd") ? 0 : 1;
  long words = detail_read_file(path, detail_buffer);
  reader.words_read = words < 0 ? 0 : words;
  // Nothing of an earlier file may show through a short one.
  std::fill(detail_buffer.words + reader.words_read, detail_buffer.words + DETAIL_MAX_WORDS, 0u);
  return reader.words_read >= 1 ? 1 : 0;
}

// Needs a detail file in the buffer. With word 6 at 600 or more and a nonzero double in words 49
// and 50, that double is the scale, or 1.0 if it is negative or not finite. Otherwise word 8, in
// ten-thousandths, divides 26214400: 20000 gives 13107200, and 0 or less gives 1.0.
void read_file_scale() {
  double stored = detail_double(image, 49);
  if (detail_int(image, 6) >= 600 && stored != 0.0) {
    reader.file_scale = stored > 0.0 && std::isfinite(stored) ? stored : 1.0;
  } else {
    double s = detail_int(image, 8) / 10000.0;
    if (!(s > 0.0)) s = NATIVE_UNITS_PER_INCH;
    reader.file_scale = NATIVE_UNITS_PER_INCH / s;
  }
}

int16_t read_drawing_set(const char* path, DrawingSet& set) {
  init_drawing_set(set);
  DosStream* in = dos_fopen(path, "r");
  if (!in) return 0;
  bool ok = true;
  DosPathParts parts = dos_split_path(path);
  // Both parts are taken or neither: one too long for its field fails the set and leaves both
  // empty.
  if (parts.drive.size() < sizeof set.drive && parts.dir.size() < sizeof set.directory) {
    copy_bounded(set.drive, parts.drive.c_str(), sizeof set.drive);
    copy_bounded(set.directory, parts.dir.c_str(), sizeof set.directory);
  } else {
    ok = false;
  }
  std::string line;
  long count = 0, work = 1;
  // The first line is read and ignored; the second holds the entry count.
  if (next_line(in, line) && next_line(in, line)) {
    if (!leading_number(line, count)) ok = false;
    if (next_line(in, line)) {
      if (!leading_number(line, work)) ok = false;
      // The file counts from 1 and the set from 0, so 3 becomes index 2. Above 128 falls back to
      // the first entry, and 0 or less becomes -1, which matches no entry.
      if (work > SET_MAX_ENTRIES) work = 1;
      set.work_index = static_cast<int16_t>(std::max(work, 0L) - 1);
      set.file_count = static_cast<int16_t>(std::clamp(count, 0L, long{SET_MAX_ENTRIES}));
      for (int i = 0; i < set.file_count; ++i)
        if (!read_set_entry(in, set.entries[i], ok)) break;
    }
  }
  dos_fclose(in);
  return ok ? 1 : 0;
}

// The extension is checked before the reset, so a wrong one leaves the database as it was.
int16_t load_detail_file(const char* path) {
  if (!has_detail_extension(path)) {
    failure_status.message_id = MSG_WRONG_EXTENSION;
    return 0;
  }
  if (!reset_native_reader()) return 0;
  init_drawing_set(reader_set);  // no set pens for a single file
  if (!read_detail_file(path)) {
    failure_status.message_id = MSG_READ_FAILED;
    return 0;
  }
  read_file_scale();
  // Name 1 matches the number current_layer() gives for set entry 0.
  if (!db_add_layer("1", 7, 0, 1)) return 0;
  reader.current_set_entry = 0;
  return native_to_db();
}

int16_t load_drawing_set(const char* path) {
  if (!has_extension(path, ".drw")) {
    failure_status.message_id = MSG_WRONG_EXTENSION;
    return 0;
  }
  if (!reset_native_reader()) return 0;
  if (!read_drawing_set(path, reader_set)) {
    failure_status.message_id = MSG_READ_FAILED;
    return 0;
  }
  if (!find_readable_set_file()) {
    failure_status.message_id = MSG_WRONG_EXTENSION;
    return 0;
  }
  read_file_scale();  // that file's scale serves the whole set
  int count = std::min<int>(reader_set.file_count, SET_MAX_ENTRIES);
  // Each entry's layer is added before its file is tried, under the number current_layer() gives.
  // A file that cannot be read leaves its layer empty and the load goes on, while a failure in
  // native_to_db ends it.
  for (int i = 0; i < count; ++i) {
    reader.current_set_entry = static_cast<int16_t>(i);
    const DrawingSetEntry& entry = reader_set.entries[i];
    char name[16];
    std::snprintf(name, sizeof name, "%d", i + 1);
    int16_t colour = entry.pen >= 1 && entry.pen <= 255 ? static_cast<int16_t>(entry.pen) : 7;
    if (!db_add_layer(name, colour, 0, entry.visible)) return 0;
    char entry_path[DOS_MAX_PATH + 1];
    if (set_entry_path(entry_path, sizeof entry_path, reader_set, i) && read_detail_file(entry_path) &&
        !native_to_db())
      return 0;
  }
  return 1;
}
