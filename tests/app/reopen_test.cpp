// Reopening closed tabs and terminals, resuming agents, creating files, starting agents: the hub
// calls made, the toasts shown and what the window shows afterwards.
#include <gmock/gmock.h>

#include "root_fixture.h"

namespace {

using namespace state::page;
using state::PageLocation;

class Reopen : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    clear_log();
  }
  // A tab of `space` as the hub answers a reopen.
  std::string tab_body(const std::string& space) {
    auto answer = connection_->request("GET", "/api/spaces/" + space + "/tabs", std::nullopt, std::nullopt);
    auto tabs = json::parse(answer->body);
    return json::to_text(tabs->as_array().front());
  }
  std::string tab_list(const std::string& space) {
    return connection_->request("GET", "/api/spaces/" + space + "/tabs", std::nullopt, std::nullopt)->body;
  }
  void closed(std::vector<std::string> labels) {
    for (const auto& label : labels)
      root().closed.put_back(state::closed::Tab{label, *json::parse(R"({"tab": ")" + label + R"("})")});
  }
  void reopen() {
    with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.reopen_closed(w, c); });
    settle();
  }
  int reopen_calls() {
    int n = 0;
    for (const auto& r : requests()) n += r == "POST /api/tabs/reopen";
    return n;
  }
};

TEST_F(Reopen, NothingClosedMakesNoCall) {
  reopen();
  EXPECT_EQ(reopen_calls(), 0);
}

TEST_F(Reopen, GoneTabsAreSkippedUntilOneReopens) {
  route(R"({"method": "POST", "path": "/api/tabs/reopen", "body": )" + tab_body("s-api") + "}");
  route(R"({"method": "POST", "path": "/api/tabs/reopen", "status": 404, "body": {"error": "no such tab"}, "times": 2})");
  closed({"first", "second", "third"});
  reopen();
  EXPECT_EQ(reopen_calls(), 3);
  EXPECT_EQ(root().toasts, (std::vector<std::string>{"\u201cthird\u201d is gone; reopening the one before it",
                                                     "\u201csecond\u201d is gone; reopening the one before it"}));
  EXPECT_TRUE(root().closed.entries().empty());
  EXPECT_TRUE(state::Session::load(session_path()).closed_tabs.empty());
  // The reopened tab's space is listed: the sidebar opens it at that tab.
  EXPECT_EQ(location(), PageLocation(Space{"s-api"}));
}

TEST_F(Reopen, AFailureKeepsTheEntryReopenable) {
  route(R"({"method": "POST", "path": "/api/tabs/reopen", "status": 500})");
  closed({"older", "newest"});
  reopen();
  EXPECT_EQ(root().toasts, std::vector<std::string>{"Not reopened: the server did not answer."});
  ASSERT_EQ(root().closed.entries().size(), 2u);
  EXPECT_EQ(std::get<state::closed::Tab>(root().closed.entries().back()).label, "newest");
  EXPECT_EQ(state::Session::load(session_path()).closed_tabs.size(), 2u);
}

TEST_F(Reopen, ATabOfTheWorkbenchShownBecomesItsActiveTab) {
  open_item(Space{"s-api"});
  settle();
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  ASSERT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-2"));
  gui::EntityId workbench_id = root().page.view_id();
  std::string body = tab_body("s-api");
  route(R"({"method": "POST", "path": "/api/tabs/reopen", "body": )" + body + "}");
  closed({"tab"});
  reopen();
  EXPECT_EQ(root().page.view_id(), workbench_id);
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-1"));
}

