// The settings face of the sidebar: "Back to app", the settings search and the navigation.
#include "views/sidebar/settings_nav.h"

#include "kit/text_editor.h"
#include "state/keyed_file.h"
#include "state/settings/nav.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/rows.h"
#include "views/ui/zoomed_input.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

namespace contract = settings_nav;

// The thirteen pages of the app settings page; the themes gallery has a key of its own but
// shares the appearance page.
constexpr state::AppSettingsSection kAppSections[] = {
    state::AppSettingsSection::General,   state::AppSettingsSection::Agents,        state::AppSettingsSection::Providers,
    state::AppSettingsSection::Corvex,    state::AppSettingsSection::Optimization,  state::AppSettingsSection::Writing,
    state::AppSettingsSection::Appearance, state::AppSettingsSection::Shortcuts,    state::AppSettingsSection::Notifications,
    state::AppSettingsSection::Updates,   state::AppSettingsSection::Hosts,         state::AppSettingsSection::Runners,
    state::AppSettingsSection::Import,
};

// The id alone, in the form `section_of_key` takes; empty when no listed workspace is in scope.
std::optional<std::string> scope_id(const Sidebar& s) {
  auto scope = settings_scope(s);
  return scope ? std::optional<std::string>(scope->workspace_id) : std::nullopt;
}

// Goes through the desktop pages group by group, keeps those that lead somewhere in the present
// scope, and draws each remaining group as a foldable header with its page rows. The fold state
// comes from `section_open`, not from the sidebar's folded set.
gui::AnyElement render_settings_groups(Sidebar& s, gui::App& cx) {
  const auto& c = colors();
  auto scope = settings_scope(s);
  std::optional<std::string> id = scope ? std::optional<std::string>(scope->workspace_id) : std::nullopt;
  auto col = gui::div();
  col.flex().flex_col();
  bool first = true;
  for (const auto& [group, pages] : contract::pages_by_group(contract::nav(), contract::kDesktop)) {
    // The workspace's own pages need a workspace: they stand under its name.
    std::vector<std::pair<const contract::Page*, SidebarTarget>> rows;
    // Each page is paired with its resolved target once, and the selection mark, the click, the
    // middle press and the row menu below all use that same target. Without a workspace in scope,
    // just the pages named in `kAppSections` survive.
    for (const contract::Page* page : pages)
      if (auto target = section_of_key(*page, id)) rows.emplace_back(page, *target);
    // Skipped before `first` is cleared, so a group without rows leaves neither a header nor a gap
    // at the top.
    if (rows.empty()) continue;
    const bool workspace = group->id == "workspace";
    std::string title = workspace && scope ? scope->workspace_name : group->label;
    std::string key = settings_section_key(group->id);
    bool open = section_open(s, key);
    // The workspace's group wears the workspace's own icon, as its rows elsewhere do.
    gui::AnyElement icon;
    // For the other groups the icon stays empty and the header shows its title alone.
    if (workspace && scope) icon = entity_icon::icon_element(ui::workspace_icon(workspace_entry(s, scope->workspace_id)), 14 * ui::zoom());
    auto header = gui::div();
    header.id(gui::SharedString("settings-group-" + group->id)).h(zpx(28)).flex().flex_row().items_center().pr(rems(0.25f))
        .min_w(px(0))
        .child(ui::caret_header(gui::SharedString("settings-group-head-" + group->id), std::move(icon),
                                gui::AnyElement(text_label(gui::SharedString(title))), open)
                   .flex_grow(1).min_w(px(0)))
        .on_click(on_sidebar(s.self, [key](Sidebar& me, gui::Context<Sidebar>& c2) { toggle_section(me, key, c2); }));
    auto g = gui::div();
    g.flex().flex_col().gap(px(1)).child(std::move(header));
    if (!first) g.mt(rems(1));
    first = false;
    if (open) {
      for (auto& [page, target] : rows) {
        std::string id = "settings-" + page->id;
        auto row = row_container(gui::SharedString(id));
        // Compares whole targets, so a workspace page is marked only when the open settings belong
        // to the workspace in scope.
        if (target == s.open_target) select_row(row);
        row.child(ui::icon(page->icon, c.fg_subtle, 14 * ui::zoom())).child(text_label(gui::SharedString(page->label)))
            .on_click(on_sidebar(s.self, [t = target](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, t, c2); }));
        // A middle press opens the page in a new app tab and a right press offers "Open in new
        // tab", as the other page rows do.
        row.on_mouse_down(gui::MouseButton::Middle, [weak = s.self, t = target](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
          // Only the event is sent; `open_target` is left alone, so the selection in this sidebar
          // stays where it was.
          weak.update(app, [&](Sidebar&, gui::Context<Sidebar>& c2) { c2.emit(SidebarEvent(OpenTargetAgain{t})); });
        });
        row.w_full();
        g.child(with_row_menu(cx, id, gui::AnyElement(std::move(row)), s.self, OpenRequest(target)));
      }
    }
    col.child(std::move(g));
  }
  return col;
}

