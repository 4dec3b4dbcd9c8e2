// Native dimension records: a dimension's points, text and sizes laid out
// as the drafting program's dimension record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "dxf/core/xlat_strings.h"
#include "dxf/native/native_writer_internal.h"

namespace {

// Turns one database dimension into a fixed-size native dimension record. convert_dimension reads
// it, selects its layer's output and calls emit_dimension_record, which has dimension_points work
// out the geometry before any words are reserved, then fills the words at the output cursor and
// keeps them with advance_output. Positions are taken against the origin in the shared state w, so
// that must be set first. A return of 0 is a failure; a dimension that cannot be drawn is passed
// over with 1.
NativeWriterState& w = native_writer;

constexpr int DIMENSION_WORDS = 244;

struct Point2 {
  double x, y;
};

// Line intersection with a parallelism test relative to the legs' lengths.
int meet(Point2 a1, Point2 a2, Point2 b1, Point2 b2, Point2& at) {
  double dax = a2.x - a1.x, day = a2.y - a1.y, dbx = b2.x - b1.x, dby = b2.y - b1.y;
  double det = dax * dby - day * dbx;
  double scale = std::hypot(dax, day) * std::hypot(dbx, dby);
  // det over scale is the sine of the angle between the lines, so long and short legs get the same
  // test. !(scale > 0) also catches a zero-length leg and NaN. On 0, `at` keeps its old value.
  if (!(scale > 0) || std::fabs(det) <= 1e-10 * scale) return 0;
  // Example: (0,0)-(10,0) against (4,-5)-(4,5) gives det 100 and t = 40 / 100, so the lines meet
  // at (4,0).
  double t = ((b1.x - a1.x) * dby - (b1.y - a1.y) * dbx) / det;
  at = Point2{a1.x + t * dax, a1.y + t * day};
  return 1;
}

double distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct DimensionPoints {
  uint8_t kind;
  // One hex digit for each pair in `words`, the highest for pair 0: 1 a position, 2 an offset, 3 a
  // length, 0 unused. 0x1123 is two positions, an offset and a length, so it must change together
  // with the put_ calls.
  uint16_t nibbles;
  int32_t words[8];
};

int32_t as_position(double v, int axis) { return position_to_native(v, axis == 0 ? w.origin.x : w.origin.y); }
int32_t as_length(double v) { return position_to_native(v, 0); }

void put_position(DimensionPoints& d, int k, Point2 p) {
  d.words[2 * k] = as_position(p.x, 0);
  d.words[2 * k + 1] = as_position(p.y, 1);
}
void put_offset(DimensionPoints& d, int k, Point2 from, Point2 to) {
  d.words[2 * k] = position_to_native(to.x, from.x);
  d.words[2 * k + 1] = position_to_native(to.y, from.y);
}
void put_length(DimensionPoints& d, int k, double x, double y) {
  d.words[2 * k] = as_length(x);
  d.words[2 * k + 1] = as_length(y);
}

// The defining points of each kind as the native record holds them; 0 when
// the kind is not written or its geometry cannot be found.
int dimension_points(const DbDimension& r, DimensionPoints& d) {
  Point2 p[7];
  for (int i = 0; i < 7; ++i) p[i] = Point2{r.points[2 * i], r.points[2 * i + 1]};
  const Point2 &p10 = p[0], &p13 = p[3], &p14 = p[4], &p15 = p[5], &p16 = p[6];
  std::memset(&d, 0, sizeof d);
  switch (r.kind) {
    case 1:
    case 2: {
      Point2 foot = p14;
      if (r.kind == 1) {
        double a = deg_to_rad(r.angle), b = deg_to_rad(r.angle + 90);
        // foot is p14 dropped square onto the line through p13 at r.angle: p13 (0,0), p14 (10,3)
        // and angle 0 give (10,0). The 100 only gives each line a second point.
        if (!meet(p13, Point2{p13.x + 100 * std::cos(a), p13.y + 100 * std::sin(a)}, p14,
                  Point2{p14.x + 100 * std::cos(b), p14.y + 100 * std::sin(b)}, foot))
          return 0;
      }
      d.kind = 1;
      d.nibbles = 0x1123;
      put_position(d, 0, p13);
      put_position(d, 1, p14);
      put_offset(d, 2, p13, foot);
      if (r.kind == 1 && std::abs(d.words[4]) < 10 && std::abs(d.words[5]) < 10) return 0;
      put_length(d, 3, signed_line_distance(p10.x, p10.y, p13.x, p13.y, foot.x, foot.y), 0);
      return 1;
    }
    case 3:
    case 6: {
      Point2 first = p13, second = p14, vertex = p15, arc_point = p10;
      if (r.kind == 3) {
        if (!meet(p10, p15, p13, p14, vertex)) return 0;
        bool coincide = std::fabs(p13.x - p10.x) < 1e-9 && std::fabs(p13.y - p10.y) < 1e-9;
        // When p13 and p10 coincide, both lie on the vertex and give no direction, so the far ends
        // stand for the two legs.
        first = coincide ? p14 : p13;
        second = coincide ? p15 : p10;
        arc_point = p16;
        double turn = normalize_angle(angle_degrees(second.x - vertex.x, second.y - vertex.y) -
                                      angle_degrees(first.x - vertex.x, first.y - vertex.y));
        // The swap keeps the turn from first to second at 180 degrees or less: a turn of 270
        // becomes 90.
        if (turn > 180) std::swap(first, second);
      }
      d.kind = 8;
      d.nibbles = 0x1113;
      put_position(d, 0, first);
      put_position(d, 1, second);
      put_position(d, 2, vertex);
      // Negative when the arc runs nearer the vertex than `first`: an arc at 5 with `first` at 3
      // gives 2, at 1 it gives -2.
      put_length(d, 3, distance(arc_point, vertex) - distance(first, vertex), 0);
      return 1;
    }
    case 4:
    case 5: {
      // For kind 4, p10 and p15 are opposite ends of a diameter; for kind 5, p10 is already the
      // centre.
      Point2 centre = r.kind == 4 ? Point2{(p10.x + p15.x) / 2, (p10.y + p15.y) / 2} : p10;
      d.kind = r.kind == 4 ? 3 : 2;
      d.nibbles = 0x2310;
      put_offset(d, 0, centre, p15);
      put_length(d, 1, 0, distance(p15, centre));
      put_position(d, 2, centre);
      return 1;
    }
    default: return 0;
  }
}

uint16_t dimension_size_code(double inches) {
  return static_cast<uint16_t>(inches_to_native(inches) / NATIVE_SIZE_CODE_UNIT);
}

int emit_dimension_record(const DbDimension& r, const Attributes& a) {
  DimensionPoints d;
  if (!dimension_points(r, d)) return 1;
  if (!reserve_words(DIMENSION_WORDS)) return 0;
  int at = output_used_words();
  uint8_t pen = static_cast<uint8_t>(pen_from_color(a.pen));
  uint8_t line_type = static_cast<uint8_t>(native_line_type(a.line_type));
  output_image().words[at] = DIMENSION_WORDS | (uint32_t{REC_DIMENSION} << 24);
  detail_set_byte(output_image(), at, 4, d.kind);
  detail_set_byte(output_image(), at, 5, 1);  // made by this translator: no graphics
  detail_set_half(output_image(), at, 6, d.nibbles);
  for (int k = 0; k < 8; ++k) output_image().words[at + 2 + k] = static_cast<uint32_t>(d.words[k]);
  detail_set_half(output_image(), at, 40, 576);
  detail_set_half(output_image(), at, 42, 200);
  const uint8_t fixed[] = {line_type, pen, line_type, pen, 0xC1, 0x0B, pen, 1};
  for (int k = 0; k < 8; ++k) detail_set_byte(output_image(), at, 44 + k, fixed[k]);
  output_image().words[at + 15] = 27u | (96u << 24);
  detail_set_half(output_image(), at, 66, 0x3FFF);
  double height = std::clamp(r.text_height * w.drawing_scale, 0.01, 8.0);
  uint16_t height_code = dimension_size_code(height);
  // Five sevenths of the height, cut down: 100 gives 71. A height code of 1 would give 0, hence
  // the lower bound.
  uint16_t width_code = std::max<uint16_t>(1, static_cast<uint16_t>(height_code * 0.7142857142857143));
  for (int byte : {72, 76, 80}) {
    detail_set_half(output_image(), at, byte, height_code);
    detail_set_half(output_image(), at, byte + 2, width_code);
  }
  detail_set_byte(output_image(), at, 90, pen);
  char text[DB_TEXT_SIZE];
  copy_bounded(text, r.text, 81);
  encode_dimension_text(text);
  // Measured after encoding, which can lengthen the text. The text starts at byte 92 and word 43
  // at byte 172, so n must not pass 80.
  int n = std::min<int>(static_cast<int>(std::strlen(text)), NATIVE_MAX_TEXT);
  detail_set_byte(output_image(), at, 91, static_cast<uint8_t>(n));
  for (int i = 0; i < n; ++i) detail_set_byte(output_image(), at, 92 + i, static_cast<uint8_t>(text[i]));
  output_image().words[at + 43] = 200u | (1u << 24);
  output_image().words[at + 44] = 0x82C80001;
  advance_output();
  return 1;
}

}  // namespace

// The order matters: the text's own backslashes and square brackets are replaced before \V, \B and
// [] are put in, or those would be rewritten too. {5} followed by \xF1 becomes (5)\B. `text` must
// have room for DB_TEXT_SIZE bytes, as the result can be longer than the input.
void encode_dimension_text(char* text) {
  std::string s(text);
  replace_all(s, "|", "!");
  replace_all(s, "\\", "/");
  replace_all(s, "{", "(");
  replace_all(s, "[", "(");
  replace_all(s, "}", ")");
  replace_all(s, "]", ")");
  replace_all(s, "\xED", "\\V");
  replace_all(s, "\xF1", "\\B");
  replace_all(s, "ZBHACKq", "[]");
  replace_all(s, "\xF8", "~");
  if (s.empty()) s = "[]";
  copy_bounded(text, s.c_str(), DB_TEXT_SIZE);
}

int convert_dimension(HeapHandle record) {
  if (w.writing_3d_form) return 1;
  DbDimension r;
  if (!db_get(record, r) || !select_layer_output(r.layer)) return 0;
  return emit_dimension_record(r, Attributes{r.pen, r.line_type});
}
