// The new-issue dialog: its pickers, "Create more" and the secondary Enter, and what the hub gets.
#include <thread>

#include "../support/hub_page.h"
#include "../support/ui_fixture.h"
#include "json/json.h"
#include "views/app/zoom.h"
#include "views/dialogs/issue_dialogs.h"

namespace {

// Runs no set-up of its own: the tests share the one demo hub, which is why SetUp resets it each
// time.
corvex::test::HubProcess& hub() { return test_support::demo_hub(); }

// The hub gives this same answer whatever is posted, so a test learns what the dialog sent from
// the request log and not from the returned entry. The start tests parse it as their issue too,
// which is why their route holds the id i-9.
constexpr const char* kIssue =
    R"({"id": "i-9", "identifier": "DEMO-9", "workspaceId": "w-demo", "number": 9, "title": "Dark mode", "status": "todo",
        "priority": "high", "labelIds": [], "parentId": null, "links": [], "position": 9, "dueDate": null,
        "estimate": null, "createdBy": "owner", "reviewedAt": null, "createdAt": 1, "updatedAt": 1,
        "completedAt": null, "archivedAt": null})";

api::ApiClient client() { return test_support::demo_client(); }

struct NewIssueDialog : ::testing::Test {
  // A failed ASSERT here makes gtest skip the test body, so no test runs against a hub that did
  // not start. The reset comes before the route is added, and the exact counts taken from bodies()
  // rely on each test beginning with an empty log.
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    // kIssue is spliced in without quotes, so the route's body is a JSON object and not a string;
    // the last "}" closes the route.
    hub().add_route(std::string(R"({"method":"POST","path":"/api/issues","body":)") + kIssue + "}");
  }
  // Being a member initializer, this builds the window before SetUp runs. The root is an empty
  // div, so the text and bounds a test reads come from its dialog.
  std::unique_ptr<views_test::Fixture> f =
      std::make_unique<views_test::Fixture>([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  // Filled by the callback that open() passes in, one entry for each call and in call order, so
  // created[1] belongs to the second issue.
  std::vector<std::pair<std::string, bool>> created;  // id, open_after

  // The redraw at the end matters: bounds_of and text() look at the drawn scene, and the new
  // dialog is not in it until a frame has been made.
  void open(issues::NewIssueArgs args) {
    f->t.app().update([&](gui::App& cx) {
      issues::open_new_issue_dialog(client(), std::move(args),
                                    [this](const api::IssueEntry& e, bool open_after, gui::Window&, gui::App&) {
                                      created.emplace_back(e.id, open_after);
                                    },
                                    f->window(), cx);
    });
    f->redraw();
  }
  // Polls because the hub answers from another process. It gives up after 400 rounds of at least 5
  // ms, about two seconds, and reports nothing when it does, so callers assert the condition again
  // afterwards. The last redraw brings the scene up to date with whatever made done() true.
  void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      f->redraw();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    f->redraw();
  }
  // Gives an empty string both for an element that is not drawn and for one without text, so
  // waiting for a non-empty result also waits for the element to appear.
  std::string text(std::string_view id) {
    auto b = f->w->bounds_of(id);
    return b ? views_test::text_in(f->w->scene(), *b) : "";
  }
  // Collects, in log order, the bodies sent to the create address. The target must match exactly,
  // so a request to /api/issues/i-9/start is not counted. The log holds each body as a string,
  // hence the second parse; entries without a parsable body are passed over.
  std::vector<json::Value> bodies() {
    std::vector<json::Value> out;
    json::Value log = hub().requests();
    for (const auto& e : log.as_array()) {
      const json::Value* target = e.find("target");
      const json::Value* body = e.find("body");
      if (!target || !target->is_string() || target->as_string() != "/api/issues" || !body || !body->is_string()) continue;
      auto parsed = json::parse(body->as_string());
      if (parsed) out.push_back(*parsed);
    }
    return out;
  }
};

