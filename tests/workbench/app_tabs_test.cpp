/*
 * Checks the rules for app tabs and for the history of closed items on plain values, without a
 * window or a hub. The tab functions change an AppTabs in place and return whether anything
 * changed, so a false result is checked as carefully as a true one. Pinned tabs form a group at
 * the front, and moving, pinning and reopening all keep to it. ClosedHistory keeps entries and
 * marks side by side, and the marks decide which kind of item is reopened next.
 */
#include <gtest/gtest.h>

#include "bench.h"
#include "state/workbench/app_tabs.h"

using state::AppTab;
using state::AppTabs;
namespace app_tabs = state::app_tabs;

namespace {

// The first `pinned` ids are pinned, which keeps the pinned group in front. The first tab becomes
// active.
AppTabs set_of(std::initializer_list<const char*> ids, std::size_t pinned = 0) {
  AppTabs s;
  std::size_t i = 0;
  for (const char* id : ids) {
    AppTab t;
    t.id = id;
    t.pinned = i++ < pinned;
    s.tabs.push_back(t);
  }
  if (!s.tabs.empty()) s.active = s.tabs.front().id;
  return s;
}

// Joins the ids without a separator, which stays readable because the tests use one-letter ids.
std::string order(const AppTabs& s) {
  std::string out;
  for (const AppTab& t : s.tabs) out += t.id;
  return out;
}

TEST(AppTabs, CloseKeepsTheLastTabAndHandsTheFocusOn) {
  AppTabs one = set_of({"a"});
  EXPECT_FALSE(app_tabs::close(one, "a"));
  EXPECT_EQ(order(one), "a");

  AppTabs s = set_of({"a", "b"});
  // The active tab is last, so the focus goes to the one before it; in the next case it is first
  // and the one after it takes over.
  s.active = "b";
  EXPECT_TRUE(app_tabs::close(s, "b"));
  EXPECT_EQ(s.active, "a");
  s = set_of({"a", "b"});
  EXPECT_TRUE(app_tabs::close(s, "a"));
  EXPECT_EQ(s.active, "b");
  EXPECT_FALSE(app_tabs::close(s, "zz"));
}

TEST(AppTabs, ClosedListKeepsTheNewestTwenty) {
  AppTabs s;
  // One tab more than is closed, because the last one left cannot be closed. The 21 closes t0 to
  // t20 overflow the list by one, and t0 drops out.
  for (int i = 0; i < 22; ++i) s.tabs.push_back(AppTab{"t" + std::to_string(i), {}, "", false, std::nullopt});
  s.active = "t0";
  for (int i = 0; i < 21; ++i) ASSERT_TRUE(app_tabs::close(s, "t" + std::to_string(i)));
  ASSERT_EQ(s.closed.size(), 20u);
  EXPECT_EQ(s.closed.front().tab.id, "t1");
  EXPECT_EQ(s.closed.back().tab.id, "t20");
}

TEST(AppTabs, ReopenPlacesTheTabInItsGroup) {
  struct Case {
    AppTabs set;
    AppTab closed;
    std::uint64_t index;
    std::size_t expected;
  };
  auto pinned_tab = AppTab{"x", {}, "", true, std::nullopt};
  auto plain_tab = AppTab{"x", {}, "", false, std::nullopt};
  // The saved index is limited to the tab's group. Pinned with index 4 among two pinned tabs lands
  // at 2, unpinned with index 0 behind three pinned tabs at 3, and index 9 in a row of five at the
  // end, 5.
  Case cases[] = {
      {set_of({"a", "b", "c"}, 2), pinned_tab, 4, 2},
      {set_of({"a", "b", "c", "d"}, 3), plain_tab, 0, 3},
      {set_of({"a", "b", "c", "d", "e"}), plain_tab, 9, 5},
  };
  for (Case& c : cases) {
    c.set.closed.push_back({c.closed, c.index});
    ASSERT_TRUE(app_tabs::reopen_last(c.set));
    EXPECT_EQ(c.set.tabs[c.expected].id, "x") << order(c.set);
    EXPECT_EQ(c.set.active, "x");
  }
}

TEST(AppTabs, ReopenRefusesAtFiftyTabs) {
  AppTabs s;
  for (int i = 0; i < 50; ++i) s.tabs.push_back(AppTab{"t" + std::to_string(i), {}, "", false, std::nullopt});
  s.closed.push_back({AppTab{"x", {}, "", false, std::nullopt}, 0});
  EXPECT_FALSE(app_tabs::reopen_last(s));
  // A refused reopen keeps its entry, so it works once there is room at 49 tabs.
  EXPECT_EQ(s.closed.size(), 1u);
  s.tabs.pop_back();
  EXPECT_TRUE(app_tabs::reopen_last(s));
}

TEST(AppTabs, MovePinCycleRenameAndCloseOthers) {
  AppTabs s = set_of({"a", "b", "c", "d"}, 2);
  EXPECT_TRUE(app_tabs::move_tab(s, "a", 100));  // the last pinned
  EXPECT_EQ(order(s), "bacd");
  EXPECT_TRUE(app_tabs::move_tab(s, "d", 0));  // the first unpinned
  EXPECT_EQ(order(s), "badc");
  // d is already at index 2, so nothing changes.
  EXPECT_FALSE(app_tabs::move_tab(s, "d", 2));

  EXPECT_TRUE(app_tabs::set_pinned(s, "c", true));
  // A newly pinned tab goes to the end of the pinned group: c moves from fourth to third.
  EXPECT_EQ(order(s), "bacd");
  EXPECT_FALSE(app_tabs::set_pinned(s, "c", true));

  s.active = "b";
  // b is first, so one step back wraps round to the last tab.
  EXPECT_TRUE(app_tabs::cycle(s, -1));
  EXPECT_EQ(s.active, "d");
  // An active id that is not in the set makes a step forward start at the first tab.
  s.active = "none";
  EXPECT_TRUE(app_tabs::cycle(s, 1));
  EXPECT_EQ(s.active, "a");

  EXPECT_TRUE(app_tabs::rename(s, "d", "  build  "));
  EXPECT_EQ(s.tabs[3].name, "build");
  EXPECT_FALSE(app_tabs::rename(s, "d", "build"));
  // The no-break space is trimmed too; a name that becomes empty is removed.
  EXPECT_TRUE(app_tabs::rename(s, "d", "\u00a0 "));
  EXPECT_EQ(s.tabs[3].name, std::nullopt);
  EXPECT_FALSE(app_tabs::rename(s, "d", " "));

  AppTabs o = set_of({"p", "a", "b", "c"}, 1);
  // The pinned p stays, so only a and c are closed.
  EXPECT_EQ(app_tabs::close_others(o, "b"), 2u);
  EXPECT_EQ(order(o), "pb");
  EXPECT_EQ(o.active, "b");
  EXPECT_EQ(o.closed.back().tab.id, "c");
}

state::ClosedEntry tab_entry(const std::string& label) { return state::closed::Tab{label, json::Value()}; }

TEST(ClosedHistory, KeepsFiftyAndWritesTheNewestTwenty) {
  app_tabs::ClosedHistory h;
  // 51 records push out e0. The newest twenty of e1 to e50 begin at e31.
  for (int i = 0; i < 51; ++i) h.record(tab_entry("e" + std::to_string(i)));
  EXPECT_EQ(h.entries().size(), 50u);
  EXPECT_EQ(app_tabs::label_of(h.entries().front()), "e1");
  auto session = h.session_entries();
  ASSERT_EQ(session.size(), 20u);
  EXPECT_EQ(app_tabs::label_of(session.front()), "e31");
}

TEST(ClosedHistory, ReopenChoosesByTheLastCloseMark) {
  using R = app_tabs::ClosedHistory::Reopen;
  app_tabs::ClosedHistory h;
  EXPECT_EQ(h.choose_reopen(), R::AppTab);  // nothing at all: the app tabs
  h.record(tab_entry("a"));
  h.mark_app_tabs_closed();
  // Each choice uses up the newest mark: first the app tab's, then the one left by recording "a".
  EXPECT_EQ(h.choose_reopen(), R::AppTab);
  EXPECT_EQ(h.choose_reopen(), R::Closed);
  EXPECT_EQ(h.choose_reopen(), R::Closed);  // no mark left, but an entry
  auto e = h.take_newest();
  ASSERT_TRUE(e);
  h.put_back(*e);  // a failed reopen: back at the newest end, no mark
  EXPECT_TRUE(h.marks().empty());
  EXPECT_EQ(h.entries().size(), 1u);
}

TEST(ClosedHistory, FinishingAReopen) {
  using K = app_tabs::ReopenStep::Kind;
  app_tabs::ClosedHistory h;
  h.record(tab_entry("older"));
  api::Failure gone(api::ApiError::refused(404, "gone"));
  auto step = app_tabs::finish_reopen(h, tab_entry("Fix login"), &gone);
  EXPECT_EQ(step.kind, K::Gone);
  EXPECT_EQ(step.notice, "\u201cFix login\u201d is gone; reopening the one before it");
  EXPECT_EQ(h.entries().size(), 1u);  // dropped for good; the caller reopens "older" next

  // A 404 drops the entry, while another refusal such as 409 puts it back at the newest end for a
  // later try.
  api::Failure busy(api::ApiError::refused(409, "Space is archived"));
  step = app_tabs::finish_reopen(h, tab_entry("Fix login"), &busy);
  EXPECT_EQ(step.kind, K::Failed);
  EXPECT_EQ(step.notice, "Not reopened: Space is archived");
  ASSERT_EQ(h.entries().size(), 2u);
  EXPECT_EQ(app_tabs::label_of(h.entries().back()), "Fix login");
  EXPECT_EQ(app_tabs::finish_reopen(h, tab_entry("x"), nullptr).kind, K::Reopened);
}

}  // namespace
