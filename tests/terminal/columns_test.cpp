// A program that switches to 132 or 80 columns (DECCOLM, allowed by mode 40) gets them whatever
// the pane's width, and the hub's pty follows, until the user resizes the pane.
#include "harness.h"

using namespace term_test;

TEST_F(TerminalViewTest, ColumnModeHoldsTheGridAt132AndThePtyFollows) {
  auto w = open();
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.advance_clock(400ms);
  settle(w);
  const int own = view().cols(), rows = view().rows();
  ASSERT_LT(own, 132);

  output("\x1b[?3h");
  settle(w, 30ms);
  app_.advance_clock(200ms);
  settle(w, 30ms);
  EXPECT_EQ(view().cols(), own) << "without mode 40 the width stays";
  EXPECT_TRUE(resizes().empty());

  output("\x1b[?40h\x1b[?3h" + std::string(131, '-') + ">|");
  ASSERT_TRUE(wait_for(w, [&] { return view().cols() == 132 && shows(">"); }));
  EXPECT_EQ(view().emulator().columns(), 132u);
  EXPECT_EQ(row_text(0).substr(130), "->") << "a line 132 cells long does not wrap";
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 1; }));
  EXPECT_EQ(resizes()[0], (std::pair<int, int>{132, rows}));
  // The whole width shows in the pane: cells are narrower.
  EXPECT_LE(view().geometry().cell_width * 132, 400.5f);
  settle(w, 30ms);
  app_.advance_clock(200ms);
  settle(w, 30ms);
  EXPECT_EQ(view().cols(), 132) << "the pane's width does not take the grid back while the mode holds";

  // Back to 80 columns: 80 it is, whatever the pane's width, until the user resizes the pane.
  output("\x1b[?3l");
  ASSERT_TRUE(wait_for(w, [&] { return view().cols() == 80; }));
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 2; }));
  EXPECT_EQ(resizes()[1], (std::pair<int, int>{80, rows}));
  EXPECT_EQ(view().emulator().columns(), 80u);
  EXPECT_LE(view().geometry().cell_width * 80, 400.5f);
  settle(w, 30ms);
  app_.advance_clock(200ms);
  settle(w, 30ms);
  EXPECT_EQ(view().cols(), 80);

  app_.platform().windows.back()->resize({gui::px(420), gui::px(150)});
  ASSERT_TRUE(wait_for(w, [&] { return view().cols() != 80; }));
  EXPECT_GE(view().cols(), own);
  EXPECT_LT(view().cols(), 80);
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 3; }));
  EXPECT_EQ(resizes()[2], (std::pair<int, int>{view().cols(), rows}));
  EXPECT_EQ(view().emulator().columns(), static_cast<std::size_t>(view().cols()));
}

// In a pane wider than 80 columns the grid keeps its cells' width and leaves the rest empty.
TEST_F(TerminalViewTest, EightyColumnsInAWidePaneKeepTheCellWidth) {
  auto w = open({gui::px(1200), gui::px(150)});
  ASSERT_TRUE(wait_for(w, [&] { return shows("$ "); }));
  app_.advance_clock(400ms);
  settle(w);
  const int own = view().cols();
  const float cell = view().geometry().cell_width;
  ASSERT_GT(own, 132);
  output("\x1b[?40h\x1b[?3h\x1b[?3l");
  ASSERT_TRUE(wait_for(w, [&] { return view().cols() == 80; }));
  EXPECT_FLOAT_EQ(view().geometry().cell_width, cell);
  output("\x1b[H" + std::string(81, 'x'));
  ASSERT_TRUE(wait_for(w, [&] { return row_text(1).substr(0, 2) == "x "; })) << screen();
  EXPECT_EQ(row_text(0), std::string(80, 'x'));
}