TEST_F(NewIssueDialog, PickersAndCreateMoreKeepTheDialogForTheNext) {
  // The preset is passed as a number because the same argument also takes kNoPreset, which stands
  // for no status.
  open({"w-demo", {{"w-demo", "Demo"}}, static_cast<std::uint8_t>(api::IssueStatus::Todo), std::nullopt});
  EXPECT_FALSE(f->w->bounds_of("new-issue-workspace"));  // one workspace: no picker
  EXPECT_EQ(text("new-issue-status"), "Todo");           // the preset status
  EXPECT_EQ(views_test::without_spaces(text("new-issue-priority")), "Nopriority");
  f->w->simulate_click("new-issue-priority");
  f->redraw();
  f->w->simulate_click("menu-row-High");
  f->redraw();
  // Switched on before creating, so the dialog must outlive the first issue and serve for the
  // second.
  f->w->simulate_click("new-issue-more");
  f->redraw();
  f->w->simulate_click("new-issue-title");
  // The blanks around the title must be trimmed before sending: the hub is expected to get "Dark
  // mode".
  f->w->simulate_input("  Dark mode  ");
  f->w->simulate_click("new-issue-description");
  // A description of blanks alone counts as none, so the request must have no "content" key at
  // all.
  f->w->simulate_input("   ");
  f->w->simulate_click("new-issue-create");
  settle([&] { return created.size() == 1; });
  ASSERT_EQ(created.size(), 1u);
  EXPECT_FALSE(created[0].second);
  EXPECT_EQ(f->dialogs(), 1u);  // still open, emptied, with its choices
  EXPECT_EQ(text("new-issue-title").find("Dark"), std::string::npos);
  EXPECT_EQ(text("new-issue-priority"), "High");
  ASSERT_EQ(bodies().size(), 1u);
  json::Value first = bodies()[0];
  // find() gives a null pointer for a missing key; stopping here keeps the lines below from
  // dereferencing one, and prints the whole body instead.
  ASSERT_TRUE(first.find("title") && first.find("status") && first.find("priority")) << json::to_text(first);
  EXPECT_EQ(first.find("title")->as_string(), "Dark mode");
  EXPECT_EQ(first.find("status")->as_string(), "todo");
  EXPECT_EQ(first.find("priority")->as_string(), "high");
  EXPECT_FALSE(first.find("content"));
  EXPECT_FALSE(first.find("parentId"));

  // The secondary Enter closes it even with "Create more" on, and asks to open the issue.
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Second");
  f->w->simulate_keystrokes("ctrl-enter");
  // The count includes the first issue, so two means that the second has arrived.
  settle([&] { return created.size() == 2; });
  ASSERT_EQ(created.size(), 2u);
  EXPECT_TRUE(created[1].second);
  EXPECT_EQ(f->dialogs(), 0u);
}

TEST_F(NewIssueDialog, ASubIssueStaysInItsWorkspace) {
  // Two workspaces would otherwise call for the picker; it is the parent "i-1" that keeps it away.
  // With no preset the status falls to Backlog.
  open({"w-demo", {{"w-demo", "Demo"}, {"w-2", "Other"}}, issues::kNoPreset, std::string("i-1")});
  EXPECT_FALSE(f->w->bounds_of("new-issue-workspace"));
  EXPECT_NE(views_test::without_spaces(views_test::all_text(f->w->scene())).find("Newsub-issue"), std::string::npos);
  EXPECT_EQ(text("new-issue-status"), "Backlog");
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Child");
  // "Create more" is off here, so plain Enter creates the issue and closes the dialog.
  f->w->simulate_keystrokes("enter");
  settle([&] { return !created.empty(); });
  ASSERT_EQ(bodies().size(), 1u);
  EXPECT_EQ(bodies()[0].find("parentId")->as_string(), "i-1");
  EXPECT_EQ(f->dialogs(), 0u);
}

}  // namespace

namespace {

TEST_F(NewIssueDialog, StartAgentSendsTheChosenAccountAndShowsTheHubsWords) {
  hub().add_route(R"({"method":"POST","path":"/api/issues/i-9/start","times":1,"status":409,"body":{"error":"branch is checked out"}})");
  // The optional is dereferenced unchecked, so kIssue must keep every field that from_json
  // requires.
  api::IssueEntry issue = *api::IssueEntry::from_json(kIssue);
  // The branch name is padded on purpose: it must reach the hub as "dark-mode".
  issues::StartDefaults defaults{{{"s1", "app"}, {"s2", "site"}}, std::string("s9"), " dark-mode "};
  bool started = false;
  f->t.app().update([&](gui::App& cx) {
    issues::open_start_dialog(client(), issue, defaults, std::nullopt,
                              [&](const api::StartedIssue&, gui::Window&, gui::App&) { started = true; }, f->window(), cx,
                              {"work"}, std::string("home"));
  });
  f->redraw();
  // The proposed space is not listed: the first is chosen. The preferred seat is unknown: the default.
  EXPECT_TRUE(f->w->bounds_of("start-seat-Default account"));
  f->w->simulate_click("start-seat-work");
  f->redraw();
  f->w->simulate_click("start-agent");
  // Returns the parsed body of the first start request in the log, or nothing when there is none.
  auto start_body = [&]() -> std::optional<json::Value> {
    json::Value log = hub().requests();
    for (const auto& e : log.as_array()) {
      const json::Value* target = e.find("target");
      const json::Value* body = e.find("body");
      if (target && target->is_string() && target->as_string() == "/api/issues/i-9/start" && body && body->is_string())
        if (auto v = json::parse(body->as_string())) return *v;
    }
    return std::nullopt;
  };
  // The error text can only come from the hub's answer, so once it shows, the request is sure to
  // be in the log.
  settle([&] { return !text("start-error").empty(); });
  auto body = start_body();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->find("spaceId")->as_string(), "s1");
  EXPECT_EQ(body->find("branch")->as_string(), "dark-mode");
  ASSERT_TRUE(body->find("agent"));
  EXPECT_EQ(body->find("agent")->find("seat")->as_string(), "work");
  // Text read from the scene carries no spaces, so the hub's "branch is checked out" is compared
  // in its joined form.
  EXPECT_EQ(text("start-error"), "branchischeckedout");
  // A refusal must not run the started callback, and the dialog stays open to show the reason.
  EXPECT_FALSE(started);
  EXPECT_EQ(f->dialogs(), 1u);
}

}  // namespace

