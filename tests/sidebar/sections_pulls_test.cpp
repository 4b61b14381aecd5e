// The pull-request section as the user meets it: buckets and their folds, the page row's count,
// the by-space tree with shared branches, the refresh button, and a pull request's detail rows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "view_support.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/sidebar/pulls_section.h"

namespace {

using sidebar_view_test::hub;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string pr_json(int number, const std::string& status, bool mine, bool requested, const std::string& branch,
                    const std::string& extra = "", std::int64_t age_ms = 60'000) {
  return R"({"number": )" + std::to_string(number) + R"(, "title": "PR )" + std::to_string(number) +
         R"(", "url": "https://github.com/o/web/pull/)" + std::to_string(number) + R"(", "status": ")" + status +
         R"(", "branch": ")" + branch + R"(", "baseBranch": "main", "updatedAt": )" + std::to_string(now_ms() - age_ms) +
         R"(, "mine": )" + (mine ? "true" : "false") + R"(, "reviewRequested": )" + (requested ? "true" : "false") +
         R"(, "failingChecks": [], "reviews": [])" + extra + "}";
}

std::string group_json(const std::string& space, const std::vector<std::string>& prs, const std::string& extra = "") {
  std::string list;
  for (const auto& p : prs) list += (list.empty() ? "" : ",") + p;
  return R"({"spaceId": ")" + space + R"(", "pullRequests": [)" + list + R"(], "error": null, "refreshedAt": )" +
         std::to_string(now_ms() - 120'000) + R"(, "forge": "github")" + extra + "}";
}

class PullsSection : public sidebar_view_test::SidebarViewTest {
 protected:
  void serve(const std::string& groups, const std::string& path = "/api/pull-requests", const std::string& method = "GET",
             int delay = 0) {
    hub().add_route(R"({"method": ")" + method + R"(", "path": ")" + path + R"(", "delayMs": )" + std::to_string(delay) +
                    R"(, "body": [)" + groups + "]}");
  }
  void open_tab() {
    with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.content_tab = 2; });
    draw();
  }
  // Shows one open pull request with `details`, unfolded; its url.
  std::string unfold_pull(const std::string& details) {
    serve(group_json("s-web", {pr_json(1, "open", false, true, "a", details)}));
    start();
    open_tab();
    const std::string url = "https://github.com/o/web/pull/1";
    with_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      s.folded.insert("open:pulls.pr." + url);
      c.notify();
    });
    draw();
    return url;
  }
  // The painted text without the line breaks of a wrapped line.
  std::string text(std::string_view id) {
    std::string out = scene_text(*window, id);
    std::erase(out, '\n');
    return out;
  }
  // Runs the app until `done` holds (hub answers come from another process), at most 3 s.
  void wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      t.run_until_parked();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    draw();
  }
  std::size_t seen(const std::string& method, const std::string& path) {
    std::size_t n = 0;
    json::Value log = hub().requests();
    if (!log.is_array()) return 0;
    for (const auto& r : log.as_array()) {
      const json::Value* m = r.find("method");
      const json::Value* p = r.find("path");
      if (m && p && m->as_string() == method && p->as_string() == path) ++n;
    }
    return n;
  }
};

