/*
 * Ranks the palette's entries for a query and keeps the recorded uses of entries. A query is split
 * into an optional kind and a text; items are filtered by scope and kind, then either scored
 * against the text or, when the text is empty, listed in browse order under section titles. Rows
 * refer to items by index, so they hold only for the same item list. The use times live in one map
 * that a mutex guards together with its file path; load_usage sets both, and write_usage does
 * nothing until a path is set.
 */
#include "state/palette/ranking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "json/json.h"
#include "state/fuzzy.h"
#include "base/state_files.h"
#include "base/unicode_text.h"

namespace palette_ranking {

std::string_view section_title(ItemKind kind, std::uint8_t bucket, bool studio) {
  switch (kind) {
    case ItemKind::Action: return "Actions";
    case ItemKind::Conversation:
      switch (bucket) {
        case 0: return "Needs you";
        case 1: return "Running";
        case 2: return "Recent";
        case 3: return "Stopped";
        default: return "Conversations";
      }
    case ItemKind::Issue: return studio ? "Requests" : "Issues";
    case ItemKind::Document: return "Documents";
    case ItemKind::Space: return "New conversation in…";
    case ItemKind::Skill: return "Skills";
  }
  return "";
}

// The returned text is a view into the query, so the query must outlive it. A prefix counts only
// as the very first character: "> open" gives Action with "open", while the same text after a
// leading space gives no kind and keeps the ">" in the text.
ParsedQuery parse_query(std::string_view query) {
  auto lower_ascii = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  constexpr std::string_view kSkill = "skill:";
  // The word prefix ignores ASCII case, so "Skill: git" gives the same result as "$git".
  if (query.size() >= kSkill.size() &&
      std::equal(kSkill.begin(), kSkill.end(), query.begin(), [&](char a, char b) { return a == lower_ascii(b); }))
    return {ItemKind::Skill, unicode_text::trim(query.substr(kSkill.size()))};
  if (!query.empty()) {
    std::optional<ItemKind> kind;
    switch (query.front()) {
      case '>': kind = ItemKind::Action; break;
      case '@': kind = ItemKind::Conversation; break;
      case '#': kind = ItemKind::Issue; break;
      case '/': kind = ItemKind::Document; break;
      case ':': kind = ItemKind::Space; break;
      case '$': kind = ItemKind::Skill; break;
      default: break;
    }
    if (kind) return {kind, unicode_text::trim(query.substr(1))};
  }
  return {std::nullopt, unicode_text::trim(query)};
}

namespace {

struct ReadyQuery {
  std::string lower;
  bool long_enough = false;
  std::u32string fuzzy;
};

ReadyQuery ready_query(std::string_view query) {
  ReadyQuery q;
  q.lower = unicode_text::to_lower(query);
  // Counts characters, not bytes, so a single accented letter is still too short for a keyword
  // prefix match.
  q.long_enough = unicode_text::char_count(q.lower) >= 2;
  q.fuzzy = fuzzy::ready_query(query);
  return q;
}

ReadyItem ready_item(const RankItem& item) {
  ReadyItem r;
  r.keywords.reserve(item.keywords.size());
  for (const std::string& k : item.keywords) r.keywords.push_back(unicode_text::to_lower(k));
  r.title = fuzzy::ready_text(item.title);
  if (item.detail) r.detail = fuzzy::ready_text(*item.detail);
  return r;
}

// Keywords add a base to the fuzzy score: 1000 for an exact match, 500 for a prefix. The detail is
// tried only when the title does not match, and costs 2 points. An item is dropped only if
// keywords, title and detail all fail. For example, an exact keyword with no fuzzy match, 25 uses
// and bucket 3 gives 1000 + 6 - 5 = 1001.
std::optional<float> score_ready(const RankItem& item, const ReadyItem& ready, const ReadyQuery& q) {
  float base = 0;
  bool exact = false, prefix = false;
  for (const std::string& lk : ready.keywords) {
    if (lk == q.lower) exact = true;
    else if (q.long_enough && lk.compare(0, q.lower.size(), q.lower) == 0) prefix = true;
  }
  if (exact) base = 1000.0f;
  else if (prefix) base = 500.0f;
  float value;
  if (auto s = fuzzy::score_ready(q.fuzzy, ready.title)) {
    value = base + *s;
  } else if (ready.detail && (s = fuzzy::score_ready(q.fuzzy, *ready.detail))) {
    value = base + *s - 2.0f;
  } else if (base > 0) {
    value = base;
  } else {
    return std::nullopt;
  }
  // Uses are capped at 20, so this adds at most 6 points and cannot outweigh a keyword's base by
  // itself.
  value += static_cast<float>(std::min<std::uint32_t>(item.uses, 20)) * 0.3f;
  if (item.bucket == 3) value -= 5.0f;
  return value;
}

}  // namespace

// Takes the text to match as it is; a kind prefix is not removed here, unlike in rank.
std::optional<float> score_item(const RankItem& item, std::string_view query) {
  return score_ready(item, ready_item(item), ready_query(query));
}

std::vector<ReadyItem> ready_items(const std::vector<RankItem>& items) {
  std::vector<ReadyItem> out;
  out.reserve(items.size());
  for (const RankItem& item : items) out.push_back(ready_item(item));
  return out;
}

bool browse_order(const RankItem& a, std::size_t ia, const RankItem& b, std::size_t ib) {
  // An item without a bucket sorts with bucket 0; its raw value of 255 would put it after the
  // others.
  auto bucket = [](const RankItem& i) { return i.bucket == kNoBucket ? 0 : i.bucket; };
  if (bucket(a) != bucket(b)) return bucket(a) < bucket(b);
  if (a.time != b.time) return a.time > b.time;
  // The index settles ties, which makes the order total; partial_sort is not stable and relies on
  // this for a repeatable result.
  return ia < ib;
}

// Weighs each of the last ten times by age in milliseconds: 8 within an hour, 4 within a day, 2
// within a week, 1 within 30 days, else 0. Uses from 30 minutes, 5 hours, 3 days and 40 days ago
// give 8 + 4 + 2 + 0 = 14. The ten are taken from the end of the list, so it must run from oldest
// to newest.
std::uint32_t frecency(const std::vector<std::int64_t>& times, std::int64_t now) {
  std::uint32_t total = 0;
  std::size_t start = times.size() > 10 ? times.size() - 10 : 0;
  for (std::size_t i = start; i < times.size(); ++i) {
    std::int64_t age = now - times[i];
    if (age <= 3'600'000) total += 8;
    else if (age <= 86'400'000) total += 4;
    else if (age <= 604'800'000) total += 2;
    else if (age <= 2'592'000'000) total += 1;
  }
  return total;
}

namespace {

// Total order of floats: larger first, with -0 below +0 and NaNs at the ends as the bits say.
std::int32_t total_key(float f) {
  std::int32_t bits;
  static_assert(sizeof bits == sizeof f);
  std::memcpy(&bits, &f, sizeof f);
  // For a negative float the shift yields 0x7FFFFFFF, which flips all bits but the sign, because a
  // larger magnitude must give a smaller integer. Positive floats are left unchanged. Thus -0
  // becomes -1, just below +0 at 0.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

}  // namespace

std::vector<RankedRow> rank(const std::vector<RankItem>& items, std::string_view query, bool all_workspaces,
                            std::int64_t now, bool studio) {
  // Stays empty while browsing, which is allowed because the other overload reads it only when
  // there is text to match.
  std::vector<ReadyItem> ready;
  if (!parse_query(query).text.empty()) ready = ready_items(items);  // browsing matches nothing
  return rank(items, ready, query, all_workspaces, now, studio);
}

// With a text to match, `ready` must have an entry for each item at the same index, as it is read
// by the item's position.
std::vector<RankedRow> rank(const std::vector<RankItem>& items, const std::vector<ReadyItem>& ready, std::string_view query,
                            bool all_workspaces, std::int64_t now, bool studio) {
  ParsedQuery pq = parse_query(query);
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const RankItem& it = items[i];
    // Actions belong to no scope and pass in every workspace.
    bool scoped = it.kind == ItemKind::Action || all_workspaces || it.in_scope == 1;
    if (scoped && (!pq.kind || it.kind == *pq.kind)) candidates.push_back(i);
  }
  auto by_browse = [&](std::size_t a, std::size_t b) { return browse_order(items[a], a, items[b], b); };
  // The orders are total, so sorting only the first rows shown gives the same rows.
  auto sort_first = [](auto& v, std::size_t n, auto less) {
    // Rows after the first n are left in no particular order, so callers must cut the list at n or
    // stop reading there.
    std::partial_sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end(), less);
  };
  auto titled = [&](const std::vector<std::size_t>& order) {
    std::vector<RankedRow> rows;
    for (std::size_t i : order) {
      if (rows.size() == kMaxRows) break;
      rows.push_back({i, section_title(items[i].kind, items[i].bucket, studio)});
    }
    return rows;
  };

  if (!pq.text.empty()) {
    std::vector<std::pair<std::int32_t, std::size_t>> scored;
    const ReadyQuery q = ready_query(pq.text);
    for (std::size_t i : candidates)
      if (auto s = score_ready(items[i], ready[i], q)) scored.push_back({total_key(*s), i});
    // Equal scores fall back to browse order, so the result does not depend on how the sort moves
    // ties.
    sort_first(scored, kMaxRows, [&](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return by_browse(a.second, b.second);
    });
    std::vector<RankedRow> rows;
    for (const auto& [key, i] : scored) {
      if (rows.size() == kMaxRows) break;
      rows.push_back({i, {}});
    }
    return rows;
  }
  if (pq.kind) {
    sort_first(candidates, kMaxRows, by_browse);
    return titled(candidates);
  }
  // With neither text nor kind, a start list is built: conversations, actions, issues, documents.
  // Spaces and skills appear only through their prefix or a typed text.
  std::vector<std::size_t> conversations, actions, issues, documents;
  for (std::size_t i : candidates) {
    const RankItem& it = items[i];
    switch (it.kind) {
      case ItemKind::Conversation:
        // Drops stopped conversations and recent ones older than seven days. This filter applies
        // to the start list only, so "@" still lists them.
        if (it.bucket != 3 && (it.bucket != 2 || now - it.time <= 604'800'000)) conversations.push_back(i);
        break;
      case ItemKind::Action: actions.push_back(i); break;
      case ItemKind::Issue:
        if (it.closed == 0) issues.push_back(i);
        break;
      case ItemKind::Document: documents.push_back(i); break;
      default: break;
    }
  }
  sort_first(conversations, kMaxRows, by_browse);
  sort_first(issues, 5, by_browse);
  sort_first(documents, 5, by_browse);
  if (issues.size() > 5) issues.resize(5);
  if (documents.size() > 5) documents.resize(5);
  // Actions keep the order of the item list here. The 50-row limit in titled applies to the joined
  // list, so many conversations can push out what follows them.
  std::vector<std::size_t> order = conversations;
  order.insert(order.end(), actions.begin(), actions.end());
  order.insert(order.end(), issues.begin(), issues.end());
  order.insert(order.end(), documents.begin(), documents.end());
  return titled(order);
}

}  // namespace palette_ranking

