// The navigation rows at the top of the spaces tab, the free-terminal rows and the openers of the
// listing pages.
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/tree_brain.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"
#include "state/lookups.h"
#include "views/ui/extras.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// The issues of the workspace shown; in the General view those of every workspace, which the
// feed keeps one list each. None before the feed has loaded.
std::optional<std::vector<const api::IssueEntry*>> current_issues(const Sidebar& s) {
  // No value means "not known", which differs from an empty list: a loaded workspace without
  // issues returns an empty vector. A feed that holds no list for the shown workspace also counts
  // as not known.
  if (!s.issues) return std::nullopt;
  // The pointers lead into s.issues, so the result is good only until that feed is replaced or
  // changed.
  std::vector<const api::IssueEntry*> out;
  bool found = false;
  for (const auto& wi : *s.issues) {
    if (!s.all_workspaces && wi.workspace_id != s.workspace_id.value_or("")) continue;
    found = true;
    for (const auto& i : wi.issues) out.push_back(&i);
  }
  if (!found) return std::nullopt;
  return out;
}

// The id is moved into the row, and selection is only a matter of styling here; the caller decides
// what counts as selected.
gui::Div nav_row(gui::SharedString id, bool selected) {
  auto row = row_container(std::move(id));
  if (selected) select_row(row);
  return row;
}

// A page row: a click opens `target`, a middle press opens it in a new app tab, and a right press
// offers "Open in new tab".
gui::AnyElement page_row(gui::Div row, const std::string& id, SidebarTarget target, gui::App& cx, const gui::WeakEntity<Sidebar>& weak) {
  row.on_click(on_sidebar(weak, [target](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, target, c2); }));
  // A middle press emits OpenTargetAgain directly instead of going through open_target. The
  // selection and the recorded last open stay as they were, so it does not count as the first half
  // of a second open.
  row.on_mouse_down(gui::MouseButton::Middle, [weak, target](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Sidebar&, gui::Context<Sidebar>& c2) { c2.emit(SidebarEvent(OpenTargetAgain{target})); });
  });
  row.w_full();
  // The target is moved out here, which must stay after both closures above have taken their
  // copies.
  return with_row_menu(cx, id, gui::AnyElement(std::move(row)), weak, OpenRequest(std::move(target)));
}

}  // namespace

// The label of a free terminal: the last folder name of its path, with its tool.
std::string terminal_label(const api::FreeTerminal& t) { return ui::terminal_folder_label(t); }

// Builds the column from top to bottom: home, issues, pipeline, documents, then the free
// terminals. The page rows share page_row for clicks and menus; the documents row differs, since
// it changes the sidebar itself instead of opening a page.
gui::AnyElement render_nav_rows(const Sidebar& s, gui::App& cx, gui::WeakEntity<Sidebar> weak) {
  const auto& c = colors();
  bool studio = studio_mode();
  auto col = gui::div();
  col.flex().flex_col().gap(px(1));

  auto home = nav_row("home", std::holds_alternative<state::page::Home>(s.open_target));
  home.child(ui::icon("home", c.fg_subtle, 14 * ui::zoom())).child(text_label("Home"));
  col.child(page_row(std::move(home), "home", state::page::Home{}, cx, weak));

  // Stays selected on a single issue's page too. Only the kind of page is compared, so a list
  // opened with another filter than "active" also selects the row.
  bool on_issues = std::holds_alternative<state::page::Issues>(s.open_target) ||
                   std::holds_alternative<state::page::Issue>(s.open_target);
  auto issues = nav_row("issues", on_issues);
  issues.child(ui::icon("issues", c.fg_subtle, 14 * ui::zoom()))
      .child(gui::div().flex_grow(1).min_w(px(0)).overflow_hidden().child(studio ? "Requests" : "Issues"));
  // Without a known list the row shows neither marker nor count, rather than a false zero.
  if (const auto list = current_issues(s)) {
    bool agent_marker = false;
    std::uint64_t open = 0;
    for (const api::IssueEntry* i : *list) {
      bool closed = i->status == api::IssueStatus::Done || i->status == api::IssueStatus::Canceled;
      // The prefix test looks only at the start of created_by. The marker needs an issue that an
      // agent created, that is not closed and that has no review time.
      if (!closed && i->created_by.rfind("agent:", 0) == 0 && !i->reviewed_at) agent_marker = true;
      if (i->status == api::IssueStatus::Todo || i->status == api::IssueStatus::InProgress) ++open;
    }
    if (agent_marker) issues.child(gui::div().id("issues-agent-marker").size(zpx(6)).flex_none().rounded(px(9999)).bg(c.accent));
    if (open) issues.child(gui::div().id("issues-count").text_size(zpx(12)).text_color(c.fg_subtle).child(gui::SharedString(std::to_string(open))));
  }
  col.child(page_row(std::move(issues), "issues", state::page::Issues{"active"}, cx, weak));

  // The pipeline row is left out of the view of all workspaces.
  if (!s.all_workspaces) {
    auto pipe = nav_row("pipeline", std::holds_alternative<state::page::Pipeline>(s.open_target));
    pipe.child(ui::icon("pipeline", c.fg_subtle, 14 * ui::zoom()))
        .child(gui::div().flex_grow(1).min_w(px(0)).overflow_hidden().whitespace_nowrap().child(studio ? "Progress" : "Shipping"));
    col.child(page_row(std::move(pipe), "pipeline", state::page::Pipeline{}, cx, weak));
  }

  // Never drawn as selected, because no value of open_target stands for it here.
  auto docs = nav_row("brain-view", false);
  docs.child(ui::icon("brain", c.fg_subtle, 14 * ui::zoom())).child(gui::div().flex_grow(1).child("Documents"));
  const BrainAgents brain = brain_agents(s);
  // The four counts are passed by position, so their order has to follow the fields of
  // AgentCounts. When no marker comes back, nothing is added.
  if (auto marker = ui::agent_marker(api::AgentCounts{brain.working, brain.idle, brain.blocked, brain.done}))
    docs.child(gui::div().id("brain-agent-marker").child(std::move(*marker)));
  docs.child(ui::caret(false))
      .on_click(on_sidebar(weak, [](Sidebar& me, gui::Context<Sidebar>& c2) {
        // Only the flag changes: no event is emitted and open_target is not called, so the page
        // that is open stays open and selected.
        me.brain_open = true;
        c2.notify();
      }));
  col.child(std::move(docs));

  std::vector<gui::AnyElement> terms;
  render_terminal_rows(s, cx, weak, terms);
  for (auto& t : terms) col.child(std::move(t));
  return col;
}

