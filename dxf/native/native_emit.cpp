// Native record emitters and the conversion of each database record.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "dxf/native/native_writer_internal.h"
#include "dxf/core/settings.h"
#include "dxf/core/xlat_strings.h"

// Writes database records as native records at the output cursor. The public convert_ functions
// read a record, select its layer's output and reduce its geometry to lines, arcs, circles, texts
// or vertex runs. A vertex run goes through begin_polyline_output, emit_vertex and
// end_polyline_output in that order, which produce a face in the 3D form, a polyline record when
// write_polylines is set, and separate lines otherwise. A record is kept only by advance_output,
// so an unusable one is dropped by not advancing. The shared state w carries the transform, the
// line run and the pending arc; 0 means failure, 1 written or dropped.
int native_texts_raised;
// Counts bulged polyline edges that the 3D form writes as straight ones, since faces hold no arcs.
int native_arcs_straightened;

namespace {

NativeWriterState& w = native_writer;

constexpr double PI_APPROX = 3.1415926;
// The reserves cover the largest record of each type, so slots can be appended without reserving
// again: 4 head words + 180 slots of 4 words = 724.
constexpr int FACE_RESERVE = LONG_HEAD_WORDS + MAX_FACE_SLOTS * VERTEX_SLOT_WORDS;        // 724
constexpr int POLYLINE_RESERVE = LONG_HEAD_WORDS + MAX_POLYLINE_SLOTS * VERTEX_SLOT_WORDS;  // 2004
constexpr int PATCH_RESERVE = LONG_HEAD_WORDS + PATCH_SLOTS * VERTEX_SLOT_WORDS;             // 68

int cursor() { return output_used_words(); }

// Used by converters that call the line, circle, arc and text emitters, which take points already
// transformed. emit_vertex transforms its own point, so passing it a transformed one would apply
// the transform twice.
Point3 transformed(const Point3& p) {
  Point3 q;
  mat_apply(q, p, w.current_transform);
  return q;
}

// Layout from the low end: pen in 8 bits, line type in 6, length in words from bit 16, type from
// bit 24. The length has 8 bits before it would run into the type.
uint32_t short_head(unsigned type, unsigned length, const Attributes& a) {
  return static_cast<uint32_t>(pen_from_color(a.pen)) |
         (static_cast<uint32_t>(native_line_type(a.line_type) & 0x3F) << 8) | (length << 16) | (type << 24);
}

// The record being filled at the cursor (long records).
unsigned record_kind() { return record_type(output_image().words[cursor()]); }
int slot_count() { return detail_half(output_image(), cursor(), 4) & 0x0FFF; }
int slot_limit(unsigned type) {
  return type == REC_POLYLINE ? MAX_POLYLINE_SLOTS : type == REC_FACE ? MAX_FACE_SLOTS : PATCH_SLOTS;
}
// Points into the record at the cursor, so it is meaningful only between begin_long_record and
// advance_output.
uint32_t* slot(int index) { return &output_image().words[cursor() + LONG_HEAD_WORDS + index * VERTEX_SLOT_WORDS]; }
uint8_t slot_flag(int index) { return static_cast<uint8_t>(slot(index)[3]); }
// Replaces the low byte of the slot's fourth word and leaves its other three bytes alone.
void set_slot_flag(int index, uint8_t flag) { slot(index)[3] = (slot(index)[3] & ~0xFFu) | flag; }

// Keeps the slot count and the record length in step; changing one without the other would break
// the record. Three slots give 4 + 3 * 4 = 16 words. The mask leaves the type in the top byte as
// it was.
void set_slot_count(int count) {
  int at = cursor();
  detail_set_half(output_image(), at, 4, static_cast<uint16_t>(count & 0x0FFF));
  unsigned length = static_cast<unsigned>(LONG_HEAD_WORDS + count * VERTEX_SLOT_WORDS);
  output_image().words[at] = (output_image().words[at] & ~0x7FFFu) | length;
}

// Does not check for room: callers compare slot_count() with the record's limit first. The slot is
// filled before the count grows to include it.
void append_slot(int32_t a, int32_t b, int32_t c, uint8_t flag) {
  int n = slot_count();
  uint32_t* s = slot(n);
  s[0] = static_cast<uint32_t>(a);
  s[1] = static_cast<uint32_t>(b);
  s[2] = static_cast<uint32_t>(c);
  s[3] = flag;
  set_slot_count(n + 1);
}

int begin_long_record(unsigned type, int reserve, const Attributes& a) {
  // Only the head is read before it is written: each slot is written whole
  // as it is appended, and only appended slots are read or kept.
  if (!reserve_words(reserve, LONG_HEAD_WORDS)) return 0;
  // The head starts with a length of no slots, and append_slot raises it. The slot count in byte 4
  // is not set here, so the first append relies on reserve_words leaving the head cleared.
  int at = cursor();
  output_image().words[at] = LONG_HEAD_WORDS | (type << 24);
  detail_set_byte(output_image(), at, 6, static_cast<uint8_t>((native_line_type(a.line_type) & 0x0F) << 4));
  detail_set_byte(output_image(), at, 7, static_cast<uint8_t>(pen_from_color(a.pen)));
  // Every new long record starts without a pending arc, so a caller that opens one must set
  // arc_pending afterwards.
  w.arc_pending = 0;
  return 1;
}

int begin_face_record(const Attributes& a) { return begin_long_record(REC_FACE, FACE_RESERVE, a); }
int begin_polyline_record(const Attributes& a) { return begin_long_record(REC_POLYLINE, POLYLINE_RESERVE, a); }
int begin_patch_record(const Attributes& a) { return begin_long_record(REC_PATCH, PATCH_RESERVE, a); }

int emit_line_record(const Point3& p1, const Point3& p2, const Attributes& a) {
  if (!reserve_words(5)) return 0;
  uint32_t* r = &output_image().words[cursor()];
  r[0] = short_head(REC_LINE, 5, a);
  r[1] = static_cast<uint32_t>(position_to_native(p1.x, w.origin.x));
  r[2] = static_cast<uint32_t>(position_to_native(p1.y, w.origin.y));
  r[3] = static_cast<uint32_t>(position_to_native(p2.x, w.origin.x));
  r[4] = static_cast<uint32_t>(position_to_native(p2.y, w.origin.y));
  advance_output();
  return 1;
}

// True when a polyline is written as separate line records; no long record is open then, and the
// slot functions must not be called.
bool line_runs() { return !w.writing_3d_form && !translator_settings.write_polylines; }

int emit_vertex(const Point3& p) {
  Point3 q = transformed(p);
  if (line_runs()) {
    // The first vertex of a run is only remembered; each later one writes a line from its
    // predecessor. n vertices thus give n - 1 lines, and a lone vertex none. run_previous and
    // run_first hold transformed points.
    if (w.run_started) {
      if (!emit_line_record(w.run_previous, q, w.run_attributes)) return 0;
    } else {
      w.run_first = q;
      w.run_started = 1;
    }
    w.run_previous = q;
    return 1;
  }
  unsigned type = record_kind();
  // A vertex too many is dropped without an error, so the converters must split or limit long
  // outlines before they get here.
  if (slot_count() >= slot_limit(type)) return 1;  // beyond the record's slots
  // While an arc is pending the slot is marked VERTEX_ARC. That is how both the start and the end
  // of an arc get the mark, and why arc_pending is set before the start vertex and cleared after
  // the end vertex.
  append_slot(position_to_native(q.x, w.origin.x), position_to_native(q.y, w.origin.y),
              w.writing_3d_form ? position_to_native(q.z, w.origin.z) : 0,
              w.arc_pending ? VERTEX_ARC : 0);
  return 1;
}

int begin_polyline_output(const Attributes& a) {
  if (w.writing_3d_form) return begin_face_record(a);
  if (translator_settings.write_polylines) return begin_polyline_record(a);
  // The attributes are kept because the lines are written later, one at a time, by emit_vertex and
  // end_polyline_output.
  w.run_attributes = a;
  w.run_started = 0;
  return 1;
}

int end_polyline_record(int closed) {
  int n = slot_count();
  if (n == 0 || n > MAX_POLYLINE_SLOTS) {
    w.arc_pending = 0;
    return 1;
  }
  // An arc still pending here never got its end vertex, as when the last vertex of an open
  // polyline has a bulge. Its start goes back to a plain vertex, or the record would promise
  // centre and angle slots that do not follow.
  if (w.arc_pending) {
    set_slot_flag(n - 1, slot_flag(n - 1) & ~VERTEX_ARC);
    if (w.arc_start_slot >= 0 && w.arc_start_slot < n)
      set_slot_flag(w.arc_start_slot, slot_flag(w.arc_start_slot) & ~VERTEX_ARC);
    w.arc_pending = 0;
  }
  // The mark goes on the last slot whatever it holds, which after a final arc is the angle slot.
  set_slot_flag(n - 1, slot_flag(n - 1) | VERTEX_LAST);
  if (!closed) set_slot_flag(0, slot_flag(0) | VERTEX_OPEN);
  advance_output();
  return 1;
}

// Compares the stored coordinates exactly and ignores the flag word, so points that round to the
// same native position count as one.
int differ(const uint32_t* a, const uint32_t* b) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; }

