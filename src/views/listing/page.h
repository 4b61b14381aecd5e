#pragma once
// The listing page: every item of one kind across the shown workspace (agents, conversations,
// pull or merge requests, documents), with per-kind columns, filter chips, search and sorting.
// It lists what its opener pushes in (`set_feeds`) and never navigates by itself: a click that
// leaves the page is a `PageRequest` to the root.
//
//   auto page = ListingPage::make(app, ListingPage::Setup{...});
//   page.update(app, [&](ListingPage& p, auto& c) { p.set_feeds(std::move(feeds), c); });
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/client.h"
#include "api/records/conversation.h"
#include "api/records/document.h"
#include "api/records/heavy.h"
#include "api/records/issue.h"
#include "api/records/pull_request.h"
#include "api/records/runners.h"
#include "api/records/space.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "gui/lists.h"
#include "kit/text_editor.h"
#include "state/app/tabs.h"
#include "state/canvas/agents_view.h"
#include "state/canvas/model.h"
#include "state/listing/filters.h"
#include "state/listing/rows.h"
#include "state/listing/sort.h"
#include "state/listing/process_rows.h"
#include "state/row_motion.h"
#include "state/keyed_file.h"
#include "state/shell_prefs.h"
#include "views/app/events.h"

namespace canvas {
class AgentCanvas;
}
namespace board {
class AgentsKanban;
}

namespace listing {

struct AgentItemsCache;

// What the opener pushes in on every refresh.
struct Feeds {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::ShellAgent> shell_agents;
  std::vector<api::PullRequestGroup> pull_request_groups;
  std::vector<api::DocumentEntry> documents;
  std::optional<std::map<std::string, std::string>> workspace_names;  // several workspaces shown
  std::string scope_title;
  // Beside the records: where each space sits and the pictures of the spaces' rows.
  std::unordered_map<std::string, std::string> workspace_of_space;
  std::unordered_map<std::string, std::shared_ptr<const api::Image>> space_pictures;
  // The shown workspaces' issues, for the agents board; none before they have loaded.
  std::optional<std::vector<api::IssueEntry>> issues;
};

// The running feed as the sidebar holds it: not loaded, failed with its text, or the listing.
struct RunningFeed {
  std::variant<std::monostate, std::string, api::RunningListing> state;
  std::vector<process_rows::RunTop> tops;
  bool show_own = false;
  std::size_t running_count = 0;
  std::string host;  // the host part of port addresses
};

class ListingPage {
 public:
  using Event = app::PageRequest;

  struct Setup {
    ListingKind kind = ListingKind::Agents;
    std::optional<std::string> folder_id;
    std::optional<api::ApiClient> client;                     // the agents history load
    std::optional<gui::Sender<state::ClosedEntry>> closed_entries;  // tabs closed from a row's menu
    std::optional<std::filesystem::path> agents_view_path;   // agents-view.json, or overview.json
    std::optional<std::filesystem::path> filters_path;       // pages with a search field
    std::filesystem::path sections_path;
    std::optional<agents_view::AgentsView> force_view;        // the canvas location
    std::optional<std::pair<std::string, std::string>> embedded_texts;
    bool canvas = false;  // the agents page's canvas and board views
  };
  static gui::Entity<ListingPage> make(gui::App& app, Setup setup);

  void set_feeds(Feeds feeds, gui::Context<ListingPage>& cx);
  void rebuild_agents(gui::Context<ListingPage>& cx);
  // Applies a running snapshot; redraws only when it changed.
  void set_running(RunningFeed feed, gui::Context<ListingPage>& cx);
  void derive_rows();
  AgentScope agent_rows_scope() const;
  void order_pull_rows();
  void load_history(gui::Context<ListingPage>& cx);
  // The processes kind's runners loop: now, then after each "runners" change or 15 seconds.
  void attach_runners(api::ApiClient client, gui::Context<ListingPage>& cx);
  void set_fold(const std::string& key, bool open, gui::Context<ListingPage>& cx);
  void toggle_history(bool on, gui::Context<ListingPage>& cx);
  void set_view_mode(agents_view::AgentsView mode, gui::Context<ListingPage>& cx);
  void set_section_open(AgentState state, bool open, gui::Context<ListingPage>& cx);
  bool section_folded(AgentState state) const;
  void on_head_click(std::size_t column, gui::Context<ListingPage>& cx);
  // A message between two agents: a flight on the canvas when the page shows one.
  void add_message(const canvas::MessageEnd& from, const canvas::MessageEnd& to, gui::Context<ListingPage>& cx);

