// While a row is dragged over the tree, the tree's other rows and buttons show no tooltip either:
// it would cover the places the row could be dropped.
#include <gtest/gtest.h>

#include <thread>

#include "tree_support.h"

using namespace sidebar;
using namespace tree_test;
using namespace std::chrono_literals;

namespace {

class DragRowTooltips : public TreeTest {
 protected:
  bool tooltip_after_rest() {
    t.advance_clock(2s);
    t.run_until_parked();
    window->draw();
    return window->bounds_of("kit-tooltip").has_value();
  }
};

// What the drag passes over: a space's create button in the spaces tree, and a pull request's row
// in the pull requests tab; each shows its tooltip when the pointer rests on it without a drag.
TEST_F(DragRowTooltips, NoRowOrCreateButtonShowsOneWhileARowIsDraggedOverIt) {
  struct Case {
    const char* name;
    int content_tab;
    std::string from, over;
  };
  show();
  for (const Case& c : {Case{"create button", 0, "tab.t-api-1", "create-in-space.s-web"},
                        Case{"pull request row", 2, "pr-row.https://example.com/demo/web/pull/39",
                             "pr-row.https://example.com/demo/web/pull/42"}}) {
    SCOPED_TRACE(c.name);
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
      s.content_tab = c.content_tab;
      cx.notify();
    });
    for (int i = 0; i < 300 && !(shown(c.from) && shown(c.over)); ++i) {
      std::this_thread::sleep_for(10ms);
      t.run_until_parked();
    }
    ASSERT_TRUE(shown(c.from) && shown(c.over));
    window->simulate_hover(c.over);
    ASSERT_TRUE(tooltip_after_rest());
    window->simulate_mouse_move({gui::px(1000), gui::px(1000)});
    t.run_until_parked();
    ASSERT_FALSE(tooltip_after_rest());

    const gui::Point<gui::Pixels> from = window->center_of(c.from);
    window->simulate_drag_to(from, window->center_of(c.over), false);
    EXPECT_FALSE(tooltip_after_rest());
    // Back to where it came from and let go: the drop changes nothing.
    window->simulate_mouse_move(from, gui::MouseButton::Left);
    window->simulate_mouse_up(from);
    t.run_until_parked();
  }
}

}  // namespace
