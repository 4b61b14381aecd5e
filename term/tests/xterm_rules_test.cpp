// Where xterm's behaviour differs from the simpler rules other cores follow: combining marks after
// a cursor motion, double-size lines, left and right margins and the operations on their columns,
// a wide character at the margin without autowrap. The screens are xterm's, read back from it.
#include <gtest/gtest.h>

#include "test_util.h"

namespace term {
namespace {

using testing::line_text;
using testing::screen_text;

// One row of the table. The Screen test builds a fresh terminal of cols by rows, feeds it bytes
// and compares the text and the cursor, so no row depends on another and rows can be added or
// moved freely.
struct Case {
  // Printed with failures and also turned into the test's own name by the generator at the
  // instantiation. Characters other than letters and digits become '_' there, so two names that
  // differ only in punctuation would collide, and GoogleTest rejects duplicates.
  const char* name;
  // Built from string literals, so a NUL byte in the middle would silently end the input: the
  // conversion stops at the first one.
  std::string bytes;
  // Kept small so that a few characters reach an edge. In 7 columns three wide characters fill
  // indexes 0 to 5 and the cursor rests on 6, a single column where a fourth does not fit.
  size_t cols, rows;
  // Blanks at the end of a row are not written, and blanks before other text are spaces: "abc" on
  // a 20-column row is just "abc", while "\x1b#6\x1b[1;9Hx" gives "    x". An empty row still has
  // its separator, so "abc|" is two rows.
  std::string screen;  // rows joined by '|'
  // Row first, then column, both counted from 0, while the escape sequences count from 1. After a
  // character in the last column the cursor stays on that column: ten letters in ten columns end
  // at {0, 9}, not {0, 10}.
  Point cursor;
};

// Three full rows to move around.
const std::string kRows = "1234567890\r\nabcdefghij\r\nABCDEFGHIJ";
// Left and right margins at columns 3 and 6 (indexes 2 to 5).
const std::string kMargins = "\x1b[?69h\x1b[3;6s";

// Must stay below kRows and kMargins: the rows concatenate them during static initialisation,
// which follows the order of definition in a file. Some literals are split, as in "a\xcc\x81" "b",
// because a hex escape takes in all the hex digits after it and would swallow the 'b'. With
// kMargins the region is indexes 2 to 5, and the cursor starts at the top left. So "abcdefgh"
// fills indexes 0 to 5, wraps to index 2 of the next row, and "gh" leaves the cursor at {1, 4}.
const Case kCases[] = {
    // A combining mark joins the character before the cursor after printing, the one under it after a motion.
    {"mark after printing", "ab\xcc\x81", 10, 1, "ab\xcc\x81", {0, 2}},
    {"mark after SGR joins the character before", "ab\x1b[1m\xcc\x81", 10, 1, "ab\xcc\x81", {0, 2}},
    {"mark after cursor left joins the character under it", "ab\x1b[D\xcc\x81", 10, 1, "ab\xcc\x81", {0, 1}},
    {"mark after CR joins the first column", "ab\r\xcc\x81", 10, 1, "a\xcc\x81" "b", {0, 0}},
    {"mark after CUP joins the cell there", "abc\x1b[1;1H\xcc\x81", 10, 1, "a\xcc\x81" "bc", {0, 0}},
    {"mark after a motion and a character joins that character", "ab\x1b[Dc\xcc\x81", 10, 1, "ac\xcc\x81", {0, 2}},
    {"mark after a motion onto a wide character's right half", "\xe4\xb8\xad\x1b[D\xcc\x81", 10, 1,
     "\xe4\xb8\xad\xcc\x81", {0, 1}},
    {"mark after a motion in insert mode", "\x1b[4hab\x1b[D\xcc\x81", 10, 1, "ab\xcc\x81", {0, 1}},
    // Without autowrap the last column written again holds the character printed last.
    {"mark after overwriting the last column", "\x1b[?7labcdefg\xcc\x81", 5, 1, "abcdg\xcc\x81", {0, 4}},
    {"mark after filling the last column", "\x1b[?7labcde\xcc\x81", 5, 1, "abcde\xcc\x81", {0, 4}},
    {"mark after filling the last column, careful path", "\x1b(0\x1b[?7l1234567\xcc\x81", 5, 1, "12347\xcc\x81", {0, 4}},
    // Onto a blank cell (after an erase or a motion) a mark is dropped: xterm draws none there.
    {"mark after EL is dropped", "abc\x1b[K\xcc\x81", 20, 1, "abc", {0, 3}},
    {"mark after ED is dropped", "abc\x1b[J\xcc\x81", 20, 1, "abc", {0, 3}},
    {"mark after EL under the cursor is dropped", "abc\x1b[1;2H\x1b[K\xcc\x81", 20, 1, "a", {0, 1}},
    {"mark after HT onto a blank is dropped", "ab\t\xcc\x81", 20, 1, "ab", {0, 8}},
    {"mark after CUP onto a blank is dropped", "abc\x1b[1;10H\xcc\x81", 20, 1, "abc", {0, 9}},
    {"mark after CUF onto a blank is dropped", "abc\x1b[C\xcc\x81", 20, 1, "abc", {0, 4}},
    {"mark after LF onto a blank is dropped", "abc\n\xcc\x81", 20, 2, "abc|", {1, 3}},

    // Without autowrap a wide character that does not fit takes the place of a wide character
    // printed just before it; after a narrow one, or a control function between, it is dropped.
    {"wide after wide at the margin without autowrap", "\x1b[?7labc\xe5\xad\x97\xea\xb0\x80", 5, 1, "abc\xea\xb0\x80", {0, 4}},
    {"wide after wide that fell short of the margin", "\x1b[?7lab\xe5\xad\x97\xe5\xad\x97\xea\xb0\x80", 5, 1, "ab\xea\xb0\x80", {0, 4}},
    {"wide after wide that filled the row", "\x1b[?7lab\xe5\xad\x97\xe5\xad\x97\xea\xb0\x80", 6, 1, "ab\xe5\xad\x97\xea\xb0\x80", {0, 5}},
    {"wide characters past the margin without autowrap", "\x1b[?7l\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97", 7, 1, "\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97", {0, 6}},
    {"wide characters past the margin, an odd width", "\x1b[?7l\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97", 5, 1, "\xe5\xad\x97\xe5\xad\x97", {0, 4}},
    {"wide after narrow at the margin is dropped", "\x1b[?7labcd\xe5\xad\x97", 5, 1, "abcd", {0, 4}},
    {"wide after narrow at the margin is dropped, wider row", "\x1b[?7l123456789\xe5\xad\x97", 10, 1, "123456789", {0, 9}},
    {"wide after a control function is dropped", "\x1b[?7lab\xe5\xad\x97\x1b[m\xea\xb0\x80", 5, 1, "ab\xe5\xad\x97", {0, 4}},
    {"narrow over a wide character's right half", "\x1b[?7labc\xe5\xad\x97x", 5, 1, "abc x", {0, 4}},
    {"wide after wide without autowrap, careful path", "\x1b(0\x1b[?7l12\xe5\xad\x97\xe5\xad\x97\xea\xb0\x80", 5, 1, "12\xea\xb0\x80", {0, 4}},
    {"wide after narrow without autowrap, careful path", "\x1b(0\x1b[?7l123456789\xe5\xad\x97", 10, 1, "123456789", {0, 9}},
    {"wide character on a one-column screen", "\x1b[?7l\xe4\xb8\xad", 1, 1, "", {0, 0}},

    // Double-width and double-height lines hold half the columns.
    {"DECDWL keeps the right half, hidden", "abcdefghij\x1b[1;8H\x1b#6", 10, 1, "abcdefghij", {0, 4}},
    {"DECSWL brings the right half back", "abcdefgh\x1b#6\x1b#5", 10, 1, "abcdefgh", {0, 4}},
    {"printing on a double-width line leaves the hidden half", "abcdefghij\x1b[1;3H\x1b#6X\x1b#5", 10, 1,
     "abXdefghij", {0, 3}},
    {"printing on a double-width line wraps at its half", "\x1b#6abcdefg", 10, 2, "abcde|fg", {1, 2}},
    {"DECDHL halves hold half the columns", "\x1b#3abcdefg", 10, 2, "abcde|fg", {1, 2}},
    {"a cursor address past the half stops at its end", "\x1b#6\x1b[1;9Hx", 10, 1, "    x", {0, 4}},
    {"moving down onto a double-width line", "\x1b[2;1H\x1b#6\x1b[1;9H\x1b[Bx", 10, 2, "|    x", {1, 4}},
    {"DECSWL gives the line its width back", "\x1b#6\x1b#5abcdefghij", 10, 1, "abcdefghij", {0, 9}},
    {"wide character at a double-width line's half", "\x1b#6abcd\xe4\xb8\xad", 10, 2, "abcd|\xe4\xb8\xad", {1, 2}},

    // Left and right margins.
    {"CSI s saves the cursor without DECLRMM", "\x1b[2;6H\x1b[3;6s\x1b[1;1H\x1b[ux", 10, 3, "|     x|", {1, 6}},
    {"printing wraps at the right margin to the left", kMargins + "abcdefgh", 10, 3, "abcdef|  gh|", {1, 4}},
    {"UTF-8 wraps at the right margin", kMargins + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 10, 2,
     "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9|  \xc3\xa9", {1, 3}},
    {"a wide character at the right margin wraps", kMargins + "\x1b[1;6H\xe4\xb8\xad", 10, 2, "|  \xe4\xb8\xad", {1, 4}},
    {"without autowrap printing stays at the right margin", "\x1b[?7l" + kMargins + "abcdefgh", 10, 1, "abcdeh", {0, 5}},
    {"right of the margin printing reaches the edge", kMargins + "\x1b[1;8Habcd", 10, 2, "       abc|  d", {1, 3}},
    {"origin mode counts from the margins", kMargins + "\x1b[?6h\x1b[1;1Hx\x1b[1;20Hy", 10, 2, "  x  y|", {0, 5}},
    {"CHA in origin mode", kMargins + "\x1b[?6h\x1b[2Gx", 10, 1, "   x", {0, 4}},
    {"VPA and VPR in origin mode keep the column", kMargins + "\x1b[?6h\x1b[1;3H\x1b[2dx\x1b[ey", 10, 3, "|    x|     y",
     {2, 5}},
    {"BS stops at the left margin", kMargins + "\x1b[1;3H\bX", 10, 1, "  X", {0, 3}},
    {"BS left of the margin reaches the first column", kMargins + "\x1b[1;2H\bX", 10, 1, "X", {0, 1}},
    {"CR goes to the left margin", kMargins + "\x1b[1;5Hab\rX", 10, 1, "  X ab", {0, 3}},
    {"CR from left of the margin goes to the first column", kMargins + "ab\x1b[1;2H\rX", 10, 1, "Xb", {0, 1}},
    {"cursor forward stops at the right margin", kMargins + "\x1b[1;3H\x1b[20Cx", 10, 1, "     x", {0, 5}},
    {"cursor back stops at the left margin", kMargins + "\x1b[1;5H\x1b[20Dx", 10, 1, "  x", {0, 3}},
    {"a linefeed at the bottom scrolls between the margins", kRows + kMargins + "\x1b[3;3H\n", 10, 3,
     "12cdef7890|abCDEFghij|AB    GHIJ", {2, 2}},
    {"reverse index at the top scrolls between the margins", kRows + kMargins + "\x1bM", 10, 3,
     "12    7890|ab3456ghij|ABcdefGHIJ", {0, 0}},
    {"scroll up between the margins", kRows + kMargins + "\x1b[2S", 10, 3, "12CDEF7890|ab    ghij|AB    GHIJ", {0, 0}},
    {"insert line between the margins", kRows + kMargins + "\x1b[2;3H\x1b[L", 10, 3,
     "1234567890|ab    ghij|ABcdefGHIJ", {1, 2}},
    {"delete line between the margins", kRows + kMargins + "\x1b[1;4H\x1b[M", 10, 3,
     "12cdef7890|abCDEFghij|AB    GHIJ", {0, 2}},
    {"insert line left of the margin does nothing", kRows + kMargins + "\x1b[2;1H\x1b[L", 10, 3,
     "1234567890|abcdefghij|ABCDEFGHIJ", {1, 0}},
    {"delete character stops at the right margin", kRows + kMargins + "\x1b[1;3H\x1b[P", 10, 3,
     "12456 7890|abcdefghij|ABCDEFGHIJ", {0, 2}},
    {"insert character stops at the right margin", kRows + kMargins + "\x1b[1;3H\x1b[2@", 10, 3,
     "12  347890|abcdefghij|ABCDEFGHIJ", {0, 2}},
    {"insert mode pushes up to the right margin", "1234567890" + kMargins + "\x1b[4h\x1b[1;3Hx", 10, 1, "12x3457890", {0, 3}},
    {"shift left between the margins", kRows + kMargins + "\x1b[1 @", 10, 3, "12456 7890|abdef ghij|ABDEF GHIJ", {0, 0}},
    {"a wide character across the margin is cut as the region scrolls", "\x1b[1;6H\xe4\xb8\xad" + kMargins + "\x1b[S",
     10, 2, "|", {0, 0}},

    // DECBI, DECFI, DECIC, DECDC.
    {"DECBI at the left margin moves the columns right", kRows + kMargins + "\x1b[2;3H\x1b" "6", 10, 3,
     "12 3457890|ab cdeghij|AB CDEGHIJ", {1, 2}},
    {"DECBI inside the margins moves the cursor", kRows + kMargins + "\x1b[2;5H\x1b" "6X", 10, 3,
     "1234567890|abcXefghij|ABCDEFGHIJ", {1, 4}},
    {"DECBI in the first column without margins", kRows + "\x1b[1;1H\x1b" "6", 10, 3, " 123456789| abcdefghi| ABCDEFGHI",
     {0, 0}},
    {"DECBI left of the margin moves the cursor", kRows + kMargins + "\x1b[2;2H\x1b" "6X", 10, 3,
     "1234567890|Xbcdefghij|ABCDEFGHIJ", {1, 1}},
    {"DECBI above the scroll region moves nothing", kRows + "\r\nklmnopqrst\x1b[2;3r" + kMargins + "\x1b[1;3H\x1b" "6", 10, 4,
     "1234567890|abcdefghij|ABCDEFGHIJ|klmnopqrst", {0, 2}},
    {"DECFI at the right margin moves the columns left", kRows + kMargins + "\x1b[2;6H\x1b" "9", 10, 3,
     "12456 7890|abdef ghij|ABDEF GHIJ", {1, 5}},
    {"DECFI inside the margins moves the cursor", kRows + kMargins + "\x1b[2;4H\x1b" "9X", 10, 3,
     "1234567890|abcdXfghij|ABCDEFGHIJ", {1, 5}},
    {"DECFI in the last column without margins", kRows + "\x1b[1;10H\x1b" "9", 10, 3, "234567890|bcdefghij|BCDEFGHIJ",
     {0, 9}},
    {"DECFI right of the margin moves the cursor", kRows + kMargins + "\x1b[2;8H\x1b" "9X", 10, 3,
     "1234567890|abcdefghXj|ABCDEFGHIJ", {1, 9}},
    {"DECIC between the margins", kRows + kMargins + "\x1b[2;4H\x1b[2'}", 10, 3, "123  47890|abc  dghij|ABC  DGHIJ",
     {1, 3}},
    {"DECIC without margins", kRows + "\x1b[2;4H\x1b[2'}", 10, 3, "123  45678|abc  defgh|ABC  DEFGH", {1, 3}},
    {"DECIC outside the margins does nothing", kRows + kMargins + "\x1b[2;8H\x1b[2'}", 10, 3,
     "1234567890|abcdefghij|ABCDEFGHIJ", {1, 7}},
    {"DECIC above the scroll region does nothing", kRows + "\r\nklmnopqrst\x1b[2;3r\x1b[1;4H\x1b[2'}", 10, 4,
     "1234567890|abcdefghij|ABCDEFGHIJ|klmnopqrst", {0, 3}},
    {"DECDC between the margins", kRows + kMargins + "\x1b[2;4H\x1b[2'~", 10, 3, "1236  7890|abcf  ghij|ABCF  GHIJ",
     {1, 3}},
    {"DECDC without margins", kRows + "\x1b[2;4H\x1b[2'~", 10, 3, "12367890|abcfghij|ABCFGHIJ", {1, 3}},
    {"DECDC past the edge", kRows + "\x1b[2;4H\x1b[20'~", 10, 3, "123|abc|ABC", {1, 3}},
    {"DECDC in the scroll region", kRows + "\r\nklmnopqrst\x1b[2;3r\x1b[2;4H\x1b[2'~", 10, 4,
     "1234567890|abcfghij|ABCFGHIJ|klmnopqrst", {1, 3}},
    {"DECDC on a wide character's right half", "ab\xe5\xad\x97" "cd\x1b[1;4H\x1b['~", 10, 1, "ab cd", {0, 3}},

    {"resetting DECLRMM gives back the whole width", kMargins + "\x1b[?69labcdefghijk", 10, 2, "abcdefghij|k", {1, 1}},
    {"DECSLRM needs two columns", "\x1b[?69h\x1b[4;4sabcdefghijk", 10, 2, "abcdefghij|k", {1, 1}},
};

// Holds no state; it exists to carry the Case parameter. The plain TESTs further down share its
// name as their suite label but do not derive from it, and the parameterised runs appear under the
// prefix Cases/XtermRules.
class XtermRules : public ::testing::TestWithParam<Case> {};

// Runs the same bytes through two terminals, first in a single call and then split as finely as
// possible. The expectations are EXPECT rather than ASSERT, so a failing row shows its text and
// its cursor in one run.
TEST_P(XtermRules, Screen) {
  const Case& c = GetParam();
  Terminal t(c.cols, c.rows);
  t.feed(c.bytes);
  EXPECT_EQ(screen_text(t), c.screen) << c.name;
  EXPECT_EQ(t.cursor(), c.cursor) << c.name;
  // Matching text and cursor do not prove that the terminal's inner state agrees with itself, so
  // its own check runs on the final state too.
  EXPECT_EQ(t.check_consistency(), "") << c.name;
  // Fed a byte at a time, the screen is the same.
  Terminal bytes(c.cols, c.rows);
  // The view points at the loop variable and is valid for this one call. Sequences now break at
  // each byte: the character \xe4\xb8\xad arrives in three calls and "\x1b[D" in three more, so an
  // unfinished character or sequence has to survive from one feed to the next.
  for (char b : c.bytes) bytes.feed(std::string_view(&b, 1));
  EXPECT_EQ(screen_text(bytes), c.screen) << c.name;
}

// GoogleTest accepts only letters, digits and underscores in a parameterised test's name, hence
// the generator: "mark after EL is dropped" becomes mark_after_EL_is_dropped.
INSTANTIATE_TEST_SUITE_P(Cases, XtermRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           // The cast matters where char is signed: isalnum is undefined for
                           // negative values other than EOF.
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Checks that a size belongs to its line and travels with it when the screen scrolls, instead of
// staying at a screen row.
TEST(XtermRules, LineSizesStayWithTheirLines) {
  Terminal t(10, 3, Settings{.scrollback_lines = 100});
  // Four lines go into three rows, so the third linefeed scrolls once. The first "top" becomes
  // line -1, the bottom half moves to row 0, "wide" to row 1, and "plain" lands on row 2 without
  // having been given a size.
  t.feed("\x1b#3top\r\n\x1b#4top\r\n\x1b#6wide\r\nplain");
  // The double-height top half went to the scrollback with its size.
  ASSERT_EQ(t.history_size(), 1u);
  EXPECT_EQ(t.line(-1).line_size(), LineSize::DoubleTop);
  EXPECT_EQ(line_text(t, -1), "top");
  EXPECT_EQ(t.line(0).line_size(), LineSize::DoubleBottom);
  EXPECT_EQ(t.line(1).line_size(), LineSize::DoubleWidth);
  EXPECT_EQ(t.line(2).line_size(), LineSize::Normal);
  // Erasing the line keeps its size; erasing the screen makes every line single again.
  t.feed("\x1b[2;1H\x1b[2K");
  // The cursor was put on row 2, counted from 1, which is index 1 here, so the erased line is the
  // double-width one.
  EXPECT_EQ(t.line(1).line_size(), LineSize::DoubleWidth);
  t.feed("\x1b[2J");
  for (int y = 0; y < 3; ++y) EXPECT_EQ(t.line(y).line_size(), LineSize::Normal) << y;
}

// Scrolls the same screen first with side margins and then without them, to show that a line
// enters the scrollback only when its whole width moves.
TEST(XtermRules, MarginsScrollNothingIntoTheScrollback) {
  Terminal t(10, 2, Settings{.scrollback_lines = 100});
  // Margins 2 to 5 are indexes 1 to 4, and the cursor waits on the bottom row inside them. The
  // first linefeed moves 'd' up over 'b', the second moves blanks up over 'd'. Column 0 lies
  // outside and keeps 'a' and 'c'.
  t.feed("ab\r\ncd\x1b[?69h\x1b[2;5s\x1b[2;2H\n\n");
  EXPECT_EQ(t.history_size(), 0u);
  EXPECT_EQ(screen_text(t), "a|c");
  // With the margins gone, the same linefeed pushes the top line into the scrollback.
  t.feed("\x1b[?69l\n");
  // Counts on the cursor still being on the bottom row after the margins are reset; from a higher
  // row the linefeed would just move down and scroll nothing.
  EXPECT_EQ(t.history_size(), 1u);
}

}  // namespace
}  // namespace term