  // Every filter change goes through here: the change, the file, the rows, a redraw.
  void change_filters(const std::function<void(ListingPage&)>& change, gui::Context<ListingPage>& cx);
  void clear_query(gui::Context<ListingPage>& cx);
  void clear_filters(gui::Context<ListingPage>& cx);

  AgentFilter effective_agent_filter() const;
  PullFilter effective_pull_filter() const;
  bool workspaces_shown() const { return feeds.workspace_names.has_value() && !embedded_texts; }
  std::string kind_title() const;
  std::vector<const api::ConversationSummary*> agent_conversations() const;

  gui::AnyElement render(gui::Window& window, gui::Context<ListingPage>& cx);

  // Identity and set-up.
  ListingKind kind = ListingKind::Agents;
  std::optional<api::ApiClient> client;
  std::optional<gui::Sender<state::ClosedEntry>> closed_entries;
  std::optional<std::filesystem::path> agents_view_path;
  std::optional<std::filesystem::path> filters_path;
  std::shared_ptr<listing_filters::Store> filters_store;  // with filters_path
  std::shared_ptr<state::KeyedFile> sections;  // the fold flags, shared with every view that folds
  std::optional<std::string> folder_id;
  std::optional<std::pair<std::string, std::string>> embedded_texts;

  // Inputs.
  Feeds feeds;
  std::vector<api::ConversationSummary> archived_conversations;
  std::optional<api::RunnersOverview> runners;  // the processes kind's CI runners
  gui::Task<void> runners_task;
  std::uint32_t runner_loads = 0;  // answers applied (tests)
  // Author pictures by address; an entry without a picture was asked for and gave none.
  std::unordered_map<std::string, std::shared_ptr<const gui::RenderImage>> avatars;

  // Derived.
  std::vector<AgentOrderItem> agent_order_list;
  agent_order::AgentOrderMemory agent_order_keys;
  std::vector<std::string> known_agent_keys;
  AgentDerived agents;
  std::uint64_t agent_rows_revision = 0;  // counts the derivations of `agents`
  // What the agents' rows are derived from, made again when the feeds, the history or the
  // archived list change (rebuild_agents): a filter change does not list and sort them again.
  std::optional<AgentScope> agent_scope;
  mutable std::shared_ptr<AgentItemsCache> agent_items_cache;  // the list's items, made by a frame
  std::vector<PullRow> pull_rows;
  std::vector<std::size_t> pull_order;
  std::vector<FilterOption> repository_options;
  std::vector<std::string> author_options;
  bool any_mine = false;

  // Filters and view state.
  AgentFilter agent_filter;
  PullFilter pull_filter;
  ProcessFilter process_filter;
  std::optional<gui::Entity<kit::TextEditor>> search;
  gui::Subscription search_sub;
  SortState sort;
  bool history = false;
  agents_view::AgentsView view_mode = agents_view::AgentsView::List;
  row_motion::RowMotion row_motion;
  gui::Task<void> motion_ticker;
  gui::UniformListScrollHandle pulls_scroll;
  gui::ListState rows_state{0, nullptr};
  std::size_t rows_signature = 0;  // of the items whose heights rows_state holds
  std::uint32_t history_loads = 0;  // answers applied (tests)
  mutable std::uint32_t folder_maps_built = 0;  // the documents kind's folder maps (tests)
  std::vector<std::pair<canvas::MessageEnd, canvas::MessageEnd>> messages;  // from, to, as they came
  RunningFeed running;
  std::vector<process_rows::ProcessRow> process_list;
  bool group_processes = false;  // by kind, else by space
  std::optional<gui::Entity<canvas::AgentCanvas>> canvas;
  gui::Subscription canvas_sub;
  std::optional<gui::Entity<board::AgentsKanban>> kanban;
  gui::Subscription kanban_sub;

 private:
  void start_motion_ticker(gui::Context<ListingPage>& cx);
  void feed_canvas(gui::Context<ListingPage>& cx);
  void feed_kanban(gui::Context<ListingPage>& cx);
  void fetch_avatars(gui::Context<ListingPage>& cx);
  void query_edited(gui::Context<ListingPage>& cx);
};

// The agents' "History" switch (ended and archived agents too): the agents header has it, and
// the space overview shows its embedded listing's in its own header.
gui::AnyElement history_switch(bool history, gui::WeakEntity<ListingPage> page);

}  // namespace listing
