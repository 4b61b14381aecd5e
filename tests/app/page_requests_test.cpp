// What the root does with the requests of the page shown: the sidebar reloads or switches, issues
// and issue views go where they are kept, and the dialogs a page asks for open over the window.
#include <thread>

#include "json/json.h"
#include "root_fixture.h"
#include "views/documents/graph_page.h"
#include "views/home/page.h"
#include "views/issues/page.h"

namespace {

using namespace state::page;
using state::PageLocation;

class PageRequests : public RootTest {
 protected:
  // The page shown sends `request`, as its links and buttons do.
  void send(app::PageRequest request, bool then_settle = true) {
    if (const auto* graph = root().page.as<app::main_page::Graph>()) {
      graph->view.update(t_.app(), [&](GraphPage&, gui::Context<GraphPage>& c) { c.emit(request); });
    } else if (const auto* home = root().page.as<app::main_page::Home>()) {
      home->view.update(t_.app(), [&](home::HomePage&, gui::Context<home::HomePage>& c) { c.emit(request); });
    } else {
      FAIL() << "the requests are sent from the home or graph page";
    }
    if (then_settle) settle();
  }
  std::size_t dialogs() {
    auto kit_root = kit::root_of(window_->window());
    return kit_root ? kit_root->read(t_.app()).dialog_count() : 0;
  }
  void wait_for_no_dialog() {
    for (int i = 0; i < 40 && dialogs() > 0; ++i) {
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    settle();
  }
  api::IssueEntry demo_issue(const std::string& id) {
    auto answer = connection_->request("GET", "/api/issues/" + id, std::nullopt, std::nullopt);
    EXPECT_TRUE(answer);
    auto issue = api::IssueEntry::from_json(answer ? answer->body : "");
    EXPECT_TRUE(issue);
    return issue ? *issue : api::IssueEntry{};
  }
  // The body the hub received with the last `method` `path`.
  std::optional<json::Value> body_of(const std::string& method, const std::string& path) {
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    if (!answer) return std::nullopt;
    auto log = json::parse(answer->body);
    std::optional<json::Value> found;
    for (const json::Value& e : log->as_array())
      if (e.find("method")->as_string() == method && e.find("target")->as_string() == path && e.find("body")->is_string())
        if (auto v = json::parse(e.find("body")->as_string())) found = *v;
    return found;
  }
};

TEST_F(PageRequests, TheSidebarReloadsOrSwitchesToAWorkspacesHomePage) {
  route(R"({"method": "GET", "path": "/api/workspaces", "body": [
    {"id": "w-demo", "name": "Demo workspace", "spaceCount": 4, "icon": null},
    {"id": "w-other", "name": "Other", "spaceCount": 0, "icon": null}]})");
  open(R"({"workspace": "w-demo", "pages": {"w-other": {"kind": "pipeline"}}, "folds": {}})");
  open_item(Graph{});
  settle();
  std::uint32_t reloads = root().sidebar_reloads;
  send(app::page_request::RefreshSidebar{});
  EXPECT_EQ(root().sidebar_reloads, reloads + 1);

  // The workspace shown: its home page, the sidebar stays.
  send(app::page_request::SwitchWorkspace{"w-demo"});
  EXPECT_EQ(location(), PageLocation(Home{}));
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-demo"));
  // Another one: the sidebar goes there and shows its home page, not the page it kept.
  open_item(Graph{});
  settle();
  send(app::page_request::SwitchWorkspace{"w-other"});
  EXPECT_EQ(sidebar().workspace_id, std::optional<std::string>("w-other"));
  EXPECT_EQ(location(), PageLocation(Home{}));
}

