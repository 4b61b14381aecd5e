/*
 * Edits an ordered tab list in place, with the pinned tabs kept as a group at the front, and keeps
 * a bounded stack of closed tabs beside it. Closing pushes a tab with its index and reopening pops
 * it back near that index; the bool results tell the caller whether anything changed. The second
 * half keeps closed entries apart from close marks: `choose_reopen` pops a mark to pick the
 * history, `take_newest` yields the entry, and `finish_reopen` settles it by the outcome.
 */
#include "state/workbench/app_tabs.h"

#include <algorithm>

#include "base/unicode_text.h"

namespace state::app_tabs {

namespace {

std::optional<std::size_t> index_of(const AppTabs& set, const std::string& id) {
  for (std::size_t i = 0; i < set.tabs.size(); ++i) {
    if (set.tabs[i].id == id) return i;
  }
  return std::nullopt;
}

std::size_t pinned_count(const std::vector<AppTab>& tabs) {
  return static_cast<std::size_t>(std::count_if(tabs.begin(), tabs.end(), [](const AppTab& t) { return t.pinned; }));
}

}  // namespace

bool activate(AppTabs& set, const std::string& id) {
  if (!index_of(set, id) || set.active == id) return false;
  set.active = id;
  return true;
}

// The remainder takes the sign of `offset`, so adding `n` before the second modulo keeps the index
// in range: with 3 tabs, -1 from index 0 gives 2. An unknown active id counts as index 0.
bool cycle(AppTabs& set, int offset) {
  const auto n = static_cast<long long>(set.tabs.size());
  if (n < 2) return false;
  const long long i = static_cast<long long>(index_of(set, set.active).value_or(0));
  const long long r = (i + offset) % n;
  const long long j = (n + r) % n;
  return activate(set, set.tabs[static_cast<std::size_t>(j)].id);
}

bool close(AppTabs& set, const std::string& id) {
  auto at = index_of(set, id);
  if (!at || set.tabs.size() == 1) return false;
  const std::size_t i = *at;
  AppTab tab = std::move(set.tabs[i]);
  set.tabs.erase(set.tabs.begin() + static_cast<std::ptrdiff_t>(i));
  // Makes room before the push, leaving `kMaxClosed - 1` entries, so the oldest closes are
  // forgotten first.
  if (set.closed.size() >= AppTabs::kMaxClosed) {
    set.closed.erase(set.closed.begin(), set.closed.end() - static_cast<std::ptrdiff_t>(AppTabs::kMaxClosed - 1));
  }
  const bool was_active = set.active == tab.id;
  set.closed.push_back({std::move(tab), i});
  // After the erase, index `i` is the right neighbour; closing the last of 3 tabs gives min(2, 1)
  // = 1, the left one.
  if (was_active) set.active = set.tabs[std::min(i, set.tabs.size() - 1)].id;
  return true;
}

std::size_t close_others(AppTabs& set, const std::string& id) {
  if (set.tabs.empty() || !index_of(set, id)) return 0;
  // Activating the kept tab first means no close below has to move the focus.
  activate(set, id);
  // The ids are copied because `close` erases from the list being walked. Closing left to right
  // records each index as it was at that moment, so reopening in reverse order undoes the shifts.
  std::vector<std::string> doomed;
  for (const AppTab& t : set.tabs) {
    if (t.id != id && !t.pinned) doomed.push_back(t.id);
  }
  std::size_t closed = 0;
  for (const std::string& d : doomed) closed += close(set, d) ? 1 : 0;
  return closed;
}

bool reopen_last(AppTabs& set) {
  // A full list refuses before the pop, so the closed entry stays available.
  if (set.tabs.size() >= AppTabs::kMaxTabs || set.closed.empty()) return false;
  ClosedAppTab entry = std::move(set.closed.back());
  set.closed.pop_back();
  const std::size_t p = pinned_count(set.tabs);
  const std::size_t n = set.tabs.size();
  const auto index = static_cast<std::size_t>(std::min<std::uint64_t>(entry.index, n));
  // The old index is held to the tab's group: with 2 pinned among 4 tabs, an unpinned tab closed
  // at index 1 returns at 2.
  const std::size_t at = entry.tab.pinned ? std::min(index, p) : std::min(n, std::max(index, p));
  set.active = entry.tab.id;
  set.tabs.insert(set.tabs.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry.tab));
  return true;
}