TEST_F(Reopen, AReopenedTabTheSidebarHasNotListedYetIsTheOneShown) {
  // The hub gives the tab back under a new id, and lists it from now on; the sidebar still holds
  // the space's tabs from before the close.
  json::Value back = *json::parse(tab_body("s-api"));
  back.set("id", json::Value("t-api-back"));
  back.set("number", json::Value(9));
  std::string listed = tab_list("s-api");
  listed.insert(listed.rfind(']'), "," + json::to_text(back));
  route(R"({"method": "POST", "path": "/api/tabs/reopen", "body": )" + json::to_text(back) + "}");
  route(R"({"method": "GET", "path": "/api/spaces/s-api/tabs", "body": )" + listed + "}");
  closed({"tab"});
  reopen();
  EXPECT_EQ(location(), PageLocation(Space{"s-api"}));
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-back"));
}

TEST_F(Reopen, ANewTabOfTheWorkbenchShownIsShownOnceListed) {
  open_item(Space{"s-api"});
  settle();
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  ASSERT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-2"));
  // The sidebar made a tab the workbench has not listed yet, and opens the space at it.
  json::Value made = *json::parse(tab_body("s-api"));
  made.set("id", json::Value("t-api-new"));
  made.set("number", json::Value(9));
  std::string listed = tab_list("s-api");
  listed.insert(listed.rfind(']'), "," + json::to_text(made));
  route(R"({"method": "GET", "path": "/api/spaces/s-api/tabs", "body": )" + listed + "}");
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-new"), std::nullopt, std::nullopt});
  settle();
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-new"));

  // A tab the hub does not list either leaves the tab shown as it was.
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-nowhere"), std::nullopt, std::nullopt});
  settle();
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-api-2"));
}

TEST_F(Reopen, AClosedTerminalOpensAgainInItsFolder) {
  root().closed.put_back(state::closed::Terminal{"shell", "/home/demo/web"});
  route(R"({"method": "POST", "path": "/api/terminals", "body": {"id": "ft-9", "folder": "/home/demo/web", "tool": null, "title": "shell", "branch": null}})");
  auto terminals = changes::counter(changes::ChangeTopic::Terminals);
  reopen();
  EXPECT_TRUE(requested("POST /api/terminals"));
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Terminals), terminals + 1);
  EXPECT_TRUE(root().toasts.empty());
}

TEST_F(Reopen, ResumingAnAgent) {
  route(R"({"method": "POST", "path": "/api/agents/a-1/resume", "status": 500})");
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.resume_agent("a-1", w, c); });
  settle();
  EXPECT_EQ(root().toasts, std::vector<std::string>{"Could not resume this agent: the server did not answer."});

  route(R"({"method": "POST", "path": "/api/agents/a-2/resume", "body": {"conversationId": "c-2", "tabId": "t-9", "spaceId": "s-web"}})");
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.resume_agent("a-2", w, c); });
  settle();
  t_.advance_clock(app::CorvexApp::kLookInterval);
  settle();
  EXPECT_EQ(location(), PageLocation(Space{"s-web"}));
  EXPECT_EQ(workbench().space().id, "s-web");
}

TEST_F(Reopen, CreatingAFileGoesThroughTheWorkbenchWhenOneIsShown) {
  open_item(Space{"s-web"});
  settle();
  clear_log();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.create_space_file("s-api", std::nullopt, "notes.md", w, c);
  });
  settle();
  // The workbench makes it in the space it shows.
  EXPECT_FALSE(requested("POST /api/spaces/s-api/files"));
  EXPECT_TRUE(requested("POST /api/spaces/s-web/files"));
}

TEST_F(Reopen, CreatingAFileElsewhereRevealsItsTabOrShowsTheHubsError) {
  route(R"({"method": "POST", "path": "/api/spaces/s-api/files", "body": )" + tab_body("s-api") + "}");
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.create_space_file("s-api", std::string("c-1"), "notes.md", w, c);
  });
  settle();
  EXPECT_TRUE(requested("POST /api/spaces/s-api/files"));
  EXPECT_EQ(location(), PageLocation(Space{"s-api"}));

  open_item(Home{});
  route(R"({"method": "POST", "path": "/api/spaces/s-web/files", "status": 409, "body": {"error": "notes.md exists"}})");
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.create_space_file("s-web", std::nullopt, "notes.md", w, c);
  });
  settle();
  ASSERT_EQ(root().toasts.size(), 1u);
  EXPECT_NE(root().toasts.front().find("notes.md exists"), std::string::npos) << root().toasts.front();
}