TEST_F(PullsSection, BucketsOpenOrClosedAtFirstAndThePageRowCountsWhatNeedsYou) {
  serve(group_json("s-web", {pr_json(1, "open", false, true, "a"),                                       // review
                             pr_json(2, "open", true, false, "b", R"(, "reviewDecision": "approved")"),  // ready
                             pr_json(3, "open", true, false, "c"),                                       // waiting
                             pr_json(4, "open", false, false, "d"),                                      // others
                             pr_json(5, "merged", false, false, "e")}));                                 // merged
  start();
  open_tab();
  EXPECT_TRUE(shown("pulls-group.pulls.action.review"));
  EXPECT_TRUE(shown("pr-row.https://github.com/o/web/pull/1"));
  EXPECT_NE(text("tab-page-Pull requests").find("2"), std::string::npos);  // review + ready, not waiting
  EXPECT_EQ(text("tab-Pull requests"), "2");                                // the tab strip counts the same
  // Others and merged start folded; opening one stores "open:" and its key, folding again drops it.
  const std::string merged = "pulls-group.open:pulls.action.merged";
  ASSERT_TRUE(shown(merged));
  EXPECT_FALSE(shown("pr-row.https://github.com/o/web/pull/5"));
  click(merged);
  EXPECT_TRUE(read().folded.count("open:pulls.action.merged"));
  EXPECT_TRUE(shown("pr-row.https://github.com/o/web/pull/5"));
  click(merged);
  EXPECT_FALSE(read().folded.count("open:pulls.action.merged"));
  // An open-at-first bucket folds under its own key.
  click("pulls-group.pulls.action.review");
  EXPECT_TRUE(read().folded.count("pulls.action.review"));
  EXPECT_FALSE(shown("pr-row.https://github.com/o/web/pull/1"));
}

TEST_F(PullsSection, EmptyAndLeftOutFeeds) {
  serve(group_json("s-web", {}));
  start();
  open_tab();
  EXPECT_TRUE(shown("pulls-empty"));
  EXPECT_EQ(text("pulls-empty"), no_spaces("No pull requests in this workspace's repositories."));
  EXPECT_EQ(text("tab-page-Pull requests"), no_spaces("Pull requests"));  // no count

  // Only closed and old merged ones: no empty line and no group either.
  hub().reset();
  serve(group_json("s-web", {pr_json(1, "closed", true, false, "a"), pr_json(2, "merged", true, false, "b", "", 8LL * 86'400'000)}));
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::pulls::refresh_all(s, false, c); });
  draw();
  EXPECT_FALSE(shown("pulls-empty"));
  EXPECT_FALSE(shown("pulls-group.pulls.action.merged"));
  EXPECT_FALSE(shown("pulls-group.open:pulls.action.merged"));
}

TEST_F(PullsSection, BySpaceGathersSharedBranchesAndShowsTheOpenCountWhileFolded) {
  serve(group_json("s-web", {pr_json(1, "open", true, false, "fix"), pr_json(2, "draft", true, false, "fix"),
                             pr_json(3, "open", true, false, "main"), pr_json(4, "merged", true, false, "old")}) +
        "," + group_json("s-api", {}, R"(, "error": "forge unreachable")"));
  start();
  open_tab();
  click("pulls-sort-by-space");
  EXPECT_TRUE(read().pulls_by_space);
  const std::string web = "pulls-group.pulls.group.s-web";
  ASSERT_TRUE(shown(web));
  EXPECT_TRUE(shown("pulls-group.pulls.branch.s-web.fix"));
  EXPECT_EQ(text("pulls-group.pulls.branch.s-web.fix"), "fix2");
  EXPECT_EQ(text(web), "web");  // no number while open
  // A space whose group failed and holds nothing still shows, with its error and no name prefix.
  EXPECT_TRUE(shown("pulls-group.pulls.group.s-api"));
  EXPECT_EQ(text("pulls-error.s-api"), no_spaces("could not refresh pull requests (forge unreachable)"));
  click(web);
  EXPECT_EQ(text(web), "web3");  // open and draft ones only

  click("pulls-sort-by-action");
  EXPECT_EQ(text("pulls-error.s-api"), no_spaces("api: could not refresh pull requests (forge unreachable)"));
}

