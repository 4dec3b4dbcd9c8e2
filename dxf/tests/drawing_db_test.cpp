/*
 * Checks the drawing database through its public calls: records are added to lists, then read back
 * by handle or by walking the list. Each TEST_P runs on a fresh database in two heap modes,
 * resident and with four buffers, so the same expectations must hold when records move through the
 * swap file. Most tests pick up the record just made from drawing_db.last_record, which has to be
 * read before the next add replaces it. The line type test needs no heap and runs once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dxf/tests/db_fixture.h"

namespace {

// Gives the record types in list order without the head. Stopping at HEAP_NULL as well lets a
// broken chain end as a wrong result rather than an endless loop.
std::vector<int> types_of(HeapHandle list) {
  std::vector<int> types;
  for (HeapHandle h = db_next(list); h != list && h != HEAP_NULL; h = db_next(h))
    types.push_back(db_record_type(h));
  return types;
}

using Database = DatabaseTest;

TEST_P(Database, ListsKeepTheOrderOfAppendingBothWays) {
  HeapHandle list = db_new_list();
  ASSERT_EQ(db_is_empty(list), 1);
  EXPECT_EQ(db_is_empty(HEAP_NULL), 1);
  std::vector<HeapHandle> made;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(db_add_point(Point3{double(i), 0, 0}, 1, 1, list), 1);
    made.push_back(drawing_db.last_record);
  }
  EXPECT_EQ(db_is_empty(list), 0);
  int i = 0;
  for (HeapHandle h = db_next(list); h != list; h = db_next(h), ++i) {
    DbPoint p;
    ASSERT_EQ(db_get(h, p), 1);
    ASSERT_EQ(p.position.x, i);
    ASSERT_EQ(h, made[i]);
  }
  EXPECT_EQ(i, 300);
  // i is 300 after the forward walk, so the first step back compares with made[299] and the last
  // with made[0].
  for (HeapHandle h = db_prev(list); h != list; h = db_prev(h)) ASSERT_EQ(h, made[--i]);
  EXPECT_EQ(db_next(HEAP_NULL), HEAP_NULL);
  EXPECT_EQ(db_prev(HEAP_NULL), HEAP_NULL);
}

// The second argument of db_link_after is the record that will follow the new one: with a in the
// list, linking b to a makes the order b, a. A record must be unlinked before it can be linked
// elsewhere.
TEST_P(Database, LinkUnlinkAndFree) {
  HeapHandle list = db_new_list();
  HeapHandle a = db_new_record(DB_LINE), b = db_new_record(DB_ARC);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(db_record_type(a), DB_LINE);
  ASSERT_EQ(db_link_after(a, list), 1);
  EXPECT_EQ(db_link_after(a, list), 0);  // already in a list
  ASSERT_EQ(db_link_after(b, a), 1);     // just before a
  EXPECT_EQ(types_of(list), (std::vector<int>{DB_ARC, DB_LINE}));
  ASSERT_EQ(db_unlink(b), 1);
  EXPECT_EQ(db_next(b), HEAP_NULL);
  EXPECT_EQ(db_unlink(b), 1);  // in no list: left alone
  EXPECT_EQ(types_of(list), (std::vector<int>{DB_LINE}));
  ASSERT_EQ(db_unlink(a), 1);
  EXPECT_EQ(db_is_empty(list), 1);
  EXPECT_EQ(db_free_record(a), 1);
  // An unknown type has size 0 and gets no record, so a caller has to test the handle for
  // HEAP_NULL.
  EXPECT_EQ(db_new_record(99), HEAP_NULL);
  EXPECT_EQ(record_size_for_type(99), 0u);
  EXPECT_EQ(record_size_for_type(DB_TEXT), sizeof(DbText));
  EXPECT_EQ(vh_check_heap(), 1);
}

TEST_P(Database, VerticesCountIntoTheLastPolylineHead) {
  HeapHandle list = drawing_db.entity_list;
  ASSERT_EQ(db_add_polyline(7, Point3{0, 0, 1}, 2.5, 1, 3, 4, 5, list), 1);
  // The head's handle is kept here because every vertex added next moves last_record on.
  HeapHandle head = drawing_db.last_record;
  ASSERT_EQ(db_add_vertex(Point3{0, 0, 0}, 0, 0, list), 1);
  ASSERT_EQ(db_add_vertex(Point3{1, 0, 0}, 0.5, 0, list), 1);
  // The last number before the list is the vertex kind. Kind 0 counts into plain_count and this
  // kind 1 into extra_count, which gives 2 and 1 below. The head is read only after the vertices,
  // since db_get fills a copy that later counting would not reach.
  ASSERT_EQ(db_add_vertex(Point3{1, 1, 0}, 0, 1, list), 1);
  ASSERT_EQ(db_add_seqend(list), 1);
  DbPolyline p;
  ASSERT_EQ(db_get(head, p), 1);
  EXPECT_EQ(p.plain_count, 2);
  EXPECT_EQ(p.extra_count, 1);
  EXPECT_EQ(p.is_mesh, 0);
  EXPECT_EQ(p.closed_m, 1);
  EXPECT_EQ(p.thickness, 2.5);
  // Right after the SEQEND there is no polyline: linked, but 0.
  EXPECT_EQ(db_add_vertex(Point3{9, 9, 9}, 0, 0, list), 0);
  EXPECT_EQ(types_of(list), (std::vector<int>{DB_POLYLINE, DB_VERTEX, DB_VERTEX, DB_VERTEX,
                                              DB_SEQEND, DB_VERTEX}));
  ASSERT_EQ(db_add_mesh(1, 8, 8, 4, 4, 1, 0, 256, 0, 1, list), 1);
  ASSERT_EQ(db_get(drawing_db.last_record, p), 1);
  EXPECT_EQ(p.is_mesh, 1);
  EXPECT_EQ(p.grid_m, 8);
  EXPECT_EQ(p.control_n, 4);
  // A mesh is passed no extrusion, and its field must read as zero rather than hold leftover heap
  // contents.
  EXPECT_EQ(p.extrusion.z, 0);
}

TEST_P(Database, ConstructorsFillTheirFields) {
  HeapHandle list = drawing_db.entity_list;
  ASSERT_EQ(db_add_line(Point3{1, 2, 3}, Point3{4, 5, 6}, 7, 8, 9, list), 1);
  DbLine line;
  ASSERT_EQ(db_get(drawing_db.last_record, line), 1);
  EXPECT_EQ(line.end.z, 6);
  EXPECT_EQ(line.layer, 9);
  // The minor radius goes in before the major one: of the values 1, 2, 3 the 2 must arrive as
  // minor_radius and the 3 as major_radius.
  ASSERT_EQ(db_add_arc(Point3{0, 0, 0}, Point3{0, 0, 1}, 1, 2, 3, Point3{1, 0, 0}, 10, 20, 1, 2, 3, list), 1);
  DbArc arc;
  ASSERT_EQ(db_get(drawing_db.last_record, arc), 1);
  EXPECT_EQ(arc.minor_radius, 2);
  EXPECT_EQ(arc.major_radius, 3);
  EXPECT_EQ(arc.reserved, 0);
  EXPECT_EQ(arc.end_angle, 20);
  // Longer text is cut to 255 characters and the call still succeeds, so the caller gets no sign
  // of the loss.
  std::string long_text(400, 'x');
  ASSERT_EQ(db_add_text(long_text.c_str(), 1, 0.7, 0, Point3{}, Point3{5, 0, 0}, 2, 1, 0, 1, list), 1);
  DbText text;
  ASSERT_EQ(db_get(drawing_db.last_record, text), 1);
  EXPECT_EQ(std::string(text.text), std::string(255, 'x'));
  EXPECT_EQ(text.justification, 2);
  ASSERT_EQ(db_add_insert("BOLT", Point3{1, 1, 0}, 2, 2, 2, 45, 7, 8, 1, 0, 1, list), 1);
  DbInsert insert;
  ASSERT_EQ(db_get(drawing_db.last_record, insert), 1);
  EXPECT_STREQ(insert.block_name, "BOLT");
  EXPECT_EQ(insert.further_1, 0);
  EXPECT_EQ(insert.further_2, 0);
  // Fourteen different values make a shifted or short copy visible; the last, points[13], must be
  // 14.
  double points[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  ASSERT_EQ(db_add_dimension(1, points, 0.18, 30, "<>", 1, 0, 1, list), 1);
  DbDimension dim;
  ASSERT_EQ(db_get(drawing_db.last_record, dim), 1);
  EXPECT_EQ(dim.points[13], 14);
  EXPECT_EQ(dim.angle, 30);
  ASSERT_EQ(db_add_hidden_start(3, 4, list), 1);
  ASSERT_EQ(db_add_hidden_end(list), 1);
  EXPECT_EQ(types_of(list), (std::vector<int>{DB_LINE, DB_ARC, DB_TEXT, DB_INSERT, DB_DIMENSION,
                                              DB_HIDDEN_START, DB_HIDDEN_END}));
}

// A return of 1 does not promise a record. Here last_record stays HEAP_NULL, so code that goes on
// to use the new text must check it first.
TEST_P(Database, TextOfBlanksIsNotStoredButSucceeds) {
  HeapHandle list = drawing_db.entity_list;
  EXPECT_EQ(db_add_text("   \t ", 1, 1, 0, Point3{}, Point3{}, 0, 1, 0, 1, list), 1);
  EXPECT_EQ(drawing_db.last_record, HEAP_NULL);
  EXPECT_EQ(db_is_empty(list), 1);
  EXPECT_EQ(db_add_text(" . ", 1, 1, 0, Point3{}, Point3{}, 0, 1, 0, 1, list), 1);
  EXPECT_EQ(db_is_empty(list), 0);
}

// Layers are numbered from 1 in the order they are made, and asking for the number of an unknown
// name adds that layer.
TEST_P(Database, LayersAreFoundOrMade) {
  ASSERT_EQ(db_add_layer("WALLS", 3, 2, 0), 1);
  EXPECT_EQ(db_layer_number("WALLS"), 1);
  EXPECT_EQ(db_layer_number("DOORS"), 2);  // made: colour 7, type 0, visible
  EXPECT_EQ(db_layer_number("DOORS"), 2);
  EXPECT_EQ(db_layer_number("doors"), 3);  // names are case-sensitive
  EXPECT_EQ(db_layer_count(), 3);
  DbLayer layer;
  ASSERT_EQ(db_get(db_find_layer("DOORS"), layer), 1);
  EXPECT_EQ(layer.colour, 7);
  EXPECT_EQ(layer.line_type, 0);
  EXPECT_EQ(layer.visible, 1);
  int16_t colour = 0, type = 0;
  EXPECT_EQ(db_layer_attributes(1, colour, type), 1);
  EXPECT_EQ(colour, 3);
  EXPECT_EQ(type, 2);
  // A number no layer has is not an error: the call succeeds and gives the defaults, colour 7 and
  // type 0.
  EXPECT_EQ(db_layer_attributes(42, colour, type), 1);
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(type, 0);
  // A long name is compared as stored, so it is found again.
  std::string long_name(50, 'L');
  int16_t n = db_layer_number(long_name.c_str());
  EXPECT_EQ(db_layer_number(long_name.c_str()), n);
  // The four are WALLS, DOORS, doors and the long name, so the second lookup of the long name made
  // no new layer.
  EXPECT_EQ(db_layer_count(), 4);
}

// Adding fills the cache up to 100 rows, and the 150 blocks leave 50 that only the block table
// knows. A lookup that misses the cache takes the handle from the table and puts it in row
// block_cache_next, which then moves on. B120 thus goes to row 0 and B1, pushed out of it, comes
// back in row 1.
TEST_P(Database, BlockLookupGoesThroughTheCache) {
  HeapHandle blocks = drawing_db.block_list;
  std::vector<HeapHandle> made;
  for (int i = 1; i <= 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "B%d", i);
    ASSERT_EQ(db_add_block(name, Point3{}, 1, 0, 1, blocks), 1);
    // A block stays current from its start until db_end_block.
    EXPECT_EQ(drawing_db.current_block, drawing_db.last_record);
    made.push_back(drawing_db.last_record);
    ASSERT_EQ(db_end_block(blocks), 1);
    EXPECT_EQ(drawing_db.current_block, HEAP_NULL);
  }
  EXPECT_EQ(drawing_db.block_cache_rows, 100);
  EXPECT_EQ(db_find_block("B50"), made[49]);
  EXPECT_EQ(drawing_db.block_cache_next, 0);  // a cache hit replaces nothing
  EXPECT_EQ(db_find_block("B120"), made[119]);
  EXPECT_STREQ(drawing_db.block_cache[0].name, "B120");
  EXPECT_EQ(drawing_db.block_cache[0].block, made[119]);
  EXPECT_EQ(drawing_db.block_cache_next, 1);
  EXPECT_EQ(db_find_block("B1"), made[0]);  // row 0 was replaced: found in the table
  EXPECT_EQ(drawing_db.block_cache[1].block, made[0]);
  EXPECT_EQ(db_find_block(""), HEAP_NULL);
  EXPECT_EQ(db_find_block("NONE"), HEAP_NULL);
  DbBlock block;
  ASSERT_EQ(db_get(made[3], block), 1);
  // New extents are inverted, the minimum at 1e300 and the maximum at -1e300, so that taking the
  // smaller and larger of these and a first point yields that point.
  EXPECT_EQ(block.extents_min.y, 1e300);
  EXPECT_EQ(block.extents_max.z, -1e300);
  EXPECT_EQ(types_of(drawing_db.block_table).size(), 150u);
}

// P_n stands for number n - 1, so P_11 is 10. Several names share a number, as DASHDOT and PHANTOM
// do with 7, and an unknown, lower-case or empty name falls back to 0.
TEST(DatabaseLinetypes, NamesAndNumbers) {
  struct Case {
    const char* name;
    int16_t number;
  } by_name[] = {{"CONTINUOUS", 0}, {"P_1", 0},    {"P_2", 1},      {"P_11", 10},
                 {"HIDDEN", 5},     {"DASHED", 6}, {"DASHDOT", 7},  {"PHANTOM", 7},
                 {"BORDER", 8},     {"DIVIDE", 8}, {"CENTER", 9},   {"DOT", 10},
                 {"dashed", 0},     {"", 0}};
  for (const auto& c : by_name) EXPECT_EQ(linetype_from_name(c.name), c.number) << c.name;
  // The way back gives the P_ form, not the name first read: CENTER becomes 9, and 9 becomes P_10.
  // The numbers tried outside 1 to 10 all give CONTINUOUS.
  struct Back {
    int number;
    const char* name;
  } by_number[] = {{0, "CONTINUOUS"}, {1, "P_2"}, {9, "P_10"}, {10, "P_11"}, {11, "CONTINUOUS"},
                   {-1, "CONTINUOUS"}, {256, "CONTINUOUS"}};
  for (const auto& c : by_number) {
    char name[DB_NAME_SIZE];
    linetype_name(c.number, name);
    EXPECT_STREQ(name, c.name) << c.number;
  }
}

// An empty stack is just HEAP_NULL, and the calls update the caller's handle as it grows and
// shrinks. The return handles 1000 to 1049 are made up: they are only stored and handed back,
// never followed. The x translation i in m[0][3] shows that each matrix returns with its own
// handle.
TEST_P(Database, TransformStackIsLastInFirstOut) {
  HeapHandle stack = HEAP_NULL;
  for (int i = 0; i < 50; ++i) {
    Matrix4 m;
    mat_translate(m, i, 0, 0);
    ASSERT_EQ(push_transform(stack, static_cast<HeapHandle>(1000 + i), m), 1);
  }
  for (int i = 49; i >= 0; --i) {
    Matrix4 m;
    HeapHandle back;
    ASSERT_EQ(pop_transform(stack, back, m), 1);
    EXPECT_EQ(back, static_cast<HeapHandle>(1000 + i));
    EXPECT_EQ(m.m[0][3], i);
  }
  Matrix4 m;
  HeapHandle back;
  // Popping an empty stack returns 0, which is how a caller learns that nothing is left.
  EXPECT_EQ(pop_transform(stack, back, m), 0);
  EXPECT_EQ(vh_check_heap(), 1);
}

// The block and the polyline are left open on purpose, so that clearing has to reset current_block
// and current_polyline too; a stale handle there would point into freed records. The list heads
// must remain usable afterwards.
TEST_P(Database, ClearEmptiesEverything) {
  ASSERT_EQ(db_add_layer("A", 1, 0, 1), 1);
  ASSERT_EQ(db_add_block("BLK", Point3{}, 1, 0, 1, drawing_db.block_list), 1);
  ASSERT_EQ(db_add_polyline(7, Point3{}, 0, 0, 1, 0, 1, drawing_db.block_list), 1);
  ASSERT_EQ(db_clear(), 1);
  EXPECT_EQ(db_is_empty(drawing_db.entity_list), 1);
  EXPECT_EQ(db_is_empty(drawing_db.block_list), 1);
  EXPECT_EQ(db_is_empty(drawing_db.layer_list), 1);
  EXPECT_EQ(db_layer_count(), 0);
  EXPECT_EQ(drawing_db.block_cache_rows, 0);
  EXPECT_EQ(drawing_db.current_block, HEAP_NULL);
  EXPECT_EQ(drawing_db.current_polyline, HEAP_NULL);
  EXPECT_EQ(db_find_block("BLK"), HEAP_NULL);
  EXPECT_EQ(drawing_db.extents_valid, 0);
}

// A drawing far larger than the four buffers: every record must come back.
TEST_P(Database, LargeDrawingSurvivesTheSwap) {
  if (!tight()) GTEST_SKIP() << "only meaningful with few buffers";
  HeapHandle list = drawing_db.entity_list;
  for (int i = 0; i < 3000; ++i) {
    char layer[16];
    std::snprintf(layer, sizeof layer, "L%d", i % 37);
    int16_t number = db_layer_number(layer);
    ASSERT_EQ(db_add_line(Point3{double(i), 0, 0}, Point3{0, double(i), 0}, 1, 0, number, list), 1);
  }
  // Without this the test could pass with everything still in memory and prove nothing about
  // swapping.
  EXPECT_GT(vh_stats().swap_writes, 50);
  int i = 0;
  for (HeapHandle h = db_next(list); h != list; h = db_next(h), ++i) {
    DbLine line;
    ASSERT_EQ(db_get(h, line), 1);
    ASSERT_EQ(line.start.x, i);
    ASSERT_EQ(line.layer, 1 + i % 37);
  }
  EXPECT_EQ(i, 3000);
  EXPECT_EQ(db_layer_count(), 37);
}

// Without this the TEST_P bodies would have no parameters to run with; false is the resident heap
// and true the one with four buffers.
INSTANTIATE_TEST_SUITE_P(Heaps, Database, ::testing::Values(false, true), heap_mode_name);

}  // namespace
