// Terminal bytes to key words and pointer reports.
#include <vector>

#include "host/console/tests/console_fixture.h"

namespace {

// keys and modifiers run in parallel, one entry each per key event. Pointer reports go to a list
// of their own, so the order between keys and pointer events isn't kept.
struct Decoded {
  std::vector<uint16_t> keys;
  std::vector<uint8_t> modifiers;
  std::vector<PointerReport> pointers;
};

// The callback given to the decoder; context must point to a Decoded. It appends, so one Decoded
// can gather events over several calls.
void collect(const TermInputEvent& event, void* context) {
  Decoded& out = *static_cast<Decoded*>(context);
  if (event.is_pointer) {
    out.pointers.push_back(event.pointer);
  } else {
    out.keys.push_back(event.key);
    out.modifiers.push_back(event.modifiers);
  }
}

// Runs a fresh decoder over the whole input at time 0. The string is often built from a C literal,
// so a case can't contain a NUL byte.
Decoded decode(const std::string& bytes) {
  InputDecoder decoder;
  term_decoder_reset(decoder);
  Decoded out;
  term_decode(decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, collect, &out);
  // Time 1000 is well past the limit of 40, so an ESC still held back at the end comes out as a
  // key.
  term_decode_timeout(decoder, 1000, 40, collect, &out);
  return out;
}

TEST(TermInput, KeysGiveBiosKeyWords) {
  struct Case { const char* bytes; uint16_t key; uint8_t modifiers; };
  // A key word has the scan code in its high byte and the character in its low byte: 0x1E61 is
  // scan code 0x1E with 'a'. Alt keys have a low byte of 0, and CP437 characters without a key,
  // such as 0x0082, a scan code of 0. In CSI sequences the modifier parameter is one more than its
  // bits: 2 is Shift, 3 Alt, 5 Ctrl.
  const Case cases[] = {
      {"a", 0x1E61, 0},           {"A", 0x1E41, SHIFT_LEFT_SHIFT}, {"1", 0x0231, 0},
      {"!", 0x0221, SHIFT_LEFT_SHIFT}, {" ", 0x3920, 0},          {"/", 0x352F, 0},
      {"\r", KEY_ENTER, 0},       {"\t", KEY_TAB, 0},            {"\x7f", KEY_BACKSPACE, 0},
      {"\x08", KEY_BACKSPACE, 0}, {"\x03", KEY_CTRL_C, SHIFT_CTRL}, {"\x0b", 0x250B, SHIFT_CTRL},
      {"\x12", 0x1312, SHIFT_CTRL}, {"\x19", 0x1519, SHIFT_CTRL}, {"\x1b[A", KEY_UP, 0},
      {"\x1b[B", KEY_DOWN, 0},    {"\x1b[C", KEY_RIGHT, 0},      {"\x1b[D", KEY_LEFT, 0},
      {"\x1bOA", KEY_UP, 0},      {"\x1b[H", KEY_HOME, 0},       {"\x1b[F", KEY_END, 0},
      {"\x1b[1~", KEY_HOME, 0},   {"\x1b[4~", KEY_END, 0},       {"\x1b[7~", KEY_HOME, 0},
      {"\x1b[2~", KEY_INS, 0},    {"\x1b[3~", KEY_DEL, 0},       {"\x1b[5~", KEY_PGUP, 0},
      {"\x1b[6~", KEY_PGDN, 0},   {"\x1bOP", KEY_F1, 0},         {"\x1bOS", 0x3E00, 0},
      {"\x1b[15~", 0x3F00, 0},    {"\x1b[21~", KEY_F10, 0},      {"\x1b[23~", KEY_F11, 0},
      {"\x1b[24~", KEY_F12, 0},   {"\x1b[[A", KEY_F1, 0},        {"\x1b[Z", KEY_SHIFT_TAB, SHIFT_LEFT_SHIFT},
      {"\x1b[1;5D", KEY_CTRL_LEFT, SHIFT_CTRL}, {"\x1b[1;5C", KEY_CTRL_RIGHT, SHIFT_CTRL},
      {"\x1b[5;5~", KEY_CTRL_PGUP, SHIFT_CTRL}, {"\x1b[6;5~", KEY_CTRL_PGDN, SHIFT_CTRL},
      {"\x1b[1;5H", KEY_CTRL_HOME, SHIFT_CTRL}, {"\x1b[1;2P", 0x5400, SHIFT_LEFT_SHIFT},
      {"\x1b[1;3A", 0x9800, SHIFT_ALT}, {"\x1b[24;5~", 0x8A00, SHIFT_CTRL},
      {"\x1b" "a", 0x1E00, SHIFT_ALT}, {"\x1b" "A", 0x1E00, SHIFT_ALT}, {"\x1bz", 0x2C00, SHIFT_ALT},
      {"\x1bq", 0x1000, SHIFT_ALT}, {"\x1b" "1", 0x7800, SHIFT_ALT}, {"\x1b" "0", 0x8100, SHIFT_ALT},
      {"\x1bOM", KEY_ENTER, 0},   {"\xc3\xa9", 0x0082, 0},   {"\xe2\x95\x94", 0x00C9, 0},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.bytes);
    // Checked first because the lines below index element 0. The message skips the first byte,
    // mostly an ESC, which would upset the terminal showing it.
    ASSERT_EQ(d.keys.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(d.keys[0], c.key) << std::hex << c.key;
    EXPECT_EQ(d.modifiers[0], c.modifiers) << std::hex << c.key;
  }
}

TEST(TermInput, AltLettersGiveTheBiosAltCodes) {
  // The Alt codes of the window library's table, A to Z.
  const uint16_t alt_codes[26] = {0x11E, 0x130, 0x12E, 0x120, 0x112, 0x121, 0x122, 0x123, 0x117,
                                  0x124, 0x125, 0x126, 0x132, 0x131, 0x118, 0x119, 0x110, 0x113,
                                  0x11F, 0x114, 0x116, 0x12F, 0x111, 0x12D, 0x115, 0x12C};
  for (int i = 0; i < 26; ++i) {
    const Decoded d = decode(std::string("\x1b") + static_cast<char>('a' + i));
    ASSERT_EQ(d.keys.size(), 1u);
    // The table holds 0x100 plus the scan code: Alt-A arrives as 0x1E00 and gives 0x11E.
    EXPECT_EQ(0x100 + (d.keys[0] >> 8), alt_codes[i]) << char('a' + i);
    EXPECT_EQ(d.keys[0] & 0xFF, 0);
  }
}

TEST(TermInput, UnknownSequencesAreDroppedWhole) {
  struct Case { const char* bytes; std::vector<uint16_t> keys; };
  // Each sequence is followed by a plain letter, x (0x2D78) or y (0x1579). Getting that key alone
  // shows that nothing of the sequence leaked out as typing and that the decoder was ready again
  // straight after it. In the broken UTF-8 case the x itself ends the character and must not be
  // lost with it.
  const Case cases[] = {
      {"\x1b[99~x", {0x2D78}},               // unknown tilde key
      {"\x1b[?1;2cx", {0x2D78}},             // device attributes answer
      {"\x1b[Ix\x1b[O", {0x2D78}},           // focus in and out
      {"\x1b]11;rgb:0000/0000/0000\x07x", {0x2D78}},   // colour answer
      {"\x1b]0;title\x1b\\x", {0x2D78}},
      {"\x1b[1;5Xy", {0x1579}},               // unknown final byte
      {"\x80\xbfx", {0x2D78}},                // stray UTF-8 continuation bytes
      {"\xe2\x82\xacx", {0x2D78}},            // the euro has no CP437 glyph
      {"\xc3x", {0x2D78}},                    // broken UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes).keys, c.keys) << c.bytes + 1;
  }
}

TEST(TermInput, LoneEscapeWaitsForTheTimeout) {
  InputDecoder decoder;
  term_decoder_reset(decoder);
  Decoded out;
  const uint8_t esc = 0x1B;
  term_decode(decoder, &esc, 1, 100, collect, &out);
  EXPECT_TRUE(out.keys.empty());
  // The ESC came at 100: at 120 only 20 have passed and the result is true, at 141 it is 41, over
  // the limit of 40, and the key is delivered.
  EXPECT_TRUE(term_decode_timeout(decoder, 120, 40, collect, &out));   // still waiting
  EXPECT_TRUE(out.keys.empty());
  EXPECT_FALSE(term_decode_timeout(decoder, 141, 40, collect, &out));
  ASSERT_EQ(out.keys.size(), 1u);
  EXPECT_EQ(out.keys[0], KEY_ESC);
  // A sequence split across reads is still one key.
  out = {};
  // The cut falls inside the parameters. The decoder has to keep "1" until ";5D" arrives, with no
  // timeout call in between.
  const std::string first = "\x1b[1", second = ";5D";
  term_decode(decoder, reinterpret_cast<const uint8_t*>(first.data()), first.size(), 200, collect, &out);
  term_decode(decoder, reinterpret_cast<const uint8_t*>(second.data()), second.size(), 210, collect, &out);
  EXPECT_EQ(out.keys, std::vector<uint16_t>{KEY_CTRL_LEFT});
  // Esc followed by Esc: the first is a key at once.
  EXPECT_EQ(decode("\x1b\x1b").keys, (std::vector<uint16_t>{KEY_ESC, KEY_ESC}));
  // A runaway sequence does not block input for ever.
  std::string runaway = "\x1b[";
  runaway += std::string(100, '1');
  runaway += "~q";
  // Only the last key is checked, q as 0x1071; what the decoder makes of the overlong part is left
  // open.
  EXPECT_EQ(decode(runaway).keys.back(), 0x1071);
}

TEST(TermInput, SgrMouseReports) {
  // A report is button;column;row counted from 1, with M for press or motion and m for release. In
  // the button number 32 marks motion, 8 is Alt, 64 starts the wheel and the low bits 3 mean no
  // button: 35 is 32 + 3, 10 is 8 + 2.
  const Decoded d = decode(
      "\x1b[<0;11;6M"      // left press at cell 10,5
      "\x1b[<32;12;6M"     // drag
      "\x1b[<0;12;6m"      // left release
      "\x1b[<35;80;25M"    // motion, no button, bottom right
      "\x1b[<2;1;1M"       // right press
      "\x1b[<10;1;1m"      // right release with Alt
      "\x1b[<64;5;5M"      // wheel up
      "\x1b[<0;200;90M");  // beyond the screen: clipped
  ASSERT_EQ(d.pointers.size(), 8u);
  EXPECT_EQ(d.pointers[0].column, 10);
  EXPECT_EQ(d.pointers[0].row, 5);
  EXPECT_EQ(d.pointers[0].buttons, MOUSE_LEFT);
  EXPECT_EQ(d.pointers[1].column, 11);
  EXPECT_EQ(d.pointers[1].buttons, MOUSE_LEFT);
  // The release names button 0, left, just as the press did; only the final m tells them apart.
  EXPECT_EQ(d.pointers[2].buttons, 0);
  EXPECT_EQ(d.pointers[3].column, 79);
  EXPECT_EQ(d.pointers[3].row, 24);
  EXPECT_EQ(d.pointers[4].buttons, MOUSE_RIGHT);
  EXPECT_EQ(d.pointers[5].buttons, 0);
  EXPECT_EQ(d.pointers[5].modifiers, SHIFT_ALT);
  EXPECT_EQ(d.pointers[6].wheel, -1);
  // Column 200 and row 90 are brought to the last cell, 79 and 24, instead of being dropped.
  EXPECT_EQ(d.pointers[7].column, 79);
  EXPECT_EQ(d.pointers[7].row, 24);
  EXPECT_TRUE(d.keys.empty());
}

}  // namespace
