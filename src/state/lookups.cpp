#include "state/lookups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "state/unicode_text.h"

namespace agent_status {

namespace {
using Table = std::unordered_map<std::string, api::ConversationSummary>;
Table& table() {
  thread_local Table t;
  return t;
}
}  // namespace

void set_rows(const std::vector<api::ConversationSummary>& rows) {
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

namespace agents {

std::optional<std::string> place_name(std::string_view own_id, const std::optional<std::string>& reference_key,
                                      const std::map<std::string, PlaceRecord, std::less<>>& records,
                                      const std::map<std::string, std::string, std::less<>>& fallback,
                                      const std::set<std::string, std::less<>>& visible_ids) {
  if (!reference_key || records.empty()) return std::nullopt;
  auto it = records.find(*reference_key);
  if (it == records.end()) return std::nullopt;
  const PlaceRecord& r = it->second;
  std::optional<std::string> candidate;
  if (r.creator && r.creator->conversation_id) candidate = r.creator->conversation_id;
  else if (r.creator && r.creator->pane_id) candidate = r.creator->pane_id;
  else if (r.parent_key)
    if (auto f = fallback.find(*r.parent_key); f != fallback.end()) candidate = f->second;
  if (!candidate || !visible_ids.count(*candidate) || *candidate == own_id) return std::nullopt;
  return candidate;
}

}  // namespace agents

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
  std::string segment(slash == std::string_view::npos ? f : f.substr(slash + 1));
  if (segment.empty()) segment = "/";
  if (t.tool) return segment + " · " + *t.tool;
  return segment;
}

}  // namespace ui

namespace step_rows {

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the Done alternative's vector for maybe uninitialised when a Step row is moved.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::vector<StepRow> with_messages(const std::vector<Step>& steps, bool mark_current,
                                   const std::vector<Message>& messages) {
  std::optional<std::size_t> current;
  if (mark_current)
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].done && (steps[i].active & 1)) {
        current = i;
        break;
      }
  std::vector<StepRow> rows;
  std::vector<std::size_t> done;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].done) done.push_back(i);
    else rows.push_back(StepRow{StepRow::Step{i, current == i}});
  }
    if (!done.empty()) rows.push_back(StepRow{StepRow::Done{std::move(done)}});
  if (messages.empty()) return rows;

  std::size_t at = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (auto* s = std::get_if<StepRow::Step>(&rows[i].row); s && s->current) {
      at = i + 1;
      break;
    }
  std::vector<std::size_t> order(messages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [](double d) {
    std::int64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(messages[a].time) < key(messages[b].time); });
  std::vector<StepRow> inserted;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const Message& m = messages[order[n]];
    inserted.push_back({StepRow::Message{m.id, m.author.value_or("An agent"), text::line_excerpt(m.body, 80), m.time,
                                         static_cast<std::uint32_t>(n + 1), n + 1 == order.size()}});
  }
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return rows;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace step_rows

namespace spaces {

void flatten_labels(const api::SpaceSummary& space, std::vector<SpaceLabel>& out) {
  std::optional<std::string> branch = space.git ? space.git->branch : std::nullopt;
  out.push_back({space.id, branch.value_or(space.name), branch});
  for (const auto& child : space.children) flatten_labels(child, out);
}

std::optional<WithRoot> find_with_root(const std::vector<api::SpaceSummary>& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const api::SpaceSummary& s) { return s.id == id; });
  if (it == list.end()) return std::nullopt;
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

namespace errors {

corvex::Error prefixed(std::string_view subject, corvex::Error&& error) {
  return corvex::Error(std::string(subject) + ": " + std::move(error.message));
}

}  // namespace errors

namespace vault {

namespace {
VaultTreeItem item_of(std::string_view ws, const api::VaultEntry& e) {
  VaultTreeItem item{"@" + std::string(ws) + "/" + e.path(), e.name(), std::nullopt};
  if (const auto* folder = std::get_if<api::VaultFolder>(&e)) {
    std::vector<VaultTreeItem> children;
    for (const auto& c : folder->children) children.push_back(item_of(ws, c));
    item.children = std::move(children);
  }
  return item;
}
}  // namespace

VaultTreeItem tree_root(std::string_view workspace_id, std::string_view label,
                        const std::vector<api::VaultEntry>& entries) {
  std::vector<VaultTreeItem> children;
  for (const auto& e : entries) children.push_back(item_of(workspace_id, e));
  return {"@" + std::string(workspace_id), std::string(label), std::move(children)};
}

}  // namespace vault