// Normal bytes 12, 13, 14 (third, second, first stored coordinate).
void compute_face_normal(uint8_t normal[3]) {
  // These defaults stay when the outline has no three points that span a plane.
  normal[0] = 127;
  normal[1] = 0;
  normal[2] = 0;  // bytes 14, 13, 12: 0, 0, 127 by default
  int n = slot_count();
  int b = -1;
  for (int i = 1; i < n && b < 0; ++i)
    if (differ(slot(i), slot(0))) b = i;
  if (b < 0) return;
  auto vec = [](const uint32_t* s) {
    return Point3{static_cast<double>(static_cast<int32_t>(s[0])), static_cast<double>(static_cast<int32_t>(s[1])),
                  static_cast<double>(static_cast<int32_t>(s[2]))};
  };
  Point3 a = vec(slot(0)), bp = vec(slot(b));
  for (int c = b + 1; c < n; ++c) {
    if (!differ(slot(c), slot(0)) || !differ(slot(c), slot(b))) continue;
    Point3 ab, ac, cross;
    vec_sub(ab, bp, a);
    vec_sub(ac, vec(slot(c)), a);
    vec_cross(cross, ab, ac);
    // A cross product near zero means c lies on the line through slots 0 and b, so the next vertex
    // is tried. The first usable one settles the normal for the whole face.
    if (std::fabs(cross.x) < 1e-6 && std::fabs(cross.y) < 1e-6 && std::fabs(cross.z) < 1e-6) continue;
    Point3 u;
    vec_normalize(u, cross);
    // Each component is reversed and moved to 0..254, with 127 for zero. Stored points (0,0,0),
    // (10,0,0), (10,10,0) give the unit vector (0,0,1) and so 127, 127, 0.
    normal[0] = static_cast<uint8_t>(127 + static_cast<int>(trunc_value(-u.x * 127)));
    normal[1] = static_cast<uint8_t>(127 + static_cast<int>(trunc_value(-u.y * 127)));
    normal[2] = static_cast<uint8_t>(127 + static_cast<int>(trunc_value(-u.z * 127)));
    return;
  }
}

// Done once, when the record ends, because emit_vertex appends in x, y, z order. The normal is
// then computed from the swapped coordinates.
void swap_stored_yz(int n) {
  for (int i = 0; i < n; ++i) std::swap(slot(i)[1], slot(i)[2]);
}

