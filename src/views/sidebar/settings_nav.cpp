// The settings face of the sidebar: "Back to app", the settings search and the navigation.
#include "views/sidebar/settings_nav.h"

#include <algorithm>
#include <cctype>

#include "json/json.h"
#include "kit/text_editor.h"
#include "state/settings/nav.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// The desktop's share of the compiled-in contract.
SettingsNav from_contract() {
  namespace contract = settings_nav;
  const contract::Nav& n = contract::nav();
  SettingsNav out;
  for (const auto& [group, pages] : contract::pages_by_group(n, contract::kDesktop)) {
    std::vector<SettingsPage> list;
    for (const contract::Page* p : pages) {
      SettingsPage page{p->id, p->label, p->icon, {}, p->scope == contract::Scope::Workspace};
      for (const contract::Entry* e : contract::entries_of(n, p->id, contract::kDesktop))
        page.entries.push_back(SettingsEntry{e->id, e->label, e->target});
      list.push_back(std::move(page));
    }
    out.groups.emplace_back(SettingsGroup{group->id, group->label}, std::move(list));
  }
  return out;
}

SettingsNav& nav_store() {
  static SettingsNav nav = from_contract();
  return nav;
}

bool contains_folded(std::string_view hay, std::string_view needle) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                        [&](char a, char b) { return lower(a) == lower(b); });
  return it != hay.end();
}

constexpr state::AppSettingsSection kAppSections[] = {
    state::AppSettingsSection::General,       state::AppSettingsSection::Agents,  state::AppSettingsSection::Providers,
    state::AppSettingsSection::Corvex,        state::AppSettingsSection::Optimization, state::AppSettingsSection::Writing,
    state::AppSettingsSection::Appearance,    state::AppSettingsSection::Themes,  state::AppSettingsSection::Shortcuts,
    state::AppSettingsSection::Notifications, state::AppSettingsSection::Updates, state::AppSettingsSection::Hosts,
    state::AppSettingsSection::Runners,       state::AppSettingsSection::Import,
};

std::optional<std::string> workspace_name(const Sidebar& s) {
  if (s.all_workspaces || !s.workspace_id) return std::nullopt;
  for (const auto& w : s.workspaces)
    if (w.id == *s.workspace_id) return w.name;
  return std::nullopt;
}

}  // namespace

void set_settings_navigation(SettingsNav nav) { nav_store() = std::move(nav); }
const SettingsNav& settings_navigation() { return nav_store(); }

std::vector<SettingsHit> search_settings(const SettingsNav& nav, std::string_view query) {
  std::vector<SettingsHit> pages, entries;
  if (query.empty()) return pages;
  for (const auto& [group, list] : nav.groups)
    for (const auto& page : list) {
      if (contains_folded(page.label, query)) pages.push_back({&group, &page, nullptr});
      for (const auto& e : page.entries)
        if (contains_folded(e.label, query)) entries.push_back({&group, &page, &e});
    }
  pages.insert(pages.end(), entries.begin(), entries.end());
  return pages;
}

std::optional<SidebarTarget> section_of_key(const SettingsPage& page, const std::optional<std::string>& scope) {
  if (page.scoped) {
    if (scope) return state::page::Settings{*scope};
    return std::nullopt;
  }
  for (auto s : kAppSections)
    if (state::section_text(s) == page.id) return state::page::AppSettings{s};
  return std::nullopt;
}

std::optional<std::string> settings_scope(const Sidebar& s) {
  if (const auto* sp = std::get_if<state::page::Space>(&s.open_target)) return sp->space;
  if (const auto* st = std::get_if<state::page::Settings>(&s.open_target)) return st->workspace;
  if (s.all_workspaces) return std::nullopt;
  return s.workspace_id;
}

std::string settings_section_key(std::string_view group_id) { return "settings." + std::string(group_id); }

bool section_open(const Sidebar& s, const std::string& key) {
  if (auto it = s.section_state.find(key); it != s.section_state.end()) return it->second;
  return !(key.size() >= 6 && key.compare(key.size() - 6, 6, ".ended") == 0);
}

void toggle_section(Sidebar& s, const std::string& key, gui::Context<Sidebar>& cx) {
  s.section_state[key] = !section_open(s, key);
  save_file(cx.app(), s.files.sections, json::to_pretty(s.section_state));
  cx.notify();
}