// A file opened from another page, such as the codebase graph of a space overview, is a new tab
// that the space's listing does not hold yet: the workbench shows that tab, not its first one.
TEST_F(Reopen, AFileMadeFromAnotherPageIsTheTabShown) {
  static constexpr const char* kNewTab = R"({"id": "t-web-9", "spaceId": "s-web", "number": 9,
      "label": "app.ts", "labelSource": "number", "naming": "agent", "name": null, "preview": false, "parentTabId": null,
      "activity": null, "createdBy": null, "layout": {"kind": "pane", "paneId": "p-web-9"},
      "panes": [{"id": "p-web-9", "number": 1, "label": "app.ts", "title": "app.ts", "name": null, "mode": null, "tool": null,
                 "activity": null, "waiting": null, "conversationId": null,
                 "file": {"path": "/home/demo/src/web/src/app.ts", "name": "app.ts"}}]})";
  route(std::string(R"({"method": "POST", "path": "/api/spaces/s-web/files", "body": )") + kNewTab + "}");
  open_item(Overview{"s-web"});
  settle();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.create_space_file("s-web", std::nullopt, "/home/demo/src/web/src/app.ts", w, c);
  });
  settle();
  ASSERT_TRUE(requested("POST /api/spaces/s-web/files"));
  ASSERT_TRUE(root().toasts.empty()) << root().toasts.front();
  // The hub lists the new tab in its space from now on.
  auto listing = connection_->request("GET", "/api/spaces?workspace=w-demo", std::nullopt, std::nullopt);
  std::string body = listing->body;
  const auto tabs_at = body.find("\"tabs\":[", body.find("\"id\":\"s-web\""));
  ASSERT_NE(tabs_at, std::string::npos);
  body.insert(tabs_at + 8, std::string(kNewTab) + ",");
  route(R"({"method": "GET", "path": "/api/spaces", "body": )" + body + "}");
  std::string tabs = tab_list("s-web");
  tabs.insert(1, std::string(kNewTab) + ",");
  route(R"({"method": "GET", "path": "/api/spaces/s-web/tabs", "body": )" + tabs + "}");
  for (int i = 0; i < 12; ++i) {
    t_.advance_clock(app::CorvexApp::kLookInterval);
    settle();
  }
  ASSERT_EQ(location(), PageLocation(Space{"s-web"}));
  EXPECT_EQ(workbench().active_tab(), std::optional<std::string>("t-web-9"));
}

// The agent starts in the space asked for at once, listed by the sidebar or not yet (a space just
// made); without one, in the workspace's Documents space, where the sidebar starts new conversations.
TEST_F(Reopen, StartingInASpaceStartsThereListedOrNot) {
  // The agent tabs the hub was asked for, by space.
  auto starts = [&] {
    std::vector<std::string> out;
    for (const std::string& r : requests())
      if (r.rfind("POST /api/spaces/", 0) == 0 && r.size() > 5 && r.compare(r.size() - 5, 5, "/tabs") == 0)
        out.push_back(r.substr(17, r.size() - 22));
    return out;
  };
  clear_log();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.start_in_space(std::string("s-api"), w, c);
    me.start_in_space(std::string("s-later"), w, c);
  });
  settle();
  // The two starts run side by side: either may reach the hub first.
  EXPECT_THAT(starts(), ::testing::UnorderedElementsAre("s-api", "s-later"));
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.start_in_space(std::nullopt, w, c); });
  settle();
  ASSERT_EQ(starts().size(), 3u);
  EXPECT_EQ(starts().back(), "s-notes");
}

}  // namespace