int end_face_record(int closed) {
  int n = slot_count();
  // Returning before advance_output drops the face, and the caller still sees success.
  if (n == 0 || n > MAX_FACE_SLOTS) return 1;
  swap_stored_yz(n);
  if (!closed && n > 2) {
    // An open outline is closed by walking back over its inner vertices.
    if (2 * n - 2 > MAX_FACE_SLOTS) return 1;
    // A B C D goes on with C and B, so the outline returns along itself and encloses no area. That
    // takes 2n - 2 slots: 91 vertices just fit in 180. The copies come from slots already swapped
    // and need no second swap.
    for (int i = n - 2; i >= 1; --i) {
      uint32_t* s = slot(i);
      append_slot(static_cast<int32_t>(s[0]), static_cast<int32_t>(s[1]), static_cast<int32_t>(s[2]), 0);
    }
    n = slot_count();
  }
  // Flags are set only now, after the walk back, because the last slot has moved by then.
  for (int i = 0; i < n; ++i) set_slot_flag(i, 0);
  set_slot_flag(n - 1, VERTEX_LAST);
  uint8_t normal[3];
  compute_face_normal(normal);  // first, second, third stored coordinate
  int at = cursor();
  // Up to three slots make a small face, whose type replaces REC_FACE in the head's top byte. Its
  // normal goes into the fourth word of each slot, over the flags, so this must follow the flag
  // setting. Larger faces keep one normal in the head.
  if (n < 4) {
    detail_set_byte(output_image(), at, 3, REC_SMALL_FACE);
    for (int i = 0; i < n; ++i) {
      int s = at + LONG_HEAD_WORDS + i * VERTEX_SLOT_WORDS;
      detail_set_byte(output_image(), s, 12, normal[2]);
      detail_set_byte(output_image(), s, 13, normal[1]);
      detail_set_byte(output_image(), s, 14, normal[0]);
      detail_set_byte(output_image(), s, 15, 0);
    }
  } else {
    detail_set_byte(output_image(), at, 12, normal[2]);
    detail_set_byte(output_image(), at, 13, normal[1]);
    detail_set_byte(output_image(), at, 14, normal[0]);
  }
  advance_output();
  return 1;
}

int end_patch_record() {
  // A patch needs its full set of control points; with fewer it is dropped.
  if (slot_count() != PATCH_SLOTS) return 1;
  swap_stored_yz(PATCH_SLOTS);
  advance_output();
  return 1;
}

int end_polyline_output(int closed) {
  if (w.writing_3d_form) return end_face_record(closed);
  if (translator_settings.write_polylines) return end_polyline_record(closed);
  w.run_started = 0;
  // The closing line runs from the last vertex back to the first, both already transformed.
  if (closed) return emit_line_record(w.run_previous, w.run_first, w.run_attributes);
  return 1;
}

// The centre and angle slots of the arc from the pending start slot; the
// end is the last slot, or (closing) a copy of slot 0. An arc whose slots
// do not all fit is written as plain vertices.
void emit_bulge_arc(double bulge, bool closing) {
  int n = slot_count();
  int start = w.arc_start_slot;
  int needed = closing ? 3 : 2;
  // The arc's start must be the slot right before its end, or the last slot when closing.
  // Otherwise a vertex was dropped or the slots are out of step, and the marks are taken off so
  // that plain vertices remain.
  bool end_present = closing ? start == n - 1 : start == n - 2;
  if (!end_present || n + needed > MAX_POLYLINE_SLOTS || !std::isfinite(bulge)) {
    for (int i = std::max(start, 0); i < n; ++i) set_slot_flag(i, slot_flag(i) & ~VERTEX_ARC);
    return;
  }
  if (closing) {
    uint32_t* first = slot(0);
    append_slot(static_cast<int32_t>(first[0]), static_cast<int32_t>(first[1]), 0,
                static_cast<uint8_t>((first[3] & 0xFF) | VERTEX_ARC));
    n = slot_count();
  }
  // Done after the slots are checked and the closing copy is in place; the slot positions are
  // already mirrored, so only the turning sense still has to follow.
  if (transform_mirrors()) bulge = -bulge;  // a mirrored arc turns the other way
  double sx = static_cast<int32_t>(slot(n - 2)[0]), sy = static_cast<int32_t>(slot(n - 2)[1]);
  double ex = static_cast<int32_t>(slot(n - 1)[0]), ey = static_cast<int32_t>(slot(n - 1)[1]);
  double turn = std::atan(bulge);
  // The bulge is the tangent of a quarter of the sweep, so the sweep in degrees is atan(bulge) *
  // 720 / pi. Bulge 1 gives 180, bulge 0.41421 gives 90, and a negative bulge a negative sweep.
  long degrees = std::lround(turn * 720 / PI_APPROX);  // nearest whole degree either way
  double chord = std::hypot(ex - sx, ey - sy);
  long magnitude = std::labs(degrees);
  // Half the chord over the sine of half the sweep; within a degree of a half circle that sine is
  // taken as 1. The 0.5 makes the later cut a rounding: a chord of 1000 with a sweep of 90 gives
  // 707.6, stored as 707.
  double radius = magnitude >= 179 && magnitude <= 181 ? chord / 2 + 0.5
                                                       : chord / 2 / std::fabs(std::sin(2 * turn)) + 0.5;
  double cx, cy;
  if (magnitude == 180) {
    cx = std::trunc((sx + ex) / 2);
    cy = std::trunc((sy + ey) / 2);
  } else {
    // phi is the direction from end to start, psi the sweep, and beta comes out as the direction
    // from the centre to the start. From (1000,0) to (0,1000) with a sweep of 90: phi 315, beta
    // 315 - 45 + 90 = 360, radius 1000.5, so the centre is cut to (0,0).
    double phi = std::atan2(sy - ey, sx - ex), psi = 4 * turn;
    if (phi < 0) phi += 6.283185308;
    if (psi < 0) psi += 6.283185308;
    double beta = phi - psi / 2 + 1.570796327;
    cx = std::trunc(sx - radius * std::cos(beta));
    cy = std::trunc(sy - radius * std::sin(beta));
  }
  // The slot order is fixed: start, end, centre, then angle and radius. The angle is in
  // ten-thousandths of a degree, 900000 for 90 degrees, and keeps the sign of the turn.
  append_slot(to_native_units(cx), to_native_units(cy), 0, VERTEX_ARC);
  append_slot(static_cast<int32_t>(degrees * 10000), to_native_units(std::trunc(radius)), 0,
              VERTEX_ARC | VERTEX_ANGLE);
}

