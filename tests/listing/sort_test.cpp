// The listing's one comparator and the head-click cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "state/listing/sort.h"

namespace {

using namespace listing;
using D = SortDirection;

// A run of digits compares as one number, so "PR 2" comes before "PR 10" although '1' sorts before
// '2' as a character. Leading zeros and letter case don't count, É and é included, and a text that
// is the start of another comes first.
TEST(ListingSort, NaturalTextOrder) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  for (const Case& c : std::initializer_list<Case>{{"PR 2", "PR 10", -1},
                                                   {"item 9", "item 10", -1},
                                                   {"Alpha", "alpha", 0},
                                                   {"007", "7", 0},
                                                   {"abc", "abd", -1},
                                                   {"ab", "abc", -1},
                                                   {"Élan", "élan", 0},
                                                   {"x20y", "x3y", 1}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    int got = natural_compare(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because only the sign of natural_compare matters; a got of
    // 7 or -7 would count as 1 or -1.
    EXPECT_EQ((got > 0) - (got < 0), c.want);
  }
}

// Puts each value in a row of its own and sorts by column 0. The result holds the original row
// numbers in their sorted order, not the values.
std::vector<std::size_t> order(const std::vector<SortValue>& column, D d) {
  std::vector<std::vector<SortValue>> rows;
  for (const auto& v : column) rows.push_back({v});
  // The return type is written out so that the lambda gives a reference into rows; left to
  // deduction it would return a copy of the row.
  return sorted_indexes(rows.size(), SortState{0, d}, [&](std::size_t i) -> const std::vector<SortValue>& { return rows[i]; });
}

TEST(ListingSort, EmptiesLastBothWaysAndVariantsInTheirRanks) {
  std::vector<SortValue> column = {SortValue(std::string("b")), SortEmpty{}, 2.0, SortPair{1, 5}, SortPair{1, 3},
                                   SortValue(std::string("a"))};
  // Numbers come first (2), then pairs, compared by their second part when the first ties (4
  // before 3), then texts (5, 0), then the empty value (1).
  EXPECT_EQ(order(column, D::Ascending), (std::vector<std::size_t>{2, 4, 3, 5, 0, 1}));
  // The whole order turns round except for the empty value, row 1, which stays last.
  EXPECT_EQ(order(column, D::Descending), (std::vector<std::size_t>{0, 5, 3, 4, 2, 1}));
  EXPECT_EQ(order(column, D::None), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  // Past a row's values a column compares as empty, and equal values keep their order.
  std::vector<std::vector<SortValue>> rows = {{1.0}, {1.0, 9.0}, {1.0, 2.0}};
  // Row 0 has no column 1 and so goes last, after 2.0 in row 2 and 9.0 in row 1.
  auto v = sorted_indexes(3, SortState{1, D::Ascending}, [&](std::size_t i) -> const std::vector<SortValue>& { return rows[i]; });
  EXPECT_EQ(v, (std::vector<std::size_t>{2, 1, 0}));
  // Reversing an ascending result would give 2, 1, 0 here, so a descending sort has to keep ties
  // in their order by itself.
  EXPECT_EQ(order({1.0, 1.0, 1.0}, D::Descending), (std::vector<std::size_t>{0, 1, 2}));
}

// The sort compares keys made once per row: the same order as comparing the values themselves.
TEST(ListingSort, KeysMadeOnceOrderAsTheValuesCompare) {
  // Mixes values where a key could easily part from the comparison: texts differing only in case
  // or leading zeros, a byte that is not valid UTF-8, NaN, an empty text beside empty values, and
  // repeated numbers.
  const std::vector<SortValue> column = {SortValue(std::string("Item 10")), SortValue(std::string("item 9")), SortEmpty{},
                                         SortValue(std::string("\u00c9lan 2")), 3.0, SortPair{2, 5},
                                         SortValue(std::string("\u00e9lan 02")), SortValue(std::string("b\xff")),
                                         std::nan(""), SortPair{2, 3}, 3.0, SortValue(std::string("")),
                                         SortValue(std::string("ITEM 9")), SortEmpty{}, -1.5, SortValue(std::string("a"))};
  for (D d : {D::Ascending, D::Descending}) {
    std::vector<std::size_t> want(column.size());
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = i;
    // The expected order is computed, so the test assumes no place of its own for NaN or the
    // broken text. The direction goes into the comparison, because flipping its sign afterwards
    // would move the empties to the front.
    std::stable_sort(want.begin(), want.end(), [&](std::size_t a, std::size_t b) { return sort_value_cmp(column[a], column[b], d) < 0; });
    EXPECT_EQ(order(column, d), want);
  }
}

TEST(ListingSort, HeadClicksCycle) {
  SortState s;
  s = head_click(s, 2);
  EXPECT_EQ(s, (SortState{2, D::Ascending}));
  s = head_click(s, 2);
  EXPECT_EQ(s, (SortState{2, D::Descending}));
  s = head_click(s, 2);
  EXPECT_EQ(s.direction, D::None);
  EXPECT_FALSE(s.sorted(2));
  s = head_click(head_click(s, 2), 4);  // another head starts ascending
  EXPECT_EQ(s, (SortState{4, D::Ascending}));
  // Column 4 is descending after the inner click; column 1 still starts ascending, so the
  // direction does not carry over between heads.
  s = head_click(head_click(s, 4), 1);
  EXPECT_EQ(s, (SortState{1, D::Ascending}));
}

}  // namespace

// Times newest first, ties in their given order, whatever the spread of the times: the same order
// as a stable comparison sort.
TEST(ListingSort, NewestFirstIsAStableSortByTime) {
  using Keyed = std::pair<std::int64_t, int>;
  std::vector<std::vector<std::int64_t>> cases = {
      {},
      {5},
      {9, 7, 7, 3},                                      // already newest first
      {1, 2, 3, 4},                                      // oldest first
      {4, 1, 4, 1, 4},                                   // ties kept in order
      {-5, 3, -5, 0, INT64_MIN, INT64_MAX, 0},           // the whole range: every pass
      {1'700'000'000'000, 1'699'999'940'000, 1'700'000'000'000, 1'690'000'000'000},
  };
  std::vector<std::int64_t> scattered;  // beyond one pass's digit, with many ties
  // 7919 and 1000 share no factor, so the remainder takes all 1000 values before repeating. 5000
  // entries thus hold each time five times, with equal times 1000 places apart.
  for (int i = 0; i < 5000; ++i) scattered.push_back(1'700'000'000'000 - (i * 7919 % 1000) * 60'000);
  cases.push_back(scattered);
  for (const auto& times : cases) {
    std::vector<Keyed> got, want;
    // The second member is the input position, so comparing got with want also catches ties that
    // changed places.
    for (std::size_t i = 0; i < times.size(); ++i) got.emplace_back(times[i], static_cast<int>(i));
    want = got;
    std::stable_sort(want.begin(), want.end(), [](const Keyed& a, const Keyed& b) { return a.first > b.first; });
    sort_newest_first(got, [](const Keyed& k) { return k.first; });
    EXPECT_EQ(got, want) << times.size() << " times";
  }
}
