#pragma once
// The issues page: the issues of the shown workspaces as a list or a board, in built-in and saved
// views with filters, search, grouping, ordering and shown properties. The application hands it
// the issues (`set_data`) and its saved views (`restore_views`); the page loads only the labels of
// each workspace and the hub's search hits, and talks back through `PageRequest`s.
//
//   auto page = IssuesPage::make(app, client, "active");
//   page.update(app, [&](IssuesPage& p, auto& cx) { p.restore_views(key, store, cx); p.set_data(...); });
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/client.h"
#include "api/records/issue.h"
#include "api/records/issue_label.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/lists.h"
#include "kit/menu.h"
#include "views/menu/menu.h"
#include "kit/text_editor.h"
#include "state/issues/views.h"
#include "state/issues/grouping.h"
#include "state/keyed_file.h"
#include "state/shell_prefs.h"
#include "views/app/events.h"

namespace issues {
GUI_ACTION(issues, NextIssue);
GUI_ACTION(issues, PreviousIssue);
GUI_ACTION(issues, OpenIssue);
GUI_ACTION(issues, FocusSearch);
}  // namespace issues

// The payload and the picture of an issue card being dragged on the board.
struct IssueGhost {
  std::string id;
  gui::SharedString title;
  gui::AnyElement render(gui::Window& w, gui::Context<IssueGhost>& cx);
};

// The words of the page by the app mode: issues, or requests in studio mode.
struct IssueNouns {
  std::string_view singular, plural, lower, lower_plural, pipeline;
  static IssueNouns current();
};

class IssuesPage {
 public:
  using Event = app::PageRequest;
  explicit IssuesPage(api::ApiClient client) : api(std::move(client)) {}

  static gui::Entity<IssuesPage> make(gui::App& app, api::ApiClient client, std::string view_key);
  // The bindings of the page's four actions; once, at start-up.
  static void register_keys(gui::App& app);

  // ---- data from the application
  void set_data(std::vector<api::IssueEntry> issues, std::optional<std::map<std::string, std::string>> workspaces,
                std::vector<std::pair<std::string, std::string>> spaces, std::vector<std::string> workspace_ids,
                gui::Context<IssuesPage>& cx);
  // Why the issues could not be read, before any were: the page says so instead of staying blank.
  void set_load_error(std::optional<std::string> error, gui::Context<IssuesPage>& cx);
  void restore_views(std::string key, const state::IssueViewsState& store, gui::Context<IssuesPage>& cx);
  // The view the page shows; the application moves it when the location changes.
  void set_view_key(std::string key, gui::Context<IssuesPage>& cx);

  // ---- model
  issue_view::ViewEntry current_view() const;
  issue_view::ViewState effective_state() const;
  issue_view::GroupSources group_sources() const;
  bool group_is_open(const std::string& group_key) const;
  std::string fold_key(const std::string& group_key) const;
  void load_labels(const std::string& workspace, gui::Context<IssuesPage>& cx);
  void set_labels(const std::string& workspace, std::vector<api::IssueLabel> list, gui::Context<IssuesPage>& cx);
  void set_query(std::string text, gui::Context<IssuesPage>& cx);
  void save_views(gui::Context<IssuesPage>& cx);
  const api::IssueLabel* find_label(const std::string& id) const;
  // Milliseconds since the epoch: `clock` when set (tests), else the wall clock.
  std::int64_t now() const;

  // ---- actions
  void move_selection(bool forward, gui::Context<IssuesPage>& cx);
  void open_selected(gui::Context<IssuesPage>& cx);
  void open_issue(const std::string& id, gui::Context<IssuesPage>& cx);
  void focus_search(gui::Window& w, gui::Context<IssuesPage>& cx);
  void close_search(gui::Window& w, gui::Context<IssuesPage>& cx);
  void new_issue(std::optional<api::IssueStatus> status, gui::Context<IssuesPage>& cx);
  void show_view(const std::string& key, gui::Context<IssuesPage>& cx);
  // Stores `state` as the current view's unsaved edit and hands the views on.
  void edit_view(issue_view::ViewState state, gui::Context<IssuesPage>& cx);
  void set_layout(issue_view::Layout layout, gui::Context<IssuesPage>& cx);
  void clear_filters(gui::Context<IssuesPage>& cx);
  void reset_view(gui::Context<IssuesPage>& cx);
  void update_view(gui::Context<IssuesPage>& cx);
  void delete_view(const std::string& id, gui::Context<IssuesPage>& cx);
  void toggle_group(const std::string& fold_key, gui::Context<IssuesPage>& cx);
  void toggle_sub_issues(const std::string& id, gui::Context<IssuesPage>& cx);
  void set_issue_status(const std::string& id, api::IssueStatus status, gui::Window& w, gui::Context<IssuesPage>& cx);
  void set_issue_priority(const std::string& id, api::IssuePriority priority, gui::Window& w, gui::Context<IssuesPage>& cx);
  void move_issue(const std::string& id, const std::string& group_value, const std::optional<std::string>& before,
                  gui::Window& w, gui::Context<IssuesPage>& cx);
  void change_issue(const std::string& id, api::IssuePatch patch, gui::Window& w, gui::Context<IssuesPage>& cx);
  void drag_over_column(const std::string& column_key, const gui::DragMoveEvent& e, gui::Window& w,
                        gui::Context<IssuesPage>& cx);