int emit_circle_record(const Point3& centre, double radius, const Attributes& a) {
  if (!reserve_words(6)) return 0;
  uint32_t* r = &output_image().words[cursor()];
  int32_t cx = position_to_native(centre.x, w.origin.x), cy = position_to_native(centre.y, w.origin.y);
  int32_t rn = position_to_native(radius, 0);
  r[0] = short_head(REC_CIRCLE, 6, a);
  r[1] = r[3] = static_cast<uint32_t>(cx);
  r[2] = r[4] = static_cast<uint32_t>(cy);
  r[5] = static_cast<uint32_t>(rn);
  // A radius that rounds to zero or passes the limit leaves the cursor where it is, and the circle
  // is dropped without an error.
  if (rn > 0 && rn <= NATIVE_MAX_RADIUS) advance_output();
  return 1;
}

int emit_arc_record(const Point3& centre, double radius, double sweep, const Point3& start, const Point3& end,
                    const Attributes& a) {
  if (!reserve_words(9)) return 0;
  uint32_t* r = &output_image().words[cursor()];
  int32_t v[8] = {position_to_native(start.x, w.origin.x),  position_to_native(start.y, w.origin.y),
                  position_to_native(end.x, w.origin.x),    position_to_native(end.y, w.origin.y),
                  position_to_native(centre.x, w.origin.x), position_to_native(centre.y, w.origin.y),
                  to_native_units(sweep * 10000),           position_to_native(radius, 0)};
  r[0] = short_head(REC_ARC, 9, a);
  for (int k = 0; k < 8; ++k) r[k + 1] = static_cast<uint32_t>(v[k]);
  double to_start = std::hypot(double(v[0]) - v[4], double(v[1]) - v[5]);
  double to_end = std::hypot(double(v[2]) - v[4], double(v[3]) - v[5]);
  // Both ends must lie on one circle about the centre. Less than 3 native units of difference is
  // let through, as the points are converted one by one; beyond that the arc is dropped.
  if (v[7] > 0 && v[7] <= NATIVE_MAX_RADIUS && std::fabs(to_end - to_start) < 3) advance_output();
  return 1;
}

int visible_text(const char* text) {
  // Read as unsigned so that characters above 127 count as visible; as signed char they could be
  // negative and look like control codes.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p > ' ' && *p != 127) return 1;
  return 0;
}

int emit_text_record(const char* source, const Attributes& a, const Point3& start, const Point3& end, double width,
                     double height, double third_size) {
  char text[DB_TEXT_SIZE];
  copy_bounded(text, source, 81);
  // Encoding comes before the length is taken, as it can shorten the text. A blank text then
  // returns before any words are reserved.
  encode_native_markers(text);
  if (!visible_text(text)) return 1;
  int n = std::min<int>(static_cast<int>(std::strlen(text)), NATIVE_MAX_TEXT);
  // Twelve fixed words, then four characters to a word, rounded up: 5 characters make 14 words.
  // The text starts at byte 48, right after the fixed part.
  int length = 12 + (n + 3) / 4;
  if (!reserve_words(length)) return 0;
  int at = cursor();
  uint32_t* r = &output_image().words[at];
  bool three_d = w.writing_3d_form;
  int32_t s[3] = {position_to_native(start.x, w.origin.x), position_to_native(start.y, w.origin.y),
                  three_d ? position_to_native(start.z, w.origin.z) : 0};
  uint16_t height_code = static_cast<uint16_t>(inches_to_native(height / NATIVE_SIZE_CODE_UNIT));
  uint16_t width_code = static_cast<uint16_t>(inches_to_native(width / NATIVE_SIZE_CODE_UNIT));
  // The 3D form measures the baseline's direction in the x-z plane, the flat form in x-y.
  double angle = angle_degrees(end.x - start.x, three_d ? end.z - start.z : end.y - start.y);
  r[0] = short_head(REC_TEXT, static_cast<unsigned>(length), a);
  detail_set_half(output_image(), at, 28, height_code);
  detail_set_half(output_image(), at, 30, width_code);
  // Hundredths of a degree, cut down: 45.678 becomes 4567. The cap keeps a full turn from being
  // stored as 36000.
  detail_set_half(output_image(), at, 34, static_cast<uint16_t>(std::min(floor_value(angle * 100), 35999.0)));
  if (three_d) {
    detail_set_half(output_image(), at, 38, 27000);
    detail_set_half(output_image(), at, 46, static_cast<uint16_t>(inches_to_native(third_size / NATIVE_SIZE_CODE_UNIT)));
  }
  detail_set_byte(output_image(), at, 44, static_cast<uint8_t>(n));
  for (int i = 0; i < n; ++i) detail_set_byte(output_image(), at, 48 + i, static_cast<uint8_t>(text[i]));
  // The end of the baseline: n character widths along x, turned.
  double run = double(n) * width_code * NATIVE_SIZE_CODE_UNIT;
  Point3 vector{run, 0, 0};
  if (three_d) rotate_point(vector.x, vector.y, 270, 0, 0);
  rotate_point(vector.x, vector.y, angle, 0, 0);
  int32_t e[3] = {to_native_units(s[0] + vector.x), to_native_units(s[1] + vector.y),
                  three_d ? to_native_units(s[2] + vector.z) : 0};
  for (int k = 0; k < 3; ++k) {
    r[1 + k] = static_cast<uint32_t>(s[k]);
    r[4 + k] = static_cast<uint32_t>(e[k]);
  }
  // The same exchange of second and third coordinates that swap_stored_yz makes for faces, here
  // for the start and the end.
  if (three_d) {
    std::swap(r[2], r[3]);
    std::swap(r[5], r[6]);
  }
  advance_output();
  return 1;
}

