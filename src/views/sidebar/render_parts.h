#pragma once
// The pieces of the sidebar's render, one file each: header and tabs, navigation rows, the spaces
// sections, the Documents view, the notice and footer, the settings face.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/lists.h"
#include "gui/window.h"
#include "state/sidebar/pull_tree.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/state.h"
#include "views/sidebar/tree_list.h"

namespace sidebar {

// One row of the spaces tab's virtual list.
struct SpaceListRow {
  enum class Kind : std::uint8_t {
    NavRows, SectionHeader, Note, Loading, WorkspaceHeader, Tree, UngroupZone, Warning, Discovered,
    DiscoveredToggle, Tail
  };
  Kind kind = Kind::Note;
  std::string id;     // a workspace id, a tree line's row key, the repository path
  std::uint32_t line = 0;  // a tree line (in `TreeRows::lines`) or the listing of an ungroup zone
  std::string label;
  std::string detail;  // a branch, a tooltip
  unsigned depth = 0;
  float fraction = 0;  // loading rows
  bool folded = false;
  bool selected = false;
  bool faint = false;
  bool first = false;   // a workspace block's header, the first row of its child list, a tail that takes drops
  bool nested = false;  // in a workspace block's child list (the General view)
  std::optional<DropPosition> drop;  // where a drag over this row would land
  bool operator==(const SpaceListRow&) const = default;
};

// The tree lines the spaces list shows this frame, with the listings they come from.
struct TreeRows {
  std::vector<TreeLine> lines;
  std::vector<std::uint32_t> listing_of_line;
  std::vector<const api::SpaceListing*> listings;
  std::vector<std::vector<std::string>> items;  // per listing: its top-level ids in display order
};

// Everything the spaces tab's rows and tree lines are built from, but the records themselves
// (those move `FrameCells::data_changes`, and where they are stored).
struct SpaceRowsKey {
  std::uint64_t data_changes = 0;
  std::vector<const void*> storage;
  std::vector<std::string> sections;
  std::set<std::string> folded, open_folders;
  std::map<std::string, std::vector<state::Pin>> tab_pins;
  std::optional<std::string> selected_space, selected_tab;
  std::optional<DragPayload> drag;
  bool all_workspaces = false, show_hidden_discovered = false;
  bool operator==(const SpaceRowsKey&) const = default;
};

// The workspace's agents by state, as the agents tab counts them.
struct TabAgentCounts {
  std::uint64_t blocked = 0, working = 0, idle = 0;
};

// The workspace's pull requests by bucket, with what they were counted from. Merged requests
// age out of their bucket, so the count also holds only until the first of them does.
struct PullSummaryCell {
  std::uint64_t data_changes = 0;
  bool all_workspaces = false;
  std::optional<std::string> workspace_id;
  std::int64_t valid_until_ms = 0;  // the count is stale once the wall clock passes this
  pull_tree::PullSummary summary{};
};

// What the sidebar keeps between frames for its own drawing.
struct FrameCells {
  FrameCells();
  std::shared_ptr<std::vector<SpaceListRow>> rows = std::make_shared<std::vector<SpaceListRow>>();
  std::shared_ptr<TreeRows> tree = std::make_shared<TreeRows>();
  std::optional<SpaceRowsKey> rows_key;  // what `rows` and `tree` were built from
  // Moves whenever the listings, conversations, discovery or terminals of the sidebar change
  // (`data_changed`): what is built from them is kept until it moves.
  std::uint64_t data_changes = 0;
  std::optional<std::pair<std::uint64_t, TabAgentCounts>> agent_counts;  // at a `data_changes`
  std::optional<PullSummaryCell> pull_summary;
  gui::ListState spaces_list;
  // A drag held near the top or bottom edge of the spaces list scrolls it: pixels a step, negative
  // upwards; `drag_scroll_stuck` is the direction in which the list reached its end.
  float drag_scroll = 0;
  int drag_scroll_stuck = 0;
  bool drag_scrolling = false;
  std::optional<gui::ListState::ScrollTop> drag_scroll_seen;
  gui::ScrollHandle studio_scroll, settings_scroll;
  gui::Bounds<gui::Pixels> host_switcher, workspace_switcher, create;
  // Whether a switcher's menu was open when the press on the switcher began: that press already
  // closed it, so its click must not open it again.
  bool host_pressed_open = false, workspace_pressed_open = false;
};

FrameCells& frame_cells(Sidebar& sidebar);
// Says that the records the rows are drawn from changed (a load, a feed, an applied hub answer).
void data_changed(Sidebar& sidebar);

// A click handler that runs `f` inside an update of the sidebar.
template <class F>
auto on_sidebar(gui::WeakEntity<Sidebar> weak, F f) {
  return [weak, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& cx) { f(s, cx); });
  };
}

bool studio_mode();

gui::AnyElement render_header(Sidebar& sidebar, gui::Window& w, gui::Context<Sidebar>& cx);
gui::AnyElement render_content_tabs(Sidebar& sidebar, gui::Window& w, gui::Context<Sidebar>& cx);
gui::AnyElement render_nav_rows(const Sidebar& sidebar, gui::App& cx, gui::WeakEntity<Sidebar> weak);
// Appends one row per free terminal.
void render_terminal_rows(const Sidebar& sidebar, gui::App& cx, gui::WeakEntity<Sidebar> weak,
                          std::vector<gui::AnyElement>& out);
gui::AnyElement render_spaces_tab(Sidebar& sidebar, gui::Window& w, gui::Context<Sidebar>& cx);
gui::AnyElement render_documents_view(Sidebar& sidebar, gui::Window& w, gui::Context<Sidebar>& cx);
std::optional<gui::AnyElement> render_notice(Sidebar& sidebar, gui::Context<Sidebar>& cx);
gui::AnyElement render_footer(Sidebar& sidebar, gui::Window& w, gui::Context<Sidebar>& cx);
gui::AnyElement render_settings_face(Sidebar& sidebar, gui::Window& w, gui::Context<Sidebar>& cx);
// The opener row of a listing page at the top of a section ("tab-page-{label}").
gui::AnyElement tab_page_row(const Sidebar& sidebar, state::SidebarSection kind, std::string_view icon_name,
                             std::string label, std::uint64_t count, gui::App& cx, gui::WeakEntity<Sidebar> weak);

// The sound preferences the footer's mute button shows, read from their file once per process.
bool sounds_muted(gui::App& cx);
// Sets `muted` and writes the sound preferences on the background executor.
void set_sounds_muted(gui::App& cx, bool muted);

std::string terminal_label(const api::FreeTerminal& terminal);
// "1 needs you · 2 working · 3 idle", each part only when its number is not 0.
std::string agents_summary_text(std::uint64_t blocked, std::uint64_t working, std::uint64_t idle);

// The rows of the spaces tab for the data shown now (the list draws only those in view); the
// workspace tree's lines go to `tree` when given.
std::vector<SpaceListRow> space_list_rows(const Sidebar& sidebar, TreeRows* tree = nullptr);
// Builds the frame cells' rows and tree lines again when what they show changed since the last
// frame; true when the rows differ from the last ones. A frame that changes nothing of theirs
// costs nothing for the rows off screen.
bool refresh_space_rows(Sidebar& sidebar);

}  // namespace sidebar
