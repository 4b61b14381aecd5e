/*
 * Calls the workbench's drop and press handlers directly, without a simulated pointer, and checks
 * the requests or redraws that follow. The last test covers the key bindings and the placement of
 * badges and menus.
 */
#include <gtest/gtest.h>

#include "bench.h"
#include "records.h"
#include "views/workbench/listeners.h"

using namespace wb_test;
using gui::px;
using views::workbench::DropSide;
using views::workbench::PaneDropTarget;

namespace {

TEST_F(WorkbenchTest, DropsActOnlyOnTheTargetTheDragLastPassedOver) {
  b.open_web("t-web-3", "p-web-tests");
  // Forgets the requests made while opening the tab.
  hub().control("DELETE", "/__fixture/requests");
  Bench::route("POST", "/api/tabs/t-web-3/panes/p-web-tests/move", "\"body\":" + single_tab_json("t-web-3", 3));
  Bench::route("POST", "/api/tabs/t-web-3/panes/p-web-tests/detach", "\"body\":[]");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    // A drop uses up the remembered target even when it misses, so the second drop fails on the
    // very zone that was the target before.
    me.set_pane_drop_target(PaneDropTarget{"p-web-review", DropSide::Left});
    me.drop_pane_on_zone("p-web-agent", "t-web-3", "p-web-tests", w, cx);  // another zone: nothing, target taken
    EXPECT_FALSE(me.pane_drop_target());
    me.drop_pane_on_zone("p-web-review", "t-web-3", "p-web-tests", w, cx);  // the target is gone now
    me.set_tab_drop_target("t-web-1");
    me.drop_pane_on_chip("t-web-2", "t-web-3", "p-web-tests", w, cx);
    me.set_strip_detach_hover(true);
    // The strip still counts as hovered, but a chip under the pointer takes precedence over
    // detaching.
    me.set_tab_drop_target("t-web-1");
    me.drop_pane_on_tab_bar("t-web-3", "p-web-tests", w, cx);  // over a chip: no detach
  });
  EXPECT_TRUE(Bench::writes().empty());
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.set_pane_drop_target(PaneDropTarget{"p-web-review", DropSide::Top});
    me.drop_pane_on_zone("p-web-review", "t-web-3", "p-web-tests", w, cx);
    // With no chip as target, the same drop on the bar now detaches.
    me.set_tab_drop_target(std::nullopt);
    me.set_strip_detach_hover(true);
    me.drop_pane_on_tab_bar("t-web-3", "p-web-tests", w, cx);
    EXPECT_FALSE(me.strip_detach_hover());
  });
  // A set, because the two requests may reach the hub in either order. The detach has no body, so
  // its entry ends in a space.
  std::set<std::string> sent;
  for (const auto& s : Bench::writes()) sent.insert(s.path + " " + s.body);
  EXPECT_EQ(sent, (std::set<std::string>{"/api/tabs/t-web-3/panes/p-web-tests/move {\"targetPaneId\":\"p-web-review\",\"side\":\"top\"}",
                                         "/api/tabs/t-web-3/panes/p-web-tests/detach "}));
}

// Counts the workbench's change notifications. It holds the subscription itself, so the
// observation lives as long as the counter.
struct Redraws {
  int n = 0;
  gui::Subscription sub;
};

TEST_F(WorkbenchTest, PressingThePaneThatHasTheFocusChangesNothing) {
  b.open_web("t-web-3", "p-web-tests");
  auto counter = b.t.app().new_entity<Redraws>([&](gui::Context<Redraws>& cx) {
    Redraws r;
    r.sub = cx.observe(*b.wb, [](Redraws& me, const gui::Entity<Workbench>&, gui::Context<Redraws>&) { ++me.n; });
    return r;
  });
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.press_pane("t-web-3", "p-web-tests", cx); });
  // Zero, not merely few: pressing the focused pane must not notify at all.
  EXPECT_EQ(counter.read(b.t.app()).n, 0);
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.press_pane("t-web-3", "p-web-review", cx); });
  EXPECT_GT(counter.read(b.t.app()).n, 0);
  EXPECT_EQ(b.model().focused_pane(), "p-web-review");
}

TEST(WorkbenchActions, ResizeActionsAndTheirChords) {
  using namespace views::workbench;
  auto bindings = resize_bindings();
  ASSERT_EQ(bindings.size(), 4u);
  EXPECT_EQ(bindings[2].action().name(), "workbench::ResizePaneUp");

  // The anchor is the right edge, 10 + 30 = 40, and a scaled 4 px gap below the bottom: 20 + 16 +
  // 4 * 1.5 = 42. Without bounds, the second argument is returned unchanged.
  EXPECT_EQ(badge_anchor(gui::Bounds<gui::Pixels>{{px(10), px(20)}, {px(30), px(16)}}, {px(0), px(0)}, 150),
            (gui::Point<gui::Pixels>{px(40), px(42)}));
  EXPECT_EQ(badge_anchor(std::nullopt, {px(5), px(6)}, 100), (gui::Point<gui::Pixels>{px(5), px(6)}));

  const gui::Bounds<gui::Pixels> button{{px(100), px(8)}, {px(24), px(24)}};
  auto menu = agent_menu_placement(button, 125);
  // The same gap at 125 %: 8 + 24 + 4 * 1.25 = 37, aligned with the button's left edge.
  EXPECT_EQ(menu.at, (gui::Point<gui::Pixels>{px(100), px(37)}));
  EXPECT_EQ(menu.width.value, 300);
  EXPECT_EQ(linked_documents_anchor(button, 100), (gui::Point<gui::Pixels>{px(100), px(36)}));
}

}  // namespace