// Draws the hits in the order given, because `settings_highlight` is an index into that order. An
// index past the end marks no row: with 3 hits and a highlight of 4, nothing is lit until an arrow
// key brings it back into range.
gui::AnyElement render_settings_hits(Sidebar& s, const std::vector<contract::Hit>& hits) {
  const auto& c = colors();
  auto scope = settings_scope(s);
  auto col = gui::div();
  col.flex().flex_col().gap(px(1));
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const auto& h = hits[i];
    std::string group = h.group->id == "workspace" && scope ? scope->workspace_name : h.group->label;
    // The prefixes keep element ids apart when a setting and a page share an id: "setting:x" and
    // "page:x".
    std::string key = h.entry ? "setting:" + h.entry->id : "page:" + h.page->id;
    // A setting shows where it lives, as in "General › Appearance"; a page hit already has its own
    // name as the label, so its second line holds just the group.
    std::string path = h.entry ? group + " › " + h.page->label : group;
    auto row = row_container(gui::SharedString("settings-found-" + key));
    // Two lines of text must fit, so the row gets a minimum height with padding around its
    // content.
    row.min_h(zpx(28)).h(gui::Length()).py(rems(0.25f));
    if (i == s.settings_highlight) row.bg(c.hover).text_color(c.fg_muted);
    // The click handler below holds its own copy of the hit, as the list of hits lasts only for
    // the current render.
    row.child(ui::icon(h.page->icon, c.fg_subtle, 14 * ui::zoom()))
        .child(gui::div().flex().flex_col().min_w(px(0))
                   .child(text_label(gui::SharedString(h.entry ? h.entry->label : h.page->label)))
                   .child(gui::div().text_size(zpx(11)).line_height(zpx(14)).text_color(c.fg_faint).whitespace_nowrap()
                              .overflow_hidden().child(gui::SharedString(path))))
        .on_click(on_sidebar(s.self, [hit = h](Sidebar& me, gui::Context<Sidebar>& c2) { open_hit(me, hit, c2); }));
    col.child(std::move(row));
  }
  return col;
}

}  // namespace

// Finds the workspace whose settings are meant. An open workspace settings page decides first;
// otherwise it is the sidebar's current workspace, and in the General view there is none.
std::optional<SettingsScope> settings_scope(const Sidebar& s) {
  std::optional<std::string> id;
  // The open page comes first so that the navigation keeps to the workspace being edited, even if
  // the sidebar's current one differs or the General view is on.
  if (const auto* st = std::get_if<state::page::Settings>(&s.open_target)) id = st->workspace;
  else if (!s.all_workspaces) id = s.workspace_id;
  if (!id) return std::nullopt;
  // An id missing from the workspace list gives no scope at all, so the workspace pages stay away
  // until the list holds it.
  for (const auto& w : s.workspaces)
    if (w.id == *id) return SettingsScope{w.id, w.name};
  return std::nullopt;
}

// App pages are matched by id first and need no scope. Any other page leads to the settings of the
// scoped workspace, and to nothing without one; that target carries the workspace but not the
// page's id.
std::optional<SidebarTarget> section_of_key(const contract::Page& page, const std::optional<std::string>& scope) {
  for (auto section : kAppSections)
    if (state::section_text(section) == page.id) return state::page::AppSettings{section};
  if (scope) return state::page::Settings{*scope};
  return std::nullopt;
}