TEST_F(PageRequests, ConversationsIssuesAndIssueViews) {
  open();
  open_item(Graph{});
  settle();
  // A conversation the sidebar does not list goes nowhere; a listed one shows its space.
  send(app::page_request::OpenConversation{"c-unknown"});
  EXPECT_EQ(location(), PageLocation(Graph{}));
  send(app::page_request::OpenConversation{"c-login"});
  EXPECT_EQ(location(), PageLocation(Space{"s-web"}));

  open_item(Graph{});
  settle();
  // The sidebar takes the changed issue up (its lists hold it once loaded) and notes when.
  api::IssueEntry changed = demo_issue("i-1");
  changed.title = "Renamed on the issue page";
  t_.advance_clock(std::chrono::milliseconds(5));
  gui::Instant sent = t_.app().now();
  send(app::page_request::IssueChanged{changed}, false);
  EXPECT_EQ(sidebar().issues_changed_at, sent);
  if (sidebar().issues) {
    for (const auto& group : *sidebar().issues)
      for (const auto& issue : group.issues)
        if (issue.id == "i-1") {
          EXPECT_EQ(issue.title, changed.title);
        }
  }
  settle();

  // Issue views are written when they changed, and only then.
  state::IssueViewsState views;
  views.states.emplace_back("active", json::parse(R"({"sort": "priority"})").value());
  send(app::page_request::IssueViewChanged{"w-demo", views});
  EXPECT_EQ(state::Session::load(session_path()).issue_views.at("w-demo"), views);
  std::filesystem::remove(session_path());
  send(app::page_request::IssueViewChanged{"w-demo", views});
  EXPECT_FALSE(std::filesystem::exists(session_path()));
}

// A second program with the same app id saves an issue view: the issues page shown here takes it
// up without a restart, and its own next change keeps it in the file.
TEST_F(PageRequests, AnotherProgramsIssueViewShowsOnTheIssuesPage) {
  open();
  open_item(Issues{"active"});
  settle();
  const auto* shown = root().page.as<app::main_page::Issues>();
  ASSERT_TRUE(shown);
  auto page = shown->view;
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& v : page.read(t_.app()).views.saved) out.push_back(v.name);
    return out;
  };
  ASSERT_TRUE(names().empty());

  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later time stamp than this window's writes
  state::Session theirs = state::Session::load(session_path());
  state::SavedIssueView mine{"v1", "Theirs", json::parse(R"({"layout": "board"})").value()};
  theirs.issue_views["w-demo"].saved.push_back(mine);
  write_text(session_path(), json::to_pretty(theirs));
  for (int i = 0; i < 20 && names().empty(); ++i) {
    t_.advance_clock(std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_EQ(names(), std::vector<std::string>{"Theirs"});

  // This window changes the layout of "Active": the other program's view stays in the file.
  page.update(t_.app(), [](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_layout(issue_view::Layout::Board, c); });
  settle();
  for (int i = 0; i < 50 && state::Session::load(session_path()).issue_views["w-demo"].states.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  const state::IssueViewsState kept = state::Session::load(session_path()).issue_views["w-demo"];
  ASSERT_EQ(kept.saved.size(), 1u);
  EXPECT_EQ(kept.saved[0].name, "Theirs");
  EXPECT_FALSE(kept.states.empty());
}

TEST_F(PageRequests, TheDialogsAPageAsksFor) {
  open();
  // A new sub-issue from a status column: the parent and the status go to the hub.
  route(R"({"method": "POST", "path": "/api/issues", "times": 1, "body": )" +
        connection_->request("GET", "/api/issues/i-1", std::nullopt, std::nullopt)->body + "}");
  send(app::page_request::CreateIssue{std::nullopt, std::string("i-1"), api::IssueStatus::InReview});
  ASSERT_EQ(dialogs(), 1u);
  window_->draw();
  window_->simulate_click("new-issue-title");
  window_->simulate_input("Sub-task");
  window_->simulate_keystrokes("ctrl-enter");  // the secondary Enter also opens the issue
  wait_for_no_dialog();
  auto body = body_of("POST", "/api/issues");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->find("parentId")->as_string(), "i-1");
  EXPECT_EQ(body->find("status")->as_string(), "in_review");
  EXPECT_EQ(body->find("workspaceId")->as_string(), "w-demo");
  EXPECT_EQ(kind(), app::PageKind::Issue);

  // The start-agent dialog over the spaces of the issue's workspace.
  open_item(Graph{});
  settle();
  send(app::page_request::StartAgent{demo_issue("i-1"), std::nullopt});
  ASSERT_EQ(dialogs(), 1u);
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("start-repo-s-api"));
  with([](app::CorvexApp&, gui::Window& w, gui::Context<app::CorvexApp>& c) { kit::close_dialog(w, c.app()); });
  settle();
  ASSERT_EQ(dialogs(), 0u);

  // The add-host dialog, with no link in it.
  send(app::page_request::AddHost{});
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("prompt-input"));
  EXPECT_TRUE(root().pairing_links.empty());
  with([](app::CorvexApp&, gui::Window& w, gui::Context<app::CorvexApp>& c) { kit::close_dialog(w, c.app()); });
  settle();

  // A new folder of the documents, named in the sidebar's prompt; none without a workspace.
  send(app::page_request::NewDocumentFolder{});
  EXPECT_EQ(dialogs(), 1u);
  with([](app::CorvexApp&, gui::Window& w, gui::Context<app::CorvexApp>& c) { kit::close_dialog(w, c.app()); });
  settle();
  sidebar().workspace_id.reset();
  send(app::page_request::NewDocumentFolder{});
  EXPECT_EQ(dialogs(), 0u);
}

