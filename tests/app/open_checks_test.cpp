// A failing check picked outside its pull request's page: the window opens that page on its
// Checks tab at the check's run and job, or only turns the page on screen to them.
#include "root_fixture.h"
#include "views/checks/checks_pane.h"
#include "views/pull_request/page.h"
#include "views/ui/pr_actions.h"

namespace {

using state::PageLocation;

class OpenChecks : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  }
  void pick(std::uint64_t run, std::optional<std::uint64_t> job) {
    corvex::OpenChecks action;
    action.space = "s-web";
    action.number = 39;
    action.run = checks::CheckRunRef{run, job};
    window_->dispatch_action(action);
    settle();
  }
  const pull_request::PullRequestPage* pr() {
    const auto* shown = root().page.as<app::main_page::PullRequest>();
    return shown ? &shown->view.read(t_.app()) : nullptr;
  }
  std::optional<gui::Entity<pull_checks::ChecksPane>> pane() {
    const auto* p = pr();
    if (!p || !p->checks) return std::nullopt;
    return p->checks->downcast<pull_checks::ChecksPane>();
  }
  std::size_t checks_loads() {
    std::size_t n = 0;
    for (const auto& r : requests())
      if (r == "GET /api/spaces/s-web/pull-requests/39/checks") ++n;
    return n;
  }
};

TEST_F(OpenChecks, AnotherPageOpensThePullRequestOnItsChecksAtTheRunAndJob) {
  clear_log();
  pick(7102, 9104);
  ASSERT_TRUE(pr());
  EXPECT_EQ(location(), PageLocation(state::page::PullRequest{"s-web", 39}));
  EXPECT_EQ(pr()->tab, pull_request::Tab::Checks);
  EXPECT_FALSE(root().pending_page_request);
  auto shown = pane();
  ASSERT_TRUE(shown);
  const auto& p = shown->read(t_.app());
  EXPECT_EQ(p.selected_run, 7102u);
  EXPECT_TRUE(p.expanded_jobs.count(9104) && p.expanded_jobs.at(9104));
  EXPECT_EQ(checks_loads(), 1u);
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("pr-checks-step-9104-1")) << "the picked job shows open";
}

TEST_F(OpenChecks, ThePullRequestOnScreenOnlyTurnsToItsChecks) {
  open_item(state::page::PullRequest{"s-web", 39});
  settle();
  ASSERT_TRUE(pr());
  const gui::EntityId page_id = root().page.view_id();
  EXPECT_EQ(pr()->tab, pull_request::Tab::Files);
  pick(7102, 9104);
  ASSERT_TRUE(pane());
  const gui::EntityId pane_id = pane()->id();
  EXPECT_EQ(pane()->read(t_.app()).selected_run, 7102u);
  // Back on the Files tab, another pick: the same page and pane, no reload; the run's first failed
  // job stands for a run picked without one.
  root().page.as<app::main_page::PullRequest>()->view.update(
      t_.app(), [](pull_request::PullRequestPage& p, gui::Context<pull_request::PullRequestPage>& c) { p.leave_checks(c); });
  settle();
  EXPECT_EQ(pr()->tab, pull_request::Tab::Files);
  pick(7101, std::nullopt);
  EXPECT_EQ(root().page.view_id(), page_id);
  EXPECT_EQ(pr()->tab, pull_request::Tab::Checks);
  EXPECT_EQ(pr()->previous_tab, pull_request::Tab::Files);
  ASSERT_TRUE(pane());
  EXPECT_EQ(pane()->id(), pane_id);
  const auto& p = pane()->read(t_.app());
  EXPECT_EQ(p.selected_run, 7101u);
  EXPECT_TRUE(p.expanded_jobs.count(9102) && p.expanded_jobs.at(9102));
  EXPECT_EQ(checks_loads(), 1u);
  // Picked while already on the Checks tab, the tab to return to stays.
  pick(7102, std::nullopt);
  EXPECT_EQ(pr()->previous_tab, pull_request::Tab::Files);
  EXPECT_EQ(pane()->read(t_.app()).selected_run, 7102u);
}

}  // namespace
