#pragma once
// The page of one issue: its title and description edited in place and saved 400 ms after the
// last change, the timeline of its activity and comments, and the comment box. It loads the issue
// itself, again whenever the hub's issues change or a minute passed, and talks to the root through
// `PageRequest`s.
//
//   auto page = IssuePage::make(app, client, "DEMO-1", window.id());
#include <cstdint>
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
#include "kit/text_editor.h"
#include "state/issue_page.h"
#include "views/app_events.h"
#include "views/block_editor/block_editor.h"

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
  // The workspace's lists, as the sidebar holds them.
  void set_workspace_data(std::vector<api::IssueEntry> issues, std::vector<api::DocumentEntry> documents,
                          std::vector<api::SpaceSummary> spaces, gui::Context<IssuePage>& cx);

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
  void set_status(api::IssueStatus status, gui::Context<IssuePage>& cx);

  // ---- drawing (issue_page_render.cpp)
  gui::AnyElement render(gui::Window& w, gui::Context<IssuePage>& cx);
  gui::AnyElement timeline_view(gui::Window& w, gui::Context<IssuePage>& cx) const;

  // ---- state
  api::ApiClient client;
  std::string id;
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
  std::optional<gui::Task<void>> update_task;
  gui::Task<void> watch_task;
  std::vector<gui::Subscription> subscriptions;
  std::uint32_t writes_in_flight = 0;
  bool description_dirty = false;
  bool review_requested = false;
  bool reload_requested = false;
  LoadState load_state = LoadState::Loading;
  std::uint32_t redraws = 0;  // hand-overs that changed the page (tests)
};
