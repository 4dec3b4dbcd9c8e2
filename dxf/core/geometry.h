// Geometry library of the translator: tolerant rounding, angles, units,
// 3-vectors and 4 x 4 transforms. Angles are degrees unless named radians;
// points are column vectors (p' = M x p), matrices row-major.
#pragma once
#include <cmath>
#include <cstdint>

struct Point3 {
  double x, y, z;
};

struct Matrix4 {
  double m[4][4];
};

// Unit codes of the translator's input and output units.
enum UnitCode : int16_t {
  UNIT_MM = 0, UNIT_CM = 1, UNIT_M = 2, UNIT_KM = 3,
  UNIT_INCH = 4, UNIT_FOOT = 5, UNIT_YARD = 6, UNIT_MILE = 7,
};

constexpr double GEOM_DEG_TO_RAD = 0.01745329252;

// Scalars
double floor_value(double x);
inline double ceil_value(double x) { return std::ceil(x); }
double trunc_value(double x);
double abs_value(double x);
int nearly_equal(double a, double b, double tolerance);
double normalize_angle(double degrees);
double deg_to_rad(double degrees);
double rad_to_deg(double radians);

// Units
double unit_factor(int unit);
double convert_units(double value, int from, int to);

// Vectors
void vec_copy(Point3& out, const Point3& a);
void vec_add(Point3& out, const Point3& a, const Point3& b);
void vec_sub(Point3& out, const Point3& a, const Point3& b);
void vec_scale(Point3& out, const Point3& a, double k);
void vec_dot(double& out, const Point3& a, const Point3& b);
void vec_cross(Point3& out, const Point3& a, const Point3& b);
double vec_length(const Point3& a);
int vec_normalize(Point3& out, const Point3& a);
int points_equal(const Point3& a, const Point3& b);
void point_along(Point3& out, const Point3& p, const Point3& d, double t);
double distance_2d(const Point3& a, const Point3& b);
double distance_3d(const Point3& a, const Point3& b);

// Transforms
void mat_identity(Matrix4& m);
void mat_zero(Matrix4& m);
void mat_from_axes(Matrix4& m, double ux, double uy, double uz, double vx, double vy,
                   double vz, double wx, double wy, double wz);
void mat_copy(Matrix4& out, const Matrix4& m);
void mat_multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
void mat_translate(Matrix4& m, double tx, double ty, double tz);
void mat_scale(Matrix4& m, double sx, double sy, double sz);
void mat_rotate_z(Matrix4& m, double degrees);
void mat_rotate_y(Matrix4& m, double degrees);
void mat_rotate_x(Matrix4& m, double degrees);
// p' = m x p (inline: it is taken for every point of every walk).
inline void mat_apply(Point3& out, const Point3& p, const Matrix4& m) {
  Point3 r;
  r.x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3];
  r.y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3];
  r.z = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3];
  out = r;
}
double mat_element_00(const Matrix4& m);
double mat_element_11(const Matrix4& m);
double mat_element_22(const Matrix4& m);
double mat_element_03(const Matrix4& m);
double mat_element_13(const Matrix4& m);
double mat_element_23(const Matrix4& m);
double mat_angle_10(const Matrix4& m);
double mat_angle_02(const Matrix4& m);
double mat_angle_21(const Matrix4& m);

// Angles and 2D geometry
double angle_of_vector(double dx, double dy);
double angle_degrees(double dx, double dy);
double angle_between_points(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void polar_point(Point3& out, double distance, double degrees, const Point3& centre);
// The two products of polar_point: distance x cos and distance x sin of the
// angle, which it adds to the centre's x and y.
void polar_offsets(double distance, double degrees, double& along_x, double& along_y);
void rotate_point(double& x, double& y, double degrees, double cx, double cy);
double signed_line_distance(double px, double py, double ax, double ay, double bx, double by);
int intersect_lines(double x1, double y1, double x2, double y2, double x3, double y3,
                    double x4, double y4, double& out_x, double& out_y);
void point_on_ellipse(Point3& out, const Point3& centre, const Point3& axis_point,
                      const Point3& normal, double radius_a, double radius_b, double degrees);
// point_on_ellipse in two steps, for many angles of one ellipse: the
// ellipse's in-plane axes once, then each point from them (the same values).
struct EllipseAxes {
  Point3 u, v;
};
void ellipse_axes(EllipseAxes& out, const Point3& centre, const Point3& axis_point, const Point3& normal);
void point_on_ellipse_axes(Point3& out, const Point3& centre, const EllipseAxes& axes, double radius_a,
                           double radius_b, double degrees);
// The two steps from the centre to the point at an angle (the axes times
// radius_a cos and radius_b sin): the point is (centre + along_u) + along_v,
// which point_on_ellipse_axes computes.
void ellipse_offsets(const EllipseAxes& axes, double radius_a, double radius_b, double degrees, Point3& along_u,
                     Point3& along_v);
inline void point_from_offsets(Point3& out, const Point3& centre, const Point3& along_u, const Point3& along_v) {
  out = Point3{(centre.x + along_u.x) + along_v.x, (centre.y + along_u.y) + along_v.y,
               (centre.z + along_u.z) + along_v.z};
}

// Object coordinates (an entity's extrusion direction as its z axis): the
// x axis the arbitrary-axis rule gives, the matrix to world coordinates,
// and a point taken to world coordinates.
void ocs_arbitrary_axis(Point3& axis_out, const Point3& normal);
void ocs_matrix(Matrix4& matrix_out, const Point3& normal);
void ocs_to_world(Point3& point, const Point3& normal);
