#pragma once
// The listing page's derived lists, without drawing: agent entries and their filtered, nested
// rows, the agent order items, pull rows with their filter test, row offsets for the motion of
// agent rows, and the page's wording.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/document.h"
#include "api/records/heavy.h"
#include "api/records/pull_request.h"
#include "api/records/space.h"
#include "state/canvas/agent_order.h"
#include "state/listing/filters.h"
#include "state/listing/sort.h"

namespace listing {

enum class AgentState : std::uint8_t { NeedsYou = 0, Working = 1, Idle = 2, Ended = 3 };
inline constexpr const char* kStateWords[] = {"needs-you", "working", "idle", "ended"};
inline constexpr const char* kStateLabels[] = {"Needs you", "Working", "Idle", "Ended"};

// One agent in display order: its key, the title of the agent that opened it, its depth. The key
// views the record it was made from (see AgentBase).
struct AgentOrderItem {
  std::string_view id = {};
  std::optional<std::string> origin = std::nullopt;
  std::uint32_t depth = 0;
  AgentState state = AgentState::Idle;
  bool operator==(const AgentOrderItem&) const = default;
};
// A row left by the filter: its position in the order, and the depth and opener left after filtering.
struct AgentRow {
  std::size_t at = 0;
  std::uint32_t depth = 0;
  AgentState state = AgentState::Idle;
  std::optional<std::string> origin = std::nullopt;
  bool operator==(const AgentRow&) const = default;
};

// What a row shows and is filtered by, viewing its record's texts or those its base made.
struct AgentEntry {
  std::string_view title = {};
  std::string_view space_id = {};
  std::string_view provider = {};
  std::string_view detail = {};
  bool from_conversation = false;
};

// The space with `id` among `spaces` and their children, its top-level space and its branch.
struct SpacePlace {
  const api::SpaceSummary* root = nullptr;
  const api::SpaceSummary* space = nullptr;
  std::optional<std::string> branch = std::nullopt;
};
std::optional<SpacePlace> find_with_root(const std::vector<api::SpaceSummary>& spaces, std::string_view id);
// "Documents" for the documents space, else its name.
std::string space_label(const api::SpaceSummary& space);

// The tab label of a conversation ("Tab 3 › 2" for numbered tabs), its title otherwise.
std::string tab_label(const api::ConversationSummary& c);
// The tab label, "New conversation" when empty.
std::string display_title(const api::ConversationSummary& c);
// The shell agent's tab name, its number, else `tool_label`.
std::string shell_title(const api::ShellAgent& a, std::string_view tool_label);
// The seat up to its first ":".
std::string tool_of(std::string_view seat);
// The name of the agent that opened the tab `tab_id`, from the tab's creator: the conversation's
// display title, or the shell agent's title (`tool_label` gives its tool's label); none when the
// tab, its creator or the creator's agent is not known.
std::optional<std::string> origin_title(const std::optional<std::string>& tab_id, const std::vector<api::SpaceSummary>& spaces,
                                        const std::vector<api::ConversationSummary>& conversations,
                                        const std::vector<api::ShellAgent>& shells,
                                        const std::function<std::string(const api::ShellAgent&)>& tool_label);

// ---- agent order items

std::unordered_map<std::string, std::string> tab_agent_map(const std::vector<const api::ConversationSummary*>& conversations,
                                                           const std::vector<const api::ShellAgent*>& shells);
// Conversations first, then shell agents. `labels` gives a shell agent's title.
// The items view the records' ids and the creators kept here, so the inputs are moved, not copied.
struct OrderInputs {
  OrderInputs() = default;
  OrderInputs(OrderInputs&&) = default;
  OrderInputs& operator=(OrderInputs&&) = default;
  std::vector<agent_order::AgentOrderView> items;
  std::vector<std::string> titles;  // per input, for the origin of what it opened (empty for one that opened none)
  std::deque<std::string> creators;  // in place while the items view them
  // The items' ids, end to end: the order and every pass after it read them here, close
  // together, instead of in records far apart. In place while the items view them.
  std::deque<std::string> ids;
};
OrderInputs agent_order_inputs(const std::vector<const api::ConversationSummary*>& conversations,
                               const std::vector<const api::ShellAgent*>& shells, const std::vector<std::string>& shell_titles,
                               const std::vector<api::SpaceSummary>& spaces);
std::vector<AgentOrderItem> agent_order_items(const std::vector<agent_order::AgentOrderRow>& rows, const OrderInputs& inputs);

// ---- agents derivation

struct AgentScope {
  const std::vector<api::SpaceSummary>* spaces = nullptr;
  std::vector<const api::ConversationSummary*> conversations;  // listed, newest first
  std::vector<const api::ShellAgent*> shells;                  // in the page's spaces
  std::vector<std::string> shell_titles;
  const std::vector<api::PullRequestGroup>* pull_groups = nullptr;
  const std::unordered_map<std::string, std::string>* workspace_of_space = nullptr;
  const std::map<std::string, std::string>* workspace_names = nullptr;  // null: one workspace
  bool workspaces_shown = false;
  // The display name of a provider ("Claude Code").
  std::function<std::string(const std::string&)> provider_label;
  // Per position of the order given with the scope, its input (the conversations, then the shell
  // agents); empty: each is found by its id.
  std::vector<std::size_t> inputs;
  // Per conversation, its space by position in `spaces`; empty, or past the end: found by id.
  std::vector<std::uint32_t> conversation_spaces;
  // Per input, what the order was made of, with the hash of each id; null: the ids are hashed here.
  const std::vector<agent_order::AgentOrderView>* views = nullptr;
};

struct ScopedSpaceOption {
  FilterOption option;
  std::optional<std::string> workspace_id = std::nullopt;
};

struct AgentOptions {
  std::vector<FilterOption> space_options, provider_options, workspace_options;
  std::vector<ScopedSpaceOption> scoped_space_options;
};

// The space an agent sits in as the filter and the sort read it: made once per space, not per row.
struct AgentPlace {
  std::string root_id, root_label;  // its top-level space
  std::optional<std::string> branch;
  std::optional<std::pair<std::string, std::string>> workspace;  // id, name; while workspaces are shown
};

// What the filter asks of one agent, found once per push so a keystroke only compares.
struct AgentFacts {
  static constexpr std::uint32_t kNoPlace = UINT32_MAX;
  bool listed = false;  // has an entry
  bool with_pr = false;
  std::uint32_t place = kNoPlace;  // into the base's places; none for a space not found
  AgentEntry entry;
};

// The agents in display order with their facts and the filter menus' options. Its ids and texts
// view the records it was made from, which outlive it, and the texts it made itself: it is
// moved, never copied, so those stay where they are.
struct AgentBase {
  AgentBase() = default;
  AgentBase(AgentBase&&) = default;
  AgentBase& operator=(AgentBase&&) = default;
  std::vector<AgentOrderItem> order;
  std::vector<AgentFacts> facts;  // by position in `order`
  std::vector<AgentPlace> places;
  const AgentPlace* place_of(const AgentFacts& f) const { return f.place < places.size() ? &places[f.place] : nullptr; }
  AgentOptions options;
  // The lower-cased title, branch, space, workspace and detail of every row, end to end.
  std::string search;
  std::vector<std::size_t> search_end;  // by position
  std::string_view search_of(std::size_t i) const;
  std::deque<std::string> texts;  // made here: numbered titles, shell agents' titles and details
};
AgentBase agent_base(const AgentScope& scope, std::vector<AgentOrderItem> order);
// The rows the (effective) filter leaves, each nested under the nearest row above it that stays.
std::vector<AgentRow> filter_agent_rows(const AgentBase& base, const AgentFilter& effective);

struct AgentDerived {
  AgentBase base;
  std::vector<AgentRow> rows;
  bool filtering = false;
};

// The filter with the choices that nothing on offer names set aside.
AgentFilter effective_agent_filter(const AgentFilter& filter, const AgentOptions& options, bool workspaces_shown);
// The space menu's options: scoped ones (narrowed to `workspace`) while workspaces are shown.
std::vector<FilterOption> agent_space_menu(const AgentOptions& options, bool workspaces_shown,
                                           const std::optional<std::string>& workspace);
bool agent_filter_active(const AgentFilter& effective);
AgentDerived derive_agents(const AgentScope& scope, const std::vector<AgentOrderItem>& order, const AgentFilter& filter);

// Lower-cased words of a query; empty when it is blank.
std::vector<std::string> query_words(std::string_view query);
bool matches_words(std::string_view lowered, const std::vector<std::string>& words);

// ---- pull rows

enum class PullState : std::uint8_t { Open, Draft, Ready, ChangesRequested, Failing, Merged, Closed };

struct PullRow {
  std::string space_id = {};
  std::string url = {};
  std::vector<SortValue> sort_values;
  std::string search_text = {};
  std::vector<PullState> states;
  std::optional<std::string> author_key = std::nullopt;
  bool mine = false;
  bool has_agent = false;
  std::optional<std::pair<std::string, std::string>> workspace = std::nullopt;  // id, name
  std::optional<std::string> avatar_url = std::nullopt;
  std::string id = {};
  std::string title = {};
  std::string repository = {};
  std::string number_label = {};
  std::string branch = {};
  std::optional<std::string> author = std::nullopt;
  std::int64_t updated_at = 0;
  std::uint32_t number = 0;
  api::PullRequestStatus status = api::PullRequestStatus::Open;
  bool operator==(const PullRow&) const = default;
};

PullRow pull_row(const api::PullRequestSummary& pr, const std::string& repository, const std::string& space_id,
                 const std::optional<std::pair<std::string, std::string>>& workspace, bool workspace_column);
// Every pull request of every group, newest first (stable).
std::vector<PullRow> build_pull_rows(const std::vector<api::PullRequestGroup>& groups,
                                     const std::unordered_map<std::string, std::string>& repository_labels,
                                     const std::function<std::optional<std::pair<std::string, std::string>>(const std::string&)>& workspace,
                                     bool workspace_column);
PullFilter effective_pull_filter(const PullFilter& filter, const std::vector<FilterOption>& repositories,
                                 const std::vector<std::string>& authors, bool any_mine);
bool pull_filter_active(const PullFilter& effective);
bool pull_passes(const PullRow& row, const PullFilter& effective, const std::vector<std::string>& words);
std::vector<std::size_t> order_pull_rows(const std::vector<PullRow>& rows, const PullFilter& effective, SortState sort);
// The same with the rows' search texts end to end (`ends` by row): a query reads them there, in
// one run of memory, rather than in every row.
std::vector<std::size_t> order_pull_rows(const std::vector<PullRow>& rows, const PullFilter& effective, SortState sort,
                                         std::string_view texts, const std::vector<std::size_t>& ends);

// ---- motion offsets

struct Section {
  AgentState state = AgentState::Idle;
  std::vector<std::size_t> items;  // positions in the list given
};
// Consecutive runs by state; a nested item stays in its parent's section; one before any section is left out.
std::vector<Section> group_runs(const std::vector<std::pair<std::uint32_t, AgentState>>& items);
std::unordered_map<std::string_view, float> row_offsets(const std::vector<AgentOrderItem>& list,
                                                   const std::function<bool(AgentState)>& folded);
std::vector<std::pair<std::string, float>> moved_rows(const std::unordered_map<std::string_view, float>& before,
                                                      const std::unordered_map<std::string_view, float>& after);

// ---- wording and conversation rows

struct PullWording {
  std::string singular, plural, lower_singular, lower_plural, has_label;
};
PullWording pull_wording(const std::vector<api::PullRequestGroup>& groups, bool studio);
std::optional<std::int64_t> oldest_refresh(const std::vector<api::PullRequestGroup>& groups);

bool finished_unseen(const api::ConversationSummary& c);
double status_rank(const api::ConversationSummary& c);
std::string last_action_text(const api::ConversationSummary& c);
std::string relative_path(const std::string& path, const std::optional<std::string>& folder);

// The documents a page lists: every document under `folder` (all of them at the root), newest first.
std::vector<const api::DocumentEntry*> listed_documents(const std::vector<api::DocumentEntry>& documents,
                                                        const std::optional<std::string>& folder);
// The same as positions in `documents`; `folders`, when given, gets every folder's id and title
// (the first of equal ids wins), read in the same pass over the records.
std::vector<std::size_t> listed_document_positions(const std::vector<api::DocumentEntry>& documents,
                                                  const std::optional<std::string>& folder,
                                                  std::unordered_map<std::string, std::string>* folders = nullptr);

}  // namespace listing