TEST_F(PullsSection, RefreshRunsOnceAtATimeAndShowsItsFailure) {
  serve(group_json("s-web", {pr_json(1, "open", true, false, "a")}));
  start();
  open_tab();
  serve(group_json("s-web", {pr_json(1, "open", true, false, "a"), pr_json(2, "open", false, true, "b")}),
        "/api/pull-requests/refresh", "POST", 300);
  hub().control("DELETE", "/__fixture/requests");
  // A second click while the first refresh runs does nothing.
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    sidebar::pulls::refresh_all(s, true, c);
    sidebar::pulls::refresh_all(s, true, c);
  });
  wait_for([&] { return !read().pulls_refreshing; });
  EXPECT_EQ(seen("POST", "/api/pull-requests/refresh"), 1u);
  EXPECT_TRUE(shown("pr-row.https://github.com/o/web/pull/2"));
  EXPECT_EQ(text("tab-Pull requests"), "1");  // the tab strip counts the refreshed list at once

  hub().add_route(R"({"method": "POST", "path": "/api/pull-requests/refresh", "status": 502, "body": {"error": "forge down"}})");
  click("pulls-refresh");
  wait_for([&] { return !read().pulls_refreshing; });
  ASSERT_TRUE(shown("pulls-refresh-error"));
  EXPECT_NE(text("pulls-refresh-error").find(no_spaces("Could not refresh pull requests:")), std::string::npos);
  EXPECT_TRUE(shown("pr-row.https://github.com/o/web/pull/2"));  // the list stays
  // A silent reload that succeeds clears the error.
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::pulls::refresh_all(s, false, c); });
  draw();
  EXPECT_FALSE(shown("pulls-refresh-error"));
}

TEST_F(PullsSection, AScopeSwitchDropsTheRefreshAndClearsTheFlag) {
  serve(group_json("s-web", {pr_json(1, "open", true, false, "a")}));
  start();
  open_tab();
  hub().add_route(R"({"method": "POST", "path": "/api/pull-requests/refresh", "delayMs": 300, "status": 502, "body": {"error": "x"}})");
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    sidebar::pulls::refresh_all(s, true, c);
    s.show_all_workspaces(c);
  });
  wait_for([&] { return !read().pulls_refreshing; });
  EXPECT_FALSE(read().pulls_refreshing);
  EXPECT_FALSE(read().pulls_refresh_error.has_value());
}

TEST(PullsTooltip, RefreshTime) {
  std::vector<api::PullRequestGroup> groups(2);
  groups[0].refreshed_at = 1'000'000;
  groups[1].refreshed_at = 1'000'000 - 3 * 3'600'000;
  EXPECT_EQ(sidebar::pulls::refresh_tooltip(&groups, "merge requests", 1'000'000), "Refresh merge requests \u00b7 refreshed 3h ago");
  groups[0].refreshed_at = 1'000'000;
  groups[1].refreshed_at = 990'000;
  EXPECT_EQ(sidebar::pulls::refresh_tooltip(&groups, "pull requests", 1'000'000), "Refresh pull requests \u00b7 refreshed now");
  // Two months back the age is a date.
  const std::int64_t day = 86'400'000, now = 1'767'139'200'000;  // 2026-12-31
  groups[0].refreshed_at = now - 60 * day;
  groups[1].refreshed_at = now - 60 * day;
  const std::string long_ago = sidebar::pulls::refresh_tooltip(&groups, "pull requests", now);
  EXPECT_EQ(long_ago.rfind("Refresh pull requests \u00b7 refreshed on ", 0), 0u) << long_ago;
  EXPECT_EQ(long_ago.find(" ago"), std::string::npos) << long_ago;
  groups[1].refreshed_at.reset();
  EXPECT_EQ(sidebar::pulls::refresh_tooltip(&groups, "pull requests", 1'000'000), "Refresh pull requests");
}

TEST(PullDetails, OnlyWebAddressesOpenInTheBrowser) {
  struct Case {
    std::optional<std::string> url;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{"https://github.com/o/web/actions/runs/5", true}, {"http://ci.local/run/1", true},
                                         {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {std::nullopt, false}}) {
    api::FailingCheck check{"unit", c.url};
    EXPECT_EQ(sidebar::pulls::check_browser_url(check).has_value(), c.opens) << c.url.value_or("none");
  }
}

