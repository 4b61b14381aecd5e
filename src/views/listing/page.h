#pragma once
// The listing page: every item of one kind across the shown workspace (agents, conversations,
// pull or merge requests, documents), with per-kind columns, filter chips, search and sorting.
// It lists what its opener pushes in (`set_feeds`) and never navigates by itself: a click that
// leaves the page is a `PageRequest` to the root.
//
//   auto page = ListingPage::make(app, ListingPage::Setup{...});
//   page.update(app, [&](ListingPage& p, auto& c) { p.set_feeds(std::move(feeds), c); });
#include <array>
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
#include "state/listing/agent_list.h"
#include "state/listing/filters.h"
#include "state/listing/kind_list.h"
#include "state/listing/records.h"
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
namespace agent_board {
struct BoardRecords;
}

namespace listing {

// The running feed as the sidebar holds it: not loaded, failed with its text, or the listing.
struct RunningFeed {
  std::variant<std::monostate, std::string, api::RunningListing> state;
  std::vector<process_rows::RunTop> tops;
  bool show_own = false;
  std::size_t running_count = 0;
  std::string host;  // the host part of port addresses
};

struct CanvasFeed;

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
  // The agents list made again on the background executor, from the records (a push, the history
  // or the archived list changed) or only its rows (a filter, sort or fold changed). The page
  // shows the list it has until the newest request's result is taken.
  void rebuild_agents(gui::Context<ListingPage>& cx);
  void refilter_agents(gui::Context<ListingPage>& cx);
  // What the next derivation reads; its number is the one the newest request took.
  AgentListInput agent_list_input(bool rebuild) const;
  // Swaps in a derivation (main thread); one older than the newest request is dropped.
  void take_agent_list(AgentListResult result, gui::Context<ListingPage>& cx);
  // Applies a running snapshot; redraws only when it changed.
  void set_running(RunningFeed feed, gui::Context<ListingPage>& cx);
  // The other kinds' lists made again the same way: the pull rows, or the conversations' and
  // documents' items, from the records (a push) or only their order (a filter or sort change).
  void rebuild_kind_list(gui::Context<ListingPage>& cx);
  void reorder_kind_list(gui::Context<ListingPage>& cx);
  KindListInput kind_list_input(bool rebuild) const;
  void take_kind_list(KindListResult result, gui::Context<ListingPage>& cx);
  // The board's records, copied from the newest push off the main thread, handed to the board.
  void take_board_records(agent_board::BoardRecords records, gui::Context<ListingPage>& cx);
  void load_history(gui::Context<ListingPage>& cx);
  // The processes kind's runners loop: now, then after each "runners" change or 15 seconds.
  void attach_runners(api::ApiClient client, gui::Context<ListingPage>& cx);
  void set_fold(const std::string& key, bool open, gui::Context<ListingPage>& cx);
  void toggle_history(bool on, gui::Context<ListingPage>& cx);
  void set_view_mode(agents_view::AgentsView mode, gui::Context<ListingPage>& cx);
  void set_section_open(AgentState state, bool open, gui::Context<ListingPage>& cx);
  // Asks for the rows again when a section was folded elsewhere (the fold file is shared).
  void follow_folds(gui::Context<ListingPage>& cx);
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
  bool workspaces_shown() const { return feeds().workspace_names.has_value() && !embedded_texts; }
  std::string kind_title() const;
  // The records shown (a push shows once its list is made; the processes kind's at once).
  const Feeds& feeds() const { return *shown_feeds; }
  const AgentOptions& agent_options() const { return agent_list->agents.options; }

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

  // Inputs, as shown; shared with the derivations that read them.
  std::shared_ptr<const Feeds> shown_feeds = std::make_shared<const Feeds>();
  std::shared_ptr<const ArchivedList> archived_conversations = std::make_shared<const ArchivedList>();
  // Pushed in or loaded, not yet shown: a derivation from them is running.
  std::shared_ptr<const Feeds> pending_feeds;
  bool feeds_loaded = false;  // a push has brought the hub's records once
  std::shared_ptr<const ArchivedList> pending_archived;
  std::optional<std::string> history_error;  // the newest load of the archived agents failed
  std::optional<api::RunnersOverview> runners;  // the processes kind's CI runners
  gui::Task<void> runners_task;
  std::uint32_t runner_loads = 0;  // answers applied (tests)
  // Author pictures by address; an entry without a picture was asked for and gave none.
  std::unordered_map<std::string, std::shared_ptr<const gui::RenderImage>> avatars;

