// A space header of the agents tab grouped by space opens that space's canvas; other opens of a
// space show its workbench.
#include "root_fixture.h"

namespace {

class SpaceHeaderCanvas : public RootTest {};

TEST_F(SpaceHeaderCanvas, TheAgentsTabsSpaceHeaderOpensTheCanvasAndAPlainOpenTheWorkbench) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {},
           "app_tabs": {"tabs": [{"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": "Home", "pinned": false}], "active": "a", "closed": []}})");
  click("tab-Agents");
  click("agents-sort-by-space");
  click("agents.group.open.s-web");
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(workbench().space().id, "s-web");
  EXPECT_TRUE(workbench().canvas_shown());

  // Any other open of a space not kept as a canvas shows its workbench.
  sidebar_event(sidebar::OpenSpace{"s-api", std::nullopt, std::nullopt, std::nullopt});
  settle();
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(workbench().space().id, "s-api");
  EXPECT_FALSE(workbench().canvas_shown());
}

}  // namespace
