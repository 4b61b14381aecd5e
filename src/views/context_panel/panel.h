#pragma once
// The context panel: the right-hand panel that follows the focused pane. Two of them live in the
// application: the page panel beside every page (Library and Codebase tabs, or the details view of
// the issue and editor pages) and the workbench's details panel (the focused agent's details).
// Each loads what it shows from the hub itself, off the main thread.
//
//   auto prefs = context_panel::PrefsStore::make(cx);
//   auto panel = context_panel::ContextPanel::make(cx, {.api = api, .prefs = prefs});
//   panel.update(cx, [&](auto& p, auto& c) { p.set_focus(pane_context, c); });
//   cx.subscribe(panel, [](..., const views::workbench::ContextPanelEvent& e, ...) { ... });
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "api/client.h"
#include "gui/channel.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/graph/codebase_tree.h"
#include "state/context_panel/panel.h"
#include "state/context_panel/details_prefs.h"
#include "state/library/library.h"
#include "views/workbench/context_requests.h"

namespace context_panel {

using Event = views::workbench::ContextPanelEvent;

enum class PanelTab : std::uint8_t { Library, Codebase };

// The details preferences, shared by both panels so that neither writes over the other's folds.
struct PrefsStore {
  details_prefs::DetailsPrefs prefs;
  static gui::Entity<PrefsStore> make(gui::App& cx);
  // Changes, writes details.json, then notifies.
  void flip(details_prefs::DetailsSection section, gui::Context<PrefsStore>& cx);
  void toggle_library_group(std::string_view kind, gui::Context<PrefsStore>& cx);
};

enum class Load : std::uint8_t { Loading, Loaded, Failed };

struct ImageEntry {
  Load state = Load::Loading;
  std::shared_ptr<const gui::RenderImage> image;
};

struct CodebaseState {
  std::string space_id;
  Load listing_state = Load::Loading;
  api::CodebaseListing listing;
  codebase_tree::FolderIndex tree;  // of the listing's files, built when it arrives
  struct Filtered {
    std::string filter;
    std::vector<std::string> matches;
    codebase_tree::FolderIndex tree;
    std::unordered_set<std::string> open;  // every folder that holds a match
  };
  std::optional<Filtered> filter_cache;
  std::optional<gui::Instant> loaded_at;
  bool loading = false;
};

class ContextPanel {
 public:
  struct Options {
    api::ApiClient api = api::ApiClient(nullptr);
    std::optional<gui::Entity<PrefsStore>> prefs = {};  // none: the panel reads its own
    bool details_mode = false;                          // the workbench's panel: details only, no library loads
    bool codebase_tab = false;                          // the saved tab was Codebase
    library::LibraryScope scope = library::LibraryScope::Agent;
    bool open = true;
  };
  using Event = context_panel::Event;
  static gui::Entity<ContextPanel> make(gui::App& cx, Options options);
  ContextPanel(api::ApiClient client, gui::Entity<PrefsStore> store, gui::Sender<std::monostate> refresh)
      : api(std::move(client)), prefs(std::move(store)), refresh_(std::move(refresh)) {}

  // ---- inputs from the application
  // Redraws only when the value changed; a new agent empties the library and reloads it.
  void set_focus(std::optional<PaneContext> pane, gui::Context<ContextPanel>& cx);
  // The issue page's properties or the editor page's details, shown instead of the tabs.
  void set_details(std::optional<gui::AnyView> view, gui::Context<ContextPanel>& cx);
  // The picture of the focused space's row in the sidebar (shared with it); redraws when it is
  // another one.
  void set_space_row(std::shared_ptr<const api::Image> row, gui::Context<ContextPanel>& cx);
  void set_open(bool open, gui::Context<ContextPanel>& cx);

  // ---- actions
  void select_tab(PanelTab tab, gui::Context<ContextPanel>& cx);
  void choose_scope(library::LibraryScope scope, gui::Context<ContextPanel>& cx);
  void toggle_written_folder(const std::string& key, gui::Context<ContextPanel>& cx);
  // `count`: the click count, 0 for the keyboard.
  void toggle_codebase_folder(const std::string& space, const std::string& path, bool filtering, std::size_t count,
                              gui::Context<ContextPanel>& cx);
  void open_codebase_file(const std::string& space, const std::string& path, std::size_t count, gui::Context<ContextPanel>& cx);
  // Enter in the filter field: the first file row as drawn.
  void open_first_file(gui::Context<ContextPanel>& cx);
  void open_library_item(const api::LibraryItem& item, gui::Window& w, gui::Context<ContextPanel>& cx);
  // The same for the pane of that space and agent.
  void open_library_item(const api::LibraryItem& item, const std::string& space, const std::optional<std::string>& pane_conversation,
                         gui::Window& w, gui::Context<ContextPanel>& cx);
  void open_library_search(gui::Window& w, gui::Context<ContextPanel>& cx);
  bool on_key_down(const gui::KeyDownEvent& e, gui::Context<ContextPanel>& cx);