  // ---- saved views
  void save_as_new_view(gui::Window& w, gui::Context<IssuesPage>& cx);
  void rename_view(const std::string& id, gui::Window& w, gui::Context<IssuesPage>& cx);
  void confirm_delete_view(const std::string& id, gui::Window& w, gui::Context<IssuesPage>& cx);

  // ---- menus (menus.cpp)
  void show_menu(std::vector<menu::MenuEntry> items, gui::Point<gui::Pixels> at, float width, gui::Window& w,
                 gui::Context<IssuesPage>& cx);
  void open_status_menu(const std::string& id, api::IssueStatus current, gui::Point<gui::Pixels> at, gui::Window& w,
                        gui::Context<IssuesPage>& cx);
  void open_priority_menu(const std::string& id, api::IssuePriority current, gui::Point<gui::Pixels> at, gui::Window& w,
                          gui::Context<IssuesPage>& cx);
  void open_filter_menu(gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx);
  void open_values_menu(issue_view::FilterField field, gui::Point<gui::Pixels> at, gui::Window& w,
                        gui::Context<IssuesPage>& cx);
  void open_display_menu(gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx);
  void open_view_menu(const std::string& key, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx);
  std::vector<menu::MenuEntry> view_menu_items(const issue_view::ViewEntry& view, gui::Context<IssuesPage>& cx);
  std::vector<menu::MenuEntry> filter_menu_items(gui::Context<IssuesPage>& cx);
  std::vector<menu::MenuEntry> filter_choices(issue_view::FilterField field, gui::Context<IssuesPage>& cx);
  // The display labels of a condition's values.
  std::vector<std::string> value_labels(issue_view::FilterField field, const std::vector<std::string>& values) const;
  std::string field_label(issue_view::FilterField field) const;

  // ---- drawing (render.cpp, rows.cpp)
  gui::AnyElement render(gui::Window& w, gui::Context<IssuesPage>& cx);
  // The builders draw from the page and wire their clicks to it through `self`; the list's rows
  // are built while the window lays the list out.
  using Self = gui::WeakEntity<IssuesPage>;
  gui::AnyElement issue_row(const issue_view::RowEntry& entry, const issue_view::ViewState& state, const Self& self,
                            gui::App& app) const;
  gui::AnyElement issue_card(const issue_view::RowEntry& entry, const issue_view::ViewState& state, bool draggable,
                             gui::Context<IssuesPage>& cx);
  std::pair<gui::AnyElement, std::string> group_heading(issue_view::Grouping g, const std::string& value) const;
  std::optional<gui::AnyElement> group_add_button(issue_view::Grouping g, const std::string& value, const Self& self) const;
  gui::AnyElement group_header(const issue_view::Group& g, issue_view::Grouping grouping, const Self& self) const;
  gui::AnyElement hidden_footer(std::size_t hidden, const Self& self) const;

