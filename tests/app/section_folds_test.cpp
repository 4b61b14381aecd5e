// The sidebar sections as the program meets them: the fold flags of sections.json shared by the
// views that fold, and the rows that open their pages.
#include "root_fixture.h"
#include "state/keyed_file.h"
#include "state/pages.h"

namespace {

using SectionFoldsTest = RootTest;

TEST_F(SectionFoldsTest, AListingFoldSurvivesASettingsGroupFold) {
  open(session_with_page(R"({"kind": "list", "list": "agents"})"));
  click("list-section-working");
  open_item(state::page::AppSettings{state::AppSettingsSection::General});
  click("settings-group-host");
  settle();
  state::KeyedFile next_start(state::sections::file_path());
  EXPECT_EQ(next_start.flag("agents.working"), std::optional<bool>(false));
  EXPECT_EQ(next_start.flag("settings.host"), std::optional<bool>(false));
}

}  // namespace

namespace {

// A pull request's row in the sidebar's pull-request tab opens its page, which asks the hub for it.
TEST_F(SectionFoldsTest, APullRequestRowOfTheSidebarOpensItsPage) {
  open(session_with_page(R"({"kind": "home"})"));
  root().sidebar.update(t_.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    s.content_tab = 2;
    c.notify();
  });
  clear_log();
  click("pr-row.https://example.com/demo/web/pull/42");
  EXPECT_EQ(kind(), app::PageKind::PullRequest);
  EXPECT_EQ(location(), state::PageLocation(state::page::PullRequest{"s-web", 42}));
  bool asked = false;
  std::string log;
  for (const auto& r : requests()) {
    asked = asked || r.starts_with("GET /api/spaces/s-web/pull-requests/42");
    log += r + "\n";
  }
  EXPECT_TRUE(asked) << log;
}

}  // namespace