namespace palette {

namespace {
std::mutex g_lock;
UsageMap g_usage;
std::filesystem::path g_path;
}  // namespace

std::filesystem::path usage_path(std::string_view app_id) {
  return state::sibling(state::state_path(app_id), "palette.json");
}

void load_usage(const std::filesystem::path& path) {
  // The file is read and parsed before the lock is taken, so readers wait only for the swap. The
  // map is replaced as a whole, and the path is kept even when reading fails, so a later write can
  // create the file.
  UsageMap map;
  state::FileText f = state::read_file(path);
  if (f.status == state::ReadStatus::Ok)
    if (auto r = json::from_text<UsageMap>(f.text)) map = std::move(*r);
  std::lock_guard lock(g_lock);
  g_usage = std::move(map);
  g_path = path;
}

std::uint32_t frecency_of(std::string_view id, std::int64_t now) {
  std::lock_guard lock(g_lock);
  auto it = g_usage.find(std::string(id));
  return it == g_usage.end() ? 0 : palette_ranking::frecency(it->second, now);
}

std::string usage_text(const UsageMap& map) { return json::to_text(map); }

namespace {
// The last ten of both lists' uses, in time order, each use once.
std::vector<std::int64_t> merged_times(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
  std::vector<std::int64_t> out = a;
  out.insert(out.end(), b.begin(), b.end());
  // unique removes only neighbouring duplicates, so the sort must come first. Because equal times
  // collapse, merging the same uses again changes nothing: {1, 5} with {5, 9} gives {1, 5, 9}.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > 10) out.erase(out.begin(), out.end() - 10);
  return out;
}
}  // namespace

void note_use(std::string_view id, std::int64_t now) {
  std::lock_guard lock(g_lock);
  auto& times = g_usage[std::string(id)];
  times.push_back(now);
  if (times.size() > 10) times.erase(times.begin(), times.end() - 10);
}

void write_usage() {
  // A copy: the ranking reads the uses on the main thread while the file is written.
  UsageMap usage;
  std::filesystem::path path;
  {
    std::lock_guard lock(g_lock);
    usage = g_usage;
    path = g_path;
  }
  // Unlike the preference files this one's folder is not created here.
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_directory(path.parent_path(), ec)) return;
  // Another process of the program may have recorded uses since this one read the file: its ids
  // are kept, and an id's uses are the two processes' together.
  (void)state::update_file(path, [&](const state::FileText& current) -> std::optional<std::string> {
    UsageMap file;
    if (current.status == state::ReadStatus::Ok)
      if (auto r = json::from_text<UsageMap>(current.text)) file = std::move(*r);
    // An id the file lacks starts from an empty list. The merged result goes to the file only; the
    // map in memory is not updated with the other process's uses.
    for (const auto& [used, mine] : usage) file[used] = merged_times(file[used], mine);
    return usage_text(file);
  });
}

UsageMap usage_snapshot() {
  std::lock_guard lock(g_lock);
  return g_usage;
}

}  // namespace palette
