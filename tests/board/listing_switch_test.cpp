// The agents listing's view switch: the board is one of its three views, fed with the page's
// records, and its choice is kept in agents-view.json.
#include "../listing/fixture.h"
#include "remote/connection.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"
#include "views/board/agents_kanban.h"

namespace {

using namespace listing_test;

TEST(ListingBoard, TheKanbanViewShowsTheBoardWithTheFeedsIssues) {
  corvex::remote::Host h;
  h.id = "nowhere";
  h.urls = {"http://127.0.0.1:9"};  // no hub: the board's own loads fail quietly
  Bench b(ListingKind::Agents, std::nullopt, true, api::ApiClient(corvex::remote::Connection::create(h)), true);
  Feeds f = demo_feeds();
  api::IssueEntry issue;
  issue.id = "i-1";
  issue.identifier = "DEMO-1";
  issue.title = "Tidy the login form";
  issue.status = api::IssueStatus::Todo;
  f.issues = std::vector<api::IssueEntry>{issue};
  b.push(f);
  EXPECT_TRUE(b.shown("agents-view-list"));
  EXPECT_TRUE(b.shown("agents-view-canvas"));
  b.click("agents-view-kanban");
  EXPECT_EQ(agents_view::read(state::KeyedFile(agents_view::path())).view, agents_view::AgentsView::Kanban);
  EXPECT_TRUE(b.shown("kanban"));
  EXPECT_TRUE(b.shown("kanban-card-issue:i-1"));
  EXPECT_TRUE(b.shown("kanban-card-c-deploy"));  // needs the user, on no issue
  EXPECT_FALSE(b.shown("kanban-card-c-elsewhere"));  // not in the page's spaces
  EXPECT_FALSE(b.shown("agents-history"));

  // The board's requests reach the root through the page.
  b.click("kanban-card-issue:i-1");
  ASSERT_FALSE(b.requests.empty());
  const auto* open = std::get_if<app::page_request::Open>(&b.requests.back());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->location, state::PageLocation(state::page::Issue{"i-1"}));

  b.click("agents-view-canvas");
  EXPECT_FALSE(b.shown("kanban"));
  EXPECT_EQ(b.text("canvas-title"), "Runningagents");
}

}  // namespace