// Drops hits that would open nothing and keeps the order of the rest. The drawn list and the arrow
// and Enter keys both go through this function, which is what makes a highlight index mean the
// same row in both.
std::vector<contract::Hit> search(const Sidebar& s, std::string_view query) {
  auto id = scope_id(s);
  std::vector<contract::Hit> out;
  for (const auto& hit : contract::search_pages(contract::nav(), query, contract::kDesktop))
    if (section_of_key(*hit.page, id)) out.push_back(hit);
  return out;
}

// The target is resolved again at the moment of opening, since the scope may have changed after
// the hit was drawn; if the page no longer leads anywhere, nothing changes.
void open_hit(Sidebar& s, const contract::Hit& hit, gui::Context<Sidebar>& cx) {
  auto target = section_of_key(*hit.page, scope_id(s));
  if (!target) return;
  // Set before the page opens, and cleared for a page hit so that the setting marked by an earlier
  // search does not stay marked.
  s.settings_row_highlight = hit.entry ? std::optional<std::string>(contract::highlight_key(*hit.entry)) : std::nullopt;
  open_target(s, *target, cx);
}

// The key a group's fold state is stored under: "workspace" gives "settings.workspace".
std::string settings_section_key(std::string_view group_id) { return "settings." + std::string(group_id); }

// A stored flag wins, and true means open, the reverse of the folded set where a present key means
// folded. Without a flag or a store, a key ending in ".ended" starts closed and the others start
// open, so "settings.workspace" is open at first.
bool section_open(const Sidebar& s, const std::string& key) {
  if (s.folds)
    if (auto open = s.folds->flag(key)) return *open;
  return !key.ends_with(".ended");
}

// Stores the opposite of the state in effect, not of the stored flag: the first click on a section
// that is open by default writes false and closes it. Without a store there is nowhere to keep the
// choice, so the click does nothing.
void toggle_section(Sidebar& s, const std::string& key, gui::Context<Sidebar>& cx) {
  if (!s.folds) return;
  s.folds->set_flag(key, !section_open(s, key), cx.app());
  cx.notify();
}