Attributes attributes_of(int16_t pen, int16_t line_type) { return Attributes{pen, line_type}; }

// --- polylines ------------------------------------------------------------

struct PolylineVertices {
  // Handles only, in file order: vertices of kind 0 in `ordinary`, those of any other kind in
  // `control`.
  std::vector<HeapHandle> ordinary, control;
  HeapHandle seqend = HEAP_NULL;
};

// The vertices after a polyline head up to its DB_SEQEND; `seqend` is where
// the walk goes on (the last vertex when the DB_SEQEND is missing). Each
// record is seen through one view that gives its type, its vertex kind and
// its successor: the same use of its page as reading them one by one.
int collect_vertices(HeapHandle head, PolylineVertices& v) {
  v.ordinary.clear();
  v.control.clear();
  // With no vertices at all, the walk goes on from the head itself.
  v.seqend = head;
  for (HeapHandle h = db_next(head); h != HEAP_NULL;) {
    size_t held;
    const unsigned char* data = static_cast<const unsigned char*>(vh_view_sized(h, sizeof(DbRecord), held));
    if (!data) return 0;
    DbRecord header;
    std::memcpy(&header, data, sizeof header);
    if (header.type == DB_SEQEND) {
      v.seqend = h;
      return 1;
    }
    // Another record type ends the list without a DB_SEQEND and is accepted; a negative type is a
    // failure. Running out of records altogether also returns 0.
    if (header.type != DB_VERTEX) return header.type < 0 ? 0 : 1;
    // The view was asked only for a record header, so the vertex kind may be read only once the
    // view is known to hold a whole vertex.
    if (held < sizeof(DbVertex)) return 0;
    int16_t kind;
    std::memcpy(&kind, data + offsetof(DbVertex, vertex_kind), sizeof kind);
    (kind ? v.control : v.ordinary).push_back(h);
    v.seqend = h;
    h = header.next;
  }
  return 0;
}

int vertex_at(HeapHandle h, DbVertex& v) { return db_get(h, v); }

// The corners must come in order around the outline, as they are joined in the order given and the
// last back to the first.
int closed_quad(const Point3& a, const Point3& b, const Point3& c, const Point3& d, const Attributes& at) {
  if (!begin_polyline_output(at)) return 0;
  for (const Point3* p : {&a, &b, &c, &d})
    if (!emit_vertex(*p)) return 0;
  return end_polyline_output(1);
}

int convert_patch(const std::vector<HeapHandle>& grid, const Attributes& a) {
  if (!begin_patch_record(a)) return 0;
  for (HeapHandle h : grid) {
    DbVertex v;
    if (!vertex_at(h, v) || !emit_vertex(v.position)) return 0;
  }
  return end_patch_record();
}

int convert_mesh(const DbPolyline& r, const PolylineVertices& v, const Attributes& a) {
  int m = r.grid_m, n = r.grid_n;
  const std::vector<HeapHandle>* net = &v.ordinary;
  // A smooth surface that holds only its control points is drawn by them.
  if (static_cast<long>(m) * n > static_cast<long>(v.ordinary.size()) && r.control_m > 0 && r.control_n > 0 &&
      static_cast<long>(r.control_m) * r.control_n <= static_cast<long>(v.control.size())) {
    m = r.control_m;
    n = r.control_n;
    net = &v.control;
  }
  if (net->empty() || m < 2 || n < 2) return 1;
  auto at = [&](int i, int j, Point3& p) {
    // Vertices are stored row by row, n to a row. An index past the end falls back to the first
    // vertex, so a short list still gives readable corners.
    size_t index = static_cast<size_t>(i) * n + j;
    DbVertex vertex;
    if (!vertex_at((*net)[index < net->size() ? index : 0], vertex)) return 0;
    p = vertex.position;
    return 1;
  };
  for (int i = 0; i + 1 < m; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      Point3 q[4];
      if (!at(i, j, q[0]) || !at(i, j + 1, q[1]) || !at(i + 1, j + 1, q[2]) || !at(i + 1, j, q[3]) ||
          !closed_quad(q[0], q[1], q[2], q[3], a))
        return 0;
      // In a mesh closed along m, the last row is joined to row 0 by one more quad for each j. The
      // one below does the same from the last column to column 0.
      if (r.closed_m && i == m - 2) {
        Point3 e[4];
        if (!at(i + 1, j, e[0]) || !at(i + 1, j + 1, e[1]) || !at(0, j + 1, e[2]) || !at(0, j, e[3]) ||
            !closed_quad(e[0], e[1], e[2], e[3], a))
          return 0;
      }
      if (r.closed_n && j == n - 2) {
        Point3 e[4];
        if (!at(i, j + 1, e[0]) || !at(i, 0, e[1]) || !at(i + 1, 0, e[2]) || !at(i + 1, j + 1, e[3]) ||
            !closed_quad(e[0], e[1], e[2], e[3], a))
          return 0;
      }
    }
  return 1;
}

int convert_thick_polyline(const DbPolyline& r, const PolylineVertices& v, const Attributes& a) {
  size_t count = v.ordinary.size();
  // One wall for each edge: n - 1 when open, n when closed. With two vertices a closing edge would
  // repeat the same wall, and the test for zero keeps count - 1 from wrapping round.
  size_t pairs = r.closed_m && count > 2 ? count : (count > 0 ? count - 1 : 0);
  for (size_t i = 0; i < pairs; ++i) {
    DbVertex p, q;
    if (!vertex_at(v.ordinary[i], p) || !vertex_at(v.ordinary[(i + 1) % count], q)) return 0;
    Point3 p_up, q_up;
    point_along(p_up, p.position, r.extrusion, r.thickness);
    point_along(q_up, q.position, r.extrusion, r.thickness);
    if (!closed_quad(p.position, q.position, q_up, p_up, a)) return 0;
  }
  return 1;
}

