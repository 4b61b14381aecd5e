// The issue page inside the program: its header's "Issues" crumb leads back through the root view.
#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "json/json.h"
#include "views/issue_page/page.h"

namespace {

using IssuePageInRoot = RootTest;
using namespace state::page;

bool loaded(app::CorvexApp& root, gui::App& cx) {
  const auto* page = root.page.as<app::main_page::Issue>();
  return page && page->view.read(cx).issue.has_value();
}

TEST_F(IssuePageInRoot, TheIssuesCrumbOpensTheActiveView) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Issue{"i-1"});
  for (int i = 0; i < 100 && !loaded(root(), t_.app()); ++i) settle();
  ASSERT_TRUE(loaded(root(), t_.app()));
  window_->draw();

  ASSERT_TRUE(window_->bounds_of("crumb-0-Issues"));
  window_->simulate_click("crumb-0-Issues");
  settle();
  EXPECT_EQ(kind(), app::PageKind::Issues);
  EXPECT_EQ(location(), state::PageLocation(Issues{"active"}));
}

// The pipeline's issue rows open the page by the issue's identifier.
TEST_F(IssuePageInRoot, AnIdentifierOpensTheIssueItNames) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Issue{"DEMO-1"});
  for (int i = 0; i < 100 && !loaded(root(), t_.app()); ++i) settle();
  ASSERT_TRUE(loaded(root(), t_.app()));
  EXPECT_EQ(root().page.as<app::main_page::Issue>()->view.read(t_.app()).issue->issue.id, "i-1");
  EXPECT_TRUE(requested("GET /api/issues/i-1"));
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("issue-not-found"));
}

// "Start agent" opens the start dialog for the shown issue; Enter in its branch field starts the
// agent in the first repository on the suggested branch.
TEST_F(IssuePageInRoot, StartAgentOpensTheDialogAndEnterStartsIt) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Issue{"i-2"});
  for (int i = 0; i < 100 && !loaded(root(), t_.app()); ++i) settle();
  ASSERT_TRUE(loaded(root(), t_.app()));
  window_->draw();
  clear_log();
  click("issue-start-agent");
  settle();
  EXPECT_NE(scene_text(*window_).find(no_spaces("Start an agent on DEMO-2")), std::string::npos);
  window_->simulate_keystrokes("enter");
  for (int i = 0; i < 100 && !requested("POST /api/issues/i-2/start"); ++i) settle();
  auto log = json::parse(connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt)->body);
  ASSERT_TRUE(log);
  std::vector<std::string> started;
  for (const json::Value& e : log->as_array())
    if (e.find("target")->as_string() == "/api/issues/i-2/start") started.push_back(e.find("body")->as_string());
  ASSERT_EQ(started.size(), 1u) << testing::PrintToString(requests());
  EXPECT_EQ(started[0], R"({"spaceId":"s-web","branch":"rate-limits-for-the-public-api"})");
}

}  // namespace
