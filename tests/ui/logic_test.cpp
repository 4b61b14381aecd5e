// The words of agents and forges: status texts, labels, waiting texts, wording sets, addresses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/agent_status.h"
#include "state/forge_wording.h"
#include "views/ui/page_link.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"
#include "views/ui/icons.h"

namespace {

using namespace agent_status;

// Starts each case with an open terminal, because a closed one alone can change the status: the
// case that closes it while the agent is working expects "Stopped".
api::ConversationSummary live(api::AgentActivity a) {
  api::ConversationSummary c;
  c.activity = a;
  c.terminal_open = true;
  return c;
}

// Several cases set two competing facts to pin which one wins: ended beats lost, lost beats a
// closed terminal, and a closed terminal beats the working activity.
TEST(AgentStatus, DecisionOrder) {
  // A fixed clock in milliseconds keeps the waiting texts exact. The queued case began 185'000 ms
  // earlier, which is 185 s and reads "3 min"; a start 9000 ms in the future reads "0s" rather
  // than a negative time.
  constexpr std::int64_t now = 1'000'000'000;
  struct Case {
    const char* what;
    std::function<void(api::ConversationSummary&)> set;
    const char* want;
  } cases[] = {
      {"ended and lost", [](auto& c) { c.ended = api::ConversationEnded{1, std::nullopt}; c.lost_at = 5; }, "Ended"},
      {"exit code", [](auto& c) { c.ended = api::ConversationEnded{1, -3}; }, "Ended (exit -3)"},
      {"lost", [](auto& c) { c.lost_at = 5; }, "Lost: it stopped reporting"},
      {"lost with its terminal closed", [](auto& c) { c.lost_at = 5; c.terminal_open = false; }, "Lost: it stopped reporting"},
      {"terminal closed while working", [](auto& c) { c.activity = api::AgentActivity::Working; c.terminal_open = false; }, "Stopped"},
      {"queued", [](auto& c) { c.waiting = api::AgentWaiting{api::WaitingKind::Queued, "make release", 2, now - 185'000}; },
       "Waiting for a build slot: make release (2nd in line, 3 min)"},
      {"background, since in the future", [](auto& c) { c.waiting = api::AgentWaiting{api::WaitingKind::Background, "npm test", {}, now + 9000}; },
       "Running in background: npm test (0s)"},
      {"other waiting falls through to done",
       [](auto& c) {
         // A wait of kind Other contributes no text, so the steps decide. Both are done and the
         // summary isn't marked seen, which gives "Done, not seen yet"; with seen set or one step
         // open, the cases below expect "Idle".
         c.waiting = api::AgentWaiting{api::WaitingKind::Other, "x", {}, 0};
         c.steps = {{"a", true, false}, {"b", true, false}};
       },
       "Done, not seen yet"},
      {"done but seen", [](auto& c) { c.steps = {{"a", true, false}}; c.seen = true; }, "Idle"},
      {"a step not done", [](auto& c) { c.steps = {{"a", true, false}, {"b", false, true}}; }, "Idle"},
      {"working detail", [](auto& c) { c.activity = api::AgentActivity::Working; c.last_action = "  Editing\n\tsrc/main.cpp  "; },
       "Working: Editing src/main.cpp"},
      {"blank detail", [](auto& c) { c.activity = api::AgentActivity::Working; c.last_action = " \n "; }, "Working"},
      {"blocked", [](auto& c) { c.activity = api::AgentActivity::Blocked; }, "Needs you"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh summary per case keeps the fields set by one case from leaking into the next.
    auto c = live(api::AgentActivity::Idle);
    k.set(c);
    EXPECT_EQ(text(input_for(c), now), k.want);
  }
}

// The limit is 80 characters with the ellipsis counted: 80 pass unchanged, while 81 become 79 plus
// the ellipsis.
TEST(AgentStatus, DetailIsCutByCharactersNotBytes) {
  std::string eighty(80, 'a'), eighty_one(81, 'a');
  EXPECT_EQ(shorten_detail(eighty), eighty);
  EXPECT_EQ(shorten_detail(eighty_one), std::string(79, 'a') + "\u2026");
  // Eighty two-byte characters take 160 bytes, so a limit counted in bytes would cut this text.
  std::string two_byte;
  for (int i = 0; i < 80; ++i) two_byte += "\u00e9";
  EXPECT_EQ(shorten_detail(two_byte), two_byte);
  // Spaces before the cut are trimmed.
  EXPECT_EQ(shorten_detail(std::string(78, 'a') + "   bbbb"), std::string(78, 'a') + "\u2026");
}

TEST(WaitingText, ElapsedAndOrdinals) {
  // Units are rounded down and a zero remainder is dropped: 3599 s is still "59 min", 3600 s is
  // "1h" without minutes, and 7260 s is "2h 1 min".
  struct E {
    std::int64_t s;
    const char* want;
  } elapsed[] = {{59, "59s"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1h"}, {3660, "1h 1 min"}, {7260, "2h 1 min"}};
  for (auto e : elapsed) EXPECT_EQ(fmt_text::elapsed(e.s), e.want);
  // The last digit picks the suffix except when the number ends in 11, 12 or 13, hence "21st" but
  // "11th" and "111th".
  struct O {
    std::uint32_t n;
    const char* want;
  } ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
                  {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {111, "111th"}};
  for (auto o : ordinals) EXPECT_EQ(fmt_text::ordinal(o.n), o.want);
  // A queued wait without a position reads as first in line, and 1499 ms is rounded down to 1 s.
  api::AgentWaiting w{api::WaitingKind::Queued, "make", std::nullopt, 0};
  EXPECT_EQ(fmt_text::elapsed_since(w, 1499), "Waiting for a build slot: make (1st in line, 1s)");
  // A clock far past the hub's saturates instead of overflowing.
  w.since = std::numeric_limits<std::int64_t>::min();
  // The true difference doesn't fit in 64 signed bits. Only the presence of an hours part is
  // checked, not the exact figure; a negative or wrapped result clamped to "0s" would fail.
  EXPECT_NE(fmt_text::elapsed_since(w, std::numeric_limits<std::int64_t>::max()).find("h "), std::string::npos);
}

TEST(AgentLabel, FromSeat) {
  using agent_tool::name_or_agent;
  // A bare known tool gives its display name alone. Once there is a colon the whole seat is
  // appended, even when nothing follows it.
  EXPECT_EQ(name_or_agent("claude", std::nullopt), "Claude Code");
  EXPECT_EQ(name_or_agent("claude:work", std::nullopt), "Claude Code \u00b7 claude:work");
  EXPECT_EQ(name_or_agent("claude:", std::nullopt), "Claude Code \u00b7 claude:");
  // The lookup is case-sensitive, and an unknown seat is returned as it stands.
  EXPECT_EQ(name_or_agent("CLAUDE", std::nullopt), "CLAUDE");
  // An empty seat still counts as given and stays empty. Only a missing one falls back to the
  // second argument, and "Agent" appears when both are missing.
  EXPECT_EQ(name_or_agent("", std::nullopt), "");
  EXPECT_EQ(name_or_agent(std::nullopt, "codex"), "Codex");
  EXPECT_EQ(name_or_agent(std::nullopt, std::nullopt), "Agent");
  auto e = agent_tool::lookup("gemini");
  EXPECT_EQ(e.name, "Gemini CLI");
  EXPECT_EQ(e.seat, "Active seat");
  EXPECT_EQ(agent_tool::lookup("amp:me").seat, "me");
  // The doubled colon ends up in neither part: the tool is "claude" and the seat is "work".
  EXPECT_EQ(agent_tool::lookup("claude::work").seat, "work");
  EXPECT_EQ(agent_tool::lookup("claude::work").tool, "claude");
}

// Counts of zero leave out their part together with its separator, so all zeros give an empty
// tooltip. The verb follows the count: "1 needs you" but "2 need you".
TEST(AgentMarker, Tooltip) {
  EXPECT_EQ(ui::agent_marker_tooltip(2, 1, 0, 3), "2 need you \u00b7 1 working \u00b7 3 done");
  EXPECT_EQ(ui::agent_marker_tooltip(1, 0, 0, 0), "1 needs you");
  EXPECT_EQ(ui::agent_marker_tooltip(0, 5, 0, 0), "5 working");
  EXPECT_EQ(ui::agent_marker_tooltip(0, 0, 0, 0), "");
}

TEST(ReviewWording, ByForgesAndMode) {
  // Builds one group per forge and keeps duplicates, with only the forge set, as the wording is
  // chosen from that field.
  auto groups = [](std::initializer_list<api::Forge> fs) {
    std::vector<api::PullRequestGroup> g;
    for (auto f : fs) {
      api::PullRequestGroup one;
      one.forge = f;
      g.push_back(one);
    }
    return g;
  };
  using review_wording::for_forges;
  // With no groups the wording falls back to GitHub's. Two GitLab groups still count as a single
  // forge; only a real mix gets the combined wording, with "#" as its prefix.
  EXPECT_EQ(for_forges({}, false), review_wording::kGitHub);
  EXPECT_EQ(for_forges(groups({api::Forge::GitLab, api::Forge::GitLab}), false), review_wording::kGitLab);
  auto mixed = for_forges(groups({api::Forge::GitLab, api::Forge::GitHub}), false);
  EXPECT_EQ(mixed.title_plural, "Pull & merge requests");
  EXPECT_EQ(mixed.short_plural, "PRs/MRs");
  EXPECT_EQ(mixed.number_prefix, "#");
  auto studio_none = for_forges({}, true);
  EXPECT_EQ(studio_none.title, "Update to review");
  EXPECT_EQ(studio_none.number_prefix, "#");
  // Studio mode replaces the titles but the number prefix still follows the forge, so GitLab alone
  // keeps "!".
  EXPECT_EQ(for_forges(groups({api::Forge::GitLab}), true).number_prefix, "!");
}

TEST(ForgeAddress, GitLabAndHosts) {
  // Either the host's name or the "/-/merge_requests/" path marks a GitLab address; "gitlab" as an
  // ordinary path segment does not. Hosts come back in lower case, and the scheme may be absent.
  struct Case {
    const char* url;
    bool gitlab;
    const char* host;
  } cases[] = {
      {"https://example.org/team/app/-/merge_requests/4", true, "example.org"},
      {"https://GitLab.Example.com/a/b", true, "gitlab.example.com"},
      {"https://example.com/gitlab/repo", false, "example.com"},
      {"example.com/a/b", false, "example.com"},
      {"https://github.com/a/b/pull/1", false, "github.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(forge::is_gitlab_url(c.url), c.gitlab);
    EXPECT_EQ(forge::host_of(c.url), c.host);
  }
  // The host must be github.com itself or end in it after a dot. Matching a bare prefix or suffix
  // would let the last two hosts through.
  EXPECT_TRUE(forge::is_github_host("github.com"));
  EXPECT_TRUE(forge::is_github_host("gist.github.com"));
  EXPECT_FALSE(forge::is_github_host("github.com.evil.net"));
  EXPECT_FALSE(forge::is_github_host("notgithub.com"));
}

TEST(CheckRun, FromAddress) {
  using checks::CheckRunRef;
  // A run number that can't be read gives no reference at all, while an unreadable job only drops
  // the job. The number 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer
  // holds, so it is refused rather than wrapped.
  struct Case {
    const char* url;
    std::optional<CheckRunRef> want;
  } cases[] = {
      {"https://github.com/o/r/actions/runs/123/job/456", CheckRunRef{123, 456}},
      {"https://github.com/o/r/actions/runs/123/jobs/7?pr=1", CheckRunRef{123, 7}},
      {"https://github.com/o/r/actions/runs/123?check_suite_focus=true", CheckRunRef{123, std::nullopt}},
      {"https://github.com/o/r/actions/runs/+5", CheckRunRef{5, std::nullopt}},
      {"https://github.com/o/r/actions/runs/123/attempts/2", CheckRunRef{123, std::nullopt}},
      {"https://github.com/o/r/actions/runs/123/job/x", CheckRunRef{123, std::nullopt}},
      {"https://github.com/o/r/actions/runs/-5", std::nullopt},
      {"https://github.com/o/r/actions/runs/", std::nullopt},
      {"https://github.com/o/r/actions/runs/18446744073709551616", std::nullopt},
      {"https://github.com/o/r/pull/3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(checks::run_id_from_url(c.url), c.want);
  }
}

TEST(PageTitle, ByKindAndMode) {
  using namespace state::saved;
  // A document is titled by its last path segment, and an empty segment, as in "a/b/", gives
  // "Brain". List names are case-sensitive, so "Pulls" gets the general "Documents". The pull
  // request number is the largest unsigned 32-bit value, which would print as negative if it
  // passed through a signed int.
  struct Case {
    state::SavedPage page;
    const char* dev;
    const char* studio;
  } cases[] = {
      {Home{}, "Home", "Home"},
      {Doc{"a/b/c.md"}, "c.md", "c.md"},
      {Doc{"a/b/"}, "Brain", "Brain"},
      {Doc{""}, "Brain", "Brain"},
      {List{"pulls"}, "Pull & merge requests", "Updates to review"},
      {List{"Pulls"}, "Documents", "Documents"},
      {List{"agents"}, "Agents", "Agents"},
      {Issue{"ENG-12"}, "ENG-12", "ENG-12"},
      {PullRequest{"s", 4294967295u}, "#4294967295", "#4294967295"},
      {Folder{"f"}, "Document", "Document"},
      {Document{"d"}, "Document", "Document"},
      {Issues{"v"}, "Issues", "Requests"},
      {Pipeline{}, "Shipping", "Progress"},
      {AppSettings{"x"}, "Settings", "Settings"},
      {Settings{"w"}, "Workspace settings", "Workspace settings"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_link::title(c.page, false), c.dev);
    EXPECT_EQ(page_link::title(c.page, true), c.studio);
  }
  // A label carried by the drag wins; without one the ghost shows the page's own title.
  EXPECT_EQ(page_link::PageGhost::from_drag({Issue{"A-1"}, std::string("Mine")}).label.view(), "Mine");
  EXPECT_EQ(page_link::PageGhost::from_drag({Issue{"A-1"}, std::nullopt}).label.view(), "A-1");
}

TEST(SortedRefs, TotalOrderAndStable) {
  struct Row {
    double key;
    int tag;
  };
  // NaN compares false with everything, so sorting with plain "<" would break the ordering a
  // standard sort requires. The sort has to place NaN by its sign instead.
  double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Row> rows{{3.0, 0}, {-0.0, 1}, {+0.0, 2}, {1.0, 3}, {nan, 4}, {-nan, 5}, {1.0, 6}, {-INFINITY, 7}};
  auto refs = rows::sorted_refs(rows, [](const Row& r) { return r.key; });
  std::vector<int> tags;
  // The results point into rows, which must therefore outlive them and stay unmodified.
  for (auto* r : refs) tags.push_back(r->tag);
  // By tag: negative NaN (5), minus infinity (7), -0.0 (1) before +0.0 (2), the two 1.0 rows in
  // input order (3, 6), 3.0 (0), then positive NaN (4).
  EXPECT_EQ(tags, (std::vector<int>{5, 7, 1, 2, 3, 6, 0, 4}));
  EXPECT_TRUE(rows::sorted_refs(std::vector<Row>{}, [](const Row& r) { return r.key; }).empty());
}

TEST(ProgressRing, ArcSegments) {
  // No arc is drawn for an empty total, nor once the count reaches or passes it. Progress as small
  // as 1 of 1000 still gets one segment so that it shows, and half gives 24.
  EXPECT_EQ(ui::progress_arc_segments(0, 0), 0u);
  EXPECT_EQ(ui::progress_arc_segments(3, 3), 0u);
  EXPECT_EQ(ui::progress_arc_segments(5, 3), 0u);
  EXPECT_EQ(ui::progress_arc_segments(1, 1000), 1u);
  EXPECT_EQ(ui::progress_arc_segments(1, 2), 24u);
  EXPECT_FLOAT_EQ(ui::flash_alpha(0), 0.22f);
  EXPECT_FLOAT_EQ(ui::flash_alpha(1), 0);
}

TEST(Avatar, Initial) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {{"  alpha ", "A"}, {"", "W"}, {"   ", "W"}, {"\u00e9clair", "\u00c9"}, {"\u00dfeta", "SS"}, {"1st", "1"}};
  for (auto c : cases) EXPECT_EQ(entity_icon::initial(c.name), c.want) << c.name;
}

}  // namespace