  // The list layout's rows: a group header, an issue row or the hidden footer, by position.
  struct ListItem {
    std::size_t group = 0;
    std::optional<std::size_t> entry;  // none: the group's header
    bool footer = false;
  };
  // What a grouping is made of.
  struct GroupKey {
    std::shared_ptr<const std::vector<api::IssueEntry>> source;  // the rows point into it
    std::uint64_t data_version = 0;
    issue_view::ViewEntry view;
    issue_view::ViewState state;
    std::string query;
    std::set<std::string> hits, expanded;
    bool operator==(const GroupKey&) const = default;
  };
  GroupKey group_key() const;
  // The grouped issues and the rows made of them, kept until what they are made of changes: the
  // page regroups only then, not on every frame or key. A fold shares the grouping and counts the
  // rows again per group, so its cost follows the number of groups, not of issues.
  struct Shown {
    GroupKey key;
    std::int64_t until_ms = 0;  // a time condition turns for some issue then
    std::vector<bool> open;     // each group's fold
    std::shared_ptr<const issue_view::GroupsResult> result;
    bool headers = false;  // a header row leads each group
    // Per group: the position of its first row in the list (its header, if any) and how many of
    // its issue rows come before it; one more of each at the end.
    std::vector<std::size_t> starts, rows_before;
    std::size_t item_count() const { return starts.back() + (footer() ? 1 : 0); }
    std::size_t row_count() const { return rows_before.back(); }
    bool footer() const { return result->hidden > 0; }
    ListItem item(std::size_t ix) const;
    // The list position of issue row `n`, as the keyboard walks them.
    std::size_t row_item(std::size_t n) const;
    const issue_view::RowEntry& row(std::size_t n) const;
    // The issue rows shown of group `g`.
    std::size_t rows_of(std::size_t g) const { return rows_before[g + 1] - rows_before[g]; }
  };
  // What the page shows now: the kept one while it holds; else made again, here for a short list,
  // off the main thread for a long one (the kept one shows until it is in, the newest ask wins).
  std::shared_ptr<const Shown> shown(std::int64_t now_ms, gui::Context<IssuesPage>& cx);
  // For a long list whose kept grouping no longer holds, the grouping of `key` asked off the main
  // thread (once per key); true when the kept one is to show, still right or until the new one is in.
  bool keep_or_ask(const GroupKey& key, std::int64_t now_ms, gui::Context<IssuesPage>& cx);
  // Asked as soon as what the list is made of changes, so that it is in by the next frame.
  void regroup_soon(gui::Context<IssuesPage>& cx);
  // Its rows laid out from its grouping and each group's fold (`open`).
  static std::shared_ptr<const Shown> lay_out(GroupKey key, std::shared_ptr<const issue_view::GroupsResult> result,
                                              std::int64_t until_ms, std::vector<bool> open);
  std::vector<bool> folds_of(const GroupKey& key, const issue_view::GroupsResult& result) const;
  std::optional<GroupKey> grouping_asked;  // the grouping under way off the main thread
  gui::Task<void> grouping_task;
  std::shared_ptr<std::shared_ptr<const Shown>> list_snapshot = std::make_shared<std::shared_ptr<const Shown>>();
  std::shared_ptr<const Shown> laid_out;  // what the list's rows were last counted from
  // The last hold on a long grouping frees thousands of rows, maybe the issues too: not in a frame.
  static void release_off_main(gui::App& app, std::shared_ptr<const Shown> held);
  // The issue count of each view of the strip, kept like `Shown`.
  struct ViewCounts {
    std::uint64_t data_version = 0;
    issue_view::IssueViews views;
    std::int64_t until_ms = 0;
    std::vector<std::size_t> counts;
  };
  std::optional<ViewCounts> view_counts;
  const std::vector<std::size_t>& counts_of_views(const std::vector<issue_view::ViewEntry>& all, std::int64_t now_ms);
  // Wakes the page when a time condition turns, so that what it lists follows the clock.
  void wake_at(std::int64_t until_ms, std::int64_t now_ms, gui::Context<IssuesPage>& cx);
  std::optional<gui::ListState> list_state;

  // ---- state
  api::ApiClient api;
  std::string view_key;
  issue_view::IssueViews views;
  std::vector<std::pair<std::string, std::string>> spaces;
  std::string query;
  std::optional<std::string> views_key;
  state::IssueViewsState handed_views;  // the store last handed with `views_key`
  // As handed over; a local change replaces the list, so that what was grouped from it stays.
  std::shared_ptr<const std::vector<api::IssueEntry>> issues;
  std::optional<std::string> load_error;
  // Bumped by every change of the issues, workspaces, spaces or labels.
  std::uint64_t data_version = 0;
  std::optional<std::string> selected;
  std::size_t selected_at = 0;  // where among the rows it was last found: looked at first
  // The selected row's place among the rows of `rows`, if it is among them.
  std::optional<std::size_t> selected_row(const Shown& rows);
  std::shared_ptr<state::KeyedFile> sections;  // the group folds, in the one store of sections.json
  std::optional<std::string> drag_issue, drag_column;
  gui::FocusHandle focus;
  std::map<std::string, std::vector<api::IssueLabel>> labels;
  std::set<std::string> workspace_ids;
  gui::ScrollHandle board_scroll;
  std::set<std::string> expanded_parents;
  gui::Entity<kit::TextEditor> search_input;
  std::set<std::string> search_hits;
  std::optional<std::map<std::string, std::string>> workspaces;
  bool search_open = false;

  std::optional<gui::Entity<kit::PopupMenu>> menu;
  gui::Point<gui::Pixels> menu_at{};
  gui::Subscription menu_dismissed;
  gui::Task<void> changes_task;
  gui::Task<void> search_task;
  gui::Subscription search_subscription;
  // The view strip is wider than its place: the cut end is drawn as "…" (from the last frame).
  bool strip_cut = false;
  std::uint32_t redraws = 0;    // data hand-overs that changed the page (tests)
  std::uint32_t groupings = 0;  // groupings made (tests)
  std::function<std::int64_t()> clock;
  std::int64_t wake_due = 0;
  gui::Task<void> wake_task;
  // The local copy of issue `id` changed by `edit` (which tells whether it changed anything);
  // false when there is no such issue or nothing changed.
  bool edit_issue(const std::string& id, const std::function<bool(api::IssueEntry&)>& edit);

  // The writes of each issue, sent one after the other so that the hub applies them in order.
  struct PendingWrite {
    std::string words;  // "Issue change not saved"
    std::function<api::Result<api::IssueEntry>()> call;
    gui::WindowId window = 0;
    // The write's change, made again on the hub's answer to an earlier write of the issue.
    std::function<void(api::IssueEntry&)> redo;
  };
  std::map<std::string, std::vector<PendingWrite>> writes;
  void queue_write(const std::string& id, PendingWrite write, gui::Context<IssuesPage>& cx);
  void send_next_write(const std::string& id, gui::Context<IssuesPage>& cx);
};
