// The foldable groups of the grouped sections, as the agents section shows them on the demo hub.
#include <gtest/gtest.h>

#include "view_support.h"
#include "../support/scene_text.h"

namespace {

class SectionGroups : public sidebar_view_test::SidebarViewTest {
 protected:
  void open_agents() {
    with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.content_tab = 1; });
    draw();
  }
  std::string text(std::string_view id) { return scene_text(*window, id); }
};

// A group's count stays on its header when the group is folded; only its rows go.
TEST_F(SectionGroups, AFoldedGroupKeepsItsCountAndDropsItsRows) {
  start();
  open_agents();
  const std::string header = "agents.state.Needs you";
  ASSERT_TRUE(shown(header));
  const std::string open_text = text(header);
  ASSERT_NE(open_text.find("4"), std::string::npos) << open_text;
  const auto below = window->bounds_of("agents.state.Working")->origin.y.value;

  click(header);
  ASSERT_TRUE(read().folded.count(header));
  EXPECT_EQ(text(header), open_text);
  // The rows under it are gone: the next group moved up.
  EXPECT_LT(window->bounds_of("agents.state.Working")->origin.y.value, below);

  click(header);
  EXPECT_FALSE(read().folded.count(header));
  EXPECT_EQ(window->bounds_of("agents.state.Working")->origin.y.value, below);
}

}  // namespace
