/*
 * Feeds text and escape sequences to a Terminal, resizes it and compares the result with what a
 * user should still see. Row layout changes with the width, so several tests compare logical
 * lines, which a helper rebuilds by joining wrapped rows across scrollback and screen. Others pin
 * exact rows, the cursor or the history size. Many finish by expecting an empty string from the
 * terminal's own consistency check, after one resize or a chain of them.
 */
#include <gtest/gtest.h>

#include "test_util.h"

namespace term {
namespace {

using testing::line_text;
using testing::screen_text;

// All text of the scrollback and the screen, one logical line per entry.
std::vector<std::string> logical_lines(const Terminal& t) {
  std::vector<std::string> out;
  std::string cur;
  // Negative indexes reach into the scrollback, oldest row first, and 0 is the top of the screen.
  for (int l = -int(t.history_size()); l < int(t.screen_lines()); ++l) {
    std::string s;
    const Row& r = t.line(l);
    for (size_t x = 0; x < r.size(); ++x) {
      // Spacer cells only pad wide characters, so copying them would put false blanks in the text.
      if (r[x].flags & (kWideCharSpacer | kLeadingWideSpacer)) continue;
      append_utf8(s, r[x].ch);
    }
    // Only the last row of a logical line is trimmed. "main text here" at width 5 wraps as "main
    // ", "text ", "here", and trimming the first two would fuse the words.
    if (!r.wrapped()) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    cur += s;
    if (!r.wrapped()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(Resize, NarrowerRewrapsAndWiderJoins) {
  Terminal t(10, 4);
  t.feed("0123456789abcdef\r\nshort\r\n$ ");
  EXPECT_EQ(screen_text(t), "0123456789|abcdef|short|$");
  t.resize(6, 4);
  // At width 6 the text needs five rows, one more than the screen has, so the scrollback must be
  // read as well.
  EXPECT_EQ(logical_lines(t), (std::vector<std::string>{"0123456789abcdef", "short", "$"}));
  EXPECT_EQ(line_text(t, int(t.cursor().line)), "$");
  EXPECT_EQ(t.cursor().column, 2u);
  t.resize(20, 4);
  EXPECT_EQ(screen_text(t), "0123456789abcdef|short|$|");
  EXPECT_EQ(t.cursor(), (Point{2, 2}));
  EXPECT_EQ(t.history_size(), 0u);
  EXPECT_EQ(t.check_consistency(), "");
}

TEST(Resize, CursorStaysOnItsText) {
  Terminal t(10, 3);
  t.feed("abcdefghijklmno\x1b[2;3H");  // on the 'm' of the wrapped second row
  t.resize(5, 3);
  Point c = t.cursor();
  EXPECT_EQ(t.line(c.line)[c.column].ch, U'm');
  t.resize(30, 3);
  c = t.cursor();
  EXPECT_EQ(t.line(c.line)[c.column].ch, U'm');
  EXPECT_EQ(c, (Point{0, 12}));
}

// Five letters fill the row and leave a wrap pending. Once the row is wider, the cursor must step
// to column 5, or "f" would overwrite "e".
TEST(Resize, PendingWrapMovesAfterTheText) {
  Terminal t(5, 2);
  t.feed("abcde");
  t.resize(8, 2);
  EXPECT_EQ(t.cursor(), (Point{0, 5}));
  t.feed("f");
  EXPECT_EQ(line_text(t, 0), "abcdef");
}

TEST(Resize, FewerLinesPushIntoHistoryAndMoreLinesPullBack) {
  Terminal t(10, 4);
  t.feed("1\r\n2\r\n3\r\n4");
  t.resize(10, 2);
  EXPECT_EQ(screen_text(t), "3|4");
  EXPECT_EQ(t.history_size(), 2u);
  EXPECT_EQ(t.cursor(), (Point{1, 1}));
  t.resize(10, 5);
  EXPECT_EQ(screen_text(t), "1|2|3|4|");
  EXPECT_EQ(t.history_size(), 0u);
  EXPECT_EQ(t.cursor(), (Point{3, 1}));
}

TEST(Resize, BlankLinesBelowTheCursorAreDropped) {
  Terminal t(10, 5);
  t.feed("prompt");
  t.resize(10, 2);
  EXPECT_EQ(t.history_size(), 0u);
  EXPECT_EQ(screen_text(t), "prompt|");
}

TEST(Resize, WideCharactersWrapWhole) {
  Terminal t(6, 3);
  t.feed("ab\xe4\xb8\xad\xe6\x96\x87");  // a b 中 文 = 6 columns
  t.resize(5, 3);
  EXPECT_EQ(logical_lines(t), (std::vector<std::string>{"ab\xe4\xb8\xad\xe6\x96\x87"}));
  EXPECT_EQ(line_text(t, 0), "ab\xe4\xb8\xad");
  // The second wide character would need columns 4 and 5, so column 4 becomes a spacer and the
  // character moves down whole.
  EXPECT_TRUE(t.line(0)[4].flags & kLeadingWideSpacer);
  EXPECT_EQ(line_text(t, 1), "\xe6\x96\x87");
  EXPECT_EQ(t.check_consistency(), "");
  t.resize(1, 3);  // too narrow for any wide character
  EXPECT_EQ(t.check_consistency(), "");
  t.resize(10, 3);
  EXPECT_EQ(t.check_consistency(), "");
}

TEST(Resize, HistoryIsReflowedAndBounded) {
  Terminal t(10, 2, Settings{.scrollback_lines = 3});
  // Each line has 11 characters, so it takes two rows at width 10 and three at width 5, far more
  // than the history limit holds.
  for (int i = 0; i < 6; ++i) t.feed("line" + std::to_string(i) + "xxxxxx\r\n");
  t.resize(5, 2);
  EXPECT_LE(t.history_size(), 3u);
  EXPECT_EQ(t.check_consistency(), "");
  t.resize(20, 2);
  EXPECT_LE(t.history_size(), 3u);
  EXPECT_EQ(t.check_consistency(), "");
}

TEST(Resize, AlternateScreenIsCutNotReflowed) {
  Terminal t(10, 3);
  t.feed("main text here");
  t.feed("\x1b[?1049h\x1b[3;1H0123456789");
  t.resize(5, 2);
  // The top row is dropped and the bottom one is cut to five columns, with no rewrapping.
  EXPECT_EQ(screen_text(t), "|01234");
  EXPECT_LT(t.cursor().line, 2);
  t.feed("\x1b[?1049l");
  EXPECT_EQ(logical_lines(t), (std::vector<std::string>{"main text here"}));
  EXPECT_EQ(t.check_consistency(), "");
}

TEST(Resize, HyperlinksAndMarksSurviveReflow) {
  Terminal t(10, 2);
  // The literal is split before "e" because the \x07 escape would otherwise take it in as another
  // hex digit.
  t.feed("abcdefgh\x1b]8;;http://x\x07ij\x1b]8;;\x07" "e\xcc\x81");
  t.resize(4, 4);
  bool found = false;
  for (int l = -int(t.history_size()); l < int(t.screen_lines()); ++l) {
    const Row& r = t.line(l);
    for (size_t x = 0; x < r.size(); ++x) {
      if (r[x].ch == U'i') {
        ASSERT_NE(r.hyperlink(x), nullptr);
        EXPECT_EQ(r.hyperlink(x)->uri, "http://x");
        found = true;
      }
      if (r[x].ch == U'e' && !r.zerowidth(x).empty()) {
        EXPECT_EQ(r.zerowidth(x), U"\u0301");
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST(Resize, SameSizeChangesNothing) {
  Terminal t(10, 2);
  t.feed("abc");
  t.start_selection(SelectionType::Simple, {0, 0}, Side::Left);
  t.update_selection({0, 1}, Side::Right);
  t.resize(10, 2);
  EXPECT_TRUE(t.has_selection());
  t.resize(0, 0);  // clamped to one cell
  EXPECT_EQ(t.columns(), 1u);
  EXPECT_EQ(t.screen_lines(), 1u);
  EXPECT_EQ(t.check_consistency(), "");
}

}  // namespace
}  // namespace term
