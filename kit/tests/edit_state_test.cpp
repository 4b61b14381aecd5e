/*
 * Checks kit::EditState without a window, by calling its editing methods and comparing text,
 * ranges and undo results. Offsets and ranges are in UTF-8 bytes, with the end exclusive. Each
 * test builds its own state, but the steps inside a test depend on the undo history left by those
 * before.
 */
#include <gtest/gtest.h>

#include "kit/edit_state.h"

namespace {

TEST(EditState, WordMotionStopsAtWordsPunctuationAndLineBreaks) {
  kit::EditState s(true);
  // The words lie at 0-3, 4-7, 8-11, 13-16 and 17-21, with the '.' at 7 and the break at 16 as
  // stops of their own.
  s.set_text("foo bar.baz  qux\nnext");
  struct Case {
    std::size_t from, left, right;
  };
  // from: offset; left: previous word start; right: next word end
  for (Case c : std::vector<Case>{{0, 0, 3}, {3, 0, 7}, {5, 4, 7}, {7, 4, 8}, {8, 7, 11}, {13, 8, 16}, {16, 13, 17}, {17, 16, 21}}) {
    EXPECT_EQ(s.prev_word_start(c.from), c.left) << c.from;
    EXPECT_EQ(s.next_word_end(c.from), c.right) << c.from;
  }
  EXPECT_EQ(s.word_at(5), (kit::ByteRange{4, 7}));
  EXPECT_EQ(s.word_at(11), (kit::ByteRange{8, 11}));  // at a word's end: that word
  EXPECT_EQ(s.line_at(18), (kit::ByteRange{17, 21}));
}

TEST(EditState, TypingGroupsIntoOneUndoStepUntilTheCaretMoves) {
  kit::EditState s;
  for (char c : std::string("hello")) s.insert(std::string(1, c));
  // Ends the typing group, so "X" becomes a second undo step.
  s.move_left(false);
  s.insert("X");
  EXPECT_EQ(s.text(), "hellXo");
  EXPECT_TRUE(s.undo());
  EXPECT_EQ(s.text(), "hello");
  EXPECT_TRUE(s.undo());
  EXPECT_EQ(s.text(), "");
  EXPECT_FALSE(s.undo());
  EXPECT_TRUE(s.redo());
  EXPECT_EQ(s.text(), "hello");
  EXPECT_EQ(s.selection(), (kit::Selection{5, 5}));
  // Backspaces merge too, and a new edit drops the redo history.
  s.backspace();
  s.backspace();
  EXPECT_EQ(s.text(), "hel");
  s.undo();
  EXPECT_EQ(s.text(), "hello");
  s.insert("!");
  EXPECT_FALSE(s.redo());
}

TEST(EditState, SingleLineTurnsBreaksIntoSpacesAndReadOnlyRefusesEdits) {
  kit::EditState s;
  // The "\r\n" pair becomes one space, not two.
  s.set_text("a\r\nb\nc");
  EXPECT_EQ(s.text(), "a b c");
  s.set_read_only(true);
  EXPECT_FALSE(s.insert("x"));
  EXPECT_FALSE(s.backspace());
  EXPECT_EQ(s.text(), "a b c");
  s.select_all();
  EXPECT_EQ(s.selected_text(), "a b c");
}

TEST(EditState, CompositionReplacesItselfAndCommitsAsOneStep) {
  kit::EditState s;
  s.set_text("a");
  s.set_marked(std::nullopt, "k", std::nullopt);
  s.set_marked(std::nullopt, "ka", std::nullopt);
  s.set_marked(std::nullopt, "か", std::nullopt);
  EXPECT_EQ(s.text(), "aか");
  ASSERT_TRUE(s.marked());
  // か takes three bytes, so the marked range runs from 1 to 4.
  EXPECT_EQ(*s.marked(), (kit::ByteRange{1, 4}));
  s.insert("日本", kit::EditKind::Typing);  // the commit replaces the marked text
  EXPECT_FALSE(s.marked());
  EXPECT_EQ(s.text(), "a日本");
  // One undo takes back the commit and the three compositions before it.
  s.undo();
  EXPECT_EQ(s.text(), "a");
  // Cancelling a composition leaves nothing behind.
  s.set_marked(std::nullopt, "x", std::nullopt);
  s.set_marked(std::nullopt, "", std::nullopt);
  EXPECT_EQ(s.text(), "a");
  EXPECT_FALSE(s.marked());
}

}  // namespace
