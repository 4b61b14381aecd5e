/*
 * Compares table cells for sorting and steps a column header through its sort directions. Text is
 * lower-cased into UTF-32 keys and compared so that digit runs order by numeric value. The same
 * ordering comes in two forms: sort_value_cmp builds text keys on every call, while SortKeys
 * stores them once in add, so that compare only reads them. In both, direction reverses the result
 * except where a value is empty.
 */
#include "state/listing/sort.h"

#include "base/unicode_text.h"

namespace listing {

namespace {

bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }

int sign(double a, double b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;  // equal, or NaN on either side
}

// Number before pair before text, ascending.
int rank(const SortValue& v) {
  if (std::holds_alternative<double>(v)) return 0;
  if (std::holds_alternative<SortPair>(v)) return 1;
  return 2;
}

}  // namespace

std::u32string natural_key(std::string_view text) { return unicode_text::to_u32(unicode_text::to_lower(text)); }

int natural_compare(std::string_view a, std::string_view b) { return natural_key_compare(natural_key(a), natural_key(b)); }

// Expects keys already made by natural_key, since it does no case folding. "a2" sorts before
// "a10": the digit runs have lengths 1 and 2, and the shorter run is the smaller number.
int natural_key_compare(std::u32string_view x, std::u32string_view y) {
  std::size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (digit(x[i]) && digit(y[j])) {
      std::size_t ie = i, je = j;
      while (ie < x.size() && digit(x[ie])) ++ie;
      while (je < y.size() && digit(y[je])) ++je;
      // Leading zeros are skipped so that length alone ranks unequal runs, and no run is converted
      // to an integer that could overflow. "007" and "7" both leave one digit and tie; "000"
      // leaves none and equals "0".
      std::size_t is = i, js = j;
      while (is < ie && x[is] == U'0') ++is;
      while (js < je && y[js] == U'0') ++js;
      std::size_t lx = ie - is, ly = je - js;
      if (lx != ly) return lx < ly ? -1 : 1;
      for (std::size_t k = 0; k < lx; ++k)
        if (x[is + k] != y[js + k]) return x[is + k] < y[js + k] ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
    ++i;
    ++j;
  }
  // When one key is a prefix of the other, the shorter sorts first.
  if (i < x.size()) return 1;
  if (j < y.size()) return -1;
  return 0;
}

void SortKeys::add(const SortValue& v) {
  Key k;
  if (const auto* n = std::get_if<double>(&v)) {
    k.rank = 0;
    k.first = *n;
  } else if (const auto* p = std::get_if<SortPair>(&v)) {
    k.rank = 1;
    k.first = p->first;
    k.second = p->second;
  } else if (const auto* t = std::get_if<std::string>(&v)) {
    k.rank = 2;
    // The key is kept as an offset and size, because appending to texts_ can move its buffer and
    // would leave a view dangling.
    k.from = static_cast<std::uint32_t>(texts_.size());
    texts_ += natural_key(*t);
    k.size = static_cast<std::uint32_t>(texts_.size() - k.from);
  }
  keys_.push_back(k);
}

// Takes positions in add order, unchecked. Rank 3 stands for no value and returns before the
// direction is applied, so such rows stay last when descending too.
int SortKeys::compare(std::size_t a, std::size_t b, SortDirection direction) const {
  const Key &x = keys_[a], &y = keys_[b];
  if (x.rank == 3) return y.rank == 3 ? 0 : 1;
  if (y.rank == 3) return -1;
  int r = 0;
  if (x.rank != y.rank) {
    r = x.rank < y.rank ? -1 : 1;
  } else if (x.rank == 2) {
    const std::u32string_view all(texts_);
    r = natural_key_compare(all.substr(x.from, x.size), all.substr(y.from, y.size));
  } else {
    r = sign(x.first, y.first);
    if (r == 0 && x.rank == 1) r = sign(x.second, y.second);
  }
  return direction == SortDirection::Descending ? -r : r;
}

int sort_value_cmp(const SortValue& a, const SortValue& b, SortDirection direction) {
  bool a_empty = std::holds_alternative<SortEmpty>(a), b_empty = std::holds_alternative<SortEmpty>(b);
  if (a_empty) return b_empty ? 0 : 1;
  if (b_empty) return -1;
  int r = 0;
  if (a.index() != b.index()) {
    r = rank(a) < rank(b) ? -1 : 1;
  } else if (const auto* t = std::get_if<std::string>(&a)) {
    r = natural_compare(*t, std::get<std::string>(b));
  } else if (const auto* n = std::get_if<double>(&a)) {
    r = sign(*n, std::get<double>(b));
  } else {
    const auto& p = std::get<SortPair>(a);
    const auto& q = std::get<SortPair>(b);
    r = sign(p.first, q.first);
    if (r == 0) r = sign(p.second, q.second);
  }
  return direction == SortDirection::Descending ? -r : r;
}

// Repeated clicks on one column go ascending, descending, none, then ascending again; another
// column starts at ascending.
SortState head_click(SortState state, std::size_t i) {
  SortDirection d = SortDirection::Ascending;
  if (state.direction == SortDirection::Ascending && i == state.column) d = SortDirection::Descending;
  else if (state.direction == SortDirection::Descending && i == state.column) d = SortDirection::None;
  return SortState{i, d};
}

const SortValue& value_at(const std::vector<SortValue>& values, std::size_t column) {
  // Static, so the returned reference stays valid after the call when a row has too few values.
  static const SortValue empty = SortEmpty{};
  return column < values.size() ? values[column] : empty;
}

std::string_view head_icon(std::string_view label) {
  struct Entry {
    std::string_view label, icon;
  };
  static constexpr Entry kTable[] = {
      {"Name", "text"},      {"Title", "text"},        {"Kind", "container"},    {"Space", "space"},
      {"Steps", "check"},    {"Ports", "open"},        {"Status", "pull-request"}, {"Branch", "branch"},
      {"Author", "user"},    {"Folder", "folder"},     {"Uptime", "clock"},      {"Updated", "clock"},
      {"Created", "clock"},  {"Workspace", "general"}, {"Repository", "repo"},   {"Started by", "bot"},
      {"Last action", "terminal"},
  };
  for (const auto& e : kTable)
    if (e.label == label) return e.icon;
  // Labels match exactly, including case; an unknown one gets an empty view.
  return {};
}

}  // namespace listing
