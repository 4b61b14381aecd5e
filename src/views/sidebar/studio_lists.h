#pragma once
// What the studio sidebar lists below its entries: the saved dashboards (pinned first, newest
// first) and the conversations, pinned ones apart and the others grouped by the day of their last
// activity. Pure functions of the feeds, the pins, the query and the day starts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/dashboard.h"

namespace sidebar::studio {

enum class DayGroup : std::uint8_t { Today = 0, Yesterday = 1, Week = 2, Older = 3 };
std::string_view day_group_id(DayGroup g);     // "studio-today", …
std::string_view day_group_title(DayGroup g);  // "Today", …

// The starts of today, of yesterday and of the day six days ago (local time, milliseconds).
struct DayStarts {
  std::int64_t today = 0, yesterday = 0, six_days_ago = 0;
};
DayStarts day_starts(std::int64_t now_ms);
DayGroup day_group_of(std::int64_t last_activity_ms, const DayStarts& starts);

struct ConversationLists {
  std::vector<const api::ConversationSummary*> pinned;
  std::vector<std::pair<DayGroup, std::vector<const api::ConversationSummary*>>> days;  // no empty group
};
// Conversations whose display title the (trimmed) query matches fuzzily; pinned ones apart, each
// list newest first.
ConversationLists conversation_lists(const std::vector<api::ConversationSummary>& conversations,
                                     const std::vector<std::string>& pinned_ids, std::string_view query,
                                     const DayStarts& starts);

struct DashboardList {
  std::vector<const api::Dashboard*> dashboards;
  bool shown = false;  // whether the Dashboards section is drawn
};
// Dashboards whose title holds the query (any case); pinned first, then newest, then by title.
// A feed not loaded yet counts as empty. An empty loaded feed with no query is still shown.
DashboardList dashboard_list(const std::optional<std::vector<api::Dashboard>>& dashboards,
                             const std::vector<std::string>& pinned_ids, std::string_view query);

std::string_view trim(std::string_view text);

}  // namespace sidebar::studio
