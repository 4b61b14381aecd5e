// While a row is dragged over the tree, the rows it passes show no tooltip: their pictures would
// cover the places it could be dropped.
#include <gtest/gtest.h>

#include "tree_support.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class DragTooltips : public TreeTest {};

TEST_F(DragTooltips, ASplitTabShowsNoPreviewWhileATabIsDraggedOverIt) {
  show();
  auto split = tab("t", "a", 2, "split", 2);
  split.layout = api::PaneLayout::split("s1", api::SplitDirection::Right, 0.5f, api::PaneLayout::pane(split.panes[0].id),
                                        api::PaneLayout::pane(split.panes[1].id));
  api::SpaceListing l;
  l.ungrouped = {space("a", "alpha", {tab("t1", "a", 1, "one"), split})};
  use_listing(l);
  auto preview_after_rest = [&] {
    t.advance_clock(std::chrono::seconds(2));
    t.run_until_parked();
    window->draw();
    return window->bounds_of("layout-preview").has_value();
  };
  window->draw();
  window->simulate_hover("tab.t");
  ASSERT_TRUE(preview_after_rest());  // the pointer resting on it shows its panes
  window->simulate_mouse_move({gui::px(1000), gui::px(1000)});
  t.run_until_parked();

  window->simulate_drag_to(window->center_of("tab.t1"), window->center_of("tab.t"), false);
  EXPECT_FALSE(preview_after_rest());
}

}  // namespace
