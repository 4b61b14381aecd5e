// Answers that arrive after their dialog closed: the hub holds each answer until the user has
// cancelled and opened another dialog, which must keep its place and its text.
#include <atomic>
#include <chrono>
#include <thread>

#include "../support/hub_page.h"
#include "../support/ui_fixture.h"
#include "views/dialogs/dialogs.h"
#include "views/dialogs/issue_dialogs.h"

namespace {

corvex::test::HubProcess& hub() { return test_support::demo_hub(); }

constexpr const char* kIssue =
    R"({"id": "i-9", "identifier": "DEMO-9", "workspaceId": "w-demo", "number": 9, "title": "Dark mode", "status": "todo",
        "priority": "high", "labelIds": [], "parentId": null, "links": [], "position": 9, "dueDate": null,
        "estimate": null, "createdBy": "owner", "reviewedAt": null, "createdAt": 1, "updatedAt": 1,
        "completedAt": null, "archivedAt": null})";

// The hub holds each answer this long; the clicks before it run no queued work, so the answer is
// handled only after them whatever the machine's speed.
constexpr int kHeldMs = 300;

struct LateAnswers : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
  std::unique_ptr<views_test::Fixture> f =
      std::make_unique<views_test::Fixture>([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  int created = 0, started = 0;

  void open_new_issue() {
    f->t.app().update([&](gui::App& cx) {
      issues::open_new_issue_dialog(test_support::demo_client(), {"w-demo", {{"w-demo", "Demo"}}, issues::kNoPreset, std::nullopt},
                                    [this](const api::IssueEntry&, bool, gui::Window&, gui::App&) { ++created; }, f->window(), cx);
    });
    f->redraw();
  }
  void open_start() {
    api::IssueEntry issue;
    issue.id = "i-9";
    issue.identifier = "DEMO-9";
    issue.title = "Dark mode";
    f->t.app().update([&](gui::App& cx) {
      issues::open_start_dialog(test_support::demo_client(), issue, {{{"s-1", "app"}}, std::string("s-1"), "dark-mode"}, std::nullopt,
                                [this](const api::StartedIssue&, gui::Window&, gui::App&) { ++started; }, f->window(), cx);
    });
    f->redraw();
  }
  // Lets the held answer arrive and be handled (the work of the test waits for requests in flight).
  void outwait_the_hub() {
    f->redraw();
    f->redraw();
  }
  std::string text(std::string_view id) {
    auto b = f->w->bounds_of(id);
    return b ? views_test::text_in(f->w->scene(), *b) : "";
  }
  std::size_t posts(std::string_view target) { return test_support::hub_requests("POST", target).size(); }
  // A click that runs no queued work after it: the test's own work waits for every request in
  // flight, so the clicks that must come before an answer go through here.
  void click_now(std::string_view id) {
    f->w->draw();
    gui::Point<gui::Pixels> at = f->w->center_of(id);
    f->window().dispatch_input(gui::MouseMoveEvent{at, std::nullopt, {}});
    f->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
    f->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
    f->window().refresh();
    f->w->draw();
  }
};

// Cancel a slow create, open the dialog again and type: the first answer closes nothing.
TEST_F(LateAnswers, ACancelledCreateLeavesTheNextDialogAndItsText) {
  hub().add_route(std::string(R"({"method":"POST","path":"/api/issues","delayMs":)") + std::to_string(kHeldMs) + R"(,"body":)" +
                  kIssue + "}");
  open_new_issue();
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Slow one");
  click_now("new-issue-create");
  click_now("new-issue-cancel");
  EXPECT_EQ(f->dialogs(), 0u);
  open_new_issue();
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Next one");
  outwait_the_hub();
  EXPECT_EQ(posts("/api/issues"), 1u);
  EXPECT_EQ(f->dialogs(), 1u);
  EXPECT_EQ(text("new-issue-title"), "Nextone");
  EXPECT_EQ(created, 0);  // the cancelled dialog's caller hears nothing
}

// The same for an agent started on an issue, with "Create more"'s path too: a held answer that
// keeps its dialog open would empty and focus a closed dialog's field, not the open one's.
TEST_F(LateAnswers, ACancelledStartOrCreateMoreTouchesNoOtherDialog) {
  hub().add_route(std::string(R"({"method":"POST","path":"/api/issues/i-9/start","delayMs":)") + std::to_string(kHeldMs) +
                  R"(,"body":{"issue":)" + kIssue + R"(,"spaceId":"s-1","tabId":"t-1","conversationId":"c-1"})");
  open_start();
  click_now("start-agent");
  click_now("start-cancel");
  EXPECT_EQ(f->dialogs(), 0u);
  open_new_issue();
  f->w->simulate_click("new-issue-title");
  f->w->simulate_input("Kept");
  outwait_the_hub();
  EXPECT_EQ(posts("/api/issues/i-9/start"), 1u);
  EXPECT_EQ(f->dialogs(), 1u);
  EXPECT_EQ(text("new-issue-title"), "Kept");
  EXPECT_EQ(started, 0);

  hub().add_route(std::string(R"({"method":"POST","path":"/api/issues","delayMs":)") + std::to_string(kHeldMs) + R"(,"body":)" +
                  kIssue + "}");
  f->w->simulate_click("new-issue-more");
  click_now("new-issue-create");
  click_now("new-issue-cancel");
  EXPECT_EQ(f->dialogs(), 0u);
  open_start();
  outwait_the_hub();
  EXPECT_EQ(posts("/api/issues"), 1u);
  EXPECT_EQ(f->dialogs(), 1u);
  EXPECT_TRUE(f->w->bounds_of("start-branch"));
  EXPECT_EQ(text("start-branch"), "dark-mode");
  EXPECT_EQ(created, 0);
}

// A prompt whose answer lands while another dialog was opened over it closes itself, not the top.
TEST_F(LateAnswers, APromptAnsweredUnderAnotherDialogClosesItselfOnly) {
  std::atomic<bool> release{false};
  int done = 0;
  f->t.app().update([&](gui::App& cx) {
    dialogs::open_prompt(dialogs::PromptOptions::make("Rename",
                                                      [&](const std::string&) -> api::Result<void> {
                                                        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                                        return {};
                                                      })
                             .with_value("a")
                             .with_done([&](gui::Window&, gui::App&) { ++done; }),
                         f->window(), cx);
  });
  f->redraw();
  click_now("prompt-submit");
  f->t.app().update([&](gui::App& cx) { dialogs::alert(f->window(), cx, "Over"); });
  f->w->draw();
  EXPECT_EQ(f->dialogs(), 2u);
  release = true;
  for (int i = 0; i < 200 && done == 0; ++i) {
    f->redraw();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(f->dialogs(), 1u);
  EXPECT_TRUE(f->w->bounds_of("alert-ok"));
  EXPECT_FALSE(f->w->bounds_of("prompt-input"));
}

}  // namespace
