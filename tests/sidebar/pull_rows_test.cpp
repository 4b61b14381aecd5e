// The row of one pull request: its texts, checks ring, status parts, buttons, menu and children.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/pull_rows.h"
#include "views/ui/common.h"

using namespace sidebar;

namespace {

// The default address is a GitHub one, and tests also use it to build row ids. `updated_at` is in
// milliseconds, which the tooltip test relies on.
api::PullRequestSummary pr(std::uint32_t number, std::string title, std::string url = "https://github.com/o/web/pull/12") {
  api::PullRequestSummary p;
  p.number = number;
  p.title = std::move(title);
  p.url = std::move(url);
  p.branch = "fix/login";
  p.updated_at = 1'000'000;
  return p;
}

TEST(PullRequestRow, TitlesAndTooltips) {
  // With an empty title, the request's number stands in for it.
  auto github = pr(12, "");
  auto gitlab = pr(12, "", "https://code.example.org/o/web/-/merge_requests/12");
  EXPECT_EQ(pull_request_title(github), "#12");
  EXPECT_EQ(pull_request_title(gitlab), "!12");  // the address says GitLab though the host does not

  auto open = pr(12, "Fix the login");
  open.checks = api::ChecksState::Pending;
  open.review_decision = api::ReviewDecision::Approved;
  // Five minutes after `updated_at`, in milliseconds, which the tooltip shows as "5m".
  const std::int64_t now = 1'000'000 + 5 * 60'000;
  EXPECT_EQ(pull_request_tooltip(open, "web", now),
            "Fix the login \u00b7 web #12 \u00b7 fix/login \u00b7 updated 5m \u00b7 Checks running \u00b7 Approved");
  open.status = api::PullRequestStatus::Merged;  // no checks or review once merged
  EXPECT_EQ(pull_request_tooltip(open, "web", now), "Fix the login \u00b7 web #12 \u00b7 fix/login \u00b7 updated 5m");
  gitlab.branch.clear();
  // The empty branch drops out together with its separator. The number appears twice because it
  // replaces the missing title and also follows the space's name.
  EXPECT_EQ(pull_request_tooltip(gitlab, "web", now), "!12 \u00b7 web !12 \u00b7 updated 5m");
}

TEST(PullRequestRow, ChecksRingAndCount) {
  const auto& p = ui::pal();
  struct Case {
    api::PullRequestStatus status;
    std::optional<api::ChecksState> checks;
    std::optional<api::CheckCounts> counts;
    bool ring;
    float fraction;
    gui::Hsla track, arc;  // pending: the finished share over a plain track
  };
  using S = api::PullRequestStatus;
  using C = api::ChecksState;
  // The counts are passed, failed and still running, so {3, 0, 2} gives (3 + 0) / 5 = 0.6. With
  // all counts zero or no counts the share is 0, not a division by zero. Failing and passing
  // checks fill the whole ring in one colour whatever the counts, and a merged request has no ring
  // even with failed checks.
  const Case cases[] = {
      {S::Open, C::Pending, api::CheckCounts{3, 0, 2}, true, 0.6f, p.line, p.fg_subtle},
      {S::Draft, C::Pending, api::CheckCounts{0, 0, 0}, true, 0.0f, p.line, p.fg_subtle},  // the track alone
      {S::Open, C::Pending, std::nullopt, true, 0.0f, p.line, p.fg_subtle},
      {S::Open, C::Failing, api::CheckCounts{2, 1, 0}, true, 1.0f, p.danger, p.danger},
      {S::Open, C::Passing, api::CheckCounts{4, 0, 0}, true, 1.0f, p.done, p.done},
      {S::Merged, C::Failing, api::CheckCounts{0, 1, 0}, false, 0, {}, {}},
      {S::Open, std::nullopt, std::nullopt, false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    auto x = pr(1, "x");
    x.status = c.status;
    x.checks = c.checks;
    x.check_counts = c.counts;
    auto ring = checks_ring_paint(x);
    ASSERT_EQ(ring.has_value(), c.ring);
    // Cases without a ring leave their last columns empty; there is nothing to compare them with.
    if (!ring) continue;
    EXPECT_FLOAT_EQ(ring->fraction, c.fraction);
    EXPECT_EQ(ring->track, c.track);
    EXPECT_EQ(ring->arc, c.arc);
  }
}

TEST(PullRequestRow, RingPointsRunClockwiseFromTheTop) {
  // The box is 9 wide and 12 high, so the ring takes a 9 by 9 square at its top. Its centre is 10
  // + 4.5 = 14.5 across and 20 + 4.5 = 24.5 down, not the middle of the height.
  const gui::Bounds<gui::Pixels> box{{gui::px(10), gui::px(20)}, {gui::px(9), gui::px(12)}};  // the smaller side is the ring's
  auto full = checks_ring_points(box, 1);
  ASSERT_EQ(full.size(), 33u);  // a closed path of 32 segments
  // Half of what is left after the 1.5 wide stroke: (9 - 1.5) / 2 = 3.75. The outer edge of the
  // stroke then just touches the square.
  const float r = (9 - 1.5f) / 2;
  EXPECT_NEAR(full[0].x.value, 14.5f, 1e-4);
  EXPECT_NEAR(full[0].y.value, 24.5f - r, 1e-4);  // the top
  // 8 of 32 segments are a quarter turn. Since y grows downwards, reaching the right side first
  // means the path runs clockwise.
  EXPECT_NEAR(full[8].x.value, 14.5f + r, 1e-4);  // a quarter on: the right
  EXPECT_NEAR(full[32].y.value, full[0].y.value, 1e-4);
  // There is one more point than segments: 0.5 × 32 = 16 segments have 17 points.
  EXPECT_EQ(checks_ring_points(box, 0.5f).size(), 17u);   // 3 passed and 1 failed of 8: half a turn, 16 segments
  // 0.01 × 32 = 0.32 is rounded up to one segment, so even the smallest progress shows as a line
  // of two points.
  EXPECT_EQ(checks_ring_points(box, 0.01f).size(), 2u);   // 1 of 100: one segment
  EXPECT_EQ(checks_ring_points(box, 0.6f).size(), 21u);   // 19.2 segments, rounded up
  auto half = checks_ring_points(box, 0.5f);
  EXPECT_NEAR(half.back().y.value, 24.5f + r, 1e-4);     // ends at the bottom
}

// The row drawn for a pull request of the demo space "web", checked out in its worktree "fix".
struct PullHost {
  gui::Entity<Sidebar> sidebar;
  std::shared_ptr<api::PullRequestSummary> request;
  std::shared_ptr<std::vector<PullRequestChild>> children;
  // The row is built inside the sidebar's update, where its state and context are available, and
  // handed out through `out`.
  gui::AnyElement render(gui::Window& w, gui::Context<PullHost>& cx) {
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](Sidebar& s, gui::Context<Sidebar>& c) {
      auto column = gui::div().w(gui::px(300)).h(gui::px(600)).flex().flex_col();
      column.child(render_pull_request_rows(s, *request, std::nullopt, PullRequestSpace{"s-web", "web"}, *children, w, c));
      out = gui::AnyElement(std::move(column));
    });
    return std::move(*out);
  }
};

