#pragma once
// The page of one issue: its title and description edited in place and saved 400 ms after the
// last change, its sub-issues, the timeline of its activity and comments, and the comment box; and
// its properties panel (`IssueProperties`, drawn in the context panel), whose changes go out as
// one-field patches, one at a time. It loads the issue itself, again whenever the hub's issues
// change or a minute passed, and talks to the root through `PageRequest`s.
//
//   auto page = IssuePage::make(app, client, "DEMO-1", window.id());
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/document.h"
#include "api/records/issue.h"
#include "api/records/issue_detail.h"
#include "api/records/issue_label.h"
#include "api/records/space.h"
#include "gui/app.h"
#include "gui/element.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/issue_page/page.h"
#include "views/app/events.h"
#include "views/block_editor/block_editor.h"
#include "views/menu/menu.h"
#include "views/ui/icons.h"

class IssuePage;

// The issue's properties beside the page, in the context panel: it holds only a weak handle to
// its page, redraws whenever the page does, and draws nothing while the page holds no issue.
class IssueProperties {
 public:
  gui::WeakEntity<IssuePage> page;
  gui::Subscription observing;
  gui::AnyElement render(gui::Window& w, gui::Context<IssueProperties>& cx);
};

class IssuePage {
 public:
  using Event = app::PageRequest;
  using Self = gui::WeakEntity<IssuePage>;

  enum class LoadState : std::uint8_t { Loading, Loaded, NotFound, Failed };
  struct SaveState {
    enum class Kind : std::uint8_t { Idle, Saving, Failed };
    Kind kind = Kind::Idle;
    std::string error;  // Failed: the failure's text
  };

  IssuePage(api::ApiClient c, std::string issue_id, gui::WindowId window)
      : client(std::move(c)), id(std::move(issue_id)), window_id(window) {}
  static gui::Entity<IssuePage> make(gui::App& app, api::ApiClient client, std::string id, gui::WindowId window);

  // ---- loading
  void load(gui::Context<IssuePage>& cx);
  void apply_loaded(api::IssueDetail answer, gui::Context<IssuePage>& cx);
  void apply_failed(const api::Failure& failure, gui::Context<IssuePage>& cx);
  // The page may be opened with an issue's identifier ("DEMO-1") rather than its id: once the hub
  // knows no such id, the identifier is looked up and the issue loaded by the id found.
  bool may_resolve() const;
  void resolve_identifier(api::Failure not_found, gui::Context<IssuePage>& cx);
  // The workspace's lists, as the sidebar holds them.
  void set_workspace_data(std::vector<api::IssueEntry> issues, std::vector<api::DocumentEntry> documents,
                          std::vector<api::SpaceSummary> spaces, gui::Context<IssuePage>& cx);
  void bind_editors(gui::Context<IssuePage>& cx);

  // ---- title and description
  void on_title_event(const kit::EditorEvent& e, gui::Context<IssuePage>& cx);
  void on_description_event(const views::BlockEditorEvent& e, gui::Context<IssuePage>& cx);
  void schedule_update(gui::Context<IssuePage>& cx);
  void save_step(gui::Context<IssuePage>& cx);
  issue_page::Texts current_texts(gui::App& app) const;
  void open_link(const std::string& target, gui::Context<IssuePage>& cx);

  // ---- comments and actions
  void on_comment_event(const views::BlockEditorEvent& e, gui::Context<IssuePage>& cx);
  void post_comment(gui::Context<IssuePage>& cx);
  // A comment that an earlier page of this issue sent was answered.
  void earlier_comment_answered(gui::Context<IssuePage>& cx);
  // The key the comment box's draft is kept under: the issue's id once loaded.
  std::string draft_key() const;
  void adopt_draft(gui::Context<IssuePage>& cx);
  // "Open together": every request linked to the issue, each in its page.
  void open_linked_requests(gui::Window& w, gui::Context<IssuePage>& cx);

