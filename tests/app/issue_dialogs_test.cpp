// The new-issue and start-agent dialogs: what they start with, what the hub receives and what the
// user sees when the hub refuses.
#include <thread>

#include "../api/hub_fixture.h"
#include "../support/ui_fixture.h"
#include "views/dialogs/issue_dialogs.h"
#include "views/sidebar/state.h"

namespace api_test {
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace api_test

namespace {

using api_test::hub;
using api_test::last_request;
using views_test::Fixture;

constexpr const char* kIssue =
    R"({"id": "i-9", "identifier": "DEMO-9", "workspaceId": "w2", "number": 9, "title": "Dark mode", "status": "todo",
        "priority": "none", "labelIds": [], "parentId": null, "links": [], "position": 9, "dueDate": null,
        "estimate": null, "createdBy": "owner", "reviewedAt": null, "createdAt": 1, "updatedAt": 1,
        "completedAt": null, "archivedAt": null})";

api::ApiClient client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return api::ApiClient(corvex::remote::Connection::create(h));
}

struct IssueDialogs : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
  std::unique_ptr<Fixture> f = std::make_unique<Fixture>([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });

  // Waits for the background request and its answer on the main thread.
  void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      f->redraw();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    f->redraw();
  }
  std::string text(std::string_view id) {
    auto b = f->w->bounds_of(id);
    return b ? views_test::text_in(f->w->scene(), *b) : "";
  }
  // The events straight to the window, as between two frames (the simulate_ calls would wait for
  // the hub's answer): a click on `id`, `between`, then Escape; the dialog is gone after it.
  void click_then_escape(std::string_view id, const std::function<void()>& between = {}) {
    gui::Point<gui::Pixels> at = f->w->center_of(id);
    f->w->dispatch_mouse_move_at(at);
    f->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
    f->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
    if (between) between();
    gui::KeyDownEvent escape;
    escape.keystroke = *gui::Keystroke::parse("escape");
    f->window().dispatch_input(escape);
    f->w->draw();
    ASSERT_EQ(f->dialogs(), 0u);
  }
  // The one notice the window shows, once it came.
  std::string only_notice() {
    auto notices = [&] { return f->root.read(f->t.app()).notifications(); };
    settle([&] { return !notices().empty(); });
    return notices().size() == 1 ? std::string(notices()[0]) : "(" + std::to_string(notices().size()) + " notices)";
  }
};

}  // namespace

TEST_F(IssueDialogs, ArgumentsComeFromTheSidebar) {
  sidebar::Sidebar general(client(), std::string("general"), std::nullopt);
  general.workspaces.resize(2);
  general.workspaces[0].id = "w1";
  general.workspaces[0].name = "One";
  general.workspaces[1].id = "w2";
  general.workspaces[1].name = "Two";
  EXPECT_FALSE(issues::new_issue_args(general, std::nullopt, issues::kNoPreset, std::nullopt));  // no workspace chosen
  EXPECT_EQ(issues::new_issue_args(general, std::string("w1"), 1, std::string("i-1"))->workspace_id, "w1");

  sidebar::Sidebar one(client(), std::string("w2"), std::nullopt);
  one.workspaces = general.workspaces;
  // A workspace's downloaded picture goes with its choice, so the picker shows the row's icon.
  one.pictures["workspace:w2"] = sidebar::Picture("pic", api::Image{"image/png", "bytes"});
  auto args = issues::new_issue_args(one, std::nullopt, issues::kNoPreset, std::nullopt);
  ASSERT_TRUE(args);
  EXPECT_EQ(args->workspace_id, "w2");
  EXPECT_EQ(args->workspaces,
            (std::vector<issues::WorkspaceChoice>{{"w1", "One", nullptr}, {"w2", "Two", one.pictures["workspace:w2"].image}}));

  // 255 presets nothing; another byte is the status to start in; the text is the parent.
  api::NewIssue plain = issues::new_issue_body(*args, "T", "  ");
  EXPECT_EQ(plain.status, api::IssueStatus::Backlog);
  EXPECT_FALSE(plain.content);
  EXPECT_FALSE(plain.parent_id);
  args->preset = static_cast<std::uint8_t>(api::IssueStatus::InReview);
  args->text = "i-1";
  api::NewIssue preset = issues::new_issue_body(*args, "T", "Steps");
  EXPECT_EQ(preset.status, api::IssueStatus::InReview);
  EXPECT_EQ(preset.parent_id, std::optional<std::string>("i-1"));
  EXPECT_EQ(preset.content, std::optional<std::string>("Steps"));
}

TEST_F(IssueDialogs, NewIssueGoesToTheChosenWorkspace) {
  hub().add_route(std::string(R"({"method":"POST","path":"/api/issues","times":1,"body":)") + kIssue + "}");
  issues::NewIssueArgs args{"w1", {{"w1", "One", nullptr}, {"w2", "Two", nullptr}}, issues::kNoPreset, std::nullopt};
  std::optional<std::string> created;
  f->t.app().update([&](gui::App& cx) {
    issues::open_new_issue_dialog(client(), args, [&](const api::IssueEntry& e, bool, gui::Window&, gui::App&) { created = e.id; },
                                  f->window(), cx);
  });
  f->redraw();
  EXPECT_NE(text("new-issue-title").find("Issuetitle"), std::string::npos);  // the placeholder
  f->w->simulate_click("new-issue-workspace");
  f->redraw();
  f->w->simulate_click("menu-row-Two");
  f->redraw();
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Dark mode");
  f->w->simulate_keystrokes("enter");
  settle([&] { return created.has_value(); });
  EXPECT_EQ(created, std::optional<std::string>("i-9"));
  EXPECT_EQ(f->dialogs(), 0u);
  auto seen = last_request();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/api/issues");
  json::Value body = *json::parse(seen.body.value_or("{}"));
  EXPECT_EQ(body.find("workspaceId")->as_string(), "w2");
  EXPECT_EQ(body.find("title")->as_string(), "Dark mode");
}