class PullRows : public tree_test::TreeTest {
 protected:
  // Builds the window around the one row. The request and children are moved into shared pointers,
  // so the fixture and the view look at the same data.
  void show_row(api::PullRequestSummary p, std::vector<PullRequestChild> kids) {
    start();
    auto sb = *sidebar;
    request = std::make_shared<api::PullRequestSummary>(std::move(p));
    children = std::make_shared<std::vector<PullRequestChild>>(std::move(kids));
    auto view = t.app().new_entity<PullHost>([&](auto&) { return PullHost{sb, request, children}; });
    root = kit::Root::make(t.app(), gui::AnyView(view));
    auto r = *root;
    window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    // Hover and fold state live in the sidebar, but the window draws the host view. This passes
    // each change of the sidebar on to the host, without which the row would not be drawn anew.
    // The subscription is stored in the fixture so that it outlasts this method.
    subscriptions.push_back(t.app().observe_entity(sb.id(), [view](gui::App& a) {
      view.update(a, [](PullHost&, gui::Context<PullHost>& c) { c.notify(); });
    }));
    window->draw();
  }
  // The first draw makes sure the click lands on the current layout; the last one puts its effect
  // on screen for the checks.
  void click(std::string_view id, gui::MouseButton b = gui::MouseButton::Left) {
    window->draw();
    window->simulate_click(id, b);
    t.run_until_parked();
    window->draw();
  }
  std::shared_ptr<api::PullRequestSummary> request;
  std::shared_ptr<std::vector<PullRequestChild>> children;
};

api::ConversationSummary conversation(std::string id, std::string title) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.title = std::move(title);
  c.space_id = "s-web";
  return c;
}

