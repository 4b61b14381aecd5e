/*
 * Builds the sidebar's two lists as vectors of pointers into the caller's records, so those
 * records must stay alive and unmoved while a result is in use. Conversations are filtered by
 * fuzzy score, split by pin, sorted, and then dealt into day buckets. Dashboards are filtered by
 * substring and ordered by a single sort. Both trim the query first, so a query of blanks filters
 * nothing.
 */
#include "views/sidebar/studio_lists.h"

#include <algorithm>
#include <cctype>

#include "state/chat/history.h"
#include "state/fuzzy.h"
#include "views/sidebar/tree_conversation.h"

namespace sidebar::studio {

std::string_view day_group_id(DayGroup g) {
  // Indexed by the enumerator's value, so the entries must keep the order of DayGroup; the titles
  // below follow the same rule.
  static constexpr std::string_view ids[] = {"studio-today", "studio-yesterday", "studio-week", "studio-older"};
  return ids[static_cast<std::size_t>(g)];
}

std::string_view day_group_title(DayGroup g) {
  static constexpr std::string_view titles[] = {"Today", "Yesterday", "This week", "Older"};
  return titles[static_cast<std::size_t>(g)];
}

DayStarts day_starts(std::int64_t now_ms) {
  return {conversation_history::day_start(now_ms, 0), conversation_history::day_start(now_ms, 1),
          conversation_history::day_start(now_ms, 6)};
}

DayGroup day_group_of(std::int64_t t, const DayStarts& s) {
  // The starts are tested from the latest down, so each group ends where the one before it begins.
  // A time three days back fails the first two tests and lands in Week, and so does the exact
  // start of the day six days ago. A time in the future counts as Today.
  if (t >= s.today) return DayGroup::Today;
  if (t >= s.yesterday) return DayGroup::Yesterday;
  if (t >= s.six_days_ago) return DayGroup::Week;
  return DayGroup::Older;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim(std::string_view text) {
  // isspace is undefined for negative values, which the bytes of non-ASCII text can be where char
  // is signed, hence the cast.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ConversationLists conversation_lists(const std::vector<api::ConversationSummary>& conversations,
                                     const std::vector<std::string>& pinned_ids, std::string_view query,
                                     const DayStarts& starts) {
  query = trim(query);
  std::vector<const api::ConversationSummary*> pinned, others;
  for (const auto& c : conversations) {
    if (!query.empty() && !fuzzy::score(query, conversation_title(c))) continue;
    (contains(pinned_ids, c.id) ? pinned : others).push_back(&c);
  }
  auto newest = [](const api::ConversationSummary* a, const api::ConversationSummary* b) {
    return a->last_activity_at > b->last_activity_at;
  };
  // Being stable, the sort keeps the feed's order among conversations with the same activity time.
  std::stable_sort(pinned.begin(), pinned.end(), newest);
  std::stable_sort(others.begin(), others.end(), newest);
  ConversationLists out;
  out.pinned = std::move(pinned);
  std::array<std::vector<const api::ConversationSummary*>, 4> days;
  // The others are already sorted, so each bucket comes out newest first without a sort of its
  // own.
  for (const auto* c : others) days[static_cast<std::size_t>(day_group_of(c->last_activity_at, starts))].push_back(c);
  // The bucket index is the enumerator's value, which puts the groups in order from Today to
  // Older.
  for (std::size_t g = 0; g < days.size(); ++g)
    if (!days[g].empty()) out.days.emplace_back(static_cast<DayGroup>(g), std::move(days[g]));
  return out;
}

DashboardList dashboard_list(const std::optional<std::vector<api::Dashboard>>& dashboards,
                             const std::vector<std::string>& pinned_ids, std::string_view query) {
  const std::string q = lower(trim(query));
  DashboardList out;
  if (dashboards)
    for (const auto& d : *dashboards)
      if (q.empty() || lower(d.title).find(q) != std::string::npos) out.dashboards.push_back(&d);
  std::stable_sort(out.dashboards.begin(), out.dashboards.end(), [&](const api::Dashboard* a, const api::Dashboard* b) {
    // Pins decide before age: a pinned dashboard from last year stands above an unpinned one made
    // today. Pinned ones are ordered among themselves by age and title, not by their place in the
    // pin list.
    const bool pa = contains(pinned_ids, a->id), pb = contains(pinned_ids, b->id);
    if (pa != pb) return pa;
    if (a->created_at != b->created_at) return a->created_at > b->created_at;
    return a->title < b->title;
  });
  // A query that matches nothing hides the section even when the feed holds dashboards.
  out.shown = !out.dashboards.empty() || (dashboards && q.empty() && dashboards->empty());
  return out;
}

}  // namespace sidebar::studio
