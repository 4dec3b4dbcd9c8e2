/*
 * Checks the geometry helpers against values worked out by hand: scalar rounding and angles, unit
 * conversion, vectors, 4 x 4 matrices, line intersection and points on an ellipse. Many tests run
 * a table of cases and print the case on failure. Most vector and matrix functions write their
 * result through a reference in the first argument, and several checks pass the same object as
 * input and output. Degrees turn into radians with the factor 0.01745329252, so expected values
 * repeat those digits or allow a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dxf/core/geometry.h"

namespace {

struct ScalarCase {
  const char* name;
  double (*op)(double);
  double input, expected;
};

TEST(Geometry, ScalarOperations) {
  // trunc_value forgives a tiny shortfall before it cuts: 2.999995 becomes 3, but 0.99998, which
  // is 2e-5 short, becomes 0. normalize_angle lifts negative angles only, so -390 becomes 330
  // while 400 and 360 stay as they are.
  const ScalarCase cases[] = {
      {"floor", floor_value, -1.5, -2},        {"ceil", ceil_value, -1.5, -1},
      {"ceil whole", ceil_value, 3.0, 3},      {"trunc near 3", trunc_value, 2.999995, 3},
      {"trunc near -3", trunc_value, -2.999995, -3},
      {"trunc 0.999996", trunc_value, 0.999996, 1},
      {"trunc 0.99998", trunc_value, 0.99998, 0}, {"trunc -1.5", trunc_value, -1.5, -1},
      {"abs", abs_value, -4.25, 4.25},         {"normalize -30", normalize_angle, -30, 330},
      {"normalize -390", normalize_angle, -390, 330},
      {"normalize 400", normalize_angle, 400, 400},
      {"normalize 360", normalize_angle, 360, 360},
      {"deg_to_rad 0", deg_to_rad, 0, 0},      {"deg_to_rad 180", deg_to_rad, 180, 180 * 0.01745329252},
      {"rad_to_deg 0", rad_to_deg, 0, 0},      {"rad_to_deg 1", rad_to_deg, 1, 1 / 0.01745329252},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.op(c.input), c.expected) << c.name;
}

// Adding 360 to -1e300 leaves the double unchanged, so a loop of additions would never finish. NaN
// has to come back as NaN.
TEST(Geometry, HugeNegativeAngleNormalisesAtOnce) {
  double r = normalize_angle(-1e300);
  EXPECT_GE(r, 0.0);
  EXPECT_LT(r, 360.0);
  EXPECT_TRUE(std::isnan(normalize_angle(NAN)));
}

// The sign of the tolerance is ignored and the difference must be strictly smaller, so a tolerance
// of 0 makes even equal numbers count as different.
TEST(Geometry, NearlyEqualUsesStrictAbsoluteTolerance) {
  EXPECT_EQ(nearly_equal(1.0, 1.05, 0.1), 1);
  EXPECT_EQ(nearly_equal(1.0, 1.1, -0.1), 0);  // 1.1 - 1.0 lies just above 0.1
  EXPECT_EQ(nearly_equal(1.0, 1.05, -0.1), 1);
  EXPECT_EQ(nearly_equal(2.0, 2.0, 0.0), 0);
}

// Factors are in inches per unit, so a value is multiplied by one factor and divided by the other:
// 1 foot is 12 inches, or 304.8 mm. An unknown unit such as 99 or -1 has the factor 1 and acts
// like an inch.
TEST(Geometry, UnitConversions) {
  struct Case {
    double value;
    int from, to;
    double expected;
  } cases[] = {
      {1, UNIT_FOOT, UNIT_MM, 304.8}, {25.4, UNIT_MM, UNIT_INCH, 1.0}, {2, UNIT_INCH, UNIT_INCH, 2},
      {1, UNIT_MILE, UNIT_YARD, 1760}, {1, UNIT_KM, UNIT_M, 1000},    {3, 99, UNIT_INCH, 3},
      {1, UNIT_M, UNIT_CM, 100},
  };
  // The tolerance scales with the expected value, so large and small results are held to the same
  // relative precision.
  for (const auto& c : cases)
    EXPECT_NEAR(convert_units(c.value, c.from, c.to), c.expected, 1e-9 * std::fabs(c.expected))
        << c.from << "->" << c.to;
  EXPECT_EQ(unit_factor(UNIT_CM), 0.39370078740157477);
  EXPECT_EQ(unit_factor(-1), 1.0);
}

TEST(Geometry, VectorOperations) {
  Point3 a{1, 2, 3}, b{4, -5, 6}, out;
  vec_add(out, a, b);
  EXPECT_EQ(out.x, 5); EXPECT_EQ(out.y, -3); EXPECT_EQ(out.z, 9);
  vec_sub(out, a, b);
  EXPECT_EQ(out.x, -3); EXPECT_EQ(out.y, 7); EXPECT_EQ(out.z, -3);
  vec_cross(out, Point3{1, 0, 0}, Point3{0, 1, 0});
  EXPECT_EQ(out.z, 1);
  // All three components have to be computed before the first is stored, or the new a.x would
  // spoil the other two. The result is (27, 6, -13).
  vec_cross(a, a, b);  // output may be an input
  EXPECT_EQ(a.x, 2 * 6 - 3 * -5); EXPECT_EQ(a.y, 3 * 4 - 1 * 6); EXPECT_EQ(a.z, 1 * -5 - 2 * 4);
  double dot;
  vec_dot(dot, Point3{1, 2, 3}, b);
  EXPECT_EQ(dot, 4 - 10 + 18);
  EXPECT_EQ(vec_length(Point3{3, 4, 12}), 13);
  // Here 1 reports a vector without length, whose result is the zero vector, and 0 reports
  // success.
  EXPECT_EQ(vec_normalize(out, Point3{0, 0, 0}), 1);
  EXPECT_EQ(out.x, 0); EXPECT_EQ(out.y, 0); EXPECT_EQ(out.z, 0);
  EXPECT_EQ(vec_normalize(out, Point3{0, 3, 4}), 0);
  EXPECT_DOUBLE_EQ(out.y, 0.6);
  // Coordinates 5e-9 apart still count as equal, 2e-8 apart no longer.
  EXPECT_EQ(points_equal(Point3{1, 1, 1}, Point3{1 + 5e-9, 1, 1}), 1);
  EXPECT_EQ(points_equal(Point3{1, 1, 1}, Point3{1, 1, 1 + 2e-8}), 0);
  // The direction is used at its own length, not normalised: z = 1 + 1.5 * 2 = 4.
  point_along(out, Point3{1, 1, 1}, Point3{0, 0, 2}, 1.5);
  EXPECT_EQ(out.z, 4);
  // z is left out, so the 14 units of height between the points do not change the 3-4-5 result.
  EXPECT_EQ(distance_2d(Point3{0, 0, 7}, Point3{3, 4, -7}), 5);
  EXPECT_EQ(distance_3d(Point3{0, 0, 0}, Point3{2, 3, 6}), 7);
}

void expect_point(const Point3& p, double x, double y, double z, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
  EXPECT_NEAR(p.z, z, 1e-9) << what;
}

// Positive angles follow the right-hand rule: about z, x turns to y; about x, y turns to z; about
// y, x turns to -z. Swapping rows and columns would flip these signs.
TEST(Geometry, TransformsActOnColumnVectors) {
  struct Case {
    const char* what;
    void (*make)(Matrix4&, double);
    Point3 in;
    Point3 expected;
  } cases[] = {
      {"rotate z 90", mat_rotate_z, {1, 0, 0}, {0, 1, 0}},
      {"rotate y 90", mat_rotate_y, {1, 0, 0}, {0, 0, -1}},
      {"rotate x 90", mat_rotate_x, {0, 1, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    Matrix4 m;
    c.make(m, 90);
    Point3 out;
    mat_apply(out, c.in, m);
    expect_point(out, c.expected.x, c.expected.y, c.expected.z, c.what);
  }
  // K x T applies T first: scale by 2, then move by (10, 0, 0).
  Matrix4 k, t;
  mat_translate(k, 10, 0, 0);
  mat_scale(t, 2, 3, 4);
  // The output is also the first operand here. The product takes (1, 1, 1) to (2, 3, 4) by the
  // scale and then to (12, 3, 4) by the move.
  mat_multiply(k, k, t);
  Point3 out;
  mat_apply(out, Point3{1, 1, 1}, k);
  expect_point(out, 12, 3, 4, "translate x scale");
  EXPECT_EQ(mat_element_00(k), 2); EXPECT_EQ(mat_element_11(k), 3); EXPECT_EQ(mat_element_22(k), 4);
  EXPECT_EQ(mat_element_03(k), 10); EXPECT_EQ(mat_element_13(k), 0); EXPECT_EQ(mat_element_23(k), 0);
  // The scale now acts twice before the move: (1, 1, 1) becomes (4, 9, 16) and then (14, 9, 16).
  mat_multiply(t, k, t);  // output aliasing the second operand
  mat_apply(out, Point3{1, 1, 1}, t);
  expect_point(out, 14, 9, 16, "aliasing");
  Matrix4 axes;
  // The nine numbers are the images of the x, y and z axes in turn, that is the columns of the
  // matrix. x goes to (0, 1, 0), so (2, 0, 5) becomes (0, 2, 5).
  mat_from_axes(axes, 0, 1, 0, -1, 0, 0, 0, 0, 1);
  mat_apply(out, Point3{2, 0, 5}, axes);
  expect_point(out, 0, 2, 5, "from axes");
  Matrix4 zero;
  mat_zero(zero);
  mat_apply(out, Point3{1, 2, 3}, zero);
  expect_point(out, 0, 0, 0, "zero");
}

// Each function recovers the angle from the one element that holds the plain sine for that axis:
// [1][0] for z, [0][2] for y and [2][1] for x.
TEST(Geometry, AnglesOfMatrixElements) {
  Matrix4 m;
  mat_rotate_z(m, 30);
  EXPECT_NEAR(mat_angle_10(m), 30, 1e-6);
  mat_rotate_y(m, -45);
  EXPECT_NEAR(mat_angle_02(m), -45, 1e-6);
  mat_rotate_x(m, 60);
  EXPECT_NEAR(mat_angle_21(m), 60, 1e-6);
  mat_identity(m);
  m.m[1][0] = 1.0 + 1e-15;  // rounding past the sine's range stays a number
  EXPECT_NEAR(mat_angle_10(m), 90, 1e-6);
}

// Results lie from 0 up to but not including 360, and a zero vector gives 0. A direction just
// below +x needs care: its tiny negative angle plus 360 rounds to exactly 360, which has to become
// 0.
TEST(Geometry, AngleDegreesStaysBelowAFullTurn) {
  struct Case {
    double dx, dy, expected;
  } cases[] = {{0, 0, 0}, {0, -1, 270}, {-1, 0, 180}, {1, 0, 0}, {0, 1, 90}, {1, -1e-300, 0}};
  for (const auto& c : cases) EXPECT_NEAR(angle_degrees(c.dx, c.dy), c.expected, 1e-6) << c.dx << "," << c.dy;
  double tiny = angle_degrees(1, -1e-17);
  EXPECT_LT(tiny, 360.0);
  EXPECT_GE(tiny, 0.0);
}

// The angle runs from the second point to the first: (5, 10) seen from (5, 0) is at 90. The
// differences reach 4294967295, too much for 32 bits, so they have to be formed in a wider type.
TEST(Geometry, AngleBetweenPointsDoesNotOverflow) {
  EXPECT_NEAR(angle_between_points(INT32_MAX, 0, INT32_MIN, 0), 0, 1e-9);
  EXPECT_NEAR(angle_between_points(INT32_MIN, 0, INT32_MAX, 0), 180, 1e-6);
  EXPECT_NEAR(angle_between_points(0, INT32_MIN, 0, INT32_MAX), 270, 1e-6);
  EXPECT_NEAR(angle_between_points(5, 10, 5, 0), 90, 1e-6);
}

// polar_point keeps the z of its base point. The signed distance is positive to the left of the
// line's direction: (0, 1) lies left of a line running to +x, (1, 0) lies right of one running to
// +y.
TEST(Geometry, PlanarOperations) {
  Point3 out;
  polar_point(out, 2, 90, Point3{1, 1, 5});
  expect_point(out, 1, 3, 5, "polar");
  double x = 2, y = 1;
  rotate_point(x, y, 90, 1, 1);
  EXPECT_NEAR(x, 1, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  EXPECT_NEAR(signed_line_distance(0, 1, -5, 0, 5, 0), 1, 1e-9);
  EXPECT_NEAR(signed_line_distance(0, -2, -5, 0, 5, 0), -2, 1e-9);
  EXPECT_NEAR(signed_line_distance(1, 0, 0, 0, 0, 10), -1, 1e-9);
}

TEST(Geometry, LineIntersection) {
  struct Case {
    double c[8];
    int found;
    double x, y;
  } cases[] = {
      {{0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5},
      {{0, 0, 10, 0, 0, 5, 10, 5}, 0, -1, -1},          // parallel
      {{0, 0, 0.5, 0, 0, 0, 0, 0.5}, 0, -1, -1},        // D = 0.25 counts as parallel
      {{-2, 1, 4, 1, 3, -7, 3, 8}, 1, 3, 1},
  };
  for (const auto& c : cases) {
    // The -1 values show that x and y stay untouched when no intersection is reported.
    double x = -1, y = -1;
    EXPECT_EQ(intersect_lines(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7], x, y), c.found);
    EXPECT_NEAR(x, c.x, 1e-9);
    EXPECT_NEAR(y, c.y, 1e-9);
  }
}

// The axis is given as a point, so its direction is that point minus the centre, laid into the
// plane of the normal. Radius a runs along it and b along normal x axis: in "ellipse 90" that is z
// x y = -x, which gives (-1, 0, 0).
TEST(Geometry, PointOnEllipse) {
  struct Case {
    const char* what;
    Point3 centre, axis, normal;
    double a, b, degrees;
    Point3 expected;
  } cases[] = {
      {"circle 0", {1, 1, 0}, {2, 1, 0}, {0, 0, 1}, 2, 2, 0, {3, 1, 0}},
      {"circle 90", {1, 1, 0}, {2, 1, 0}, {0, 0, 1}, 2, 2, 90, {1, 3, 0}},
      {"ellipse 90", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 3, 1, 90, {-1, 0, 0}},
      {"axis projected", {0, 0, 0}, {1, 0, 5}, {0, 0, 1}, 2, 2, 0, {2, 0, 0}},
      {"plane x", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 1, 90, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    Point3 out;
    point_on_ellipse(out, c.centre, c.axis, c.normal, c.a, c.b, c.degrees);
    EXPECT_NEAR(out.x, c.expected.x, 1e-8) << c.what;
    EXPECT_NEAR(out.y, c.expected.y, 1e-8) << c.what;
    EXPECT_NEAR(out.z, c.expected.z, 1e-8) << c.what;
  }
}

}  // namespace