TEST_F(PullRows, HoverShowsTheFoldControlAndTheChildrenOpenBeneath) {
  auto p = pr(12, "Fix the login");
  p.checks = api::ChecksState::Pending;
  // Three of five checks are finished, which the row shows as "3/5".
  p.check_counts = api::CheckCounts{3, 0, 2};
  p.review_decision = api::ReviewDecision::Approved;
  p.conversation_id = "not-a-child";  // falls back to the first conversation child
  show_row(p, {conversation("c1", "Login agent"), conversation("c2", "Review agent")});
  const std::string row = "pr-row." + p.url;
  const std::string caret = "caret.open:pulls.pr." + p.url;
  // The text read from the scene has no spaces, so the expected title is stripped of its own
  // before comparing.
  EXPECT_EQ(text(row + ".title"), no_spaces("Fix the login"));
  EXPECT_NE(text(row).find("3/5"), std::string::npos);
  EXPECT_FALSE(shown(caret));  // closed and not hovered

  window->simulate_hover(row);
  t.run_until_parked();
  EXPECT_EQ(read().hovered_pull_request, p.url);
  EXPECT_EQ(text(row).find("3/5"), std::string::npos);  // hovering hides the status parts
  ASSERT_TRUE(shown(caret));
  EXPECT_FALSE(shown("conversation.c1"));
  click(caret);
  // The "open:" prefix turns the meaning of the set around: an entry means the row is open, and a
  // row without one is closed, which is how this row began.
  EXPECT_TRUE(read().folded.count("open:pulls.pr." + p.url));
  EXPECT_TRUE(shown("conversation.c1"));
  EXPECT_TRUE(shown("conversation.c2"));

  // Without a checkout the second button opens the linked conversation in its space.
  events.clear();
  click(row + ".action.1");
  ASSERT_FALSE(events.empty());
  // The pointer leads into `events` itself, so it must be read before the next click can add an
  // event and move the vector's contents.
  auto* open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->space_id, "s-web");
  // The request names "not-a-child", which matches neither child, so the first one, "c1", is
  // opened.
  EXPECT_EQ(open->conversation_id, std::optional<std::string>("c1"));
  // The buttons are numbered from 0: the browser first, then the checkout or conversation, then
  // copying the link.
  click(row + ".action.0");
  EXPECT_EQ(t.platform().opened_urls, std::vector<std::string>{p.url});
  click(row + ".action.2");
  EXPECT_EQ(t.platform().clipboard, p.url);

  // Leaving the row brings its status parts back.
  window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(900), gui::px(900)});
  t.run_until_parked();
  window->draw();
  EXPECT_FALSE(read().hovered_pull_request);
  EXPECT_NE(text(row).find("3/5"), std::string::npos);
}

TEST_F(PullRows, MenuOffersCheckoutAndConversationAndTheMiddleButtonANewTab) {
  auto p = pr(12, "Fix the login");
  // The checkout's name gives the menu its "Open fix" entry, and its space id is what that entry
  // opens.
  p.checkout = api::PullRequestCheckout{"s-web-fix", "fix"};
  show_row(p, {conversation("c1", "Login agent")});
  const std::string row = "pr-row." + p.url;
  click("context-menu-" + row, gui::MouseButton::Right);
  std::vector<std::string> order = {"Open in new tab", "Open fix", "Open Login agent", "Open in browser", "Copy link",
                                    "Copy branch name"};
  // Starts above the window, and each entry must lie lower than the one before. The loop thus
  // checks that all six are there and in this order.
  float y = -1;
  for (const auto& label : order) {
    SCOPED_TRACE(label);
    auto b = window->bounds_of("menu-row-" + label);
    ASSERT_TRUE(b);
    EXPECT_GT(b->origin.y.value, y);
    y = b->origin.y.value;
  }
  // Closes the menu, so that the later right click opens a new one.
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  // The page of the request in the worktree keeps the repository space's row selected.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.open_target = state::page::PullRequest{"s-web-fix", 12}; });
  // The row belongs to "s-web" but the open page names "s-web-fix", the space of the request's
  // checkout. Either space together with the number 12 selects the row.
  EXPECT_TRUE(pull_request_row_selected(read(), p, "s-web"));
  // The number alone is not enough: the same request drawn under another space stays unselected.
  EXPECT_FALSE(pull_request_row_selected(read(), p, "s-api"));
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.open_target = state::page::PullRequest{"s-web", 13}; });
  // Here the space fits but the number is 13 instead of 12, so the row is not selected.
  EXPECT_FALSE(pull_request_row_selected(read(), p, "s-web"));

  click("context-menu-" + row, gui::MouseButton::Right);
  events.clear();
  click("menu-row-Open fix");
  ASSERT_FALSE(events.empty());
  auto* open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  // The entry leads to the worktree's own space, not to the repository's "s-web".
  EXPECT_EQ(open->space_id, "s-web-fix");

  events.clear();
  window->draw();
  window->simulate_mouse_down(window->center_of(row), gui::MouseButton::Middle);
  window->simulate_mouse_up(window->center_of(row), gui::MouseButton::Middle);
  t.run_until_parked();
  // Exactly one event: the middle button must not send a plain open as well.
  ASSERT_EQ(events.size(), 1u);
  auto* again = std::get_if<OpenTargetAgain>(&events[0]);
  ASSERT_NE(again, nullptr);
  // The new tab's target names the repository's space "s-web", even though the request is checked
  // out in "s-web-fix".
  EXPECT_EQ(again->target, SidebarTarget(state::page::PullRequest{"s-web", 12}));
}

}  // namespace