std::optional<SidebarTarget> settings_hit_target(const SettingsHit& hit, const std::optional<std::string>& scope,
                                                 std::optional<std::string>* highlight) {
  std::optional<SidebarTarget> target;
  for (auto s : kAppSections)
    if (state::section_text(s) == hit.page->id) target = state::page::AppSettings{s};
  if (!target && scope) target = state::page::Settings{*scope};
  if (target && hit.entry && highlight) *highlight = hit.entry->target.value_or(hit.entry->label);
  return target;
}

gui::AnyElement render_settings_groups(Sidebar& s, const SettingsNav& nav, gui::App& /*cx*/) {
  const auto& c = colors();
  auto ws = workspace_name(s);
  auto scope = settings_scope(s);
  auto col = gui::div();
  col.flex().flex_col();
  bool first = true;
  for (const auto& [group, pages] : nav.groups) {
    if (group.id == "workspace" && !ws) continue;
    std::string title = group.id == "workspace" ? *ws : group.label;
    std::string key = settings_section_key(group.id);
    bool open = section_open(s, key);
    auto header = gui::div();
    header.id(gui::SharedString("settings-group-" + group.id)).h(zpx(28)).flex().flex_row().items_center().pr(rems(0.25f))
        .min_w(px(0)).cursor_pointer().text_color(c.fg_muted).font_weight(gui::FontWeight::Medium).gap(rems(0.5f)).px_(rems(0.5f));
    if (group.id == "workspace") header.child(ui::icon("workspace", c.fg_subtle, 14 * ui::zoom()));
    header.child(text_label(gui::SharedString(title))).child(ui::icon(open ? "chevron-down" : "chevron-right", c.fg_subtle, 12 * ui::zoom()))
        .on_click(on_sidebar(s.self, [key](Sidebar& me, gui::Context<Sidebar>& c2) { toggle_section(me, key, c2); }));
    auto g = gui::div();
    g.flex().flex_col().gap(px(1)).child(std::move(header));
    if (!first) g.mt(rems(1));
    first = false;
    if (open) {
      for (const auto& page : pages) {
        auto target = section_of_key(page, scope);
        if (!target) continue;
        auto row = row_container(gui::SharedString("settings-" + page.id));
        if (*target == s.open_target) select_row(row);
        row.child(ui::icon(page.icon, c.fg_subtle, 14 * ui::zoom())).child(text_label(gui::SharedString(page.label)))
            .on_click(on_sidebar(s.self, [t = *target](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, t, c2); }));
        g.child(std::move(row));
      }
    }
    col.child(std::move(g));
  }
  return col;
}

gui::AnyElement render_settings_hits(Sidebar& s, const std::vector<SettingsHit>& hits, gui::App& /*cx*/) {
  const auto& c = colors();
  auto ws = workspace_name(s);
  auto col = gui::div();
  col.flex().flex_col().gap(px(1));
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const auto& h = hits[i];
    std::string group = h.group->id == "workspace" && ws ? *ws : h.group->label;
    std::string key = h.entry ? "setting:" + h.entry->id : "page:" + h.page->id;
    std::string path = h.entry ? group + " › " + h.page->label : group;
    auto row = row_container(gui::SharedString("settings-found-" + key));
    row.min_h(zpx(28)).h(gui::Length()).py(rems(0.25f));
    if (i == s.settings_highlight) row.bg(c.hover).text_color(c.fg_muted);
    row.child(ui::icon(h.page->icon, c.fg_subtle, 14 * ui::zoom()))
        .child(gui::div().flex().flex_col().min_w(px(0))
                   .child(text_label(gui::SharedString(h.entry ? h.entry->label : h.page->label)))
                   .child(gui::div().text_size(zpx(11)).line_height(zpx(14)).text_color(c.fg_faint).whitespace_nowrap()
                              .overflow_hidden().child(gui::SharedString(path))))
        .on_click(on_sidebar(s.self, [hit = h](Sidebar& me, gui::Context<Sidebar>& c2) {
          auto target = settings_hit_target(hit, settings_scope(me), &me.settings_row_highlight);
          if (target) open_target(me, *target, c2);
        }));
    col.child(std::move(row));
  }
  return col;
}

