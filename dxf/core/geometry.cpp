/*
 * Supplies the scalar, vector, matrix and angle arithmetic that the drawing code is built on. The
 * functions keep no state between calls: vectors, points and matrices come back through reference
 * parameters, and those results are built in full before they are stored, so an output may also be
 * an input. Degrees become radians through deg_to_rad just before a sine or cosine is taken.
 * Ellipse points and object coordinates are layered on the vector helpers: axes are derived first,
 * then points are computed from them.
 */
#include "dxf/core/geometry.h"

#include <cmath>

double floor_value(double x) { return std::floor(x); }

// Rounds towards zero, but a value within 1e-5 of the next whole number away from zero counts as
// having reached it: 2.999995 gives 3 and -2.999995 gives -3, while 2.9 gives 2.
double trunc_value(double x) {
  return x >= 0.0 ? std::floor(x + 1e-5) : std::ceil(x - 1e-5);
}

double abs_value(double x) { return std::fabs(x); }

// The comparison is strict, so a tolerance of 0 reports even identical values as different. The
// sign of the tolerance is ignored.
int nearly_equal(double a, double b, double tolerance) {
  return std::fabs(a - b) < std::fabs(tolerance) ? 1 : 0;
}

// Only lifts negative angles: -90 becomes 270, but 725 stays 725. NaN and infinities come back
// unchanged.
double normalize_angle(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  // A huge negative angle would take forever one turn at a time.
  if (degrees < -360.0 * 1024) degrees = std::fmod(degrees, 360.0);
  while (degrees < 0.0) degrees += 360.0;
  return degrees;
}

// Both directions use the same constant, so a round trip cancels out to within rounding. The zero
// test also turns -0.0 into plain 0.0.
double deg_to_rad(double degrees) { return degrees == 0.0 ? 0.0 : degrees * GEOM_DEG_TO_RAD; }
double rad_to_deg(double radians) { return radians == 0.0 ? 0.0 : radians / GEOM_DEG_TO_RAD; }

// Inches per unit; an unknown code counts as inches.
double unit_factor(int unit) {
  switch (unit) {
    case UNIT_MM: return 0.03937007874015748;
    case UNIT_CM: return 0.39370078740157477;
    case UNIT_M: return 39.37007874015748;
    case UNIT_KM: return 39370.07874015748;
    case UNIT_INCH: return 1.0;
    case UNIT_FOOT: return 12.0;
    case UNIT_YARD: return 36.0;
    case UNIT_MILE: return 63360.0;
    default: return 1.0;
  }
}

// Goes through inches: 2 feet to millimetres is 2 x 12 = 24, then 24 / 0.03937 = 609.6. Equal
// codes return early, which keeps the value free of rounding.
double convert_units(double value, int from, int to) {
  if (from == to) return value;
  value *= unit_factor(from);
  if (to != UNIT_INCH) value /= unit_factor(to);
  return value;
}

void vec_copy(Point3& out, const Point3& a) { out = a; }

void vec_add(Point3& out, const Point3& a, const Point3& b) {
  out = Point3{a.x + b.x, a.y + b.y, a.z + b.z};
}

void vec_sub(Point3& out, const Point3& a, const Point3& b) {
  out = Point3{a.x - b.x, a.y - b.y, a.z - b.z};
}

void vec_scale(Point3& out, const Point3& a, double k) { out = Point3{a.x * k, a.y * k, a.z * k}; }

void vec_dot(double& out, const Point3& a, const Point3& b) {
  out = a.x * b.x + a.y * b.y + a.z * b.z;
}