// Slots the polyline takes in one REC_POLYLINE record, as the loop below
// writes it: a plain vertex one, an arc four (start, end, centre, angle).
long polyline_slots_needed(const std::vector<DbVertex>& vertices, bool closed) {
  long slots = 0;
  bool pending = false;
  for (const DbVertex& v : vertices) {
    // The vertex that ends an arc adds three slots: end, centre and angle. If it also starts the
    // next arc it is stored again, one slot more. Two arcs in a row, A to B to C, take 1 + 3 + 1 +
    // 3 = 8.
    if (pending) {
      slots += 3;
      pending = false;
      if (v.bulge == 0) continue;
    } else if (v.bulge == 0) {
      ++slots;
      continue;
    }
    ++slots;
    pending = true;
  }
  if (pending && closed) slots += 3;
  return slots;
}

// A polyline beyond one record's slots goes on in further records of the
// same attributes, each starting at the previous one's last vertex; a
// closed one runs on to its first vertex. Every vertex and arc is kept.
int convert_split_polyline(std::vector<DbVertex> vertices, bool closed, const Attributes& a) {
  if (vertices.empty()) return 1;
  // Counted before the first vertex is repeated below; the last vertex of an open polyline starts
  // no edge and is left out.
  if (w.writing_3d_form)
    for (size_t i = 0; i + (closed ? 0 : 1) < vertices.size(); ++i)
      if (vertices[i].bulge != 0) ++native_arcs_straightened;
  if (closed) {
    // The closed outline becomes an open one that ends on its first vertex. The repeat has no
    // bulge, while the true last vertex keeps its own for the closing arc.
    DbVertex back = vertices.front();
    back.bulge = 0;
    vertices.push_back(back);
  }
  vertices.back().bulge = 0;  // the last vertex of an open run starts no arc
  size_t count = vertices.size();
  if (w.writing_3d_form) {
    // An open face takes 2n - 2 slots: pieces of at most 91 vertices.
    constexpr size_t PIECE = MAX_FACE_SLOTS / 2 + 1;
    // Neighbouring pieces share a vertex: 200 vertices give 0-90, 90-180 and 180-199. The test on
    // first == 0 lets a single vertex through.
    for (size_t first = 0; first + 1 < count || first == 0; first += PIECE - 1) {
      if (!begin_polyline_output(a)) return 0;
      for (size_t i = first; i < count && i < first + PIECE; ++i)
        if (!emit_vertex(vertices[i].position)) return 0;
      if (!end_polyline_output(0)) return 0;
      if (first + PIECE >= count) break;
    }
    return 1;
  }
  if (!begin_polyline_output(a)) return 0;
  Point3 last{};
  size_t last_index = count;  // none yet
  double bulge = 0;
  // A new record that begins where the full one ended.
  auto restart = [&](size_t i) {
    if (!end_polyline_record(0) || !begin_polyline_record(a)) return 0;
    // The previous vertex is repeated so that the outline goes on without a gap. When vertex i was
    // itself the last one written, as the end of an arc, the caller stores it again anyway and no
    // repeat is needed.
    if (last_index != count && last_index != i && !emit_vertex(last)) return 0;
    return 1;
  };
  for (size_t i = 0; i < count; ++i) {
    const DbVertex& v = vertices[i];
    if (w.arc_pending) {
      // No check for room here: all four slots of this arc were accounted for when its start was
      // written.
      if (!emit_vertex(v.position)) return 0;
      emit_bulge_arc(bulge, false);
      w.arc_pending = 0;
      last = v.position;
      last_index = i;
      if (v.bulge == 0) continue;
    } else if (v.bulge == 0) {
      if (slot_count() + 1 > MAX_POLYLINE_SLOTS && !restart(i)) return 0;
      if (!emit_vertex(v.position)) return 0;
      last = v.position;
      last_index = i;
      continue;
    }
    // v starts an arc: its four slots go into one record
    if (slot_count() + 4 > MAX_POLYLINE_SLOTS && !restart(i)) return 0;
    // Set after restart, since opening a record clears it, and before emit_vertex, which marks the
    // start slot by it. arc_start_slot is the index that vertex is about to take.
    w.arc_pending = 1;
    w.arc_start_slot = slot_count();
    bulge = v.bulge;
    if (!emit_vertex(v.position)) return 0;
    last = v.position;
    last_index = i;
  }
  // Each piece is marked open, even for a closed polyline, because the repeated first vertex
  // already closes the outline.
  return end_polyline_record(0);
}

int convert_polyline_vertices(const DbPolyline& r, const PolylineVertices& v, const Attributes& a) {
  size_t n = v.ordinary.size();
  // Most polylines fit one record; only a long one is read ahead.
  bool may_not_fit = w.writing_3d_form ? (r.closed_m ? n > MAX_FACE_SLOTS : n > 2 && 2 * n - 2 > MAX_FACE_SLOTS)
                                       : !line_runs() && 4 * n + 3 > MAX_POLYLINE_SLOTS;
  // The test above is an upper bound of four slots a vertex plus three to close: 124 vertices give
  // 499 and surely fit, 125 give 503 and are counted exactly. A polyline of few arcs may then
  // still go into one record.
  if (may_not_fit) {
    std::vector<DbVertex> vertices(n);
    for (size_t i = 0; i < n; ++i)
      if (!vertex_at(v.ordinary[i], vertices[i])) return 0;
    if (w.writing_3d_form || polyline_slots_needed(vertices, r.closed_m) > MAX_POLYLINE_SLOTS)
      return convert_split_polyline(std::move(vertices), r.closed_m != 0, a);
  }
  if (!begin_polyline_output(a)) return 0;
  bool arcs = !w.writing_3d_form && translator_settings.write_polylines;
  double bulge = 0;
  for (HeapHandle h : v.ordinary) {
    DbVertex vertex;
    if (!vertex_at(h, vertex)) return 0;
    // Bulges count only where a polyline record can hold them; the other forms join the vertices
    // by straight edges.
    bool has_bulge = arcs && vertex.bulge != 0;
    if (!arcs && vertex.bulge != 0 && w.writing_3d_form && (r.closed_m || h != v.ordinary.back()))
      ++native_arcs_straightened;
    if (w.arc_pending) {
      // The end of the pending arc, which may start the next one.
      if (!emit_vertex(vertex.position)) return 0;
      emit_bulge_arc(bulge, false);
      w.arc_pending = 0;
    } else if (!has_bulge) {
      if (!emit_vertex(vertex.position)) return 0;
      continue;
    }
    if (has_bulge) {
      w.arc_pending = 1;
      w.arc_start_slot = slot_count();
      bulge = vertex.bulge;
      if (!emit_vertex(vertex.position)) return 0;
    }
  }
  // The last vertex's bulge belongs to the closing edge, so the arc ends on a copy of slot 0. In
  // an open polyline the arc stays pending, and end_polyline_record turns its start back into a
  // plain vertex.
  if (w.arc_pending && r.closed_m) {
    emit_bulge_arc(bulge, true);
    w.arc_pending = 0;
  }
  return end_polyline_output(r.closed_m);
}

