/*
 * Checks the app-tab state directly, with no window or app. The helpers build tabs and reduce a
 * list to its ids, so each normalize() test can compare order and survivors in one line.
 * Normalizing drops bad ids, cuts to fifty, brings pinned tabs forward and repairs the active id,
 * and the order of those steps shows in the results. The last test covers the debug line and its
 * printer, which stays silent on a repeat.
 */
#include "state/app/tabs.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using state::AppTab;
using state::AppTabs;

AppTab tab(std::string id, bool pinned = false, std::optional<std::string> name = std::nullopt) {
  AppTab t;
  t.id = std::move(id);
  t.pinned = pinned;
  t.name = std::move(name);
  return t;
}

std::vector<std::string> ids(const AppTabs& tabs) {
  std::vector<std::string> out;
  for (const auto& t : tabs.tabs) out.push_back(t.id);
  return out;
}

// The first tab with a repeated id wins, as the kept name "first" shows.
TEST(AppTabsNormalize, DropsEmptyAndRepeatedIds) {
  AppTabs tabs;
  tabs.tabs = {tab("a", false, "first"), tab(""), tab("b"), tab("a", false, "second")};
  tabs.active = "a";
  tabs.normalize();
  EXPECT_EQ(ids(tabs), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tabs.tabs[0].name, "first");
  EXPECT_EQ(tabs.active, "a");
}

TEST(AppTabsNormalize, CutsAtFiftyBeforePinnedTabsMoveToTheFront) {
  AppTabs sixty;
  for (int i = 0; i < 60; ++i) sixty.tabs.push_back(tab("t" + std::to_string(i)));
  sixty.normalize();
  ASSERT_EQ(sixty.tabs.size(), 50u);
  EXPECT_EQ(sixty.tabs.back().id, "t49");

  AppTabs mixed;
  for (int i = 0; i < 49; ++i) mixed.tabs.push_back(tab("u" + std::to_string(i)));
  mixed.tabs.push_back(tab("p1", true));
  // This is tab 51, so the cut removes it although it is pinned. Had pinned tabs moved first, p2
  // would have survived and u48 would have been lost.
  mixed.tabs.push_back(tab("p2", true));
  mixed.active = "gone";
  mixed.normalize();
  ASSERT_EQ(mixed.tabs.size(), 50u);
  EXPECT_EQ(mixed.tabs[0].id, "p1");
  EXPECT_EQ(mixed.tabs[1].id, "u0");
  EXPECT_EQ(mixed.tabs.back().id, "u48");
  EXPECT_EQ(mixed.active, "p1");  // an unknown active id becomes the first tab, a pinned one
}

// A name of nothing but blanks, the no-break space included, becomes no name at all. Of 25 closed
// tabs the last 20 stay, so c0 to c4 go and c5 leads.
TEST(AppTabsNormalize, TrimsNamesAndCutsClosedTabs) {
  AppTabs tabs;
  tabs.tabs = {tab("a", false, " \t\u00a0"), tab("b", false, "  work  "), tab("c", false, "")};
  for (int i = 0; i < 25; ++i) tabs.closed.push_back({tab("c" + std::to_string(i), false, " x "), std::uint64_t(i)});
  tabs.normalize();
  EXPECT_EQ(tabs.tabs[0].name, std::nullopt);
  EXPECT_EQ(tabs.tabs[1].name, "work");
  EXPECT_EQ(tabs.tabs[2].name, std::nullopt);
  ASSERT_EQ(tabs.closed.size(), 20u);
  EXPECT_EQ(tabs.closed.front().tab.id, "c5");
  EXPECT_EQ(tabs.closed.front().tab.name, "x");

  // With no tabs there is no first tab to fall back on, so the active id becomes empty.
  AppTabs empty;
  empty.active = "x";
  empty.normalize();
  EXPECT_EQ(empty.active, "");
}

TEST(AppTabsDebugLine, FormatsRoundedGeometryAndPrintsOnlyChanges) {
  state::app_tabs::StripGeometry g;
  g.tracked = 2;
  // Halves round away from zero: 10.5 prints as 11 and -0.5 as -1.
  g.list_left = 10.5f;
  g.list_right = 300.4f;
  g.scroll = -0.5f;
  g.max_scroll = 12;
  g.plus_left = 305.6f;
  g.plus_right = 329;
  EXPECT_EQ(state::app_tabs::format_debug_line("dragging=false", g),
            "app tabs: dragging=false tracked=2 list=[11..300] scroll=-1 max=12 last_tab_right=None plus=[306..329] gap=None");
  // The gap is taken before rounding: 305.6 - 290.2 = 15.4 prints as 15, while the rounded edges
  // would give 306 - 290 = 16.
  g.last_tab_right = 290.2f;
  EXPECT_EQ(state::app_tabs::format_debug_line("x", g),
            "app tabs: x tracked=2 list=[11..300] scroll=-1 max=12 last_tab_right=Some(290) plus=[306..329] gap=Some(15)");

  std::FILE* out = std::tmpfile();
  state::app_tabs::DebugLinePrinter printer;
  EXPECT_TRUE(printer.print("a", out));
  EXPECT_FALSE(printer.print("a", out));
  EXPECT_TRUE(printer.print("b", out));
  std::fclose(out);
}

}  // namespace