// Right-handed, so x cross y gives z; swapping the arguments flips the sign of the result.
void vec_cross(Point3& out, const Point3& a, const Point3& b) {
  out = Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double vec_length(const Point3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Returns 1 for a vector too short to have a direction, not for success. Such a vector is divided
// by 1 and so comes out unchanged, which avoids a division by zero.
int vec_normalize(Point3& out, const Point3& a) {
  double length = vec_length(a);
  int degenerate = 0;
  if (length < 1e-13) {
    length = 1.0;
    degenerate = 1;
  }
  out = Point3{a.x / length, a.y / length, a.z / length};
  return degenerate;
}

// Compares axis by axis, not by distance, and is not transitive: a chain of equal neighbours can
// drift apart.
int points_equal(const Point3& a, const Point3& b) {
  return std::fabs(a.x - b.x) < 1e-8 && std::fabs(a.y - b.y) < 1e-8 &&
                 std::fabs(a.z - b.z) < 1e-8
             ? 1
             : 0;
}

// The step is t times the length of d, so t is a distance only when d is a unit vector.
void point_along(Point3& out, const Point3& p, const Point3& d, double t) {
  out = Point3{p.x + d.x * t, p.y + d.y * t, p.z + d.z * t};
}

double distance_2d(const Point3& a, const Point3& b) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

double distance_3d(const Point3& a, const Point3& b) {
  double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void mat_identity(Matrix4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0 : 0.0;
}

void mat_zero(Matrix4& m) {
  for (auto& row : m.m)
    for (double& e : row) e = 0.0;
}

// The three axes become the columns, so the matrix takes (1,0,0) to u, (0,1,0) to v and (0,0,1) to
// w. There is no translation.
void mat_from_axes(Matrix4& m, double ux, double uy, double uz, double vx, double vy,
                   double vz, double wx, double wy, double wz) {
  mat_identity(m);
  m.m[0][0] = ux; m.m[1][0] = uy; m.m[2][0] = uz;
  m.m[0][1] = vx; m.m[1][1] = vy; m.m[2][1] = vz;
  m.m[0][2] = wx; m.m[1][2] = wy; m.m[2][2] = wz;
}

void mat_copy(Matrix4& out, const Matrix4& m) { out = m; }

// For column vectors the right-hand factor acts first: in translate x rotate x scale, a point is
// scaled, then rotated, then moved.
void mat_multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
  Matrix4 product;  // out may alias a or b
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      product.m[r][c] = sum;
    }
  out = product;
}

// Replaces the whole matrix, as the scale and rotation builders do; combine steps with
// mat_multiply.
void mat_translate(Matrix4& m, double tx, double ty, double tz) {
  mat_identity(m);
  m.m[0][3] = tx;
  m.m[1][3] = ty;
  m.m[2][3] = tz;
}

void mat_scale(Matrix4& m, double sx, double sy, double sz) {
  mat_identity(m);
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[2][2] = sz;
}

// Positive angles turn x towards y: 90 degrees takes (1,0,0) to (0,1,0), within rounding.
void mat_rotate_z(Matrix4& m, double degrees) {
  double t = deg_to_rad(degrees), c = std::cos(t), s = std::sin(t);
  mat_identity(m);
  m.m[0][0] = c; m.m[0][1] = -s;
  m.m[1][0] = s; m.m[1][1] = c;
}

// The minus sign sits below the diagonal here, because a positive turn about y takes z towards x.
void mat_rotate_y(Matrix4& m, double degrees) {
  double t = deg_to_rad(degrees), c = std::cos(t), s = std::sin(t);
  mat_identity(m);
  m.m[0][0] = c; m.m[0][2] = s;
  m.m[2][0] = -s; m.m[2][2] = c;
}

void mat_rotate_x(Matrix4& m, double degrees) {
  double t = deg_to_rad(degrees), c = std::cos(t), s = std::sin(t);
  mat_identity(m);
  m.m[1][1] = c; m.m[1][2] = -s;
  m.m[2][1] = s; m.m[2][2] = c;
}

double mat_element_00(const Matrix4& m) { return m.m[0][0]; }
double mat_element_11(const Matrix4& m) { return m.m[1][1]; }
double mat_element_22(const Matrix4& m) { return m.m[2][2]; }
double mat_element_03(const Matrix4& m) { return m.m[0][3]; }
double mat_element_13(const Matrix4& m) { return m.m[1][3]; }
double mat_element_23(const Matrix4& m) { return m.m[2][3]; }

// Products of rotations can drift a hair past 1; asin would give NaN.
static double angle_of_sine(double sine) {
  if (sine > 1.0) sine = 1.0;
  if (sine < -1.0) sine = -1.0;
  return rad_to_deg(std::asin(sine));
}

// These three read the element holding the plain sine in a rotation about z, y and x respectively.
// Arcsine covers only -90 to 90, so a 120 degree turn reads as 60, and a scaled matrix distorts
// the result.
double mat_angle_10(const Matrix4& m) { return angle_of_sine(m.m[1][0]); }
double mat_angle_02(const Matrix4& m) { return angle_of_sine(m.m[0][2]); }
double mat_angle_21(const Matrix4& m) { return angle_of_sine(m.m[2][1]); }

// Radians between -pi and pi. The zero vector is handled first because atan2 can return pi for
// signed zeros.
double angle_of_vector(double dx, double dy) {
  if (dx == 0.0 && dy == 0.0) return 0.0;
  return std::atan2(dy, dx);
}

double angle_degrees(double dx, double dy) {
  double degrees = normalize_angle(rad_to_deg(angle_of_vector(dx, dy)));
  // A direction a hair below 0 rounds up to a full turn.
  if (degrees >= 360.0) degrees = 0.0;
  return degrees;
}

// The direction runs from the second point to the first: (10,0) and (0,0) give 0, and swapped they
// give 180.
double angle_between_points(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Differences of two 32-bit values need 33 bits.
  return angle_degrees(static_cast<double>(int64_t{x1} - x2),
                       static_cast<double>(int64_t{y1} - y2));
}

void polar_offsets(double distance, double degrees, double& along_x, double& along_y) {
  double t = deg_to_rad(degrees);
  along_x = distance * std::cos(t);
  along_y = distance * std::sin(t);
}

void polar_point(Point3& out, double distance, double degrees, const Point3& centre) {
  double along_x, along_y;
  polar_offsets(distance, degrees, along_x, along_y);
  out = Point3{centre.x + along_x, centre.y + along_y, centre.z};
}

void rotate_point(double& x, double& y, double degrees, double cx, double cy) {
  double t = deg_to_rad(degrees), c = std::cos(t), s = std::sin(t);
  // Both offsets are taken before x is overwritten, since y needs the old x. Turning (3,1) by 90
  // degrees about (1,1) has offsets 2 and 0 and gives (1,3).
  double dx = x - cx, dy = y - cy;
  x = cx + dx * c - dy * s;
  y = cy + dx * s + dy * c;
}

// Distance to the infinite line through a and b, positive on the left when looking from a to b:
// for (0,0) to (10,0), the point (3,2) gives 2. If a and b coincide the angle is 0 and the result
// is py - ay.
double signed_line_distance(double px, double py, double ax, double ay, double bx, double by) {
  double theta = angle_of_vector(bx - ax, by - ay);
  return (py - ay) * std::cos(theta) - (px - ax) * std::sin(theta);
}

int intersect_lines(double x1, double y1, double x2, double y2, double x3, double y3,
                    double x4, double y4, double& out_x, double& out_y) {
  // Each line is written as an equation, d1 x + d4 y = m and d3 x + d2 y = o, and solved by
  // Cramer's rule. The determinant grows with the lengths of both segments as well as the angle
  // between them.
  double d1 = y1 - y2, d2 = x4 - x3, d3 = y3 - y4, d4 = x2 - x1;
  double det = d1 * d2 - d3 * d4;
  // An absolute threshold, as the drawing coordinates are native-sized.
  if (std::fabs(det) < 1.0) return 0;
  // The lines are treated as infinite, so the crossing may lie outside both segments. For
  // (0,0)-(10,10) and (0,10)-(10,0), det is -200, m is 0 and o is 100, giving (5,5). On a 0 return
  // the outputs are left untouched.
  double m = d1 * x1 + y1 * d4;
  double o = x3 * d3 + d2 * y3;
  out_x = (d2 * m - d4 * o) / det;
  out_y = (d1 * o - d3 * m) / det;
  return 1;
}

// Removes the part of the axis direction along the normal, which must be a unit vector for this to
// work. An offset of (3,0,4) with normal (0,0,1) leaves (3,0,0), so u is (1,0,0) and v is (0,1,0).
// If nothing is left, both axes are zero and the computed points fall on the centre.
void ellipse_axes(EllipseAxes& out, const Point3& centre, const Point3& axis_point, const Point3& normal) {
  Point3 d, along_normal;
  vec_sub(d, axis_point, centre);
  double dot;
  vec_dot(dot, d, normal);
  vec_scale(along_normal, normal, dot);
  vec_sub(d, d, along_normal);
  vec_normalize(out.u, d);
  vec_cross(out.v, normal, out.u);
}

// The angle is the ellipse parameter; it matches the true direction from the centre in between the
// axes only when the radii are equal.
void ellipse_offsets(const EllipseAxes& axes, double radius_a, double radius_b, double degrees, Point3& along_u,
                     Point3& along_v) {
  double t = deg_to_rad(degrees);
  vec_scale(along_u, axes.u, radius_a * std::cos(t));
  vec_scale(along_v, axes.v, radius_b * std::sin(t));
}

// As moving the centre along u by radius_a cos, then along v by radius_b sin.
void point_on_ellipse_axes(Point3& out, const Point3& centre, const EllipseAxes& axes, double radius_a,
                           double radius_b, double degrees) {
  Point3 along_u, along_v;
  ellipse_offsets(axes, radius_a, radius_b, degrees, along_u, along_v);
  point_from_offsets(out, centre, along_u, along_v);
}

void point_on_ellipse(Point3& out, const Point3& centre, const Point3& axis_point,
                      const Point3& normal, double radius_a, double radius_b, double degrees) {
  EllipseAxes axes;
  ellipse_axes(axes, centre, axis_point, normal);
  point_on_ellipse_axes(out, centre, axes, radius_a, radius_b, degrees);
}

void ocs_arbitrary_axis(Point3& axis_out, const Point3& normal) {
  Point3 ax;
  // Near the z axis, crossing with z would give an almost zero vector, so y is used instead.
  // Normal (0,0,1) gives x axis (1,0,0); normal (1,0,0) takes the other branch and gives (0,1,0).
  if (std::fabs(normal.x) < 1.0 / 64 && std::fabs(normal.y) < 1.0 / 64)
    vec_cross(ax, Point3{0, 1, 0}, normal);
  else
    vec_cross(ax, Point3{0, 0, 1}, normal);
  vec_normalize(axis_out, ax);
}

void ocs_matrix(Matrix4& matrix_out, const Point3& normal) {
  Point3 ax, ay;
  ocs_arbitrary_axis(ax, normal);
  vec_cross(ay, normal, ax);
  vec_normalize(ay, ay);
  // The normal goes in as given, so it must already have unit length or z is scaled.
  mat_from_axes(matrix_out, ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, normal.x, normal.y, normal.z);
}

void ocs_to_world(Point3& point, const Point3& normal) {
  // For this normal the matrix is the identity, so the work is skipped. A normal of (0,0,-1) does
  // mirror x: (2,3,0) becomes (-2,3,0).
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0) return;
  Matrix4 m;
  ocs_matrix(m, normal);
  mat_apply(point, point, m);
}