// --- arcs -----------------------------------------------------------------

int convert_arc_segments(const DbArc& r, const Attributes& a) {
  // Equal angles mean a full turn, not an empty arc.
  bool full = std::fabs(r.start_angle - r.end_angle) < 1e-6;
  double start = full ? 0 : r.start_angle, end = full ? 360 : r.end_angle;
  // The end raised by whole turns until it is not below the start; angles
  // too large for a turn to count end at once.
  if (!full && end < start) end += 360.0 * std::ceil((start - end) / 360);
  for (int turn = 0; turn < 4 && !full && end < start; ++turn) end += 360;
  if (!full && end < start) end = start;
  int16_t n = 0;
  if (!arc_segment_count(end - start, r.minor_radius, n)) return 0;
  // An open arc has one vertex more than segments; keep it within a record.
  if (!full && !line_runs()) n = static_cast<int16_t>(std::min<int>(n, w.writing_3d_form ? 90 : 499));
  if (n <= 0) return 1;
  if (!begin_polyline_output(a)) return 0;
  double step = (end - start) / n;
  for (int k = 0; k < n; ++k) {
    Point3 p;
    point_on_ellipse(p, r.centre, r.axis_point, r.normal, r.minor_radius, r.major_radius, start + k * step);
    if (!emit_vertex(p)) return 0;
  }
  // The end is computed from its own angle rather than from the steps, so rounding does not move
  // it. A full circle needs no such vertex, as its outline is closed.
  if (!full) {
    Point3 p;
    point_on_ellipse(p, r.centre, r.axis_point, r.normal, r.minor_radius, r.major_radius, end);
    if (!emit_vertex(p)) return 0;
  }
  return end_polyline_output(full ? 1 : 0);
}

int convert_thick_arc(const DbArc& r, const Attributes& a) {
  double sweep = std::fabs(r.start_angle - r.end_angle) < 1e-7 ? 360 : normalize_angle(r.end_angle - r.start_angle);
  int16_t n = 0;
  if (!arc_segment_count(sweep, r.minor_radius, n)) return 0;
  // Each segment gives one flat wall between the arc and its copy moved by the thickness along the
  // normal. The walls are quads of their own, so their number is not bound by the slots of one
  // record.
  for (int k = 0; k < n; ++k) {
    double a0 = r.start_angle + k * sweep / n, a1 = a0 + sweep / n;
    Point3 p0, p1, p0_up, p1_up;
    point_on_ellipse(p0, r.centre, r.axis_point, r.normal, r.minor_radius, r.major_radius, a0);
    point_on_ellipse(p1, r.centre, r.axis_point, r.normal, r.minor_radius, r.major_radius, a1);
    point_along(p0_up, p0, r.normal, r.thickness);
    point_along(p1_up, p1, r.normal, r.thickness);
    if (!closed_quad(p0, p1, p1_up, p0_up, a)) return 0;
  }
  return 1;
}

// polar_point with the two products distance x cos and distance x sin kept
// for the last few (distance, angle) pairs met, bit for bit: many arcs share
// their radius and angles. The point is the centre plus them, as
// polar_point adds them.
void polar_point_kept(Point3& out, double distance, double degrees, const Point3& centre) {
  struct Kept {
    bool used;
    double distance, degrees;
    double along_x, along_y;
  };
  // Static, so the products last from one call to the next. A pair that falls on a taken entry
  // replaces it, which costs time but does not change the result.
  static Kept kept[32];
  uint64_t bits[2];
  std::memcpy(&bits[0], &distance, sizeof distance);
  std::memcpy(&bits[1], &degrees, sizeof degrees);
  // The top five bits of the mixed value pick one of the 32 entries, so the shift and the table
  // size must change together.
  Kept& k = kept[((bits[0] * 0x9E3779B97F4A7C15ull) ^ bits[1]) * 0x9E3779B97F4A7C15ull >> 59];
  if (!k.used || std::memcmp(&k.distance, &distance, sizeof distance) != 0 ||
      std::memcmp(&k.degrees, &degrees, sizeof degrees) != 0) {
    k = Kept{true, distance, degrees, 0, 0};
    polar_offsets(distance, degrees, k.along_x, k.along_y);
  }
  out = Point3{centre.x + k.along_x, centre.y + k.along_y, centre.z};
}

int convert_true_arc(const DbArc& r, const Attributes& a) {
  double start = r.start_angle, end = r.end_angle;
  // With the normal pointing down, the arc's x axis is reversed: an angle a becomes 180 - a and
  // the turn changes sense, so start and end change places. 0 to 90 becomes 90 to 180.
  if (r.normal.z < 0) {
    start = 180 - r.end_angle;
    end = 180 - r.start_angle;
  }
  Point3 s, e;
  polar_point_kept(s, r.minor_radius, start, r.centre);
  polar_point_kept(e, r.minor_radius, end, r.centre);
  double sweep = normalize_angle(end - start);
  Point3 centre = transformed(r.centre);
  s = transformed(s);
  e = transformed(e);
  // Measured between transformed points, so the insert's scale is already in it. The sweep needs
  // no change, as convert_arc comes here only for a uniform transform.
  double radius = distance_2d(centre, e);
  // A mirror reverses the turn; exchanging the ends lets the same positive sweep run from start to
  // end.
  if (transform_mirrors()) std::swap(s, e);
  return emit_arc_record(centre, radius, sweep, s, e, a);
}

}  // namespace