  // Derived. The agents list: its base (made per push) and the rows shown (per filter change).
  std::shared_ptr<const AgentListBase> agent_list;
  std::shared_ptr<const AgentView> agent_rows;
  std::uint64_t agent_seq = 0;  // the newest derivation asked for
  std::array<bool, 4> asked_folds{};  // the folds it was asked with: another page may fold the shared file
  gui::Task<void> agent_job;
  // The other kinds' lists, made off the main thread in the same way.
  std::shared_ptr<const PullList> pulls = std::make_shared<const PullList>();
  std::shared_ptr<const std::vector<std::size_t>> pull_order = std::make_shared<const std::vector<std::size_t>>();
  std::shared_ptr<const KindItems> kind_items = std::make_shared<const KindItems>();
  std::uint64_t kind_seq = 0;
  gui::Task<void> kind_job;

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
  gui::ScrollHandle processes_scroll;  // the processes table's, for its sideways scrollbar
  gui::ScrollHandle table_scroll;      // the other tables', sideways
  gui::ListState process_rows_state{0, nullptr};  // the processes' headers and rows, drawn in view only
  std::size_t process_rows_signature = 0;
  std::uint32_t process_rows_zoom = 0;
  gui::ListState rows_state{0, nullptr};
  std::size_t rows_signature = 0;  // of the items whose heights rows_state holds
  std::uint32_t rows_zoom = 0;      // the zoom percentage they were measured at
  std::uint32_t history_loads = 0;  // answers applied (tests)
  std::vector<std::pair<canvas::MessageEnd, canvas::MessageEnd>> messages;  // from, to, as they came
  RunningFeed running;
  std::vector<process_rows::ProcessRow> process_list;
  bool group_processes = false;  // by kind, else by space
  std::optional<gui::Entity<canvas::AgentCanvas>> canvas;
  gui::Subscription canvas_sub;
  std::optional<gui::Entity<board::AgentsKanban>> kanban;
  gui::Subscription kanban_sub;
  gui::Task<void> kanban_job;  // the copy of the newest push's records for the board
  gui::Task<void> canvas_job;  // the canvas's items of the newest push
  // The cards the canvas was last given, which the next push's are compared with off the main thread.
  std::shared_ptr<const std::vector<canvas::CanvasCard>> canvas_cards;

 private:
  void start_motion_ticker(gui::Context<ListingPage>& cx);
  // The canvas and the board get the newest records while they are the view shown.
  void feed_canvas(gui::Context<ListingPage>& cx);
  void feed_kanban(gui::Context<ListingPage>& cx);
  void take_canvas_items(CanvasFeed feed, gui::Context<ListingPage>& cx);
  // Asks once for each author picture of the pull rows shown.
  void fetch_avatars(gui::Context<ListingPage>& cx);
  void query_edited(gui::Context<ListingPage>& cx);
  void derive_agents(bool rebuild, gui::Context<ListingPage>& cx);
  void derive_kind(bool rebuild, gui::Context<ListingPage>& cx);
  // The newest records: pushed in, else shown.
  const Feeds& newest_feeds() const { return pending_feeds ? *pending_feeds : *shown_feeds; }
};

// The search field's placeholder of a kind with filters.
std::string_view search_placeholder(ListingKind kind);

// What the agents canvas shows of the records: a space card per space, its tabs' cards under it
// (any thread).
std::vector<canvas::CanvasCard> canvas_items_of(const Feeds& feeds);

// What the agents board reads of the records, copied (any thread).
agent_board::BoardRecords board_records(const Feeds& feeds);

// The agents' "History" switch (ended and archived agents too): the agents header has it, and
// the space overview shows its embedded listing's in its own header.
gui::AnyElement history_switch(bool history, gui::WeakEntity<ListingPage> page);

}  // namespace listing