gui::AnyElement render_settings_face(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  s.self = cx.weak_entity();
  if (!s.settings_search) {
    // The box around it is the field's frame.
    auto options = kit::EditorOptions::input("Search settings");
    options.frameless = true;
    auto field = kit::TextEditor::make(cx.app(), options);
    s.settings_search_changes = cx.subscribe<kit::EditorEvent>(field, [](Sidebar& me, const gui::Entity<kit::TextEditor>& f,
                                                                          const kit::EditorEvent& e, gui::Context<Sidebar>& c2) {
      if (e.kind != kit::EditorEvent::Kind::Change) return;
      me.settings_query = f.read(c2.app()).text();
      me.settings_highlight = 0;
      c2.notify();
    });
    s.settings_search = field;
  }
  auto back = gui::div();
  back.id("settings-back").flex().flex_row().items_center().gap(rems(0.5f)).py(rems(0.25f)).px_(rems(0.5f)).text_color(c.fg)
      .cursor_pointer().font_weight(gui::FontWeight::Medium).child(ui::icon("chevron-left", c.fg, 14 * ui::zoom()))
      .child(text_label("Back to app"))
      .on_click(on_sidebar(s.self, [](Sidebar&, gui::Context<Sidebar>& c2) { c2.emit(SidebarEvent(LeaveSettings{})); }));
  auto search = gui::div();
  // The box spans the row: a flex row whose box takes the whole width between the paddings.
  search.id("settings-search").h(zpx(32)).flex_none().flex().flex_row().mt(rems(0.75f)).px_(rems(0.75f))
      .child(gui::div().id("settings-search-box").flex().flex_grow(1).min_w(px(0)).items_center().gap(rems(0.5f)).px_(rems(0.5f))
                 .rounded(zpx(6)).border_1().border_color(c.line).bg(c.control).h_full().child(ui::icon("search", c.fg_subtle, 14 * ui::zoom()))
                 .child(gui::div().id("settings-search-field").flex_grow(1).min_w(px(0)).flex().flex_col().justify_center()
                            .text_size(zpx(13)).child(gui::AnyView(*s.settings_search))));
  // Up and down choose a search result (going round at either end), Enter opens it, Escape
  // empties the field and, once it is empty, leaves the settings; the field keeps every other key.
  search.capture_key_down([weak = s.self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
    const std::string& key = e.keystroke.key;
    if (key != "up" && key != "down" && key != "enter" && key != "escape") return;
    bool used = false;
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
      if (key == "escape") {
        used = true;
        if (me.settings_query.empty()) {
          c2.emit(SidebarEvent(LeaveSettings{}));
          return;
        }
        me.settings_query.clear();
        me.settings_highlight = 0;
        if (me.settings_search) me.settings_search->update(c2, [](kit::TextEditor& f, gui::Context<kit::TextEditor>& fc) { f.clear(fc); });
        c2.notify();
        return;
      }
      if (me.settings_query.empty()) return;
      auto hits = search_settings(settings_navigation(), me.settings_query);
      if (hits.empty()) return;
      std::size_t n = hits.size();
      if (key == "down") {
        me.settings_highlight = (me.settings_highlight + 1) % n;
      } else if (key == "up") {
        me.settings_highlight = (me.settings_highlight % n + n - 1) % n;
      } else if (me.settings_highlight < n) {
        if (auto target = settings_hit_target(hits[me.settings_highlight], settings_scope(me), &me.settings_row_highlight))
          open_target(me, *target, c2);
        else
          return;
      } else {
        return;  // a choice from a longer list opens nothing; the next arrow brings it back
      }
      used = true;
      c2.notify();
    });
    if (used) win.stop_propagation();
  });
  auto scroll = gui::div();
  scroll.id("settings-nav-scroll").flex_grow(1).min_h(px(0)).flex().flex_col().mt(rems(1)).pr(rems(0.5f)).pb(rems(0.75f))
      .pl(rems(0.75f)).overflow_y_scroll().track_scroll(frame_cells(s).settings_scroll);
  const SettingsNav& nav = settings_navigation();
  if (!s.settings_query.empty()) {
    auto hits = search_settings(nav, s.settings_query);
    if (hits.empty()) {
      scroll.child(gui::div().id("settings-no-match").text_size(zpx(13)).text_color(c.fg_faint)
                       .child(gui::SharedString("No setting matches \u201c" + s.settings_query + "\u201d.")));
    } else {
      scroll.child(render_settings_hits(s, hits, cx));
    }
  } else {
    scroll.child(render_settings_groups(s, nav, cx));
  }
  (void)w;
  return gui::div().id("sidebar").relative_().size_full().flex_none().flex().flex_col().pt(rems(0.75f)).text_size(zpx(13))
      .child(std::move(back)).child(std::move(search)).child(std::move(scroll));
}

}  // namespace sidebar
