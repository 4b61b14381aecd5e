// A program that switches to 132 columns (DECCOLM, allowed by mode 40) gets them whatever the
// pane's width, and the hub's pty follows; back to 80 returns the pane's own width.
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

  output("\x1b[?3l");
  ASSERT_TRUE(wait_for(w, [&] { return view().cols() == own; }));
  app_.advance_clock(120ms);
  ASSERT_TRUE(wait_for(w, [&] { return resizes().size() == 2; }));
  EXPECT_EQ(resizes()[1], (std::pair<int, int>{own, rows}));
  EXPECT_EQ(view().emulator().columns(), static_cast<std::size_t>(own));
}
