// The DRAVIX binding against a recording fake driver put behind the vector:
// the calls it receives (code and block words), the answers it gives, the
// clipping of lines, the palette calls, and the stroke font's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/dos/dos_process.h"
#include "host/dravix/dravix.h"
#include "menu/menu.h"
#include "menu/menu_dravix.h"
#include "menu/menu_font.h"
#include "menu/menu_graphics.h"
#include "menu/tests/menu_world.h"

using namespace menu_dravix;

namespace {

// One call as the driver saw it: AX, and BX, CX for the open call.
struct Call {
  std::string table;
  uint16_t code, bx, cx;
  std::vector<uint16_t> p;   // the display block's first 56 words at the call
  std::vector<int32_t> q;    // the pointer block's first 10 slots
};

struct FakeDriver {
  uint8_t resident[256] = {};
  FarPointer base{};
  FarPointer display_block{}, pointer_block{};
  std::vector<Call> calls;
  // the query's answers
  uint16_t width = 640, height = 480, drawable_width = 600, drawable_height = 400, bits = 8;
  uint16_t op6_max = 1, packed = 0;
  // the pointer's answers
  int32_t range[4] = {0, 0, 640, 475}, unit_form = 0, unit = 0;
  int32_t pointer_x = 0, pointer_y = 0, pointer_buttons = 0;

  static uint16_t display_entry(void* self, uint16_t ax, uint16_t bx, uint16_t cx) {
    return static_cast<FakeDriver*>(self)->answer("display", ax, bx, cx);
  }
  static uint16_t pointer_entry(void* self, uint16_t ax, uint16_t bx, uint16_t cx) {
    return static_cast<FakeDriver*>(self)->answer("pointer", ax, bx, cx);
  }

  uint16_t answer(const std::string& table, uint16_t ax, uint16_t bx, uint16_t cx) {
    bool display = table == "display";
    FarPointer& block = display ? display_block : pointer_block;
    if (ax == 0) block = FarPointer{bx, cx};
    Call call{table, ax, bx, cx, {}, {}};
    if (display) {
      for (int i = 0; i < 56; ++i) call.p.push_back(far_peek_word(far_add(block, 2 * i)));
    } else {
      for (int i = 0; i < 10; ++i)
        call.q.push_back(static_cast<int32_t>(far_peek_dword(far_add(block, 4 * i))));
    }
    calls.push_back(call);
    auto put = [&](int i, uint16_t v) { far_poke_word(far_add(display_block, 2 * i), v); };
    auto put_q = [&](int i, int32_t v) {
      far_poke_dword(far_add(pointer_block, 4 * i), static_cast<uint32_t>(v));
    };
    if (display && ax == 1) {
      const uint16_t words[16] = {width, height, drawable_width, drawable_height, bits, 0, packed, 1, 0,
                                  op6_max, 1, 0, 0, 0, 0, 1};
      for (int i = 0; i < 16; ++i) put(i, words[i]);
    }
    if (!display && ax == 1) {
      for (int i = 0; i < 4; ++i) put_q(i, range[i]);
      put_q(6, unit);
      put_q(8, unit_form);
    }
    if (!display && ax == 2) {
      put_q(0, pointer_x);
      put_q(1, pointer_y);
      put_q(2, 0);
      put_q(3, pointer_buttons);
    }
    return ax;
  }

  // The resident block on the vector: slot 0 of each table points at code
  // inside the block; slot 1 stays empty.
  void install(uint8_t vector) {
    base = far_register(resident, sizeof resident);
    ASSERT_FALSE(far_is_null(base));
    FarPointer display_code = far_add(base, 0x10), pointer_code = far_add(base, 0x20);
    far_poke_word(far_add(base, DRAVIX_EMU_DISPLAY_TABLE), display_code.offset);
    far_poke_word(far_add(base, DRAVIX_EMU_DISPLAY_TABLE + 2), display_code.segment);
    far_poke_word(far_add(base, DRAVIX_EMU_POINTER_TABLE), pointer_code.offset);
    far_poke_word(far_add(base, DRAVIX_EMU_POINTER_TABLE + 2), pointer_code.segment);
    ASSERT_TRUE(far_set_code(display_code, display_entry, this));
    ASSERT_TRUE(far_set_code(pointer_code, pointer_entry, this));
    dos_set_vector(vector, resident);
  }

