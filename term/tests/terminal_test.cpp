/*
 * Feeds escape sequences to a Terminal and checks what it shows, reports and remembers. A table of
 * small cases compares the screen text, the cursor and the grid's own consistency check; the tests
 * after it go through attributes, replies, modes, colours, links, synchronized updates, history
 * and damage. Replies and notifications are read from a Recorder passed in as the listener. The
 * last tests build random input from fixed seeds, to compare two ways of feeding the same bytes
 * and to check that the grid stays consistent.
 */
#include <gtest/gtest.h>

#include <random>

#include "test_util.h"

namespace term {
namespace {

using testing::line_text;
using testing::Recorder;
using testing::screen_text;

// One screen as it should stand after the bytes. The expected text leaves out blanks at the end of
// a row but keeps those before a character, so a row of ten cells holding only x in column 4 is
// written as four spaces and x.
struct GridCase {
  const char* name;
  std::string bytes;
  size_t cols, rows;
  std::string screen;  // rows joined by '|'
  // Zero-based line and column, while the sequences count from 1. After printing in the last
  // column the cursor stays there with the wrap pending: "abcde" on five columns ends at column 4,
  // not 5.
  Point cursor;
};

// Behaviour the libvterm comparison cannot cover: what it lacks or does differently from xterm.
const GridCase kGridCases[] = {
    {"repeat the last character", "ab\x1b[3b", 10, 2, "abbbb|", {0, 5}},
    {"save and restore with CSI s and u", "\x1b[2;3H\x1b[s\x1b[1;1H\x1b[uz", 10, 3, "|  z|", {1, 3}},
    {"soft reset keeps the text, drops the pen", "\x1b[1mx\x1b[!py", 10, 2, "xy|", {0, 2}},
    {"writing the right half of a wide character clears it", "\xe4\xb8\xad\x1b[1;2Hx", 10, 1, " x", {0, 2}},
    {"a run of wide characters one column off older ones clears them",
     "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\x1b[1;2H\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5", 10, 1,
     " \xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5", {0, 7}},
    {"a mark after a wrap held over autowrap's end joins the last character", "abcde\x1b[?7l\xcc\x81", 5, 1,
     "abcde\xcc\x81", {0, 4}},
    {"a character after a wrap held over autowrap's end takes the last column", "abcde\x1b[?7l\xc3\xa9", 5, 2,
     "abcd\xc3\xa9|", {0, 4}},
    {"a run of wide characters wraps where the second column is missing",
     "a\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5", 8, 2, "a\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5|\xe6\x97\xa5", {1, 2}},
    {"a surrogate gives one replacement per byte", "a\xed\xa0\x80" "b", 10, 1, "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "b", {0, 5}},
    {"an overlong form gives replacements", "\xc0\xaf!", 10, 1, "\xef\xbf\xbd\xef\xbf\xbd!", {0, 3}},
    {"a truncated sequence before ASCII", "\xe2\x82" "A", 10, 1, "\xef\xbf\xbd" "A", {0, 2}},
    {"C1 CSI in its UTF-8 form", "ab\xc2\x9b" "1Gx", 10, 1, "xb", {0, 1}},
    {"C1 OSC is consumed up to its end", "\xc2\x9d" "2;title\x07" "ok", 10, 1, "ok", {0, 2}},
    {"alternate screen 47 keeps the main text", "main\x1b[?47halt\x1b[?47l!", 10, 2, "main   !|", {0, 8}},
    {"alternate screen 1047 is cleared on leaving", "\x1b[?1047hgone\x1b[?1047l\x1b[?1047h", 10, 2, "|", {0, 4}},
    {"alternate screen 1049 restores the cursor", "ab\x1b[?1049h\x1b[2;5Hx\x1b[?1049lc", 10, 2, "abc|", {0, 3}},
    {"next line stops at the bottom margin", "\x1b[2;3r\x1b[2;1H\x1b[5Ex", 10, 5, "||x||", {2, 1}},
    {"cursor up stops at the top margin", "\x1b[3;4r\x1b[4;1H\x1b[9Ax", 10, 5, "||x||", {2, 1}},
    {"combining mark after a wide character", "\xe4\xb8\xad\xcc\x81", 10, 1, "\xe4\xb8\xad\xcc\x81", {0, 2}},
    {"zero-width joiner sequences stay on the base", "a\xe2\x80\x8d" "b", 10, 1, "a\xe2\x80\x8d" "b", {0, 2}},
    {"linefeed-newline mode", "\x1b[20ha\nb", 10, 2, "a|b", {1, 1}},
    {"CAN aborts an escape sequence", "\x1b[3\x18" "1mA", 10, 1, "1mA", {0, 3}},
    {"controls inside a CSI run", "\x1b[2\r;5Hx", 10, 3, "|    x|", {1, 5}},
    {"an unknown escape is ignored", "\x1b" "Zok\x1b[?999hok", 10, 1, "okok", {0, 4}},
    {"too many parameters are ignored", "\x1b[" + std::string(200, ';') + "1mA", 10, 1, "A", {0, 1}},
    {"DCS strings are swallowed", "\x1bP1$r0m\x1b\\ok", 10, 1, "ok", {0, 2}},
    {"APC strings are swallowed", "\x1b_Gi=1;AAAA\x1b\\ok", 10, 1, "ok", {0, 2}},
    {"tab clear all then tab to the margin", "\x1b[3g\tx", 10, 1, "         x", {0, 9}},
    {"insert lines outside the region do nothing", "a\x1b[2;3r\x1b[1;1H\x1b[Lb", 10, 3, "b||", {0, 1}},
    {"erase saved lines keeps the screen", "1\r\n2\r\n3\x1b[3J", 10, 2, "2|3", {1, 1}},
    {"ESC E ends the wrap", "abcdefghij\x1b" "Ex", 10, 2, "abcdefghij|x", {1, 1}},
    {"erase in line ends a pending wrap", "abcde\x1b[K]", 5, 2, "abcd]|", {0, 4}},
    {"erase in display ends a pending wrap", "abcde\x1b[J]", 5, 2, "abcd]|", {0, 4}},
    {"erase characters ends a pending wrap", "abcde\x1b[X]", 5, 2, "abcd]|", {0, 4}},
    {"a coloured span then EL at the margin", "abcd\x1b[31me\x1b[m\x1b[K\r\nx", 5, 2, "abcd|x", {1, 1}},
    {"a second 1049 reset still restores the cursor", "ab\x1b[?1049h\x1b[?1049l\x1b[2;4H\x1b[?1049lc", 10, 2, "abc|", {0, 3}},
    {"setting 1049 on the alternate screen clears it", "\x1b[?1049hold\x1b[?1049hnew", 10, 2, "   new|", {0, 6}},
    {"a wide character at the last column keeps that column", "abcd\x1b[5Gx\x1b[5G\xe4\xb8\xad", 5, 2, "abcdx|\xe4\xb8\xad", {1, 2}},
    {"VPR is not held by the bottom margin", "\x1b[1;2r\x1b[1;1H\x1b[9ex", 10, 4, "|||x", {3, 1}},
    {"REP after a control repeats nothing", "a\r\x1b[3b", 10, 1, "a", {0, 0}},
    {"a second REP repeats nothing", "a\x1b[2b\x1b[2b", 10, 1, "aaa", {0, 3}},
    {"CSI 0 T scrolls nothing", "a\x1b[0T", 10, 2, "a|", {0, 1}},
    {"CSI T scrolls one line", "a\x1b[T", 10, 2, "|a", {0, 1}},
    {"soft reset keeps new-line mode", "\x1b[20h\x1b[!pa\nb", 10, 2, "a|b", {1, 1}},
    {"the UK set shows a pound sign", "\x1b(A#\x1b(B#", 10, 1, "\xc2\xa3#", {0, 2}},
    {"shift left moves the region's lines", "abcd\r\nefgh\x1b[2 @", 6, 2, "cd|gh", {1, 4}},
    {"shift right moves the region's lines", "abcd\x1b[2 A", 6, 1, "  abcd", {0, 4}},
    {"selective erase keeps protected cells", "a\x1b[1\"qb\x1b[0\"qc\x1b[1;1H\x1b[?2K", 10, 1, " b", {0, 0}},
    {"plain erase clears protected cells too", "\x1b[1\"qab\x1b[2K", 10, 1, "", {0, 2}},
    {"double-width lines keep the row intact", "ab\x1b#6cd", 10, 1, "abcd", {0, 4}},
    {"DECCOLM without mode 40 is ignored", "ab\r\ncd\x1b[2;2r\x1b[?3hx\r\ny", 10, 3, "ab|cdx|y", {2, 1}},
    {"DECCOLM with mode 40 clears, resets the margins and homes", "ab\r\ncd\x1b[2;3r\x1b[?40h\x1b[?3hx\r\ny", 10, 3,
     "x|y|", {1, 1}},
    {"VPR in origin mode stays in the region", "\x1b[2;3r\x1b[?6h\x1b[9eX", 20, 5, "||X||", {2, 1}},
    {"REP after SGR repeats nothing", "fox ok \x1b[48;2;43;221;86m\x1b[0b", 20, 2, "fox ok|", {0, 7}},
    {"REP after a cursor motion repeats nothing", "a\x1b[C\x1b[3b", 10, 1, "a", {0, 2}},
    {"REP after an escape sequence repeats nothing", "a\x1b" "7\x1b[3b", 10, 1, "a", {0, 1}},
    {"REP after an OSC repeats nothing", "a\x1b]0;x\x07\x1b[3b", 10, 1, "a", {0, 1}},
    {"REP after an ignored sequence repeats nothing", "ab\x1b[5y\x1b[3b", 10, 1, "ab", {0, 2}},
    {"REP after a cancelled sequence repeats nothing", "ab\x1b[\x18\x1b[3b", 10, 1, "ab", {0, 2}},
    {"REP after an escape broken by DEL still repeats", "ab\x1b\x7f\x1b[3b", 10, 1, "abbbb", {0, 5}},
    {"REP prints every repetition, beyond the screen", "ab\x1b[65535b", 10, 3, "bbbbbbbbbb|bbbbbbbbbb|bbbbbbb", {2, 7}},
    {"REP of a wide character", "\xe4\xb8\xad\x1b[2b", 10, 1, "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", {0, 6}},
    {"REP without autowrap stops at the margin", "\x1b[?7lab\x1b[65535b", 10, 1, "abbbbbbbbb", {0, 9}},
    {"DEC graphics underscore is a plain blank", "\x1b(0a_b\x1b(B_", 10, 1, "\xe2\x96\x92 \xe2\x90\x89_", {0, 4}},
};

// Holds no state; each case builds its own terminal, so no case can influence another.
class GridTable : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTable, Screen) {
  const GridCase& c = GetParam();
  Terminal t(c.cols, c.rows);
  t.feed(c.bytes);
  EXPECT_EQ(screen_text(t), c.screen) << c.name;
  EXPECT_EQ(t.cursor(), c.cursor) << c.name;
  // The screen text can look right while the row's inner bookkeeping is broken, so this is checked
  // as well.
  EXPECT_EQ(t.check_consistency(), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GridTable, ::testing::ValuesIn(kGridCases),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                           std::string n = info.param.name;
                           // Test names may hold only letters, digits and underscores. Two cases
                           // whose names differ only in punctuation would therefore collide. The
                           // cast is needed because isalnum is undefined for negative char values.
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(Terminal, SgrAttributes) {
  struct C {
    std::string sgr;
    uint16_t flags;
    // Bright colours follow the first eight in the numbering: 95 gives 95 - 90 + 8 = 13 and 100
    // gives 8. A component above 255 is clamped, so 300 becomes 255, and a colour cut short, as in
    // 38;5 without an index, changes nothing.
    Color fg, bg;
    // Independent of the underline flags: 58:5:3 alone stores a colour although no underline is
    // on.
    std::optional<Color> underline;
  };
  const C cases[] = {
      {"\x1b[1;2;3;5;7;8;9m", kBold | kDim | kItalic | kBlink | kInverse | kHidden | kStrikeout,
       Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[4:3m", kUndercurl, Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[4:4m", kDottedUnderline, Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[4:5m", kDashedUnderline, Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[4:3;4:0m", 0, Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[21m", kDoubleUnderline, Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[1;22m", 0, Color::named(kForeground), Color::named(kBackground), std::nullopt},
      {"\x1b[38:2::1:2:3;48:5:200m", 0, Color::rgb(1, 2, 3), Color::indexed(200), std::nullopt},
      {"\x1b[38;2;300;2;3m", 0, Color::rgb(255, 2, 3), Color::named(kBackground), std::nullopt},
      {"\x1b[95;100m", 0, Color::named(13), Color::named(8), std::nullopt},
      {"\x1b[4;58;2;9;8;7m", kUnderline, Color::named(kForeground), Color::named(kBackground), Color::rgb(9, 8, 7)},
      {"\x1b[58:5:3m", 0, Color::named(kForeground), Color::named(kBackground), Color::indexed(3)},
      {"\x1b[31;38;5m", 0, Color::named(1), Color::named(kBackground), std::nullopt},  // truncated: kept
  };
  for (const C& c : cases) {
    Terminal t(10, 1);
    t.feed(c.sgr + "x");
    const Cell& cell = t.line(0)[0];
    // Compares the whole flag word, so an attribute that should not be there fails too. The
    // messages leave out the leading ESC to stay readable.
    EXPECT_EQ(cell.flags, c.flags) << c.sgr.substr(1);
    EXPECT_EQ(cell.fg, c.fg) << c.sgr.substr(1);
    EXPECT_EQ(cell.bg, c.bg) << c.sgr.substr(1);
    EXPECT_EQ(t.line(0).underline_color(0), c.underline) << c.sgr.substr(1);
  }
}

TEST(Terminal, Reports) {
  struct C {
    // Positions in requests and replies count from 1. In origin mode the reply is relative to the
    // region: with margins 2 to 4, going to 2;2 reports 2;2 although that is the third row of the
    // screen. In the mode replies 1 means set, 2 reset and 0 unknown.
    std::string in;
    std::string out;
    // The keyboard query is answered only where the setting is on; with it off the expected output
    // is empty.
    bool kitty = false;
  };
  const C cases[] = {
      {"\x1b[5n", "\x1b[0n"},
      {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
      {"\x1b[3;7H\x1b[?6n", "\x1b[?3;7R"},
      {"\x1b[2;4r\x1b[?6h\x1b[2;2H\x1b[6n", "\x1b[2;2R"},
      {"\x1b[c", "\x1b[?62;22c"},
      {"\x1b[0c", "\x1b[?62;22c"},
      {"\x1b[>c", "\x1b[>1;10;0c"},
      {"\x1b[?2026$p", "\x1b[?2026;2$y"},
      {"\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
      {"\x1b[?9999$p", "\x1b[?9999;0$y"},
      {"\x1b[4h\x1b[4$p", "\x1b[4;1$y"},
      {"\x1b[18t", "\x1b[8;5;20t"},
      {"\x1b[?u", "", false},
      {"\x1b[?u", "\x1b[?0u", true},
      {"\x1b[>5u\x1b[?u", "\x1b[?5u", true},
  };
  for (const C& c : cases) {
    auto rec = std::make_shared<Recorder>();
    // The size report depends on these numbers: 5 rows and 20 columns give 8;5;20.
    Terminal t(20, 5, Settings{.kitty_keyboard = c.kitty}, rec);
    t.feed(c.in);
    EXPECT_EQ(rec->written, c.out) << c.in.substr(1);
  }
}

TEST(Terminal, Modes) {
  struct C {
    std::string in;
    // Bits that must be on and bits that must be off afterwards; a bit named in neither is not
    // checked. The three mouse tracking modes replace one another, so 1000 followed by 1002 leaves
    // only the drag bit. Resetting 1000 while 1002 is active leaves the drag bit on.
    uint32_t set, clear;
  };
  const C cases[] = {
      {"\x1b[?1h", kAppCursor, 0},
      {"\x1b[?1h\x1b[?1l", 0, kAppCursor},
      {"\x1b[?2004h", kBracketedPaste, 0},
      {"\x1b[?1000h", kMouseReportClick, kMouseDrag | kMouseMotion},
      {"\x1b[?1000h\x1b[?1002h", kMouseDrag, kMouseReportClick | kMouseMotion},
      {"\x1b[?1003h\x1b[?1006h", kMouseMotion | kSgrMouse, 0},
      {"\x1b[?1002h\x1b[?1000l", kMouseDrag, 0},
      {"", kShowCursor | kLineWrap | kAlternateScroll, kAppCursor | kBracketedPaste | kMouseMode | kSgrMouse},
      {"\x1b[?1004;1007h", kFocusInOut | kAlternateScroll, 0},
      {"\x1b[?1007l", 0, kAlternateScroll},
      {"\x1b[?1007l\x1b" "c", kAlternateScroll, 0},
      {"\x1b[?1049h", kAltScreen, 0},
      {"\x1b[?1049h\x1b[?1049l", 0, kAltScreen},
      {"\x1b[?25l", 0, kShowCursor},
      {"\x1b[?7l", 0, kLineWrap},
      {"\x1b=", kAppKeypad, 0},
      {"\x1b[?1h\x1b" "c", kShowCursor, kAppCursor},
  };
  for (const C& c : cases) {
    Terminal t(10, 3);
    t.feed(c.in);
    // PrintToString makes the ESC bytes visible in the message.
    EXPECT_EQ(t.mode() & c.set, c.set) << ::testing::PrintToString(c.in);
    EXPECT_EQ(t.mode() & c.clear, 0u) << ::testing::PrintToString(c.in);
  }
}

TEST(Terminal, KittyKeyboardStackPerScreen) {
  Terminal t(10, 3, Settings{.kitty_keyboard = true});
  t.feed("\x1b[>1u");
  EXPECT_EQ(t.kitty_flags(), 1);
  // A second entry on the stack; the 1 below it comes back when this one is popped further down.
  t.feed("\x1b[>31u");
  EXPECT_EQ(t.kitty_flags(), 31);
  t.feed("\x1b[=2;3u");  // clear a bit
  // 31 without bit 2 is 29.
  EXPECT_EQ(t.kitty_flags(), 29);
  t.feed("\x1b[=4;2u");  // set a bit
  // Bit 4 is already part of 29 (16 + 8 + 4 + 1), so setting it changes nothing.
  EXPECT_EQ(t.kitty_flags(), 29);
  // Replaces the top entry and does not push, which is why a single pop later uncovers the 1.
  t.feed("\x1b[=8u");  // replace
  EXPECT_EQ(t.kitty_flags(), 8);
  t.feed("\x1b[?1049h");
  EXPECT_EQ(t.kitty_flags(), 0);  // the alternate screen has its own stack
  t.feed("\x1b[>4u");
  EXPECT_EQ(t.kitty_flags(), 4);
  t.feed("\x1b[?1049l");
  // Leaving the alternate screen brings back the main screen's own stack, untouched by the 4
  // pushed over there.
  EXPECT_EQ(t.kitty_flags(), 8);
  t.feed("\x1b[<u");
  EXPECT_EQ(t.kitty_flags(), 1);
  // Popping more entries than there are empties the stack and leaves the flags at 0.
  t.feed("\x1b[<9u");
  EXPECT_EQ(t.kitty_flags(), 0);
  for (int i = 0; i < 100; ++i) t.feed("\x1b[>3u");  // bounded
  EXPECT_EQ(t.kitty_flags(), 3);
  EXPECT_EQ(t.check_consistency(), "");

  // With the setting off, a push has no effect.
  Terminal off(10, 3);
  off.feed("\x1b[>1u");
  EXPECT_EQ(off.kitty_flags(), 0);
}

TEST(Terminal, CursorShape) {
  Terminal t(10, 3);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
  EXPECT_FALSE(t.cursor_style().blinking);
  t.feed("\x1b[5 q");
  EXPECT_EQ(t.cursor_shape(), CursorShape::Beam);
  EXPECT_TRUE(t.cursor_style().blinking);
  t.feed("\x1b[4 q");
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  EXPECT_FALSE(t.cursor_style().blinking);
  t.feed("\x1b[?25l");
  // Hiding the cursor shows up as a shape of its own, so a caller that draws by shape needs no
  // separate look at the mode.
  EXPECT_EQ(t.cursor_shape(), CursorShape::Hidden);
  // Parameter 0 goes back to the default style, which is the block the terminal started with.
  t.feed("\x1b[?25h\x1b[0 q");
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
}

TEST(Terminal, TitleAndBell) {
  auto rec = std::make_shared<Recorder>();
  Terminal t(10, 3, {}, rec);
  // A BEL that ends an OSC is not a bell. The only one that counts is the BEL after the second
  // title, which was already closed by ESC and a backslash. 22t saves the title "second" and 23t
  // restores it after "third", which the listener hears as a fourth change.
  t.feed("\x1b]0;first\x07\x1b]2;second\x1b\\\x07\x1b[22t\x1b]2;third\x07\x1b[23t");
  EXPECT_EQ(rec->titles, (std::vector<std::string>{"first", "second", "third", "second"}));
  EXPECT_EQ(t.title(), "second");
  EXPECT_EQ(rec->bells, 1);
}

TEST(Terminal, ColourTableSetQueryReset) {
  auto rec = std::make_shared<Recorder>();
  Terminal t(10, 3, {}, rec);
  // One OSC 4 may carry several pairs of index and colour.
  t.feed("\x1b]4;1;rgb:ff/80/00;2;#102030\x07");
  EXPECT_EQ(t.colors()[1], (Rgb{255, 128, 0}));
  EXPECT_EQ(t.colors()[2], (Rgb{16, 32, 48}));
  // Each component is scaled by its own number of digits, so f and ffff both mean full intensity,
  // 255.
  t.feed("\x1b]4;3;rgb:f/ffff/0\x07");
  EXPECT_EQ(t.colors()[3], (Rgb{255, 255, 0}));
  t.feed("\x1b]10;#abcdef;rgb:01/02/03\x07");  // 10 then 11
  EXPECT_EQ(t.colors()[kForeground], (Rgb{0xab, 0xcd, 0xef}));
  EXPECT_EQ(t.colors()[kBackground], (Rgb{1, 2, 3}));
  t.feed("\x1b]12;rgb:10/20/30\x1b\\");
  EXPECT_EQ(t.colors()[kCursorColor], (Rgb{0x10, 0x20, 0x30}));
  // An unreadable colour and an index outside the table are both ignored; entry 1 keeps its value.
  t.feed("\x1b]4;1;bogus\x07\x1b]4;999;#fff\x07");
  EXPECT_EQ(t.colors()[1], (Rgb{255, 128, 0}));

  t.feed("\x1b]4;5;?\x07\x1b]11;?\x1b\\\x1b]10;?;?\x07");
  // The terminal does not answer by itself. It hands the listener the table index and a formatter
  // that turns a colour into the reply. The second question mark in OSC 10 asks for the next
  // entry, the background.
  ASSERT_EQ(rec->color_queries, (std::vector<size_t>{5, kBackground, kForeground, kBackground}));
  // Each byte is doubled to four digits, 0x12 to 1212. The reply ends the way its query ended,
  // here with BEL and in the next one with ESC and a backslash.
  EXPECT_EQ(rec->color_formatters[0](Rgb{0x12, 0x34, 0x56}), "\x1b]4;5;rgb:1212/3434/5656\x07");
  EXPECT_EQ(rec->color_formatters[1](Rgb{0, 0, 0xff}), "\x1b]11;rgb:0000/0000/ffff\x1b\\");
  EXPECT_EQ(rec->color_formatters[3](Rgb{1, 1, 1}), "\x1b]11;rgb:0101/0101/0101\x07");

  t.feed("\x1b]104;1\x07");
  // A reset entry is empty, not set to some default colour.
  EXPECT_FALSE(t.colors()[1]);
  EXPECT_TRUE(t.colors()[2]);
  // 104 without an index clears the indexed colours, and 110 to 112 clear foreground, background
  // and cursor, so nothing in the table remains set.
  t.feed("\x1b]104\x07\x1b]110\x07\x1b]111\x07\x1b]112\x07");
  for (const auto& c : t.colors()) EXPECT_FALSE(c);
}

TEST(Terminal, HyperlinksKeptPerCell) {
  Terminal t(20, 2);
  // Columns 0 and 1 carry the first link, column 2 none, columns 3 and 4 the second, and column 5
  // a third opened with the same target.
  t.feed("\x1b]8;id=a;http://one\x07on\x1b]8;;\x07-\x1b]8;;http://two\x07tw\x1b]8;;http://two\x07o\x1b]8;;\x07");
  const Row& r = t.line(0);
  ASSERT_NE(r.hyperlink(0), nullptr);
  EXPECT_EQ(r.hyperlink(0)->uri, "http://one");
  EXPECT_EQ(r.hyperlink(0)->id, "a");
  // Compares the link's contents, not the pointers.
  EXPECT_EQ(*r.hyperlink(1), *r.hyperlink(0));
  EXPECT_EQ(r.hyperlink(2), nullptr);
  ASSERT_NE(r.hyperlink(3), nullptr);
  EXPECT_EQ(r.hyperlink(3)->uri, "http://two");
  EXPECT_EQ(*r.hyperlink(4), *r.hyperlink(3));
  // Two links without ids are different links even with the same target.
  EXPECT_NE(r.hyperlink(5)->id, r.hyperlink(4)->id);
  // Links survive scrolling into the history.
  t.feed("\r\n\r\n\r\n");
  // The first of the three line feeds only moves to the bottom row. The other two scroll, so the
  // line ends up at -2.
  ASSERT_NE(t.line(-2).hyperlink(0), nullptr);
  EXPECT_EQ(t.line(-2).hyperlink(0)->uri, "http://one");
  // A wide character carries the link on both halves; overwriting drops it.
  t.feed("\x1b]8;;http://w\x07\xe4\xb8\xad\x1b]8;;\x07");
  EXPECT_NE(t.line(1).hyperlink(0), nullptr);
  EXPECT_NE(t.line(1).hyperlink(1), nullptr);
  // Overwrites both halves of the wide character with plain dots while no link is open.
  t.feed("\r..");
  EXPECT_EQ(t.line(1).hyperlink(0), nullptr);
}

TEST(Terminal, ClipboardModes) {
  for (ClipboardMode mode : {ClipboardMode::Disabled, ClipboardMode::Copy, ClipboardMode::CopyPaste}) {
    auto rec = std::make_shared<Recorder>();
    Terminal t(10, 2, Settings{.osc52 = mode}, rec);
    // The second text has its base64 padding left off and is still accepted. An empty selection
    // name counts as c, and the last request is not valid base64 and stores nothing.
    t.feed("\x1b]52;c;aGVsbG8=\x07\x1b]52;p;?\x07\x1b]52;;d29ybGQ\x07\x1b]52;c;!!\x07");
    if (mode == ClipboardMode::Disabled) {
      EXPECT_TRUE(rec->stored.empty());
    } else {
      EXPECT_EQ(rec->stored, (std::vector<std::pair<char, std::string>>{{'c', "hello"}, {'c', "world"}}));
    }
    // Reading is allowed only in the mode that permits pasting; elsewhere the query is dropped
    // without asking the listener.
    ASSERT_EQ(rec->clipboard_formatters.size(), mode == ClipboardMode::CopyPaste ? 1u : 0u);
    if (mode == ClipboardMode::CopyPaste) {
      // The reply names the selection that was asked for, p.
      EXPECT_EQ(rec->clipboard_formatters[0]("hi!"), "\x1b]52;p;aGkh\x07");
    }
  }
}

TEST(Terminal, SynchronizedUpdateHoldsBytes) {
  Terminal t(10, 2);
  // Only the "a" before the start marker reaches the screen; "bc" is held.
  t.feed("a\x1b[?2026hbc");
  EXPECT_TRUE(t.sync_pending());
  EXPECT_EQ(screen_text(t), "a|");
  t.feed("d\x1b[?20");
  EXPECT_EQ(screen_text(t), "a|");
  // The bytes after the end marker belong to no update, so "e" is printed at once behind the held
  // "bcd".
  t.feed("26le");  // the end marker split across feeds
  EXPECT_FALSE(t.sync_pending());
  EXPECT_EQ(screen_text(t), "abcde|");
  EXPECT_FALSE(t.has_mode(kSyncUpdate));

  // A start split across feeds, or combined with other modes, holds from right after it.
  Terminal split(10, 2);
  split.feed("a\x1b[?20");
  // The marker completes in the second feed, and "b" from the same feed is already held.
  split.feed("26hb");
  EXPECT_TRUE(split.sync_pending());
  EXPECT_EQ(screen_text(split), "a|");
  Terminal combined(10, 2);
  combined.feed("\x1b[?25;2026hb\x1b[?2026l");
  EXPECT_EQ(screen_text(combined), "b|");
  // The modes in one sequence are applied in order: the screen switches first, then the holding
  // starts. When "c" is released it lands in column 1, where the cursor stood on the main screen.
  combined.feed("\x1b[?1049;2026hc");
  EXPECT_EQ(screen_text(combined), "|");  // the alternate screen is on, "c" is held
  combined.end_sync();
  EXPECT_EQ(screen_text(combined), " c|");

  // The caller's timeout applies what was held.
  t.feed("\x1b[?2026hzz");
  EXPECT_EQ(screen_text(t), "abcde|");
  t.end_sync();
  EXPECT_EQ(screen_text(t), "abcdezz|");

  // An update that never ends is applied when 2 MiB are held.
  Terminal big(10, 2);
  big.feed("\x1b[?2026h");
  std::string chunk(64 * 1024, 'x');
  // 31 chunks of 64 KiB make 1984 KiB, just below the limit. The next one reaches 2 MiB.
  for (int i = 0; i < 31; ++i) big.feed(chunk);
  EXPECT_TRUE(big.sync_pending());
  EXPECT_EQ(screen_text(big), "|");
  big.feed(chunk);
  big.feed("y");
  EXPECT_FALSE(big.sync_pending());
  // 2097152 letters on rows of 10 leave two in the last row, so y follows them there.
  EXPECT_EQ(line_text(big, 1).back(), 'y');
}

TEST(Terminal, ManySynchronizedFramesInOneChunk) {
  // A replayed stream of a full-screen program: thousands of small frames, each in its own update.
  auto frames = [](int count, bool wrapped) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      // Every frame homes and clears, so the final screen shows the last frame alone, and an
      // update applied out of order would be visible.
      std::string f = "\x1b[H\x1b[2Kframe " + std::to_string(i) + "\r\n" + std::to_string(i % 7);
      out += wrapped ? "\x1b[?2026h" + f + "\x1b[?2026l" : f;
    }
    return out;
  };
  // The same frames without the markers give the expected screen, so no text needs to be written
  // out here.
  Terminal expected(20, 3);
  expected.feed(frames(5000, false));
  Terminal whole(20, 3);
  whole.feed(frames(5000, true));
  EXPECT_FALSE(whole.sync_pending());
  EXPECT_EQ(screen_text(whole), screen_text(expected));

  // Cut anywhere, also inside an end marker, the updates end where they should.
  const std::string three = frames(3, true);
  Terminal reference(20, 3);
  reference.feed(frames(3, false));
  // Starts at 1 and stops before the full length, so both parts hold at least one byte.
  for (size_t cut = 1; cut < three.size(); ++cut) {
    Terminal t(20, 3);
    t.feed(three.substr(0, cut));
    t.feed(three.substr(cut));
    ASSERT_FALSE(t.sync_pending()) << "cut at " << cut;
    ASSERT_EQ(screen_text(t), screen_text(reference)) << "cut at " << cut;
  }
  Terminal bytewise(20, 3);
  // The view points at the loop variable and is valid only during the call, so a held byte must
  // have been copied by the time feed returns.
  for (char ch : three) bytewise.feed(std::string_view(&ch, 1));
  EXPECT_FALSE(bytewise.sync_pending());
  EXPECT_EQ(screen_text(bytewise), screen_text(reference));
}

TEST(Terminal, ScrollbackIsBoundedAndTheViewFollowsIt) {
  Terminal t(10, 3, Settings{.scrollback_lines = 5});
  for (int i = 0; i < 20; ++i) t.feed(std::to_string(i) + "\r\n");
  EXPECT_EQ(t.history_size(), 5u);
  // Of 20 lines, 18 and 19 stay on the screen above the blank row, and the limit of 5 keeps 13 to
  // 17.
  EXPECT_EQ(line_text(t, -5), "13");
  EXPECT_EQ(line_text(t, 1), "19");
  EXPECT_TRUE(t.scroll_display(2));
  EXPECT_EQ(t.display_offset(), 2u);
  EXPECT_EQ(line_text(t, -2), testing::line_text(t, int(0) - int(t.display_offset())));
  // Scrolled back by two, the top row of the view shows line -2, which is "16".
  EXPECT_EQ(t.viewport_row(0).cells()[0].ch, U'1');
  t.feed("x\r\n");  // while scrolled back, the view stays on the same text
  // One more line went into the history, so the offset has to grow from 2 to 3 to show the same
  // text.
  EXPECT_EQ(t.display_offset(), 3u);
  EXPECT_FALSE(t.scroll_display(100) && t.display_offset() != 5u);
  // A request beyond the oldest line stops at the history size.
  EXPECT_EQ(t.display_offset(), 5u);
  EXPECT_TRUE(t.scroll_to_bottom());
  // The return value tells whether the view moved, and it was already at the bottom.
  EXPECT_FALSE(t.scroll_to_bottom());
  // The alternate screen keeps no history.
  t.feed("\x1b[?1049h");
  EXPECT_EQ(t.history_size(), 0u);
  for (int i = 0; i < 10; ++i) t.feed("\r\n");
  EXPECT_EQ(t.history_size(), 0u);
  t.feed("\x1b[?1049l");
  // The alternate screen only hid the main screen's history; it is back with all five lines.
  EXPECT_EQ(t.history_size(), 5u);

  Terminal none(10, 2, Settings{.scrollback_lines = 0});
  none.feed("1\r\n2\r\n3");
  EXPECT_EQ(none.history_size(), 0u);
  EXPECT_EQ(screen_text(none), "2|3");
}

TEST(Terminal, Damage) {
  Terminal t(10, 4);
  // A new terminal has never been drawn, so everything is damaged. Taking the damage also resets
  // it, which the checks below rely on.
  EXPECT_TRUE(t.take_damage().full);
  t.feed("\x1b[3;1Hx");  // the row written and the row the cursor left
  Damage d = t.take_damage();
  EXPECT_FALSE(d.full);
  EXPECT_EQ(d.rows, (std::vector<size_t>{0, 2}));
  // Nothing was fed since the last call, yet the cursor's row is reported again.
  EXPECT_EQ(t.take_damage().rows, (std::vector<size_t>{2}));
  t.feed("\x1b[1;1Hy");
  d = t.take_damage();
  EXPECT_EQ(d.rows, (std::vector<size_t>{0, 2}));
  t.feed("\x1b[4;1H\n");
  // A line feed on the bottom row scrolls, which moves every row.
  EXPECT_TRUE(t.take_damage().full);
  t.feed("\x1b]11;#000000\x07");
  // A changed background colour can affect any cell, so row damage would not be enough.
  EXPECT_TRUE(t.take_damage().full);
}

TEST(Terminal, TabStops) {
  Terminal t(30, 1);
  // Sets a stop at column 3 (the fourth). From the start of the line the first tab goes there, and
  // the next one goes on to the regular stop at 8.
  t.feed("\x1b[4G\x1bH\r\tA\tB");
  EXPECT_EQ(line_text(t, 0), "   A    B");
  // With the extra stop cleared, the tab goes straight to 8 and C replaces B.
  t.feed("\r\x1b[4G\x1b[g\r\tC");
  EXPECT_EQ(line_text(t, 0), "   A    C");
  // Two stops on from column 9 is 24, by way of 16; the bar printed there leaves the cursor at 25.
  t.feed("\x1b[2I|");
  EXPECT_EQ(t.cursor().column, 25u);
}

TEST(Terminal, OversizedStringsAndMarksAreBounded) {
  auto rec = std::make_shared<Recorder>();
  Terminal t(10, 2, {}, rec);
  // An OSC longer than 1 MiB is dropped whole; the parser is back in the ground state after it.
  t.feed("\x1b]2;" + std::string(2 << 20, 'x') + "\x07ok");
  EXPECT_TRUE(rec->titles.empty());
  EXPECT_EQ(line_text(t, 0), "ok");
  // A long title is cut.
  t.feed("\x1b]2;" + std::string(10000, 'y') + "\x07");
  EXPECT_EQ(t.title().size(), 4096u);
  // Endless combining marks on one cell keep a bounded number.
  std::string marks;
  for (int i = 0; i < 1000; ++i) marks += "\xcc\x81";
  t.feed("\r\na" + marks);
  EXPECT_LE(t.line(1).zerowidth(0).size(), 16u);
  // Rewriting a cell with links again and again does not grow the row without bound.
  for (int i = 0; i < 5000; ++i) t.feed("\x1b]8;;http://x/" + std::to_string(i) + "\x07\rz\x1b]8;;\x07");
  ASSERT_NE(t.line(1).hyperlink(0), nullptr);
  EXPECT_EQ(t.line(1).hyperlink(0)->uri, "http://x/4999");
  EXPECT_EQ(t.check_consistency(), "");
  // A huge repeat count prints every repetition and keeps the grid sound.
  t.feed("q\x1b[65535b");
  EXPECT_EQ(t.check_consistency(), "");
}

// Everything a cell, the cursor and the modes show, for comparing two terminals.
std::string full_dump(const Terminal& t) {
  std::string s = std::to_string(t.cursor().line) + "," + std::to_string(t.cursor().column) + " m" +
                  std::to_string(t.mode()) + " " + t.title() + "\n";
  // Starts at the oldest history line, so a difference that has already scrolled off is still
  // found.
  for (int l = -int(t.history_size()); l < int(t.screen_lines()); ++l) {
    const Row& r = t.line(l);
    for (size_t x = 0; x < r.size(); ++x) {
      const Cell& c = r[x];
      s += std::to_string(c.ch) + "/" + std::to_string(c.fg.raw()) + "/" + std::to_string(c.bg.raw()) + "/" +
           std::to_string(c.flags);
      // Each kind of extra has its own sign in front, so that a mark, a link and an underline
      // colour cannot be taken for one another.
      for (char32_t z : r.zerowidth(x)) s += "+" + std::to_string(z);
      if (const Hyperlink* h = r.hyperlink(x)) s += "@" + h->uri;
      if (auto u = r.underline_color(x)) s += "_" + std::to_string(u->raw());
      s += ' ';
    }
    // Keeps a wrapped row apart from one that ends there, which the cells alone do not show.
    s += r.wrapped() ? "~\n" : "\n";
  }
  return s;
}

// Whole sequences in one buffer take the fast paths; fed a byte at a time every byte goes through
// the state machine. Both must leave the same terminal.
TEST(Terminal, FedWholeOrByteByByteTheSame) {
  std::mt19937 rng(11);
  // Many entries are only beginnings or middles of sequences. Strung together at random they form
  // valid, broken and interrupted sequences, so the fast paths also have to give up in the right
  // places.
  const char* pieces[] = {"\x1b[", "\x1b[?", "\x1b[>", "\x1b]", "\x1b]8;;http://l\x07", "\x1b]0;t", "\x1bP", ";", ":",
                          "1", "38;2;1;2;3", "4:3", "58:5:9", "\"", "$", " ", "!", "h", "l", "m", "H", "J", "K", "r",
                          "b", "@", "P", "X", "S", "T", "d", "e", "G", "q", "\x07", "\x1b\\", "\x7f", "\x18",
                          "\xe4\xb8\xad", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xed\x95\x9c", "\xf0\x9f\x98\x80",
                          "\xe2\x94\x82", "\xc3\xa9", "\xcc\x81", "\xc2\x9b", "\r\n", "\t", "\b", "\xff", "text", "\x1b(0", "\x1b(B",
                          "\x1b" "7", "\x1b" "8", "\x1bM", "\x1b[?1049h", "\x1b[?6h", "\x1b[?7l", "\x1b[?7h", "\x1b#6",
                          "\x1b#5", "\x1b[4h",
                          "\x1b[4:3m", "\x1b[38:2::10:20:30m", "\x1b[1;4:2;38;5;100;48:5:3m", "\x1b[58:5:9;4m",
                          "\x1b[2;5r", "\x1b[3;4H", "\x1b[;7H", "\x1b[2 @", "\x1b[1\"q", "\x1b[?2J"};
  for (int round = 0; round < 150; ++round) {
    // Includes the smallest cases: a single column, a single row and no history at all.
    size_t cols = 1 + rng() % 25, lines = 1 + rng() % 8, history = rng() % 12;
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
      // Numbers up to 299 serve as parameters, or as plain text when no sequence is open.
      if (rng() % 8 == 0) bytes += std::to_string(rng() % 300);
      else bytes += pieces[rng() % std::size(pieces)];
    }
    Terminal whole(cols, lines, Settings{.scrollback_lines = history});
    Terminal bytewise(cols, lines, Settings{.scrollback_lines = history});
    whole.feed(bytes);
    for (char b : bytes) bytewise.feed(std::string_view(&b, 1));
    // Digits can happen to join into the mode that holds output. Releasing whatever is held puts
    // both terminals at the same point before they are compared.
    whole.end_sync();
    bytewise.end_sync();
    // The seed is fixed, so the round number is enough to find the failing input again.
    ASSERT_EQ(full_dump(whole), full_dump(bytewise)) << "round " << round;
  }
}

TEST(Terminal, ArbitraryBytesKeepTheGridConsistent) {
  std::mt19937 rng(7);
  const char* pieces[] = {"\x1b[", "\x1b]", "\x1bP", ";", "?", "1", "2", "h", "l", "m", "H", "J", "K",
                          "r", "\x07", "\x1b\\", "\xe4\xb8\xad", "\xcc\x81", "\r\n", "\t", "\b", "\xff", "8;;x",
                          "\x1b[?1049h", "\x1b[?2026h", "\x1b[?2026l", "@", "P", "L", "M", "b", "\x1b\x63"};
  for (int round = 0; round < 200; ++round) {
    Terminal t(1 + rng() % 30, 1 + rng() % 10, Settings{.scrollback_lines = rng() % 20});
    std::string bytes;
    for (int i = 0; i < 400; ++i) {
      // One piece in three is a single raw byte of any value, including NUL and bytes that are not
      // valid UTF-8.
      if (rng() % 3 == 0) bytes += char(rng() % 256);
      else bytes += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    }
    t.feed(bytes);
    // Held bytes would otherwise never reach the grid, and the check would miss them.
    t.end_sync();
    ASSERT_EQ(t.check_consistency(), "") << "round " << round;
    // Resizes from whatever state the bytes left behind, such as odd margins, a pending wrap or
    // the alternate screen.
    t.resize(1 + rng() % 30, 1 + rng() % 10);
    ASSERT_EQ(t.check_consistency(), "") << "round " << round << " after resize";
  }
}

// DECCOLM changes the width only while mode 40 allows it, and tells the listener so the pty can
// follow; DECRQM reports the state.
TEST(Terminal, ColumnModeSwitchesTheWidthWhereAllowed) {
  // True when the joined rows hold nothing but blanks and the separators between them.
  auto blank_screen = [](const Terminal& t) {
    return screen_text(t).find_first_not_of(" |") == std::string::npos;
  };
  auto rec = std::make_shared<Recorder>();
  Terminal t(100, 5, {}, rec);
  t.feed("abc\x1b[?3h\x1b[?3$p");
  EXPECT_EQ(t.columns(), 100u) << "without mode 40 DECCOLM is ignored";
  EXPECT_EQ(line_text(t, 0), "abc");
  EXPECT_EQ(t.cursor().column, 3u);
  EXPECT_EQ(rec->written, "\x1b[?3;2$y");
  EXPECT_TRUE(rec->column_changes.empty());
  // Cleared so that the next comparison sees only the next reply.
  rec->written.clear();

  // The same request as before, now with mode 40 on. The report changes from 2 to 1 and the screen
  // is cleared.
  t.feed("\x1b[2;4r\x1b[?40h\x1b[?3h\x1b[?3$p");
  EXPECT_EQ(t.columns(), 132u);
  EXPECT_EQ(t.screen_lines(), 5u);
  EXPECT_TRUE(blank_screen(t));
  EXPECT_EQ(rec->written, "\x1b[?3;1$y");
  // 131 dots and x fill the 132 columns, so y is the first character to wrap.
  t.feed(std::string(131, '.') + "xy");
  EXPECT_EQ(line_text(t, 0), std::string(131, '.') + "x") << "the line is 132 columns long";
  EXPECT_EQ(line_text(t, 1).substr(0, 1), "y");
  EXPECT_EQ(t.check_consistency(), "");

  t.feed("\x1b[?3l");
  // Resetting the mode goes to 80 columns, not back to the 100 the terminal started with.
  EXPECT_EQ(t.columns(), 80u);
  EXPECT_TRUE(blank_screen(t));
  EXPECT_EQ(t.cursor().line, 0);
  EXPECT_EQ(t.cursor().column, 0u);
  // One entry for each real switch; the request that was ignored at the start left none.
  EXPECT_EQ(rec->column_changes, (std::vector<size_t>{132, 80}));
}

}  // namespace
}  // namespace term