TEST_F(IssueDialogs, RefusedIssueKeepsTheDialogAndTheText) {
  hub().add_route(R"({"method":"POST","path":"/api/issues","times":1,"status":500,"body":{"error":"disk full"}})");
  bool created = false;
  f->t.app().update([&](gui::App& cx) {
    issues::open_new_issue_dialog(client(), {"w1", {{"w1", "One", nullptr}}, issues::kNoPreset, std::nullopt},
                                  [&](const api::IssueEntry&, bool, gui::Window&, gui::App&) { created = true; }, f->window(), cx);
  });
  f->redraw();
  f->w->simulate_click("new-issue-create");  // no title yet: nothing is sent, nothing is said
  f->redraw();
  EXPECT_EQ(text("new-issue-error"), "");
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Crash");
  f->w->simulate_click("new-issue-create");
  settle([&] { return !text("new-issue-error").empty(); });
  EXPECT_FALSE(created);
  EXPECT_EQ(f->dialogs(), 1u);
  EXPECT_EQ(text("new-issue-error"), "diskfull");  // the hub's own words
  EXPECT_NE(text("new-issue-title").find("Crash"), std::string::npos);
}

TEST_F(IssueDialogs, StartAgentProposesTheLinkedSpaceAndBranch) {
  hub().add_route(std::string(R"({"method":"POST","path":"/api/issues/i-9/start","times":1,"body":{"issue":)") + kIssue +
                  R"(,"spaceId":"s2","tabId":"t7","conversationId":"c7"}})");
  api::IssueEntry issue;
  issue.id = "i-9";
  issue.identifier = "DEMO-9";
  issue.title = "Dark mode";
  std::vector<api::SpaceSummary> spaces(2);
  spaces[0].id = "s1";
  spaces[0].name = "app";
  spaces[1].id = "s2";
  spaces[1].name = "site";
  for (auto& s : spaces) s.git = api::GitInfo{"main", s.name, true, false, std::nullopt};  // repository roots
  issues::StartDefaults defaults = issues::start_defaults(issue, spaces);
  std::optional<api::StartedIssue> started;
  f->t.app().update([&](gui::App& cx) {
    issues::open_start_dialog(client(), issue, defaults, std::nullopt,
                              [&](const api::StartedIssue& s, gui::Window&, gui::App&) { started = s; }, f->window(), cx);
  });
  f->redraw();
  EXPECT_NE(views_test::all_text(f->w->scene()).find("StartanagentonDEMO-9"), std::string::npos);
  EXPECT_EQ(text("start-branch"), "dark-mode");
  EXPECT_TRUE(f->w->bounds_of("start-repo-s1"));  // the first repository is chosen without a proposal
  f->w->simulate_click("start-repo-s2");
  f->redraw();
  f->w->simulate_keystrokes("enter");  // Enter in the branch field starts, as the button does
  settle([&] { return started.has_value(); });
  ASSERT_TRUE(started);
  EXPECT_EQ(started->conversation_id, "c7");
  json::Value body = *json::parse(last_request().body.value_or("{}"));
  EXPECT_EQ(body.find("spaceId")->as_string(), "s2");
  EXPECT_EQ(body.find("branch")->as_string(), "dark-mode");
}

// Escape while "Starting…" closes the dialog but not the request: its failure still reaches the
// user, as a notice, since there is no dialog left to show it in.
TEST_F(IssueDialogs, StartFailingAfterEscapeIsANotice) {
  hub().add_route(R"({"method":"POST","path":"/api/issues/i-9/start","times":1,"status":409,"delayMs":300,
                      "body":{"error":"branch is checked out elsewhere"}})");
  api::IssueEntry issue;
  issue.id = "i-9";
  issue.identifier = "DEMO-9";
  issue.title = "Dark mode";
  std::vector<api::SpaceSummary> spaces(1);
  spaces[0].id = "s1";
  spaces[0].name = "app";
  spaces[0].git = api::GitInfo{"main", "app", true, false, std::nullopt};
  bool started = false;
  f->t.app().update([&](gui::App& cx) {
    issues::open_start_dialog(client(), issue, issues::start_defaults(issue, spaces), std::nullopt,
                              [&](const api::StartedIssue&, gui::Window&, gui::App&) { started = true; }, f->window(), cx);
  });
  f->redraw();
  click_then_escape("start-agent", [&] {
    f->window().refresh();
    f->w->draw();
    EXPECT_TRUE(text("start-agent").starts_with("Starting"));
  });
  EXPECT_EQ(only_notice(), "Agent not started: branch is checked out elsewhere");
  EXPECT_FALSE(started);
}

// The same for the new-issue dialog: an issue the user dismissed while it was being made, and that
// the hub then refused, is said to be not created.
TEST_F(IssueDialogs, CreateFailingAfterEscapeIsANotice) {
  hub().add_route(R"({"method":"POST","path":"/api/issues","times":1,"status":409,"delayMs":300,"body":{"error":"disk full"}})");
  bool created = false;
  f->t.app().update([&](gui::App& cx) {
    issues::open_new_issue_dialog(client(), {"w1", {{"w1", "One", nullptr}}, issues::kNoPreset, std::nullopt},
                                  [&](const api::IssueEntry&, bool, gui::Window&, gui::App&) { created = true; }, f->window(), cx);
  });
  f->redraw();
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Crash");
  click_then_escape("new-issue-create");
  EXPECT_EQ(only_notice(), "Issue not created: disk full");
  EXPECT_FALSE(created);
}