  void remove(uint8_t vector) {
    dos_set_vector(vector, nullptr);
    far_release(resident);
  }

  // "code p0 p1 ..." of the display calls from `from` on, with the words
  // each operation takes.
  std::vector<std::string> display_calls(size_t from = 0) const {
    std::vector<std::string> out;
    for (size_t i = from; i < calls.size(); ++i) {
      if (calls[i].table != "display") continue;
      std::string s = std::to_string(calls[i].code);
      for (int w = 0; w < words_of(calls[i].code); ++w) s += " " + std::to_string(calls[i].p[w]);
      out.push_back(s);
    }
    return out;
  }
  static int words_of(uint16_t code) {
    switch (code) {
      case 0: case 1: return 0;
      case 3: case 5: case 13: return 4;
      case 12: case 19: case 22: return 2;
      case 17: return 3;
      default: return 1;
    }
  }
};

std::vector<std::string> codes_and(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

struct Binding : MenuWorld {
  static FakeDriver* fake;
  static void SetUpTestSuite() {
    unsetenv("ZB_DRAVIX");   // nothing but the fake on the vector
    fake = new FakeDriver;
    fake->install(DRAVIX_DEFAULT_VECTOR);
  }
  static void TearDownTestSuite() {
    fake->remove(DRAVIX_DEFAULT_VECTOR);
    delete fake;
    fake = nullptr;
  }
  void SetUp() override {
    MenuWorld::SetUp();
    fake->bits = 8;
    fake->packed = 0;
    fake->unit_form = 0;
    dravix_vector = DRAVIX_DEFAULT_VECTOR;
    ASSERT_TRUE(dravix_open(0));
    ASSERT_TRUE(dravix_open_pointer(0));
    dravix_query(0);
    fake->calls.clear();
  }
  void TearDown() override {
    // the tests after these run in text mode
    dravix_open(1);
    dravix_open_pointer(1);
    MenuWorld::TearDown();
  }
};
FakeDriver* Binding::fake = nullptr;

TEST_F(Binding, OpenHandsOverTheBlockThenSetsPatternAndOps) {
  ASSERT_TRUE(dravix_open(0));
  ASSERT_GE(fake->calls.size(), 4u);
  const Call& open = fake->calls[0];
  EXPECT_EQ(open.code, 0);
  EXPECT_NE(open.cx, 0);   // BX:CX, the far address of the block
  EXPECT_EQ(fake->display_calls(1), codes_and({"11 65535", "8 0", "7 0"}));
  // an empty slot answers absent and is never called
  fake->calls.clear();
  EXPECT_FALSE(dravix_open(1));
  EXPECT_FALSE(dravix_display_present);
  dravix_set_colour(3, 1);
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_FALSE(dravix_open_pointer(1));
  EXPECT_EQ(dravix_get_pointer_range(1).max_x, 79);
  EXPECT_TRUE(fake->calls.empty());
}

TEST_F(Binding, QueryKeepsTheSizesAndSetsTheWindow) {
  dravix_query(0);
  EXPECT_EQ(fake->display_calls(), codes_and({"1", "3 0 0 599 399", "4 1"}));
  EXPECT_EQ(dravix_screen_width, 640);
  EXPECT_EQ(dravix_drawable_height, 400);
  EXPECT_EQ(dravix_colours, 256);
  EXPECT_EQ(menu_cell_width, 8);
  EXPECT_EQ(menu_cell_height, 19);
  EXPECT_EQ(dravix_pixels_per_word, 16);   // not packed
  EXPECT_EQ(dravix_query_answer[9], 1);
  EXPECT_EQ(dravix_query_answer[15], 1);
  fake->packed = 1;
  fake->bits = 4;
  dravix_query(0);
  EXPECT_EQ(dravix_pixels_per_word, 4);
  EXPECT_EQ(dravix_colours, 16);
  fake->packed = 0;
}

TEST_F(Binding, ValuesAreLimitedBeforeTheyAreSent) {
  dravix_set_colour(300);
  dravix_set_fill_colour(-4);
  dravix_fill_rect(-5, -5, 700, 500);
  dravix_send_op6(5);
  dravix_draw_point(599, 399);
  dravix_draw_point(600, 10);   // outside the drawable area: not sent
  dravix_draw_point(3, -1);
  dravix_send_op17(1, 2, 3);
  dravix_send_op19(4, 5);
  dravix_send_op24(6);
  EXPECT_EQ(fake->display_calls(), codes_and({"10 255", "18 0", "5 0 0 599 399", "6 1", "12 599 399",
                                               "17 1 2 3", "19 4 5", "24 6"}));
}

TEST_F(Binding, RowsTravelThroughTheCallersBuffer) {
  uint8_t row[80] = {};
  dravix_read_row(0, 7, 639, 7, row, sizeof row, 2);
  ASSERT_EQ(fake->calls.size(), 1u);
  const Call& c = fake->calls[0];
  EXPECT_EQ(c.code, 20);
  EXPECT_EQ(c.p[0], 0);
  EXPECT_EQ(c.p[1], 7);
  EXPECT_EQ(c.p[2], 639);
  EXPECT_EQ(c.p[3], 7);
  EXPECT_NE(c.p[5], 0);   // buffer segment, offset in p4
  EXPECT_EQ(c.p[6], 2);
  row[0] = 0xA5;
  dravix_write_row(0, 8, 639, 8, row, sizeof row, 1);
  EXPECT_EQ(fake->calls[1].code, 21);
  EXPECT_EQ(fake->calls[1].p[6], 1);
}

TEST_F(Binding, PaletteGoesInCallsOfAtMostSixteen) {
  MenuColour table[64];
  for (int i = 0; i < 64; ++i)
    table[i] = MenuColour{static_cast<int16_t>(i), static_cast<int16_t>(i + 100), 255};
  dravix_set_palette(0, 39, table);
  ASSERT_EQ(fake->calls.size(), 3u);
  const int firsts[3] = {0, 16, 32}, counts[3] = {16, 16, 8};
  for (int k = 0; k < 3; ++k) {
    const Call& c = fake->calls[k];
    EXPECT_EQ(c.code, 22);
    EXPECT_EQ(c.p[0], firsts[k]) << k;
    EXPECT_EQ(c.p[1], counts[k]) << k;
    for (int e = 0; e < counts[k]; ++e) {
      int i = firsts[k] + e;
      EXPECT_EQ(c.p[2 + 3 * e], i << 8) << i;            // the component in the high byte
      EXPECT_EQ(c.p[3 + 3 * e], (i + 100) << 8) << i;
      EXPECT_EQ(c.p[4 + 3 * e], 0xFF00) << i;
    }
  }
  // first and last limited to the colours there are: 32 colours, entries 3..40
  fake->bits = 5;
  dravix_query(0);
  fake->calls.clear();
  dravix_set_palette(3, 40, table);
  EXPECT_EQ(fake->display_calls(), codes_and({"22 3 16", "22 19 13"}));
}

struct ClipCase {
  int x1, y1, x2, y2;
  const char* sent;   // "" when nothing is drawn
};

// Drawable area 600 x 400 (x 0..599, y 0..399).
const ClipCase CLIP_CASES[] = {
    {10, 20, 30, 40, "13 10 20 30 40"},
    {599, 399, 599, 399, "13 599 399 599 399"},
    {-10, 5, 700, 5, "13 0 5 599 5"},                 // left, then right
    {300, -100, 300, 500, "13 300 0 300 399"},        // bottom, then top
    {-100, -50, 100, 50, "13 0 0 100 50"},            // bottom edge tried before the left one
    {0, 391, 32, 407, "13 0 391 16 399"},             // top: x1 + trunc(32 * 0.5 + 0.5)
    {-4, 4, 12, 1, "13 0 4 12 1"},                    // left: trunc(-0.25) is 0
    {592, 10, 608, 26, "13 592 10 599 17"},           // right: 10 + trunc(7.5)
    {-5, -5, -1, 405, ""},                            // both left of the area
    {-1, 0, -1, 399, ""},
    {-10, 390, 20, 420, ""},                          // passes above the corner
    {610, -3, 650, -9, ""},
};

TEST_F(Binding, LinesAreClippedToTheDrawableArea) {
  for (const ClipCase& c : CLIP_CASES) {
    fake->calls.clear();
    dravix_draw_line(c.x1, c.y1, c.x2, c.y2);
    std::vector<std::string> sent = fake->display_calls();
    std::string got = sent.empty() ? "" : sent[0];
    EXPECT_LE(sent.size(), 1u);
    EXPECT_EQ(got, c.sent) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(Binding, PointerRangeAndPositions) {
  fake->range[0] = 5;
  fake->range[1] = 7;
  DravixRange r = dravix_get_pointer_range();
  EXPECT_EQ(r.min_x, 5);
  EXPECT_EQ(r.max_x, 640);
  EXPECT_EQ(r.max_y, 475);
  fake->unit_form = 1;   // the maxima from the unit
  fake->unit = 10;
  r = dravix_get_pointer_range();
  EXPECT_EQ(r.max_x, 115);
  EXPECT_EQ(r.max_y, 117);
  fake->range[0] = fake->range[1] = 0;
  fake->pointer_x = 33;
  fake->pointer_y = 44;
  fake->pointer_buttons = 2;
  DravixPointer p = dravix_read_pointer();
  EXPECT_EQ(p.x, 33);
  EXPECT_EQ(p.y, 44);
  EXPECT_EQ(p.buttons, 2);
  EXPECT_EQ(fake->calls.back().table, "pointer");
  EXPECT_EQ(fake->calls.back().code, 2);
}

TEST_F(Binding, PointerFarOutsideTheScreenStopsAtTheEdgeCells) {
  menu_pointer_scale[0] = 80.0f;   // a range one unit wide
  menu_pointer_scale[1] = 25.0f;
  const int32_t cases[][4] = {      // pointer x, y -> cell x, y
      {INT32_MAX, INT32_MAX, 79, 24}, {INT32_MIN, INT32_MIN, 0, 0}, {0, 0, 0, 0}, {3, -1, 79, 0}};
  for (const auto& c : cases) {
    fake->pointer_x = c[0];
    fake->pointer_y = c[1];
    menu_poll_input(0);
    EXPECT_EQ(menu_cursor_x, c[2]) << c[0];
    EXPECT_EQ(menu_cursor_y, c[3]) << c[1];
  }
  fake->pointer_x = fake->pointer_y = 0;
}

TEST_F(Binding, ScreenStartsAsEachProgramStartsIt) {
  fake->unit_form = 0;
  fake->range[0] = fake->range[1] = 0;
  menu_init_screen();
  EXPECT_EQ(fake->display_calls(),
            codes_and({"0", "11 65535", "8 0", "7 0", "1", "3 0 0 599 399", "4 1", "9 4", "11 65535",
                       "6 1", "8 0", "7 0", "2 0", "10 0", "5 0 0 599 399", "22 0 16"}));
  EXPECT_FLOAT_EQ(menu_pointer_scale[0], 80.0f / 640);
  EXPECT_FLOAT_EQ(menu_pointer_scale[1], 25.0f / 475);
  menu_configure(MENU_CONFIG_DXFXLAT);
  fake->calls.clear();
  menu_init_screen();
  EXPECT_EQ(fake->display_calls(),
            codes_and({"0", "11 65535", "8 0", "7 0", "1", "3 0 0 599 399", "4 1", "2 0", "22 0 16"}));
}

TEST_F(Binding, CursorCellIsAnXorFillLeftInNormalMode) {
  menu_draw_cursor_cell(2, 3, 0);
  EXPECT_EQ(fake->display_calls(), codes_and({"9 1", "10 15", "5 16 57 23 75", "9 4"}));
}

// --- The stroke font ---------------------------------------------------------------

std::vector<uint8_t> glyph(int c) {
  return std::vector<uint8_t>(MENU_FONT_STROKES + MENU_FONT_INDEX[c], MENU_FONT_STROKES + MENU_FONT_INDEX[c + 1]);
}

TEST(StrokeFont, TheFourGivenGlyphsByteForByte) {
  // bit 7 line, x in bits 3..5, y in bits 0..2
  EXPECT_EQ(glyph(' '), (std::vector<uint8_t>{0x01}));                    // move to (0, 1)
  EXPECT_EQ(glyph('1'), (std::vector<uint8_t>{0xA1, 0x05, 0x97, 0x91}));  // (4,1) m(0,5) (2,7) (2,1)
  EXPECT_EQ(glyph('A'), (std::vector<uint8_t>{0x97, 0xA1, 0x0C, 0x9C}));  // (2,7) (4,1) m(1,4) (3,4)
  EXPECT_EQ(glyph(0), (std::vector<uint8_t>{0xA0, 0xA7, 0x87, 0x80}));    // (4,0) (4,7) (0,7) (0,0)
}

TEST(StrokeFont, EveryPrintableCharacterFitsItsCell) {
  EXPECT_EQ(MENU_FONT_INDEX[0], 0);
  for (int c = 0; c < 128; ++c) ASSERT_LE(MENU_FONT_INDEX[c], MENU_FONT_INDEX[c + 1]) << c;
  for (int c = 33; c <= 126; ++c) {
    std::vector<uint8_t> g = glyph(c);
    ASSERT_FALSE(g.empty()) << static_cast<char>(c);
    // a first line starts at the pen's place, (0, 1)
    int low = (g[0] & 0x80) ? 1 : 7, high = (g[0] & 0x80) ? 1 : 0;
    for (uint8_t s : g) {
      EXPECT_LE((s >> 3) & 7, 4) << static_cast<char>(c);   // within the 5-unit advance
      EXPECT_EQ(s & 0x40, 0) << static_cast<char>(c);
      low = std::min(low, s & 7);
      high = std::max(high, s & 7);
    }
    if (c >= 'A' && c <= 'Z') {
      EXPECT_EQ(low, 1) << static_cast<char>(c);
      EXPECT_EQ(high, 7) << static_cast<char>(c);
    }
  }
}

struct StrokeCase {
  const char* text;
  int x1, x2, flags;
  std::vector<const char*> lines;   // the DRAW_LINE calls, "13 x1 y1 x2 y2"
};

// Cells of 8 x 19 pixels: x unit 104857, y unit 138353 (16.16).
const StrokeCase STROKE_CASES[] = {
    {"A", 0, 99, 0, {"13 0 2 3 14", "13 3 14 6 2", "13 1 8 4 8"}},
    {"A", 0, 99, 0x10, {"13 0 2 3 14", "13 0 3 3 15", "13 3 14 6 2", "13 3 15 6 3", "13 1 8 4 8",
                        "13 1 9 4 9"}},
    // centred: x0 = 99 * 32768 - 104857 * 4 / 2, y0 = 18 * 32768 - 3 * 138353
    {"A", 0, 99, 2, {"13 46 4 49 17", "13 49 17 52 4", "13 47 11 51 11"}},
    // too wide without fitting: the tail ("1") shown from x1
    {"A1", 0, 9, 0, {"13 0 2 6 2", "13 0 10 3 14", "13 3 14 3 2"}},
    {"|1", 0, 99, 0, {"13 0 2 6 2", "13 0 10 3 14", "13 3 14 3 2"}},   // the bar is not drawn
    {"\x01", 0, 99, 0, {"13 0 2 6 0", "13 6 0 6 14", "13 6 14 0 14", "13 0 14 0 0"}},
    {" ", 0, 99, 0, {}},
};

TEST_F(Binding, StrokeTextSendsTheGlyphsLines) {
  for (const StrokeCase& c : STROKE_CASES) {
    fake->calls.clear();
    int n = menu_draw_stroke_text(c.text, c.x1, 0, c.x2, 18, 8, 19, c.flags);
    EXPECT_EQ(n, static_cast<int>(std::string(c.text).size()));
    std::vector<std::string> lines;
    for (const std::string& call : fake->display_calls())
      if (call.rfind("13 ", 0) == 0) lines.push_back(call);
    EXPECT_EQ(lines, std::vector<std::string>(c.lines.begin(), c.lines.end())) << c.text;
    ASSERT_FALSE(fake->calls.empty()) << c.text;
    EXPECT_EQ(fake->calls[0].code, 11);   // the pattern first
    EXPECT_EQ(fake->calls[0].p[0], (c.flags & 8) ? 0x5555 : 0xFFFF);
  }
  fake->calls.clear();
  EXPECT_EQ(menu_draw_stroke_text("", 0, 0, 99, 18, 8, 19, 0), 0);
  EXPECT_TRUE(fake->calls.empty());
}

}  // namespace