  // ---- single fields: shown at once, then sent as a one-key PATCH (one at a time, in order)
  void set_status(api::IssueStatus status, gui::Context<IssuePage>& cx);
  void set_priority(api::IssuePriority priority, gui::Context<IssuePage>& cx);
  void toggle_label(const std::string& label_id, gui::Context<IssuePage>& cx);
  void set_due_date(std::optional<std::string> day, gui::Context<IssuePage>& cx);
  void set_parent(std::optional<std::string> parent, gui::Context<IssuePage>& cx);
  void set_links(std::vector<api::IssueLink> links, gui::Context<IssuePage>& cx);
  void toggle_archived(gui::Context<IssuePage>& cx);
  void send_field(api::IssuePatch patch, gui::Context<IssuePage>& cx);
  void send_next_field(gui::Context<IssuePage>& cx);
  // A link row's click: its page, its conversation, or its address in the browser.
  void open_issue_link(const api::IssueLink& link, gui::Context<IssuePage>& cx);

  // ---- the properties panel's menus (properties.cpp)
  // Opens `items` under `anchor` (4 px below it), replacing the open menu; a repeat click opens nothing.
  void show_menu(std::vector<menu::MenuEntry> items, const ui::BoundsCell& anchor, float width, gui::Window& w,
                 gui::Context<IssuePage>& cx);
  void show_status_menu(gui::Window& w, gui::Context<IssuePage>& cx);
  void show_priority_menu(gui::Window& w, gui::Context<IssuePage>& cx);
  void show_labels_menu(gui::Window& w, gui::Context<IssuePage>& cx);
  void show_due_menu(gui::Window& w, gui::Context<IssuePage>& cx);
  void show_parent_menu(gui::Window& w, gui::Context<IssuePage>& cx);
  void show_link_menu(gui::Window& w, gui::Context<IssuePage>& cx);
  void open_new_label(gui::Window& w, gui::Context<IssuePage>& cx);
  void open_custom_due(gui::Window& w, gui::Context<IssuePage>& cx);
  void open_link_url(gui::Window& w, gui::Context<IssuePage>& cx);

  // ---- drawing (render.cpp)
  gui::AnyElement render(gui::Window& w, gui::Context<IssuePage>& cx);
  gui::AnyElement timeline_view(gui::Window& w, gui::Context<IssuePage>& cx) const;
  gui::AnyElement sub_issues_view(gui::Context<IssuePage>& cx) const;

  // ---- state
  api::ApiClient client;
  std::string id;
  std::optional<std::string> resolved_id;  // the id `id` names as an identifier, once looked up
  bool identifier_unknown = false;         // the lookup found no issue with that identifier
  gui::WindowId window_id = 0;
  std::optional<api::IssueDetail> issue;
  issue_page::Texts synced;
  SaveState save_state;
  gui::FocusHandle focus_handle;
  gui::Entity<kit::TextEditor> title_input;
  gui::Entity<views::BlockEditor> description;
  gui::Entity<views::BlockEditor> comment_editor;
  std::vector<api::IssueLabel> labels;
  std::vector<api::IssueEntry> issues;
  std::vector<api::DocumentEntry> documents;
  std::vector<api::SpaceSummary> spaces;
  // The one popup menu of the properties panel, drawn by the page over everything at `menu_at`.
  std::optional<gui::Entity<kit::PopupMenu>> open_menu;
  gui::Point<gui::Pixels> menu_at;
  gui::Subscription menu_dismissed;
  // Where the status, priority, labels, parent and due rows and the add-link button were drawn.
  enum Anchor : std::uint8_t { StatusRow, PriorityRow, LabelsRow, ParentRow, DueRow, AddLink };
  std::array<ui::BoundsCell, 6> anchors;
  ui::BoundsCell scroll_width = std::make_shared<gui::Bounds<gui::Pixels>>();  // the scroll area as last drawn
  gui::Entity<IssueProperties> properties;
  std::optional<gui::Task<void>> update_task;
  gui::Task<void> watch_task;
  std::vector<gui::Subscription> subscriptions;
  // The stand-ins of posted comments not yet answered: a reload meanwhile keeps them.
  std::vector<std::string> comments_sending;
  // Stand-ins of comments that an earlier page of this issue sent and that are still on their way.
  std::vector<std::string> earlier_comments;
  std::uint32_t writes_in_flight = 0;  // single-field writes queued or sent, not yet answered
  std::deque<api::IssuePatch> field_queue;
  bool field_sending = false;
  bool description_dirty = false;
  bool review_requested = false;
  bool reload_requested = false;
  LoadState load_state = LoadState::Loading;
  bool load_unreadable = false;  // the failed load was answered, but not readably
  std::uint32_t redraws = 0;  // hand-overs that changed the page (tests)
};
