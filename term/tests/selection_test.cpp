#include <gtest/gtest.h>

#include "test_util.h"

namespace term {
namespace {

TEST(Selection, SimpleAcrossLinesUsesSides) {
  Terminal t(10, 3);
  t.feed("hello\r\nworld wide\r\nend");
  t.start_selection(SelectionType::Simple, {0, 1}, Side::Left);
  t.update_selection({1, 2}, Side::Right);
  EXPECT_EQ(t.selection_text(), "ello\nwor");
  auto r = t.selection_range();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->start, (Point{0, 1}));
  EXPECT_EQ(r->end, (Point{1, 2}));
  EXPECT_TRUE(r->contains({0, 9}));
  EXPECT_FALSE(r->contains({1, 3}));

  // Backwards drags select the same way.
  t.start_selection(SelectionType::Simple, {1, 2}, Side::Right);
  t.update_selection({0, 1}, Side::Left);
  EXPECT_EQ(t.selection_text(), "ello\nwor");

  // Starting on the right half of a cell leaves that cell out.
  t.start_selection(SelectionType::Simple, {0, 0}, Side::Right);
  t.update_selection({0, 2}, Side::Right);
  EXPECT_EQ(t.selection_text(), "el");

  // A click without a drag selects nothing.
  t.start_selection(SelectionType::Simple, {0, 3}, Side::Left);
  EXPECT_FALSE(t.selection_range());
  EXPECT_EQ(t.selection_text(), "");
  EXPECT_TRUE(t.has_selection());
  t.clear_selection();
  EXPECT_FALSE(t.has_selection());
}

TEST(Selection, SemanticStopsAtSeparators) {
  Terminal t(40, 2);
  t.feed("run src/main.rs:12 (done) \"quoted\"");
  struct C {
    size_t col;
    const char* text;
  };
  const C cases[] = {{0, "run"}, {6, "src/main.rs"}, {16, "12"}, {20, "done"}, {29, "quoted"}};
  for (const C& c : cases) {
    t.start_selection(SelectionType::Semantic, {0, c.col}, Side::Left);
    EXPECT_EQ(t.selection_text(), c.text) << c.col;
  }
  // On a separator the selection is that one cell.
  t.start_selection(SelectionType::Semantic, {0, 3}, Side::Left);
  EXPECT_EQ(t.selection_range()->start, (Point{0, 3}));
  EXPECT_EQ(t.selection_range()->end, (Point{0, 3}));
  // Extending a word selection covers whole words at both ends.
  t.start_selection(SelectionType::Semantic, {0, 1}, Side::Left);
  t.update_selection({0, 8}, Side::Left);
  EXPECT_EQ(t.selection_text(), "run src/main.rs");
}

TEST(Selection, SemanticFollowsWrappedLines) {
  Terminal t(8, 3);
  t.feed("a longwordhere b");
  t.start_selection(SelectionType::Semantic, {1, 1}, Side::Left);
  EXPECT_EQ(t.selection_text(), "longwordhere");
}

TEST(Selection, CustomSeparators) {
  Terminal t(20, 1, Settings{.semantic_escape_chars = U"-"});
  t.feed("one two-three");
  t.start_selection(SelectionType::Semantic, {0, 1}, Side::Left);
  EXPECT_EQ(t.selection_text(), "one two");
}

TEST(Selection, LinesTakeWholeLogicalLines) {
  Terminal t(5, 4);
  t.feed("first\r\nsecondline\r\nx");
  t.start_selection(SelectionType::Lines, {2, 1}, Side::Left);
  EXPECT_EQ(t.selection_text(), "secondline");
  t.start_selection(SelectionType::Lines, {0, 3}, Side::Left);
  t.update_selection({3, 0}, Side::Left);
  EXPECT_EQ(t.selection_text(), "first\nsecondline\nx");
}

TEST(Selection, WideCharactersAreSelectedWhole) {
  Terminal t(10, 1);
  t.feed("a\xe4\xb8\xad\xe6\x96\x87" "b");
  t.start_selection(SelectionType::Simple, {0, 2}, Side::Left);  // the spacer of the first
  t.update_selection({0, 3}, Side::Right);                          // the start of the second
  EXPECT_EQ(t.selection_text(), "\xe4\xb8\xad\xe6\x96\x87");
}

TEST(Selection, BlockSelection) {
  Terminal t(10, 3);
  t.feed("abcdef\r\nghijkl\r\nmnopqr");
  t.start_selection(SelectionType::Block, {0, 1}, Side::Left);
  t.update_selection({2, 3}, Side::Right);
  EXPECT_EQ(t.selection_text(), "bcd\nhij\nnop");
  EXPECT_TRUE(t.selection_range()->is_block);
}

TEST(Selection, SurvivesScrollbackGrowth) {
  Terminal t(10, 3, Settings{.scrollback_lines = 4});
  t.feed("alpha\r\nbeta\r\ngamma");
  t.start_selection(SelectionType::Simple, {1, 0}, Side::Left);
  t.update_selection({1, 3}, Side::Right);
  ASSERT_EQ(t.selection_text(), "beta");
  t.feed("\r\none\r\ntwo");
  // The text moved up two lines into the scrollback; the selection moved with it.
  ASSERT_TRUE(t.selection_range());
  EXPECT_EQ(t.selection_range()->start.line, -1);
  EXPECT_EQ(t.selection_text(), "beta");
  // Once its lines leave the scrollback, the selection is gone.
  for (int i = 0; i < 6; ++i) t.feed("\r\nmore");
  EXPECT_FALSE(t.selection_range());
  EXPECT_EQ(t.selection_text(), "");
}

TEST(Selection, PartlyDroppedKeepsTheRest) {
  Terminal t(10, 2, Settings{.scrollback_lines = 1});
  t.feed("one\r\ntwo");
  t.start_selection(SelectionType::Simple, {0, 0}, Side::Left);
  t.update_selection({1, 2}, Side::Right);
  t.feed("\r\nthree\r\nfour");
  // "one" has left the history; the selection now starts at its top.
  EXPECT_EQ(t.selection_text(), "two");
}

TEST(Selection, AlternateScreenDropsIt) {
  Terminal t(10, 2);
  t.feed("text");
  t.start_selection(SelectionType::Simple, {0, 0}, Side::Left);
  t.update_selection({0, 2}, Side::Right);
  t.feed("\x1b[?1049h");
  EXPECT_FALSE(t.has_selection());
}

TEST(Selection, TrailingBlanksAreTrimmed) {
  Terminal t(10, 2);
  t.feed("ab\r\ncd");
  t.start_selection(SelectionType::Simple, {0, 0}, Side::Left);
  t.update_selection({1, 9}, Side::Right);
  EXPECT_EQ(t.selection_text(), "ab\ncd");
}

}  // namespace
}  // namespace term