void encode_native_markers(char* text) {
  // A text of at most 255 characters without a degree sign or the marker
  // stays as it is.
  size_t length = std::strlen(text);
  // A longer text goes on even without markers, so that copy_bounded limits it to DB_TEXT_SIZE.
  if (length < DB_TEXT_SIZE && !std::memchr(text, '\xF8', length) && !std::strstr(text, "ZBHACKq")) return;
  std::string s(text);
  replace_all(s, "\xF8", "~");
  replace_all(s, "ZBHACKq", "<>");
  copy_bounded(text, s.c_str(), DB_TEXT_SIZE);
}

int start_insert_group(HeapHandle insert) {
  DbInsert r;
  if (!db_get(insert, r) || !select_layer_output(r.layer) || !reserve_words(5)) return 0;
  // The head in the layout of short_head: type 6, length 5, with pen and line type 0.
  output_image().words[cursor()] = 0x06050000;
  advance_output();
  return 1;
}

int convert_point(HeapHandle record) {
  DbPoint r;
  if (!db_get(record, r) || !select_layer_output(r.layer)) return 0;
  Attributes a = attributes_of(r.pen, 0);
  if (!w.writing_3d_form) {
    Point3 p = transformed(r.position);
    // A point is a line of zero length in the flat form, and a face of one vertex in the 3D form
    // below.
    return emit_line_record(p, p, a);
  }
  return begin_polyline_output(a) && emit_vertex(r.position) && end_polyline_output(0);
}

int convert_line(HeapHandle record) {
  DbLine r;
  if (!db_get(record, r) || !select_layer_output(r.layer)) return 0;
  Attributes a = attributes_of(r.pen, r.line_type);
  if (!w.writing_3d_form) return emit_line_record(transformed(r.start), transformed(r.end), a);
  return begin_polyline_output(a) && emit_vertex(r.start) && emit_vertex(r.end) && end_polyline_output(0);
}

int convert_polyline(HeapHandle& position) {
  DbPolyline r;
  // One list shared by all calls, so this function must not be entered again while a polyline is
  // being converted.
  static PolylineVertices v;  // its vectors kept from one polyline to the next
  if (!db_get(position, r) || !select_layer_output(r.layer) || !collect_vertices(position, v)) return 0;
  // Moves the caller past the vertices, so they are not met again as records of their own. It is
  // done before the shape is chosen, so that a polyline that writes nothing is stepped over as
  // well.
  position = v.seqend;
  Attributes a = attributes_of(r.pen, r.line_type);
  if (r.is_mesh) {
    if (w.writing_3d_form && r.kind == 1 && r.control_m == 4 && r.control_n == 4) {
      // The control points; a mesh read back from DXF may carry them as
      // ordinary vertices.
      if (v.control.size() >= PATCH_SLOTS)
        return convert_patch(std::vector<HeapHandle>(v.control.begin(), v.control.begin() + PATCH_SLOTS), a);
      if (v.control.empty() && v.ordinary.size() == PATCH_SLOTS) return convert_patch(v.ordinary, a);
      // Without a full set of control points in either list nothing is written, and the walk goes
      // on.
      return 1;
    }
    return convert_mesh(r, v, a);
  }
  if (r.thickness != 0) return convert_thick_polyline(r, v, a);
  return convert_polyline_vertices(r, v, a);
}

int convert_arc(HeapHandle record) {
  DbArc r;
  if (!db_get(record, r) || !select_layer_output(r.layer)) return 0;
  Attributes a = attributes_of(r.pen, r.line_type);
  bool along_z = std::fabs(std::fabs(r.normal.z) - 1) < 1e-6;
  // In the flat form, an arc whose normal is along z shows only its outline from above, so its
  // thickness can be ignored. Otherwise walls are needed.
  if (r.thickness > 0 && (w.writing_3d_form || !along_z)) return convert_thick_arc(r, a);
  if (w.writing_3d_form) return convert_arc_segments(r, a);
  bool round = std::fabs(r.major_radius - r.minor_radius) <= std::fabs(r.minor_radius) * 1e-6;
  // A true arc or circle record has a single radius, so a stretched, elliptical or tilted arc is
  // drawn in segments instead.
  if (!transform_is_uniform() || !round || !along_z) return convert_arc_segments(r, a);
  if (std::fabs(r.start_angle - r.end_angle) < 1e-6)
    return emit_circle_record(transformed(r.centre), std::fabs(r.minor_radius * transform_scale_x()), a);
  return convert_true_arc(r, a);
}

int convert_text(HeapHandle record) {
  DbText r;
  if (!db_get(record, r) || !select_layer_output(r.layer)) return 0;
  Point3 start = transformed(r.start), end = transformed(r.end);
  // Sizes follow the insert's scale as well as the drawing's.
  double sheet_height = r.height * w.drawing_scale * transform_scale_y();
  // Counts visible texts whose height is lifted to the 0.01 minimum: height 0.2 at a drawing scale
  // of 0.04 gives 0.008 and is raised. Blank texts are left out, as emit_text_record writes none.
  if (sheet_height < 0.01 && visible_text(r.text)) ++native_texts_raised;
  double height = std::clamp(sheet_height, 0.01, 8.0);
  double width = std::clamp(r.width * w.drawing_scale * transform_scale_x(), 0.01, 8.0);
  double third = std::clamp(r.third_size * w.drawing_scale, 0.0, 8.0);
  return emit_text_record(r.text, attributes_of(r.pen, r.line_type), start, end, width, height, third);
}