// `to` is a position in the list without the moved tab, and the pinned count also leaves it out.
// The result is false when the tab lands where it was.
bool move_tab(AppTabs& set, const std::string& id, std::size_t to) {
  auto at = index_of(set, id);
  if (!at) return false;
  AppTab tab = std::move(set.tabs[*at]);
  set.tabs.erase(set.tabs.begin() + static_cast<std::ptrdiff_t>(*at));
  const std::size_t m = set.tabs.size();
  const std::size_t p = pinned_count(set.tabs);
  const std::size_t target = tab.pinned ? std::min(to, p) : (to < p ? p : std::min(to, m));
  set.tabs.insert(set.tabs.begin() + static_cast<std::ptrdiff_t>(target), std::move(tab));
  return target != *at;
}

bool set_pinned(AppTabs& set, const std::string& id, bool pinned) {
  auto at = index_of(set, id);
  if (!at || set.tabs[*at].pinned == pinned) return false;
  AppTab tab = std::move(set.tabs[*at]);
  set.tabs.erase(set.tabs.begin() + static_cast<std::ptrdiff_t>(*at));
  tab.pinned = pinned;
  // Counted without the tab, this slot is the border of the groups: a newly pinned tab becomes the
  // last pinned one, a newly unpinned tab the first unpinned one.
  const std::size_t p = pinned_count(set.tabs);
  set.tabs.insert(set.tabs.begin() + static_cast<std::ptrdiff_t>(p), std::move(tab));
  return true;
}

bool rename(AppTabs& set, const std::string& id, const std::string& text) {
  auto at = index_of(set, id);
  if (!at) return false;
  AppTab& tab = set.tabs[*at];
  const std::string name(unicode_text::trim(text));
  if (name.empty()) {
    if (!tab.name) return false;
    tab.name.reset();
    return true;
  }
  if (tab.name == name) return false;
  tab.name = name;
  return true;
}

ClosedHistory::ClosedHistory(std::vector<ClosedEntry> from_session) : entries_(std::move(from_session)) { trim(); }

void ClosedHistory::trim() {
  if (entries_.size() > kMaxEntries) {
    entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(kMaxEntries));
  }
}

void ClosedHistory::record(ClosedEntry entry) {
  marks_.push_back(CloseMark::ClosedEntry);
  entries_.push_back(std::move(entry));
  trim();
}

std::optional<ClosedEntry> ClosedHistory::take_newest() {
  if (entries_.empty()) return std::nullopt;
  ClosedEntry e = std::move(entries_.back());
  entries_.pop_back();
  return e;
}

void ClosedHistory::put_back(ClosedEntry entry) {
  entries_.push_back(std::move(entry));
  trim();
}

std::vector<ClosedEntry> ClosedHistory::session_entries() const { return last_closed_entries(entries_); }

// Without a mark, as after a start with entries from the session file, entries present mean
// Closed. The mark is spent whatever comes of the reopen.
ClosedHistory::Reopen ClosedHistory::choose_reopen() {
  std::optional<CloseMark> mark;
  if (!marks_.empty()) {
    mark = marks_.back();
    marks_.pop_back();
  }
  if (mark == CloseMark::AppTab || (!mark && entries_.empty())) return Reopen::AppTab;
  return Reopen::Closed;
}

ReopenStep finish_reopen(ClosedHistory& history, ClosedEntry entry, const api::Failure* failure) {
  if (!failure) return {ReopenStep::Kind::Reopened, {}};
  if (failure->is_status(404)) return {ReopenStep::Kind::Gone, gone_text(label_of(entry))};
  // Nothing is lost: the entry goes back where the next reopen finds it first.
  history.put_back(std::move(entry));
  return {ReopenStep::Kind::Failed, api::failure_text("Not reopened", *failure)};
}

const std::string& label_of(const ClosedEntry& entry) {
  // The explicit return type keeps this a reference into `entry`; a deduced one would copy the
  // label and leave the result dangling.
  return std::visit([](const auto& e) -> const std::string& { return e.label; }, entry);
}

std::string gone_text(const std::string& label) {
  return "\u201c" + label + "\u201d is gone; reopening the one before it";
}

}  // namespace state::app_tabs
