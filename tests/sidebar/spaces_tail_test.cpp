// The tail after the tree stands for all the empty space down to the end of the spaces tab: a
// right press there offers what the workspace can make, and in the General view a workspace
// dropped there goes last.
#include <gtest/gtest.h>

#include "view_support.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

class Tail : public SidebarViewTest {
 protected:
  // A point of the empty space well below the tail's own row.
  gui::Point<gui::Pixels> below_tail() {
    draw();
    auto tail = window->bounds_of("spaces-tail");
    auto area = window->bounds_of("sidebar-scroll");
    EXPECT_TRUE(tail && area);
    if (!tail || !area) return {};
    float bottom = tail->origin.y.value + tail->size.height.value;
    float end = area->origin.y.value + area->size.height.value;
    EXPECT_GT(end - bottom, 80.0f) << "the tree fills the tab";
    return {tail->origin.x + tail->size.width / 2, gui::px(bottom + 40)};
  }
  void right_press(gui::Point<gui::Pixels> at) {
    window->simulate_mouse_down(at, gui::MouseButton::Right);
    window->simulate_mouse_up(at, gui::MouseButton::Right);
    t.run_until_parked();
  }
  // Bodies of the hub's requests with this method and path.
  std::vector<std::string> sent(const std::string& method, const std::string& path) {
    std::vector<std::string> out;
    const json::Value log = hub().requests();
    for (const auto& e : log.as_array()) {
      if (e.find("method")->as_string() != method || e.find("path")->as_string() != path) continue;
      const json::Value* body = e.find("body");
      out.push_back(body && body->is_string() ? body->as_string() : "");
    }
    return out;
  }
};

TEST_F(Tail, ARightPressBelowTheTreeOffersWhatTheWorkspaceCanMake) {
  start();
  click("section-header-spaces");  // a short tree, with room below it
  right_press(below_tail());
  for (const char* row : {"New terminal", "New space", "Choose folder…", "New group…"})
    EXPECT_TRUE(shown(std::string("menu-row-") + row)) << row;

  // Above the tail a row's menu is its own.
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_FALSE(shown("menu-row-New group…"));
  right_press(window->center_of("home"));
  EXPECT_TRUE(shown("menu-row-Open in new tab"));
  EXPECT_FALSE(shown("menu-row-New group…"));
}

TEST_F(Tail, AWorkspaceDroppedBelowTheGeneralViewsTreeGoesLast) {
  start(std::string("general"));
  click("section.workspace.w-demo");  // folds the one workspace's block
  const std::size_t before = sent("PATCH", "/api/workspaces/w-demo").size();
  window->simulate_drag_to(window->center_of("row-section.workspace.w-demo"), below_tail());
  t.run_until_parked();
  auto bodies = sent("PATCH", "/api/workspaces/w-demo");
  ASSERT_EQ(bodies.size(), before + 1);
  EXPECT_EQ(bodies.back(), R"({"index":0})");
  EXPECT_FALSE(read().drop_target);
}

}  // namespace