TEST(PullDetails, OrderOfChecksReviewsAgentsAndIssues) {
  api::PullRequestSummary pr;
  pr.url = "https://github.com/o/web/pull/9";
  pr.branch = "fix";
  pr.failing_checks = {{"unit", std::string("https://github.com/o/web/actions/runs/5")}, {"lint", std::nullopt}};
  pr.reviews = {{"cat", api::ReviewVerdict::Commented}, {"ann", api::ReviewVerdict::Approved},
                {"bob", api::ReviewVerdict::ChangesRequested}};
  pr.conversation_id = "c1";
  std::vector<api::ConversationSummary> conversations(3);
  conversations[0].id = "c1";
  conversations[1].id = "c2";
  conversations[1].archived = true;  // archived: never listed, though it opened it
  conversations[1].pull_requests = {{pr.url, 9}};
  conversations[2].id = "c3";
  api::IssueEntry linked, other, twice;
  linked.id = "i1";
  linked.links = {api::IssueLink{api::IssueBranchLink{"s-web-fix", "fix"}}};
  other.id = "i2";
  other.links = {api::IssueLink{api::IssueBranchLink{"s-elsewhere", "fix"}}};
  twice.id = "i3";
  twice.links = {api::IssueLink{api::IssuePrLink{"s-web", 9, pr.url}}, api::IssueLink{api::IssueBranchLink{"s-web", "fix"}}};

  sidebar::pulls::PullDetailContext ctx;
  ctx.conversations = &conversations;
  ctx.issues = {&linked, &other, &twice};
  sidebar::pulls::SpaceIdSet ids{"s-web", "s-web-fix"};
  auto items = sidebar::pulls::detail_items(pr, ids, ctx);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(std::get<const api::FailingCheck*>(items[0])->name, "unit");
  EXPECT_EQ(std::get<const api::FailingCheck*>(items[1])->name, "lint");
  EXPECT_EQ(std::get<sidebar::pulls::ReviewDetail>(items[2]).author, "bob");
  EXPECT_EQ(std::get<sidebar::pulls::ReviewDetail>(items[3]).author, "ann");
  EXPECT_EQ(std::get<sidebar::pulls::ReviewDetail>(items[4]).author, "cat");
  EXPECT_EQ(std::get<const api::ConversationSummary*>(items[5])->id, "c1");
  EXPECT_EQ(std::get<const api::IssueEntry*>(items[6])->id, "i1");
  EXPECT_EQ(std::get<const api::IssueEntry*>(items[7])->id, "i3");  // two matching links, listed once

  // A conversation in the checkout space counts while that space is on the head branch.
  api::SpaceSummary checkout;
  checkout.id = "s-web-fix";
  checkout.git = api::GitInfo{};
  checkout.git->branch = "fix";
  ctx.spaces = {&checkout};
  conversations[2].space_id = "s-web-fix";
  pr.checkout = api::PullRequestCheckout{"s-web-fix", "fix"};
  auto agents = [&] {
    std::vector<std::string> out;
    for (const auto& d : sidebar::pulls::detail_items(pr, ids, ctx))
      if (const auto* const* c = std::get_if<const api::ConversationSummary*>(&d)) out.push_back((*c)->id);
    return out;
  };
  EXPECT_EQ(agents(), (std::vector<std::string>{"c1", "c3"}));
  checkout.git->branch = "main";
  EXPECT_EQ(agents(), (std::vector<std::string>{"c1"}));

  // An empty head branch links issues only through "pr" links.
  pr.branch.clear();
  items = sidebar::pulls::detail_items(pr, ids, ctx);
  EXPECT_EQ(std::get<const api::IssueEntry*>(items.back())->id, "i3");
  EXPECT_EQ(items.size(), 7u);
}


// The colour of the first glyph `c` painted inside the element `id`.
std::optional<gui::Rgba> glyph_color(gui::TestWindow& w, std::string_view id, char32_t c) {
  auto area = w.bounds_of(id);
  if (!area) return std::nullopt;
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    const float x = s.bounds.origin.x + s.bounds.size.width / 2, y = s.bounds.origin.y + s.bounds.size.height / 2;
    if (g && static_cast<char32_t>(g->glyph) == c && x >= area->origin.x.value && x < (area->origin.x + area->size.width).value &&
        y >= area->origin.y.value && y < (area->origin.y + area->size.height).value)
      return s.color;
  }
  return std::nullopt;
}

