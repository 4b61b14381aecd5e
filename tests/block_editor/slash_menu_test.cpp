/*
 * Checks how the query after a trigger character is found, how dates are formed across month ends,
 * and how the list of recent choices is kept. Positions are byte offsets, and the recent list
 * outlives a single call, so its test clears it first.
 */
#include <gtest/gtest.h>

#include "state/block_editor/slash_menu.h"

using namespace slash_menu;

TEST(SlashMenu, FindQuery) {
  auto q = [](std::string_view text, char trigger = '/') { return find_query(text, text.size(), trigger); };
  EXPECT_EQ(q("hello /hea"), (SlashQuery{6, "hea"}));
  EXPECT_EQ(q("/"), (SlashQuery{0, ""}));
  EXPECT_FALSE(q("hello/hea"));
  EXPECT_FALSE(q("hello /he a"));
  EXPECT_FALSE(q("no trigger"));
  EXPECT_EQ(q("see @doc", '@'), (SlashQuery{4, "doc"}));
  // The no-break space takes two bytes in UTF-8, so the trigger is at 3.
  EXPECT_EQ(q("a\u00a0/x"), (SlashQuery{3, "x"}));  // a no-break space before the trigger counts
  EXPECT_FALSE(q("/" + std::string(41, 'x')));
  // Forty characters is the longest query accepted.
  EXPECT_TRUE(q("/" + std::string(40, 'x')));
  std::string multi = "/é";
  EXPECT_FALSE(find_query(multi, 2, '/'));  // inside the two bytes of é
  EXPECT_FALSE(find_query(multi, 9, '/'));  // past the end
  EXPECT_EQ(find_query(multi, 3, '/'), (SlashQuery{0, "é"}));
}

TEST(SlashMenu, Dates) {
  EXPECT_EQ(date_after(2026, 12, 31, 1), "2027-01-01");
  EXPECT_EQ(date_after(2028, 2, 28, 1), "2028-02-29");
  EXPECT_EQ(date_in_days(0).size(), 10u);
  EXPECT_NE(date_in_days(0), date_in_days(1));
}

TEST(SlashMenu, Recent) {
  clear_recent();
  remember("a");
  remember("b");
  remember("a");
  EXPECT_EQ(recent(), (std::vector<std::string>{"a", "b"}));
  clear_recent();
  for (char c = '1'; c <= '9'; ++c) remember(std::string(1, c));
  // The list holds eight, so "1", the oldest, has dropped out.
  EXPECT_EQ(recent(), (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2"}));
}