namespace {

// With a picker's menu open the footer keeps every label whole and "Create more" on one line.
TEST_F(NewIssueDialog, AnOpenPickerMenuLeavesTheFooterAsItWas) {
  open({"w-demo", {{"w-demo", "Demo"}}, issues::kNoPreset, std::nullopt});
  // Measured while no menu is open, as the baseline for the comparisons below.
  const auto status = f->bounds("new-issue-status");
  const auto priority = f->bounds("new-issue-priority");
  const auto more = f->bounds("new-issue-more");
  EXPECT_LE(more.size.height.value, 20.f);  // one line of 12 px text
  f->w->simulate_click("new-issue-priority");
  f->redraw();
  // Without an open menu the size checks that follow would pass and prove nothing.
  ASSERT_TRUE(f->w->bounds_of("menu-row-Urgent"));
  EXPECT_EQ(f->bounds("new-issue-status").size.width, status.size.width);
  EXPECT_EQ(f->bounds("new-issue-priority").size.width, priority.size.width);
  EXPECT_EQ(f->bounds("new-issue-more").size.height, more.size.height);
  EXPECT_EQ(text("new-issue-status"), "Backlog");
  EXPECT_EQ(views_test::without_spaces(text("new-issue-priority")), "Nopriority");
  EXPECT_EQ(views_test::without_spaces(text("new-issue-more")), "Createmore");
}

// A narrow window at a large zoom leaves the dialog less room than its footer wants: the footer
// goes onto a second line and everything in it stays inside the dialog.
TEST_F(NewIssueDialog, TheFooterStaysInsideANarrowDialog) {
  // Zoom and window size are set before the dialog opens, so its first layout is already the
  // cramped one: at 150 %, 560 px hold what about 373 px hold at 100 %.
  app::apply_zoom(f->t.app(), 150);
  f->window().platform_window().resize({gui::px(560), gui::px(800)});
  open({"w-demo", {{"w-demo", "Demo"}}, issues::kNoPreset, std::nullopt});
  const auto dialog = f->bounds("dialog-footer");
  for (const char* id : {"new-issue-status", "new-issue-priority", "new-issue-more", "new-issue-cancel", "new-issue-create"}) {
    const auto b = f->bounds(id);
    EXPECT_GE(b.origin.x.value, dialog.origin.x.value) << id;
    EXPECT_LE(b.origin.x.value + b.size.width.value, dialog.origin.x.value + dialog.size.width.value) << id;
    EXPECT_LE(b.origin.y.value + b.size.height.value, dialog.origin.y.value + dialog.size.height.value) << id;
  }
  f->w->simulate_click("new-issue-cancel");
  f->redraw();
  EXPECT_EQ(f->dialogs(), 0u);
  // The zoom belongs to the process and not to this fixture, so it is put back for the tests that
  // follow.
  app::apply_zoom(f->t.app(), 100);
}

// While the hub starts the agent the button says so: the press alone, with the answer still
// out, leaves the window wanting a frame that shows it.
TEST_F(NewIssueDialog, TheStartButtonSaysStartingWhileTheHubWorks) {
  // The 300 ms delay keeps the answer out while the button is checked, and is well inside the two
  // seconds that settle() waits.
  hub().add_route(R"({"method":"POST","path":"/api/issues/i-9/start","times":1,"delayMs":300,"status":409,"body":{"error":"no"}})");
  api::IssueEntry issue = *api::IssueEntry::from_json(kIssue);
  issues::StartDefaults defaults{{{"s1", "app"}}, std::string("s1"), "dark-mode"};
  f->t.app().update([&](gui::App& cx) {
    issues::open_start_dialog(client(), issue, defaults, std::nullopt, [](const api::StartedIssue&, gui::Window&, gui::App&) {},
                              f->window(), cx, {}, std::nullopt);
  });
  f->redraw();
  // Pressed and let go as the platform delivers it: nothing runs to its end in between.
  const gui::Point<gui::Pixels> at = f->w->center_of("start-agent");
  f->w->simulate_hover("start-agent");
  f->redraw();
  f->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
  f->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
  // Asked before drawing: the press itself must have requested the frame, without help from the
  // hub's answer.
  EXPECT_TRUE(f->window().is_dirty());
  f->w->draw();
  // rfind with position 0 is a prefix test, so whatever follows "Starting" in the label is left
  // open.
  EXPECT_EQ(text("start-agent").rfind("Starting", 0), 0u) << text("start-agent");
  settle([&] { return !text("start-error").empty(); });
  // After the refusal the label goes back, so the button no longer claims that work is under way.
  EXPECT_EQ(text("start-agent"), "Startagent");
}

}  // namespace