  // The tabs the pane offers, in order.
  std::vector<PanelTab> offered_tabs() const;
  std::optional<PanelTab> shown_tab() const;
  // The folder of the loaded listing and the rows as drawn; none before a listing of `space`.
  std::optional<std::pair<std::string, std::vector<codebase_tree::TreeRow>>> codebase_rows(const std::string& space);
  // The name the library labels an item's agent by.
  std::string conversation_label(const std::optional<std::string>& id) const;

  gui::AnyElement render(gui::Window& w, gui::Context<ContextPanel>& cx);

  // ---- state (read by the tests and the sections)
  api::ApiClient api;
  gui::Entity<PrefsStore> prefs;
  bool details_mode = false;
  bool open = true;
  std::optional<PaneContext> pane;
  std::optional<gui::AnyView> page_details;
  std::shared_ptr<const api::Image> space_row;  // none: the space's row has no picture
  PanelTab selected_tab = PanelTab::Library;
  library::LibraryScope library_scope = library::LibraryScope::Agent;
  library::LibraryScope loaded_scope = library::LibraryScope::Agent;
  std::vector<library::LibraryScope> library_scopes;
  std::vector<api::LibraryItem> library_items;
  std::map<std::string, std::string> library_places;
  bool library_loaded = false;
  std::optional<std::string> library_error;  // why the first answer for this agent failed, as the user reads it
  std::optional<library::LibraryScope> items_scope;  // the scope library_items were answered for
  std::uint64_t library_loads = 0;  // answers applied
  std::unordered_map<std::string, std::string> conversation_titles;
  std::unordered_map<std::string, ImageEntry> images;
  std::uint64_t viewer_asks = 0;  // clicks that open the image viewer; a load opens it only for the latest
  // The image grid's width at its last layout: the thumbnails' side is worked out from it, since a
  // scrolling body that overflows lays its blocks out at their content's minimum, in which a box
  // sized by its aspect ratio alone counts only its border.
  std::shared_ptr<float> thumbs_width = std::make_shared<float>(0.f);
  std::optional<std::string> home_dir;
  std::optional<CodebaseState> codebase;
  std::string codebase_filter;
  std::optional<gui::Entity<kit::TextEditor>> filter_input;
  std::map<std::string, std::set<std::string>> open_folders;
  std::set<std::string> written_folded;
  gui::FocusHandle focus_handle;
  // Names of the last command's target tab and issue: absent while asked, then the answer.
  struct TabLookup {
    bool pending = true;
    std::optional<api::TabTarget> target;  // none once answered: the lookup failed
  };
  struct IssueLookup {
    bool pending = true;
    std::string title;  // empty once answered: unknown
  };
  std::map<std::string, TabLookup> tab_lookups;
  std::map<std::string, IssueLookup> issue_lookups;

  // ---- loads' application (main thread)
  void apply_library(std::string conversation, library::LibraryScope scope, api::Result<api::LibraryView> view,
                     std::optional<api::Result<std::vector<api::ConversationSummary>>> list, gui::Context<ContextPanel>& cx);
  // `tree`: the folder tree of the listing's files.
  void apply_codebase(const std::string& space, api::Result<api::CodebaseListing> listing, codebase_tree::FolderIndex tree,
                      gui::Context<ContextPanel>& cx);

 private:
  gui::Sender<std::monostate> refresh_;
  gui::Task<void> library_task_;
  gui::Task<void> preferences_task_;
  gui::Subscription prefs_watch_;
  gui::Subscription filter_sub_;

  void wake_library() { refresh_.send(std::monostate{}); }
  void start_codebase_load(const std::string& space, gui::Context<ContextPanel>& cx);
  void load_item_image(const std::string& key, const std::string& conversation, const std::string& item_key, gui::Context<ContextPanel>& cx);

  std::vector<gui::AnyElement> render_details(gui::Window& w, gui::Context<ContextPanel>& cx);
  // Asks the hub once for the names the last command's card shows.
  void look_up_names(gui::Context<ContextPanel>& cx);
  // The card of a product command in the last action; none for any other action.
  std::optional<gui::AnyElement> command_card(gui::Context<ContextPanel>& cx);
  gui::AnyElement render_library(gui::Window& w, gui::Context<ContextPanel>& cx);
  gui::AnyElement render_codebase(gui::Window& w, gui::Context<ContextPanel>& cx);
  gui::AnyElement written_files_list(const std::string& prefix, const std::vector<std::string>& paths,
                                     const std::unordered_map<std::string, std::string>& owners, gui::Context<ContextPanel>& cx);
};

// The open target of a library item: a written file, a pull request, a document, an issue or a space.
std::optional<Event> item_target(const api::LibraryItem& item, const std::string& space, const std::optional<std::string>& conversation);
// The library scope of the saved layout: its word, else Workspace with the old flag, else Agent.
library::LibraryScope saved_scope(const std::optional<std::string>& word, bool workspace_flag);

}  // namespace context_panel
