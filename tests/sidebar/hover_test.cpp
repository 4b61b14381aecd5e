// Hover tracking: the show delay, the hide delay and the warm window after a close.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/tree_hover.h"

using namespace sidebar;
using namespace tree_test;
using namespace std::chrono_literals;

namespace {

class Hover : public TreeTest {
 protected:
  void enter(const std::string& key, bool in = true) {
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { hover_preview_changed(s, key, in, w, cx); });
  }
  void leave(const std::string& key) { enter(key, false); }
  void press() {
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { close_hover_preview(s, cx); });
  }
  void wait(gui::Duration d) {
    t.advance_clock(d);
    t.run_until_parked();
  }
  std::optional<std::string> due() { return due_hover_key(read()); }
};

TEST_F(Hover, ShowsAfterRestingAndNotWhenLeftBefore) {
  start();
  enter("a");
  wait(499ms);
  EXPECT_FALSE(due());
  enter("a");  // entering again while pending does not restart the delay
  wait(1ms);
  EXPECT_EQ(due(), "a");

  leave("a");
  wait(100ms);
  EXPECT_FALSE(due());
  wait(300ms);  // past the warm window
  enter("b");
  wait(400ms);
  leave("b");
  wait(200ms);
  EXPECT_FALSE(due());
}

TEST_F(Hover, MovesAtOnceToTheNextRowAndStaysWarmAfterAClose) {
  start();
  enter("a");
  wait(500ms);
  leave("a");
  wait(50ms);
  EXPECT_EQ(due(), "a");  // still due while the hide delay runs
  enter("b");
  EXPECT_EQ(due(), "b");
  wait(200ms);
  EXPECT_EQ(due(), "b");  // the hide timer of a found nothing to do

  leave("b");
  wait(100ms);
  EXPECT_FALSE(due());
  wait(150ms);
  enter("c");  // inside the warm window: at once
  EXPECT_EQ(due(), "c");

  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.agent_card = {"c", 40}; });
  press();  // a press closes the card at once and starts the warm window
  EXPECT_FALSE(due());
  EXPECT_FALSE(read().agent_card.shown_key);
  EXPECT_EQ(read().agent_card.scroll_offset, 0);
  wait(299ms);
  enter("d");
  EXPECT_EQ(due(), "d");
}

TEST_F(Hover, AgentTabRowsTrackThePointer) {
  show();
  // t-web-2 runs the agent of c-login in the demo data: its row is that conversation's, and
  // resting on it makes its card due.
  window->simulate_hover("conversation.c-login");
  wait(500ms);
  EXPECT_EQ(due(), "conversation.c-login");
  window->simulate_hover("group.g-product");
  wait(100ms);
  EXPECT_FALSE(due());
}

}  // namespace
