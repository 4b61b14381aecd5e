// The issues page's "Filter" menu as a new user meets it: every field that takes values opens a
// submenu of its choices, from the toolbar's button and from the chip row's "+", and a choice
// narrows the list.
#include <chrono>

#include "../support/hub_page.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "views/issues/page.h"

namespace {

using namespace std::chrono_literals;

// Builds an issue whose display number comes from its id: substr(2) drops the two-character
// prefix, so "i-1" becomes "DEMO-1". An id shorter than two characters makes substr throw.
api::IssueEntry issue(std::string id, api::IssueStatus status, api::IssuePriority priority) {
  api::IssueEntry e;
  e.id = id;
  e.identifier = "DEMO-" + id.substr(2);
  e.workspace_id = "w-demo";
  e.title = "Issue " + id;
  e.status = status;
  e.priority = priority;
  e.created_by = "owner";
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Times are in milliseconds since the epoch, so 3'600'000 places both stamps one hour before the
  // test runs.
  e.created_at = now - 3'600'000;
  e.updated_at = now - 3'600'000;
  return e;
}

struct FilterMenu : test_support::HubPageTest {
  gui::Entity<IssuesPage> page;
  void SetUp() override {
    HubPageTest::SetUp();
    page = open_page<IssuesPage>([](gui::Window&, gui::App& cx) {
      auto p = IssuesPage::make(cx, test_support::demo_client(), "all");
      p.update(cx, [](IssuesPage& me, gui::Context<IssuesPage>& c) {
        me.restore_views("w-demo", {}, c);
        // The three issues differ so that each filter keeps one and drops another. Each has its
        // own status, i-1 and i-3 share High priority, and only i-1 is linked to the web space.
        // Changing one of these values can leave a test below with nothing to tell apart.
        auto in_web = issue("i-1", api::IssueStatus::Todo, api::IssuePriority::High);
        in_web.links.push_back(api::IssueLink{api::IssueSpaceLink{"s-web"}});
        me.set_data({in_web,
                     issue("i-2", api::IssueStatus::InReview, api::IssuePriority::Low),
                     issue("i-3", api::IssueStatus::Backlog, api::IssuePriority::High)},
                    std::map<std::string, std::string>{{"w-demo", "Demo workspace"}}, {{"s-web", "web"}}, {"w-demo"}, c);
      });
      return p;
    });
    settle();
  }
  // Looks for a chevron icon whose centre lies inside the row's bounds. A row that isn't found
  // also gives false, so a caller that needs to tell the two apart checks shown() first.
  bool chevron_on(std::string_view row) {
    auto b = w->bounds_of(std::string(row));
    if (!b) return false;
    w->draw();
    const float scale = w->window().scale_factor();
    for (const auto& s : views_test::svgs(w->scene(), "icons/chevron.svg")) {
      // Icon bounds in the scene are in scaled pixels and row bounds are not, hence the division.
      // At scale 2, an icon at x 200 and 32 wide has its centre at 216 / 2 = 108.
      const gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                      gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (b->contains(c)) return true;
    }
    return false;
  }
};

TEST_F(FilterMenu, EveryValueFieldIsASubmenuWhoseChoicesFilter) {
  click("issues-filter");
  for (const char* field : {"Status", "Priority", "Label", "Parent issue", "Space", "Creator", "Created", "Updated"}) {
    SCOPED_TRACE(field);
    ASSERT_TRUE(shown(std::string("menu-row-") + field));
    EXPECT_TRUE(chevron_on(std::string("menu-row-") + field));
  }
  EXPECT_FALSE(chevron_on("menu-row-Has an agent"));  // a yes/no field is a plain checkable item

  click("menu-row-Status");
  ASSERT_TRUE(shown("menu-row-In review"));
  EXPECT_TRUE(shown("menu-row-Canceled"));
  click("menu-row-In review");
  settle();
  // A row id joins the status group and the issue id, so these checks also pin the group the issue
  // is listed under.
  EXPECT_TRUE(shown("issue-row-status:in_review/i-2"));
  EXPECT_FALSE(shown("issue-row-status:todo/i-1"));
  EXPECT_NE(text("issues-chip-field-0").find("Status"), std::string::npos);
  // The menu row is named "In review", but the chip's text is matched without the space.
  EXPECT_NE(text("issues-chip-values-0").find("Inreview"), std::string::npos);
}

TEST_F(FilterMenu, TheSpaceSubmenuOffersNoSpaceAndTheSpacesAndFilters) {
  click("issues-filter");
  click("menu-row-Space");
  ASSERT_TRUE(shown("menu-row-No space"));
  ASSERT_TRUE(shown("menu-row-web"));
  click("menu-row-web");
  settle();
  EXPECT_TRUE(shown("issue-row-status:todo/i-1"));
  EXPECT_FALSE(shown("issue-row-status:in_review/i-2"));
}

TEST_F(FilterMenu, TheChipRowsPlusOffersTheSameSubmenus) {
  click("issues-filter");
  click("menu-row-Status");
  click("menu-row-Todo");
  settle();
  w->simulate_keystrokes("escape");
  settle();
  wait(600);  // past the repeat-click window of the last choice
  click("issues-chip-add");
  click("menu-row-Priority");
  ASSERT_TRUE(shown("menu-row-High"));
  click("menu-row-High");
  settle();
  EXPECT_TRUE(shown("issue-row-status:todo/i-1"));
  EXPECT_FALSE(shown("issue-row-status:backlog/i-3"));  // high, but not in Todo
  // Chips count from 0, so index 1 shows that Priority was added beside Status and did not replace
  // it.
  EXPECT_TRUE(shown("issues-chip-field-1"));
}

}  // namespace
