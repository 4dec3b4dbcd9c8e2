/*
 * Checks the bounding box that db_extents reports for drawings built up in the shared drawing_db.
 * Helpers add circles and one-point blocks, and expect_extents compares both corners of the box.
 * The first measurement stores the box and marks it valid, so a test that changes the drawing
 * afterwards has to clear it or recompute before measuring again. Other tests trace points through
 * nested inserts and build block structures that must make the measurement fail.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dxf/tests/db_fixture.h"

namespace {

using Extents = DatabaseTest;

const Point3 Z{0, 0, 1};

// The axis point lies one unit to the +x side of the centre, so angle 0 points along +x. A failed
// ASSERT leaves this helper only; the calling test runs on.
void add_circle(const Point3& centre, double radius, double start, double end, HeapHandle list,
                double thickness = 0) {
  Point3 axis{centre.x + 1, centre.y, centre.z};
  ASSERT_EQ(db_add_arc(centre, Z, thickness, radius, radius, axis, start, end, 1, 0, 1, list), 1);
}

// A tolerance of 0 makes EXPECT_NEAR an exact comparison, which the sampling tests use to pin the
// sample points themselves.
void expect_extents(double x0, double y0, double z0, double x1, double y1, double z1,
                    double tolerance = 1e-9) {
  Point3 lo, hi;
  ASSERT_EQ(db_extents(lo, hi), 1);
  EXPECT_NEAR(lo.x, x0, tolerance);
  EXPECT_NEAR(lo.y, y0, tolerance);
  EXPECT_NEAR(lo.z, z0, tolerance);
  EXPECT_NEAR(hi.x, x1, tolerance);
  EXPECT_NEAR(hi.y, y1, tolerance);
  EXPECT_NEAR(hi.z, z1, tolerance);
}

// Without entities the box stays inverted, low at 1e300 and high at -1e300, yet the call succeeds
// and the result counts as valid.
TEST_P(Extents, EmptyDrawing) {
  Point3 lo, hi;
  ASSERT_EQ(db_extents(lo, hi), 1);
  EXPECT_EQ(lo.x, 1e300);
  EXPECT_EQ(hi.z, -1e300);
  EXPECT_EQ(drawing_db.extents_valid, 1);
}

// Equal start and end angles mean a full circle. With samples 60 degrees apart y reaches only sin
// 60, about 0.866, and not the radius 1. The degree factor is spelled with the same digits because
// the comparison is exact.
TEST_P(Extents, FullCircleSamplesSixtyDegreeSteps) {
  add_circle(Point3{0, 0, 0}, 1, 0, 0, drawing_db.entity_list);
  expect_extents(-1, -std::sin(60 * 0.01745329252), 0, 1, std::sin(60 * 0.01745329252), 0);
}

// A sixth of 100 is 16.67 and the step comes out as 17, so the last sample passes the end angle by
// 2 degrees. It gives the lowest x, cos 102, about -0.208, while the highest y comes from 85
// degrees.
TEST_P(Extents, ArcOfHundredDegreesStepsSeventeen) {
  add_circle(Point3{0, 0, 0}, 1, 0, 100, drawing_db.entity_list);
  // Samples 0, 17, ..., 85 and 102, and the centre.
  double c102 = std::cos(102 * 0.01745329252), s85 = std::sin(85 * 0.01745329252);
  expect_extents(c102, 0, 0, 1, s85, 0);
}

// Near 1e20 neighbouring doubles lie 16384 apart, so adding a step of a few degrees changes
// nothing. Sampling therefore has to end without relying on the angle growing past its end.
TEST_P(Extents, ArcAnglesOfAnySizeEnd) {
  struct Case {
    double start, end;
  } cases[] = {{1e300, 1e300 + 1e284}, {1e20, 5}, {10, -1e300}, {-1e300, 1e300},
               {INFINITY, 0}, {NAN, 90}, {350, 10}, {720, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(db_clear(), 1);
    add_circle(Point3{5, 5, 0}, 1, c.start, c.end, drawing_db.entity_list);
    Point3 lo, hi;
    ASSERT_EQ(db_extents(lo, hi), 1) << c.start << " " << c.end;
    // The circle has centre x 5 and radius 1, so whatever the angles are, x has to stay between 4
    // and 6.
    EXPECT_GE(lo.x, 4 - 1e-9);
    EXPECT_LE(hi.x, 6 + 1e-9);
    EXPECT_LE(lo.x, 5);  // the centre at least
  }
}

// Thickness stretches an entity along z in the direction of its sign: the circle with 3 sets the
// top, the polyline with -2 sets the bottom. The polyline without thickness only adds x = -10.
TEST_P(Extents, ThicknessRaisesCurvesAndPolylines) {
  HeapHandle list = drawing_db.entity_list;
  add_circle(Point3{0, 0, 0}, 1, 0, 0, list, 3);
  ASSERT_EQ(db_add_polyline(7, Point3{0, 0, 1}, -2, 0, 1, 0, 1, list), 1);
  ASSERT_EQ(db_add_vertex(Point3{10, 0, 0}, 0, 0, list), 1);
  ASSERT_EQ(db_add_seqend(list), 1);
  ASSERT_EQ(db_add_polyline(7, Point3{0, 0, 1}, 0, 0, 1, 0, 1, list), 1);
  ASSERT_EQ(db_add_vertex(Point3{-10, 0, 1}, 0, 0, list), 1);
  ASSERT_EQ(db_add_seqend(list), 1);
  expect_extents(-10, -std::sin(60 * 0.01745329252), -2, 10, std::sin(60 * 0.01745329252), 3);
}

// Each kind of entity sets a side of its own: text B x = -1, the dimension x = 7 and y = -6, the
// point z = 9, the line z = -1. Leaving one kind out would show up in the box.
TEST_P(Extents, TextsDimensionsPointsLines) {
  HeapHandle list = drawing_db.entity_list;
  ASSERT_EQ(db_add_text("A", 1, 1, 0, Point3{2, 3, 0}, Point3{0, 0, 0}, 0, 1, 0, 1, list), 1);
  ASSERT_EQ(db_add_text("B", 1, 1, 0, Point3{-1, 3, 0}, Point3{4, 0, 0}, 0, 1, 0, 1, list), 1);
  // Seven x, y pairs for points 10 to 16, so the x of point n sits at index 2 * (n - 10).
  double points[14] = {};
  points[2] = 7;   // point 11: (7, 0)
  points[13] = -6; // point 16: (0, -6)
  ASSERT_EQ(db_add_dimension(1, points, 0.18, 0, "", 1, 0, 1, list), 1);
  ASSERT_EQ(db_add_point(Point3{0, 0, 9}, 1, 1, list), 1);
  ASSERT_EQ(db_add_line(Point3{1, 1, -1}, Point3{1, 1, 1}, 1, 0, 1, list), 1);
  expect_extents(-1, -6, -1, 7, 3, 9);
}

void make_block(const char* name, const Point3& base, const Point3& point) {
  HeapHandle blocks = drawing_db.block_list;
  ASSERT_EQ(db_add_block(name, base, 1, 0, 1, blocks), 1);
  ASSERT_EQ(db_add_point(point, 1, 1, blocks), 1);
  ASSERT_EQ(db_end_block(blocks), 1);
}

// The base point is taken off first: (2, 0) - (1, 0) = (1, 0). Scaling by 2 gives (2, 0), turning
// by 90 gives (0, 2), and moving to the insertion point gives (10, 22).
TEST_P(Extents, InsertScaledAndRotated) {
  make_block("B", Point3{1, 0, 0}, Point3{2, 0, 0});
  ASSERT_EQ(db_add_insert("B", Point3{10, 20, 0}, 2, 2, 2, 90, 0, 0, 1, 0, 1, drawing_db.entity_list), 1);
  expect_extents(10, 22, 0, 10, 22, 0, 1e-8);
}

TEST_P(Extents, NestedMirroredInserts) {
  // INNER holds (1, 0, 1); OUTER inserts INNER mirrored in x at (5, 0),
  // rotated by 90; the drawing inserts OUTER with scale 3 at (100, 100, 10).
  make_block("INNER", Point3{0, 0, 0}, Point3{1, 0, 1});
  HeapHandle blocks = drawing_db.block_list;
  ASSERT_EQ(db_add_block("OUTER", Point3{0, 0, 0}, 1, 0, 1, blocks), 1);
  ASSERT_EQ(db_add_insert("INNER", Point3{5, 0, 0}, -1, 1, 1, 90, 0, 0, 1, 0, 1, blocks), 1);
  // This point of OUTER lands at (100, 100, 10) and sets the high y, since the INNER point only
  // reaches 97.
  ASSERT_EQ(db_add_point(Point3{0, 0, 0}, 1, 1, blocks), 1);
  ASSERT_EQ(db_end_block(blocks), 1);
  HeapHandle list = drawing_db.entity_list;
  ASSERT_EQ(db_add_insert("OUTER", Point3{100, 100, 10}, 3, 3, 3, 0, 0, 0, 1, 0, 1, list), 1);
  ASSERT_EQ(db_add_point(Point3{0, 0, 0}, 1, 1, list), 1);
  // INNER point: mirror (-1, 0, 1), rotate 90 -> (0, -1, 1), move (5, -1, 1);
  // OUTER: scale 3 -> (15, -3, 3), move -> (115, 97, 13).
  expect_extents(0, 0, 0, 115, 100, 13, 1e-7);
  Point3 lo, hi;
  ASSERT_EQ(db_extents(lo, hi), 1);
  EXPECT_NEAR(hi.x, 115, 1e-7);
  EXPECT_NEAR(lo.y, 0, 1e-7);
}

// Adding an entity does not drop a stored box: db_extents goes on answering (1, 1, 1) until
// db_compute_extents measures afresh.
TEST_P(Extents, ComputedOnceUntilReset) {
  ASSERT_EQ(db_add_point(Point3{1, 1, 1}, 1, 1, drawing_db.entity_list), 1);
  expect_extents(1, 1, 1, 1, 1, 1);
  ASSERT_EQ(db_add_point(Point3{5, 5, 5}, 1, 1, drawing_db.entity_list), 1);
  expect_extents(1, 1, 1, 1, 1, 1);  // cached
  ASSERT_EQ(db_compute_extents(), 1);
  expect_extents(1, 1, 1, 5, 5, 5);
}

// A failed measurement has to return 0, leave the box marked invalid and keep the heap consistent.
TEST_P(Extents, BrokenBlockStructuresFail) {
  struct Case {
    const char* what;
    void (*build)();
  } cases[] = {
      {"undefined block",
       [] {
         // A block has to exist here, because with an empty block list the unknown insert would be
         // passed over instead of failing.
         make_block("B", Point3{}, Point3{});
         db_add_insert("NOPE", Point3{}, 1, 1, 1, 0, 0, 0, 1, 0, 1, drawing_db.entity_list);
       }},
      {"end of block at top level", [] { db_end_block(drawing_db.entity_list); }},
      {"block never closed, last in the list",
       [] {
         db_add_block("OPEN", Point3{}, 1, 0, 1, drawing_db.block_list);
         db_add_point(Point3{}, 1, 1, drawing_db.block_list);
         db_add_insert("OPEN", Point3{}, 1, 1, 1, 0, 0, 0, 1, 0, 1, drawing_db.entity_list);
       }},
      {"block never closed, another follows",
       [] {
         db_add_block("OPEN", Point3{}, 1, 0, 1, drawing_db.block_list);
         make_block("NEXT", Point3{}, Point3{});
         db_add_insert("OPEN", Point3{}, 1, 1, 1, 0, 0, 0, 1, 0, 1, drawing_db.entity_list);
       }},
      {"block inserting itself",
       [] {
         HeapHandle blocks = drawing_db.block_list;
         db_add_block("SELF", Point3{}, 1, 0, 1, blocks);
         // Following this insert leads back into the same block, so the walk has to notice the
         // cycle or it would never end.
         db_add_insert("SELF", Point3{1, 0, 0}, 1, 1, 1, 0, 0, 0, 1, 0, 1, blocks);
         db_end_block(blocks);
         db_add_insert("SELF", Point3{}, 1, 1, 1, 0, 0, 0, 1, 0, 1, drawing_db.entity_list);
       }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(db_clear(), 1);
    c.build();
    Point3 lo, hi;
    EXPECT_EQ(db_extents(lo, hi), 0) << c.what;
    EXPECT_EQ(drawing_db.extents_valid, 0) << c.what;
    EXPECT_EQ(vh_check_heap(), 1) << c.what;
  }
}

// The insertion point (50, 50) must not enter the box either; only the plain point counts.
TEST_P(Extents, InsertWithoutAnyBlocksIsPassedOver) {
  ASSERT_EQ(db_add_insert("GHOST", Point3{50, 50, 0}, 1, 1, 1, 0, 0, 0, 1, 0, 1, drawing_db.entity_list), 1);
  ASSERT_EQ(db_add_point(Point3{1, 2, 3}, 1, 1, drawing_db.entity_list), 1);
  expect_extents(1, 2, 3, 1, 2, 3);
}

INSTANTIATE_TEST_SUITE_P(Heaps, Extents, ::testing::Values(false, true), heap_mode_name);

}  // namespace