// Draws the back row, the search box and, below them, either the hits for the query or the grouped
// navigation. The search field and its text live in the sidebar and outlast the render; the rest
// is built anew each time.
gui::AnyElement render_settings_face(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  // Has to come before the rows are built: their handlers copy this handle to reach the sidebar
  // later.
  s.self = cx.weak_entity();
  // The field is made on the first render and then reused; a new one each time would lose the
  // typed text and the cursor.
  if (!s.settings_search) {
    // The box around it is the field's frame.
    auto options = kit::EditorOptions::input("Search settings");
    options.frameless = true;
    auto field = ui::zoomed_input(cx.app(), std::move(options), {.font_size = 13, .height = 32});
    s.settings_search_changes = cx.subscribe<kit::EditorEvent>(field, [](Sidebar& me, const gui::Entity<kit::TextEditor>& f,
                                                                          const kit::EditorEvent& e, gui::Context<Sidebar>& c2) {
      // Other editor events leave the query as it is and cause no redraw from here.
      if (e.kind != kit::EditorEvent::Kind::Change) return;
      // The chosen hit stays where the arrows put it while the user types; Enter checks it
      // against the hits it then finds.
      me.settings_query = f.read(c2.app()).text();
      c2.notify();
    });
    s.settings_search = field;
  }
  auto back = gui::div();
  back.id("settings-back").flex().flex_row().items_center().gap(rems(0.5f)).py(rems(0.25f)).px_(rems(0.5f)).text_color(c.fg)
      .cursor_pointer().font_weight(gui::FontWeight::Medium).child(ui::icon("chevron-left", c.fg, 14 * ui::zoom()))
      .child(text_label("Back to app"))
      .on_click(on_sidebar(s.self, [](Sidebar&, gui::Context<Sidebar>& c2) { c2.emit(SidebarEvent(LeaveSettings{})); }));
  auto search_row = gui::div();
  // The box spans the row: a flex row whose box takes the whole width between the paddings.
  search_row.id("settings-search").h(zpx(32)).flex_none().flex().flex_row().mt(rems(0.75f)).px_(rems(0.75f))
      .child(gui::div().id("settings-search-box").flex().flex_grow(1).min_w(px(0)).items_center().gap(rems(0.5f)).px_(rems(0.5f))
                 .rounded(zpx(6)).border_1().border_color(c.line).bg(c.control).h_full().child(ui::icon("search", c.fg_subtle, 14 * ui::zoom()))
                 .child(gui::div().id("settings-search-field").flex_grow(1).min_w(px(0)).flex().flex_col().justify_center()
                            .text_size(zpx(13)).child(gui::AnyView(*s.settings_search))));
  // Up and down choose a search result (going round at either end), Enter opens it, Escape
  // empties the field and, once it is empty, leaves the settings; the field keeps every other key.
  search_row.capture_key_down([weak = s.self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
    const std::string& key = e.keystroke.key;
    if (key != "up" && key != "down" && key != "enter" && key != "escape") return;
    // Stays false when the key had no effect here, such as an arrow with an empty query or Enter
    // without hits; the key then goes on to the field.
    bool used = false;
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
      if (key == "escape") {
        used = true;
        if (me.settings_query.empty()) {
          c2.emit(SidebarEvent(LeaveSettings{}));
          return;
        }
        // The chosen hit stays, as it does while typing; the app's reset of the search takes it back.
        me.settings_query.clear();
        // The text is held twice: `settings_query` decides what is drawn and the field shows what
        // was typed, so both are emptied together.
        if (me.settings_search) me.settings_search->update(c2, [](kit::TextEditor& f, gui::Context<kit::TextEditor>& fc) { f.clear(fc); });
        c2.notify();
        return;
      }
      if (me.settings_query.empty()) return;
      // Searched afresh so that the choice is checked against the present query and scope rather
      // than the list of an earlier render.
      auto hits = search(me, me.settings_query);
      if (hits.empty()) return;
      std::size_t n = hits.size();
      if (key == "down") {
        // With 3 hits, 2 goes to 0. A highlight left over from a longer list comes back into range
        // as well: 7 becomes 8 % 3 = 2.
        me.settings_highlight = (me.settings_highlight + 1) % n;
      } else if (key == "up") {
        // Adding n before taking 1 away keeps the unsigned value from wrapping below zero: with 3
        // hits, 0 becomes (0 + 3 - 1) % 3 = 2, and a leftover 7 becomes (1 + 3 - 1) % 3 = 0.
        me.settings_highlight = (me.settings_highlight % n + n - 1) % n;
      } else if (me.settings_highlight < n) {
        open_hit(me, hits[me.settings_highlight], c2);
      } else {
        return;  // a choice from a longer list opens nothing; the next arrow brings it back
      }
      used = true;
      c2.notify();
    });
    // Done after the update, once it is known whether the key was used; stopping it keeps the
    // arrows from also moving the cursor in the field.
    if (used) win.stop_propagation();
  });
  auto scroll = gui::div();
  // The scroll handle lives with the sidebar's frame cells, outside the elements rebuilt here, so
  // the position carries over from one render to the next.
  scroll.id("settings-nav-scroll").flex_grow(1).min_h(px(0)).flex().flex_col().mt(rems(1)).pr(rems(0.5f)).pb(rems(0.75f))
      .pl(rems(0.75f)).overflow_y_scroll().track_scroll(frame_cells(s).settings_scroll);
  // The query as typed decides the view: a lone space already counts as a search.
  if (!s.settings_query.empty()) {
    auto hits = search(s, s.settings_query);
    if (hits.empty()) {
      scroll.child(gui::div().id("settings-no-match").text_size(zpx(13)).text_color(c.fg_faint)
                       .child(gui::SharedString("No setting matches \u201c" + s.settings_query + "\u201d.")));
    } else {
      scroll.child(render_settings_hits(s, hits));
    }
  } else {
    scroll.child(render_settings_groups(s, cx.app()));
  }
  (void)w;
  return gui::div().id("sidebar").relative_().size_full().flex_none().flex().flex_col().pt(rems(0.75f)).text_size(zpx(13))
      .child(std::move(back)).child(std::move(search_row)).child(std::move(scroll));
}

}  // namespace sidebar