// What a page changed reaches the sidebar's lists: a document record in place of its old one,
// the pull requests read again, a running item stopped (asked first where its kind asks).
TEST_F(PageRequests, TheSidebarsListsFollowWhatAPageChanged) {
  open();
  auto document = [&](const std::string& id) -> const api::DocumentEntry* {
    for (const auto& wd : sidebar().documents)
      for (const auto& d : wd.documents)
        if (d.id == id) return &d;
    return nullptr;
  };
  // The workspace's documents as the sidebar read them (the list loads with the Documents view).
  api::DocumentEntry setup;
  setup.id = "d-setup";
  setup.workspace_id = "w-demo";
  setup.title = "Setting up the web app";
  sidebar().documents = {sidebar::WorkspaceDocuments{"w-demo", {setup}}};
  ASSERT_TRUE(document("d-setup"));
  api::DocumentEntry changed = *document("d-setup");
  changed.title = "Setting up the web app, again";
  send(app::page_request::DocumentChanged{changed});
  EXPECT_EQ(document("d-setup")->title, "Setting up the web app, again");
  // Another workspace's record, or one the list does not hold, changes nothing.
  api::DocumentEntry elsewhere = changed;
  elsewhere.workspace_id = "w-other";
  elsewhere.title = "Elsewhere";
  send(app::page_request::DocumentChanged{elsewhere});
  api::DocumentEntry unknown = changed;
  unknown.id = "d-unknown";
  send(app::page_request::DocumentChanged{unknown});
  EXPECT_EQ(document("d-setup")->title, "Setting up the web app, again");
  EXPECT_FALSE(document("d-unknown"));

  auto sent = [&](const std::string& start) {
    for (const auto& r : requests())
      if (r.starts_with(start)) return true;
    return false;
  };
  clear_log();
  send(app::page_request::RefreshPullRequests{});
  for (int i = 0; i < 100 && !sent("POST /api/pull-requests/refresh"); ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(sent("POST /api/pull-requests/refresh"));

  // A container's start asks nothing; a process's stop asks first.
  send(app::page_request::StopRunning{sidebar::running::ContainerAction{"3f9a2c1d", "db", "start"}});
  for (int i = 0; i < 100 && !requested("POST /api/running/containers/3f9a2c1d/start"); ++i) {
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(requested("POST /api/running/containers/3f9a2c1d/start"));
  EXPECT_EQ(dialogs(), 0u);
  send(app::page_request::StopRunning{sidebar::running::ProcessStop{"vite --port 5173", 4242}});
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_FALSE(requested("POST /api/running/processes/4242/stop"));
  with([](app::CorvexApp&, gui::Window& w, gui::Context<app::CorvexApp>& c) { kit::close_dialog(w, c.app()); });
  settle();
}

}  // namespace
