/*
 * Keeps two id-keyed tables, one of conversations and one of space icons, and derives short texts
 * and labels for display. Each table is thread_local behind an accessor, so a thread sees just
 * what was stored from that same thread and no lock is taken. The conversation table is replaced
 * whole on each store, while the icon cache only gains or overwrites entries. Lookups by id hand
 * out copies, which stay valid after the table changes; find_with_root instead returns pointers
 * into the caller's list.
 */
#include "state/lookups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/unicode_text.h"

namespace agent_status {

namespace {
using Table = std::unordered_map<std::string, api::ConversationSummary>;
Table& table() {
  thread_local Table t;
  return t;
}
}  // namespace

void set_rows(const std::vector<api::ConversationSummary>& rows) {
  // The new table is built aside and swapped in, so rows absent from `rows` vanish and an
  // exception while copying leaves the old table as it was.
  Table next;
  if (!rows.empty()) next.reserve(rows.size());
  for (const auto& r : rows) next.insert_or_assign(r.id, r);
  table().swap(next);
}

std::optional<api::ConversationSummary> row_for(std::string_view id) {
  const Table& t = table();
  auto it = t.find(std::string(id));
  if (it == t.end()) return std::nullopt;
  return it->second;
}

}  // namespace agent_status

namespace entity_icon {

namespace {
using Cache = std::unordered_map<std::string, SpaceIconEntry>;
Cache& cache() {
  thread_local Cache c;
  return c;
}
}  // namespace

void cache_icons(std::vector<std::pair<std::string, SpaceIconEntry>> entries) {
  Cache& c = cache();
  // Room for every entry when the cache is empty, but for only half of them otherwise, since ids
  // may already be cached: 10 cached and 5 incoming reserve 13. A low guess costs a rehash, not an
  // entry.
  c.reserve(c.size() + (c.empty() ? entries.size() : (entries.size() + 1) / 2));
  for (auto& [id, e] : entries) c.insert_or_assign(std::move(id), std::move(e));
}

std::optional<SpaceIconEntry> cached_icon(std::string_view space_id) {
  const Cache& c = cache();
  auto it = c.find(std::string(space_id));
  if (it == c.end()) return std::nullopt;
  return it->second;
}

}  // namespace entity_icon

namespace text {

namespace {
std::string collapse(std::string_view s) {
  std::string out;
  for (std::string_view part : unicode_text::split_white_space(s)) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}
// The first `n` characters of a valid UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) unicode_text::next(s, i);
  return s.substr(0, i);
}
}  // namespace

std::optional<std::string> short_title(std::string_view t) {
  std::string c = collapse(t);
  // Trimmed after the cut, as character 60 can be the space between two words.
  std::string out(unicode_text::trim(first_chars(c, 60)));
  if (out.empty()) return std::nullopt;
  return out;
}

std::string line_excerpt(std::string_view t, std::size_t max) {
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t end = t.find('\n', start);
    std::string_view line = t.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!unicode_text::trim(line).empty()) {
      std::string c = collapse(line);
      // The ellipsis takes one of the `max` characters: with `max` 10, a line of 12 keeps 9 and
      // gains "…".
      if (unicode_text::char_count(c) > max) return std::string(first_chars(c, max > 0 ? max - 1 : 0)) + "…";
      return c;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

}  // namespace text

namespace format {

namespace {
std::string one_decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}
}  // namespace

std::string compact_count(double value) {
  // Written as a negated comparison so that NaN becomes 0 as well as negative values.
  if (!(value > 0)) value = 0;
  if (value < 1000) return std::to_string(static_cast<long long>(std::round(value)));
  if (value < 1'000'000) return one_decimal(value / 1000) + "k";
  return one_decimal(value / 1'000'000) + "M";
}

}  // namespace format

namespace ui {

std::string terminal_folder_label(const api::FreeTerminal& t) {
  std::string_view f = t.folder;
  while (!f.empty() && f.back() == '/') f.remove_suffix(1);
  std::size_t slash = f.rfind('/');
  std::string_view segment = slash == std::string_view::npos ? f : f.substr(slash + 1);
  std::string out(segment.empty() ? std::string_view("/") : segment);
  if (t.tool && !t.tool->empty()) out.append(" · ").append(*t.tool);
  return out;
}

}  // namespace ui

namespace spaces {

std::optional<WithRoot> find_with_root(const std::vector<api::SpaceSummary>& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const api::SpaceSummary& s) { return s.id == id; });
  if (it == list.end()) return std::nullopt;
  // A space that isn't a worktree is its own root, and so is a worktree that no candidate below
  // lists among its descendants.
  const api::SpaceSummary* root = &*it;
  if (it->kind == api::SpaceKind::Worktree) {
    for (const auto& candidate : list) {
      if (candidate.kind == api::SpaceKind::Worktree) continue;
      auto all = candidate.descendants();
      if (std::any_of(all.begin(), all.end(), [&](const api::SpaceSummary* d) { return d->id == id; })) {
        root = &candidate;
        break;
      }
    }
  }
  return WithRoot{root, &*it, it->git ? it->git->branch : std::nullopt};
}

}  // namespace spaces

