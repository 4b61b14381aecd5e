#include "state/listing/sort.h"

#include "state/unicode_text.h"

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

int natural_compare(std::string_view a, std::string_view b) {
  std::u32string x = unicode_text::to_u32(unicode_text::to_lower(a));
  std::u32string y = unicode_text::to_u32(unicode_text::to_lower(b));
  std::size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (digit(x[i]) && digit(y[j])) {
      std::size_t ie = i, je = j;
      while (ie < x.size() && digit(x[ie])) ++ie;
      while (je < y.size() && digit(y[je])) ++je;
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
  if (i < x.size()) return 1;
  if (j < y.size()) return -1;
  return 0;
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

SortState head_click(SortState state, std::size_t i) {
  SortDirection d = SortDirection::Ascending;
  if (state.direction == SortDirection::Ascending && i == state.column) d = SortDirection::Descending;
  else if (state.direction == SortDirection::Descending && i == state.column) d = SortDirection::None;
  return SortState{i, d};
}

const SortValue& value_at(const std::vector<SortValue>& values, std::size_t column) {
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
  return {};
}

}  // namespace listing