// Appends to the caller's vector and leaves what it already holds, so the rows can be placed among
// others.
void render_terminal_rows(const Sidebar& s, gui::App& cx, gui::WeakEntity<Sidebar> weak, std::vector<gui::AnyElement>& out) {
  const auto& c = colors();
  for (const auto& t : s.terminals) {
    SidebarTarget target = state::page::FreeTerminal{t.id};
    auto row = row_container(gui::SharedString("free-terminal-" + t.id));
    // Compares the whole target, id included, so only the row of the terminal that is open is
    // selected.
    if (s.open_target == target) select_row(row);
    row.tooltip(ui::sidebar_tooltip(gui::SharedString(t.folder))).child(ui::icon("terminal", c.fg_subtle, 14 * ui::zoom()))
        .child(text_label(gui::SharedString(terminal_label(t))))
        .on_click(on_sidebar(weak, [target](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, target, c2); }));
    row.w_full();
    // Its menu: open the folder as a space, close the terminal.
    out.push_back(context_menu_host(cx, "free-terminal-" + t.id, gui::AnyElement(std::move(row)), weak,
                                    [t](const Sidebar& me, const gui::WeakEntity<Sidebar>& h) { return terminal_menu_entries(me, t, h); }));
  }
}

// A row that opens the listing page of one section. The count is drawn only when it is not zero.
gui::AnyElement tab_page_row(const Sidebar& s, state::SidebarSection kind, std::string_view icon_name, std::string label,
                             std::uint64_t count, gui::App& cx, gui::WeakEntity<Sidebar> weak) {
  const auto& c = colors();
  SidebarTarget target = state::page::List{kind};
  // Built before the label is moved into the row below. It is used again for the row's menu, so
  // two rows with the same label would share an id.
  std::string id = "tab-page-" + label;
  auto row = row_container(gui::SharedString(id));
  if (s.open_target == target) select_row(row);
  row.child(ui::icon(icon_name, c.fg_subtle, 14 * ui::zoom()))
      .child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).overflow_hidden().whitespace_nowrap()
                 .child(gui::SharedString(std::move(label))));
  if (count) row.child(gui::div().text_size(zpx(12)).text_color(c.fg_subtle).child(gui::SharedString(std::to_string(count))));
  row.on_click(on_sidebar(weak, [target](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, target, c2); }));
  row.w_full();
  return with_row_menu(cx, id, gui::AnyElement(std::move(row)), weak, OpenRequest(std::move(target)));
}

}  // namespace sidebar
