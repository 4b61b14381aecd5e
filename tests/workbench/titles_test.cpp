/*
 * Checks the text and order of tabs and panes: which number, label and title each shows, how tabs
 * become rows, and how a move renumbers them. Tabs and panes are built from JSON helpers whose
 * extra argument appends raw fields, hence the leading commas in the test data. Without fields of
 * its own, a built tab or pane is labelled by its id, which is why expected labels read "t" or
 * "p".
 */
#include <gtest/gtest.h>

#include "records.h"
#include "state/workbench/titles.h"

using namespace wb_test;
using api::TabNaming;

namespace {

api::PaneSummary pane(const std::string& extra) {
  auto p = api::PaneSummary::from_json(pane_json("p", extra));
  EXPECT_TRUE(p);
  return *p;
}

TEST(TabTitles, TabShowsItsNumberOnlyUnderBothNamingForAgentOrToolLabels) {
  struct Case {
    std::string naming, source, pane_extra;
    int panes;
    bool shown;
  } cases[] = {
      {"both", "agent", "", 1, true},
      {"both", "number", "", 1, false},
      {"both", "name", ",\"tool\":\"claude\"", 1, true},
      {"both", "name", ",\"tool\":\"claude\"", 2, false},
      {"both", "name", "", 1, false},
      {"agent", "agent", "", 1, false},
      {"number", "agent", "", 1, false},
  };
  // Under "both", an agent label shows the number, while a name label shows it only when the tab's
  // single pane has a tool. With a second pane the same tab loses it. The label itself stays "t"
  // in every case.
  for (const Case& c : cases) {
    std::string panes = pane_json("a", c.pane_extra);
    if (c.panes == 2) panes += "," + pane_json("b");
    api::TabSummary t = tab(tab_json("t", 3, panes, leaf_json("a"),
                                     ",\"naming\":\"" + c.naming + "\",\"labelSource\":\"" + c.source + "\""));
    auto parts = tab_rows::tab_number_and_label(t);
    EXPECT_EQ(parts.number, c.shown ? std::optional<std::string>("3") : std::nullopt) << c.naming << " " << c.source;
    EXPECT_EQ(parts.label, "t");
  }
}

TEST(TabTitles, PaneTexts) {
  using P = tab_rows::PaneTitleParts;
  const std::string named = ",\"name\":\"mine\",\"title\":\"vim\"";
  // The parts are the primary text, the number and the secondary title. Number naming drops the
  // title, and only Both adds the pane's number.
  EXPECT_EQ(tab_rows::pane_number_and_label(pane(named), TabNaming::Agent), (P{"mine", std::nullopt, "vim"}));
  EXPECT_EQ(tab_rows::pane_number_and_label(pane(named), TabNaming::Number), (P{"mine", std::nullopt, std::nullopt}));
  EXPECT_EQ(tab_rows::pane_number_and_label(pane(named), TabNaming::Both), (P{"mine", "1", "vim"}));
  // Nothing of its own: the hub label, never a number.
  EXPECT_EQ(tab_rows::pane_number_and_label(pane(""), TabNaming::Both), (P{"p", std::nullopt, std::nullopt}));
  // A title is not used under number naming: the file name, else the hub label.
  EXPECT_EQ(tab_rows::pane_label(pane(",\"title\":\"vim\",\"file\":{\"name\":\"a.md\",\"path\":\"d/a.md\"}"),
                                 TabNaming::Number),
            "a.md");
  EXPECT_EQ(tab_rows::pane_number_and_label(pane(",\"title\":\"vim\""), TabNaming::Number).primary, "p");
}

TEST(TabTitles, RowTitleOfASinglePaneTab) {
  api::TabSummary t = tab(single_tab_json("t", 1, "", ",\"labelSource\":\"number\""));
  using tab_rows::RowTitle;
  namespace rt = tab_rows::row_title;
  // The cases remove one source at a time to pin the precedence: file path, conversation, tool,
  // then the fallback "F". The path "src/a" is used, not the file's name "a".
  EXPECT_EQ(tab_rows::tab_title_parts(t, pane(",\"file\":{\"name\":\"a\",\"path\":\"src/a\"},\"conversationId\":\"c\""), "F"),
            RowTitle(rt::Text{"src/a"}));
  EXPECT_EQ(tab_rows::tab_title_parts(t, pane(",\"conversationId\":\"c\""), "F"), RowTitle(rt::Conversation{"c"}));
  EXPECT_EQ(tab_rows::tab_title_parts(t, pane(",\"tool\":\"codex\""), "F"),
            RowTitle(rt::Text{"codex · started in terminal t"}));
  EXPECT_EQ(tab_rows::tab_title_parts(t, pane(""), "F"), RowTitle(rt::Text{"F"}));
}

TEST(TabTitles, RowsAreInNumberOrderAndSkipEmptyTabs) {
  // The tab without panes has number 0, so it would sort first if it were not skipped, although
  // its layout still names a leaf.
  std::vector<api::TabSummary> tabs = {
      tab(single_tab_json("c", 3)), tab(tab_json("empty", 0, "", leaf_json("x"))),
      tab(tab_json("a", 1, pane_json("a1") + "," + pane_json("a2"), leaf_json("a1"))), tab(single_tab_json("b", 2))};
  auto rows = tab_rows::rows(tabs);
  ASSERT_EQ(rows.size(), 3u);
  // std::get throws on another alternative, so these lines also check the row kind: Tab for two
  // panes, Pane for one.
  EXPECT_EQ(std::get<tab_rows::tab_row::Tab>(rows[0]).tab->id, "a");
  EXPECT_EQ(std::get<tab_rows::tab_row::Pane>(rows[1]).pane->id, "b-p");
  EXPECT_EQ(std::get<tab_rows::tab_row::Pane>(rows[2]).tab->id, "c");
}

TEST(TabTitles, MoveTabRenumbersAndRelabelsNumberedTabs) {
  auto numbered = [](const std::string& id, int n) {
    api::TabSummary t = tab(single_tab_json(id, n, "", ",\"labelSource\":\"number\""));
    t.label = std::to_string(n);
    return t;
  };
  // The list starts out of order, as 3, 1, 2. Moving t1 to index 5, past the end, puts it last:
  // t2, t3, t1 become 1, 2, 3, and t3's label turns from "3" to "2".
  std::vector<api::TabSummary> tabs = {numbered("t3", 3), numbered("t1", 1), tab(single_tab_json("t2", 2, "", ",\"labelSource\":\"agent\""))};
  tab_rows::move_tab(tabs, "t1", 5);
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].id, "t2");
  EXPECT_EQ(tabs[0].label, "t2");  // labelled by its agent: kept
  EXPECT_EQ(tabs[1].id, "t3");
  EXPECT_EQ(tabs[1].label, "2");
  EXPECT_EQ(tabs[2].number, 3u);

  // An unknown id must leave the order as it was.
  tab_rows::move_tab(tabs, "missing", 0);
  EXPECT_EQ(tabs[0].id, "t2");
}

}  // namespace
