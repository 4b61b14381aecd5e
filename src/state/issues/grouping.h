#pragma once
// Which issues a view lists, in which order and in which groups: the filter conditions, the
// search, the comparison of two issues, the groups with their nested sub-issues and empty groups,
// and the small texts rows and cards show (a due date, a label colour).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/records/issue.h"
#include "state/issues/views.h"

namespace text {
// Lower case, combining marks dropped, accented Latin letters written plainly ("ß" as "ss").
std::string fold_accents(std::string_view s);
// Folded texts compared with runs of digits as numbers: "a2" before "a10". Negative, 0, positive.
int natural_compare(std::string_view a, std::string_view b);
}  // namespace text

namespace issue_view {

// The distinct space ids an issue's links name (space, branch and pr links, in link order).
std::vector<std::string> issue_spaces(const api::IssueEntry& issue);
bool has_conversation(const api::IssueEntry& issue);
bool is_unreviewed(const api::IssueEntry& issue);

bool matches_filters(const api::IssueEntry& issue, std::span<const Filter> conditions, std::int64_t now_ms);
// The first time after `now_ms` at which a time-window condition among `conditions` turns for one
// of `issues` (what it lists changes then); INT64_MAX when none can.
std::int64_t next_turn(std::span<const api::IssueEntry> issues, std::span<const Filter> conditions, std::int64_t now_ms);
bool matches_search(const api::IssueEntry& issue, std::string_view query, const std::set<std::string>& hits,
                    std::span<const Filter> preset, std::int64_t now_ms);

// Negative when `a` comes first.
int compare_issues(Ordering ordering, bool descending, const api::IssueEntry& a, const api::IssueEntry& b);

// The three key lists the grouping needs: label ids (by name), space ids, workspace ids (by name).
struct GroupSources {
  std::vector<std::string> labels;
  std::vector<std::string> spaces;
  std::vector<std::string> workspaces;
};
std::vector<std::string> group_keys(Grouping g, const GroupSources& sources);

// Whether a sub-issue nests under a parent that is listed (`by_id` holds the issues listed).
bool has_listed_ancestor(const ViewState& s, const std::unordered_map<std::string_view, const api::IssueEntry*>& by_id,
                         const api::IssueEntry& issue);

struct RowEntry {
  std::string_view key;  // "{group key}/{id}", and "/{id}" again per nesting level; in the result's `keys`
  const api::IssueEntry* issue = nullptr;  // into the grouped list, which outlives the result
  std::uint32_t depth = 0;
  std::uint32_t sub_issues = 0;
  bool expanded = false;
};
struct Group {
  std::string key;    // "{grouping}:{value}"
  std::string label;  // the value: a wire name, an id, "none", or empty without grouping
  std::vector<RowEntry> entries;
  std::size_t count = 0;  // top-level issues
};
struct GroupsResult {
  std::vector<Group> groups;
  std::size_t shown = 0;
  std::size_t hidden = 0;
  // Every row key end to end, shared by copies of the result: a grouping of thousands of rows
  // then makes and frees one block of keys, not one string per row.
  std::shared_ptr<const std::string> keys;
};

struct GroupInput {
  std::span<const api::IssueEntry> issues;
  std::span<const Filter> preset;
  const ViewState* state = nullptr;
  std::string_view query;
  std::int64_t now_ms = 0;
  const std::set<std::string>* hits = nullptr;
  const GroupSources* sources = nullptr;
  const std::set<std::string>* expanded = nullptr;
};
GroupsResult group_issues(const GroupInput& in);

// The group value of a row key: between the first ":" and the first "/"; empty without ":".
std::string group_value_of_row(std::string_view row_key);

// Where a dropped issue goes among the other issues of `status`, in front of `before` (at the end
// when it is none or not among them).
double place_position(std::span<const api::IssueEntry> issues, const std::string& moved, api::IssueStatus status,
                      const std::optional<std::string>& before);

// The next selected index of `count` rows: forward or back from `current`, never wrapping; from
// no selection forward is the first row and backward the last.
std::optional<std::size_t> step_selection(std::size_t count, std::optional<std::size_t> current, bool forward);

// "Mar 7" from "2026-03-07"; any text that does not read stays as it is.
std::string short_date(std::string_view text);

std::optional<api::IssueStatus> status_of(std::string_view wire);
std::optional<api::IssuePriority> priority_of(std::string_view wire);
std::string_view status_title(api::IssueStatus s);
std::string_view priority_title(api::IssuePriority p);

}  // namespace issue_view
