#pragma once
// The listing page's sort: one value per column of a row, the one comparator every sortable list
// of the page uses, and the cycle of a column head's clicks.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace listing {

enum class SortDirection : std::uint8_t { Descending = 0, Ascending = 1, None = 2 };

struct SortEmpty {
  bool operator==(const SortEmpty&) const = default;
};
struct SortPair {
  double first = 0, second = 0;
  bool operator==(const SortPair&) const = default;
};
// Number, pair, text; empty stands for no value (and for a column beyond a row's values).
using SortValue = std::variant<SortEmpty, double, SortPair, std::string>;

inline SortValue text_value(std::string text) {
  if (text.empty()) return SortEmpty{};
  return SortValue(std::move(text));
}

// Lower-cased, runs of ASCII digits compared as numbers ("item 9" < "item 10", "007" == "7").
int natural_compare(std::string_view a, std::string_view b);
// The same over texts already made into their keys (lower-cased code points, `natural_key`).
std::u32string natural_key(std::string_view text);
int natural_key_compare(std::u32string_view a, std::u32string_view b);
// < 0, 0, > 0 under `direction`; empty values come last in both directions.
int sort_value_cmp(const SortValue& a, const SortValue& b, SortDirection direction);

struct SortState {
  std::size_t column = 0;
  SortDirection direction = SortDirection::None;
  bool operator==(const SortState&) const = default;
  bool sorted(std::size_t i) const { return direction != SortDirection::None && column == i; }
};
// A click on head `i`: ascending, descending, none on the same head; another head starts ascending.
SortState head_click(SortState state, std::size_t i);

// The value of `column` in a row's values, empty past their end.
const SortValue& value_at(const std::vector<SortValue>& values, std::size_t column);

// One column's values made once into keys held side by side (texts as their natural keys in one
// buffer), so that a sort compares them without lower-casing two texts at every comparison.
class SortKeys {
 public:
  explicit SortKeys(std::size_t n) { keys_.reserve(n); }
  void add(const SortValue& v);
  // As sort_value_cmp of the values added at `a` and `b`.
  int compare(std::size_t a, std::size_t b, SortDirection direction) const;

 private:
  struct Key {
    std::uint8_t rank = 3;  // number, pair, text; 3: empty
    double first = 0, second = 0;
    std::uint32_t from = 0, size = 0;  // a text's key in `texts_`
  };
  std::vector<Key> keys_;
  std::u32string texts_;
};
// Positions 0..n-1 ordered stably by `values(i)[column]`; the loaded order with no direction.
template <class Values>
std::vector<std::size_t> sorted_indexes(std::size_t n, SortState state, Values values);

// Stably sorted by `key(item)` (a time, std::int64_t), largest first: as std::stable_sort with
// key(a) > key(b), in time linear in the items.
template <class T, class Key>
void sort_newest_first(std::vector<T>& items, Key key);

// "Name", "Title" → "text" and the others of the head table; empty for a label outside it.
std::string_view head_icon(std::string_view label);

}  // namespace listing

#include <algorithm>
#include <array>
#include <utility>

template <class Values>
std::vector<std::size_t> listing::sorted_indexes(std::size_t n, SortState state, Values values) {
  std::vector<std::size_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = i;
  if (state.direction == SortDirection::None) return out;
  SortKeys keys(n);
  for (std::size_t i = 0; i < n; ++i) keys.add(value_at(values(i), state.column));
  std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return keys.compare(a, b, state.direction) < 0; });
  return out;
}

template <class T, class Key>
void listing::sort_newest_first(std::vector<T>& items, Key key) {
  // Records mostly come newest first: one pass finds them so and leaves them.
  if (std::is_sorted(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) > key(b); })) return;
  // Else a stable radix sort of each key's distance below the newest, 11 bits a pass: a merge sort
  // grows as n log n, and at tens of thousands of records that shows.
  std::int64_t newest = key(items.front()), oldest = newest;
  for (const T& t : items) newest = std::max(newest, key(t)), oldest = std::min(oldest, key(t));
  const auto below = [&](const T& t) { return static_cast<std::uint64_t>(newest) - static_cast<std::uint64_t>(key(t)); };
  const std::uint64_t range = static_cast<std::uint64_t>(newest) - static_cast<std::uint64_t>(oldest);
  constexpr unsigned kBits = 11;
  std::vector<T> spare;
  for (unsigned shift = 0; shift < 64 && (range >> shift) != 0; shift += kBits) {
    std::array<std::size_t, std::size_t{1} << kBits> count{};
    for (const T& t : items) ++count[(below(t) >> shift) & (count.size() - 1)];
    std::size_t at = 0;
    for (auto& c : count) at += std::exchange(c, at);
    if (spare.empty()) spare.resize(items.size());
    for (T& t : items) spare[count[(below(t) >> shift) & (count.size() - 1)]++] = std::move(t);
    items.swap(spare);
  }
}