// A row's check count: failures as "N ✕" in the danger colour, else passed of all in the faint
// one; none once merged.
TEST_F(PullsSection, ARowCountsFailingChecksWithACross) {
  const std::string failing = R"(, "checks": "failing", "checkCounts": {"passed": 1, "failed": 2, "pending": 0})";
  const std::string pending = R"(, "checks": "pending", "checkCounts": {"passed": 3, "failed": 0, "pending": 2})";
  serve(group_json("s-web", {pr_json(1, "open", false, true, "a", failing), pr_json(2, "open", false, true, "b", pending),
                             pr_json(3, "merged", false, false, "c", failing)}));
  start();
  open_tab();
  click("pulls-group.open:pulls.action.merged");
  const std::string row = "pr-row.https://github.com/o/web/pull/";
  ASSERT_TRUE(shown(row + "1"));
  // The test text system paints a byte a glyph: the cross is its first byte, 0xE2.
  for (char32_t c : {U'2', U'\xE2'}) {
    auto danger = glyph_color(*window, row + "1", c);
    ASSERT_TRUE(danger) << int(c);
    EXPECT_TRUE(views_test::same_color(*danger, ui::pal().danger));
  }
  EXPECT_NE(text(row + "2").find("3/5"), std::string::npos) << text(row + "2");
  auto slash = glyph_color(*window, row + "2", U'/');
  ASSERT_TRUE(slash);
  EXPECT_TRUE(views_test::same_color(*slash, ui::pal().fg_faint));
  EXPECT_FALSE(glyph_color(*window, row + "2", U'\xE2'));
  ASSERT_TRUE(shown(row + "3"));
  EXPECT_FALSE(glyph_color(*window, row + "3", U'\xE2'));
  EXPECT_EQ(text(row + "3").find('2'), std::string::npos) << text(row + "3");
}

}  // namespace

namespace {

// An unfolded pull request's detail rows say what each is beside its title.
TEST_F(PullsSection, DetailRowsSayWhatEachIs) {
  const std::string details =
      R"(, "failingChecks": [{"name": "unit", "url": null}], "reviews": [{"author": "ann", "verdict": "changes-requested"}])";
  const std::string url = unfold_pull(details);
  ASSERT_TRUE(shown("pr-detail." + url + ".0"));
  EXPECT_TRUE(shown("pr-detail." + url + ".0.subtitle"));
  EXPECT_EQ(text("pr-detail." + url + ".0.subtitle"), "failing");
  EXPECT_EQ(text("pr-detail." + url + ".1.subtitle"), no_spaces("changes requested"));
  // A review leads to the pull request's page.
  click("pr-detail." + url + ".1");
  EXPECT_EQ(read().open_target, sidebar::SidebarTarget(state::page::PullRequest{"s-web", 1}));
}

// A right click on any detail row opens its menu; a review row has no entries of its own but the
// pull request's page, so its menu offers that page in a new tab.
TEST_F(PullsSection, EveryDetailRowOpensAMenu) {
  const std::string details =
      R"(, "failingChecks": [{"name": "unit", "url": "https://github.com/o/web/actions/runs/7"}], "reviews": [{"author": "ann", "verdict": "approved"}])";
  const std::string url = unfold_pull(details);
  struct Case {
    const char* row;
    std::vector<const char*> entries;
  };
  const Case cases[] = {{".0", {"Open in new tab", "Open in browser"}}, {".1", {"Open in new tab"}}};
  for (const Case& c : cases) {
    const std::string row = "pr-detail." + url + c.row;
    ASSERT_TRUE(shown(row)) << row;
    window->simulate_click("context-menu-" + row, gui::MouseButton::Right);
    t.run_until_parked();
    for (const char* entry : c.entries) EXPECT_TRUE(shown("menu-row-" + std::string(entry))) << row << ": " << entry;
    window->simulate_keystrokes("escape");
    t.run_until_parked();
  }
}

}  // namespace
