// The app tab strip: its rows, each tab's look and title, clicks, closing with the hold, and the
// drags and drops onto it.
#include "views/app/tabs.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "gui/window.h"
#include "kit/icons.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/app/tab_places.h"
#include "state/lookups.h"
#include "state/workbench/app_tabs.h"
#include "theme/palette.h"
#include "views/app/app.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/tree_scope.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/entity_icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/page_link.h"
#include "views/ui/tooltips.h"

namespace app_tabs {

// Finds the gap a pointer at `x` falls into: the index of the first tab whose middle is at or
// right of `x`, or the tab count when there is none. With two tabs of width 100 at 0 and 100, x =
// 60 passes the middle at 50 but not the one at 150, so the index is 1.
Insertion insertion_index(const std::vector<Extent>& tabs, std::optional<std::size_t> dragged,
                          std::pair<std::size_t, std::size_t> range, std::optional<float> new_tab_left, float x) {
  std::size_t index = tabs.size();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].x + tabs[i].width / 2 >= x) {
      index = i;
      break;
    }
  }
  // From the new-tab button rightwards the end of the strip is meant, even when a scrolled list
  // has tabs whose middles lie further right than the button.
  if (new_tab_left && x >= *new_tab_left) index = tabs.size();
  std::size_t lo = range.first;
  // std::clamp needs its lower bound not to exceed its upper one, so a reversed range collapses to
  // its first value.
  std::size_t hi = std::max(range.second, lo);
  index = std::clamp(index, lo, hi);
  // The gap before the dragged tab and the gap after it both leave it where it is: for tab 2 these
  // are the indexes 2 and 3.
  bool unchanged = dragged && (index == *dragged || index == *dragged + 1);
  return Insertion{index, unchanged};
}

// Gives the icon name for a page by its kind alone. Branches are tried in order and a kind without
// one ends at "pipeline", so a new kind of page needs its own branch ahead of that last else.
std::string page_icon(const state::SavedPage& page) {
  using namespace state::saved;
  return std::visit(
      [](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Home>) return "home";
        else if constexpr (std::is_same_v<P, Graph>) return "graph";
        else if constexpr (std::is_same_v<P, Doc>) return "brain";
        else if constexpr (std::is_same_v<P, Document>) return "document";
        else if constexpr (std::is_same_v<P, Space> || std::is_same_v<P, Overview>) return "space";
        else if constexpr (std::is_same_v<P, Canvas>) return "canvas";
        else if constexpr (std::is_same_v<P, List>) {
          if (p.list == "agents") return "bot";
          if (p.list == "pulls") return "pull-request";
          if (p.list == "processes") return "container";
          if (p.list == "documents") return "document";
          // A list with an unfamiliar name still gets a general icon.
          return "list";
        } else if constexpr (std::is_same_v<P, Folder>) return "folder";
        else if constexpr (std::is_same_v<P, Settings> || std::is_same_v<P, AppSettings>) return "settings";
        else if constexpr (std::is_same_v<P, Issues> || std::is_same_v<P, Issue>) return "issues";
        else if constexpr (std::is_same_v<P, PullRequest>) return "pull-request";
        else if constexpr (std::is_same_v<P, FreeTerminal>) return "terminal";
        else return "pipeline";
      },
      static_cast<const state::SavedPageVariant&>(page));
}

}  // namespace app_tabs

namespace app {

namespace {

// Widths at 100 percent zoom; they are multiplied by the zoom factor wherever they are used.
constexpr float kTabMin = 110, kTabMax = 220;

// The zoom is kept in percent, so 150 becomes a factor of 1.5.
float zoom_factor() { return static_cast<float>(state::zoom::current()) / 100.0f; }

// Callers also use this count as the index of the first unpinned tab, so it is only meaningful as
// a boundary while the pinned tabs stand together at the front of the list.
std::size_t pinned_count(const state::AppTabs& tabs) {
  return static_cast<std::size_t>(std::count_if(tabs.tabs.begin(), tabs.tabs.end(), [](const auto& t) { return t.pinned; }));
}

std::optional<std::size_t> index_of(const state::AppTabs& tabs, const std::string& id) {
  for (std::size_t i = 0; i < tabs.tabs.size(); ++i)
    if (tabs.tabs[i].id == id) return i;
  return std::nullopt;
}

// Whether `id` is a folder of the sidebar's document trees (the current workspace's or another's).
bool is_document_folder(const sidebar::Sidebar& bar, const std::string& id) {
  // The first entry with this id decides, the current workspace's lists being searched first. An
  // id found in none of them is not a folder, and dragged_page then treats it as a document.
  for (const auto* lists : {&bar.documents, &bar.other_workspace_documents})
    for (const sidebar::WorkspaceDocuments& list : *lists)
      for (const api::DocumentEntry& entry : list.documents)
        if (entry.id == id) return entry.kind == api::DocumentKind::Folder;
  return false;
}

// The page a dragged value of the other four kinds opens; none when it names no page.
std::optional<state::SavedPage> dragged_page(const sidebar::DragPayload& row, const sidebar::Sidebar& bar) {
  using K = sidebar::DragPayload::Kind;
  switch (row.kind) {
    case K::Space:
    case K::Worktree: return state::SavedPage(state::saved::Space{row.id, std::nullopt, std::nullopt});
    // A row of the document tree carries the entry's id: its document page, or its folder's page.
    case K::Document:
      if (is_document_folder(bar, row.id)) return state::SavedPage(state::saved::Folder{row.id});
      return state::SavedPage(state::saved::Document{row.id});
    // Rows of the remaining kinds open no page, so the strip shows no marker for them and a drop
    // opens no tab.
    default: return std::nullopt;
  }
}
std::optional<state::SavedPage> dragged_page(const PageLinkDrag& link, const sidebar::Sidebar&) {
  // The result is empty when the location has no form that can be saved.
  return state::SavedPage::from_page(link.location);
}
std::optional<state::SavedPage> dragged_page(const WorkbenchTabDrag& tab, const sidebar::Sidebar&) {
  return state::SavedPage(state::saved::Space{tab.space, tab.tab, std::nullopt});
}
std::optional<state::SavedPage> dragged_page(const IssueDrag& issue, const sidebar::Sidebar&) {
  return state::SavedPage(state::saved::Issue{issue.id});
}
// What the pages' own links and rows carry (crumbs, issue rows, the sidebar's page rows).
std::optional<state::SavedPage> dragged_page(const page_link::PageDrag& drag, const sidebar::Sidebar&) { return drag.page; }

// What the sidebar's data currently says about a page. An unset title means that its record was
// not found or that its kind has none here; the caller then falls back to other titles, while the
// icon is filled in either way.
struct PageDescription {
  std::optional<std::string> title;
  std::string icon;
  std::optional<std::string> space_name;
  bool blocked = false;
};

// Looks a page up in what the sidebar has already loaded; nothing is fetched. Each kind of page
// has its own block that returns, so a page whose record is missing leaves with its kind's icon
// and no title.
PageDescription describe(const state::SavedPage& page, const sidebar::Sidebar& bar) {
  PageDescription d;
  d.icon = app_tabs::page_icon(page);
  if (const auto* space = std::get_if<state::saved::Space>(&page)) {
    auto found = sidebar::find_space(bar, space->space);
    // The space may belong to a workspace whose listing has not arrived. Leaving the title unset
    // lets app_tab_title use the one it remembers.
    if (!found) return d;
    d.space_name = found->name;
    if (found->icon && !found->icon->empty()) d.icon = *found->icon;
    const api::TabSummary* tab = nullptr;
    for (const auto& t : found->tabs)
      if (space->tab && t.id == *space->tab) tab = &t;
    // A page saved without a tab, or with one that is gone, is described by the space's first tab.
    // The pane below is chosen the same way.
    if (!tab && !found->tabs.empty()) tab = &found->tabs.front();
    if (!tab) {
      d.title = found->name;
      return d;
    }
    const api::PaneSummary* pane = nullptr;
    for (const auto& p : tab->panes)
      if (space->pane && p.id == *space->pane) pane = &p;
    if (!pane && !tab->panes.empty()) pane = &tab->panes.front();
    // A label that is only a number tells the user little, so it gives way to the pane's title or
    // the space's name. A tab numbered 2 whose pane is titled "Fix build" shows "Fix build"; with
    // no pane title it shows the space's name.
    bool numbered = tab->label_source == api::LabelSource::Number;
    bool runs = pane && (pane->conversation_id || pane->tool);
    if (runs) {
      // A running agent or tool replaces the space's own icon, and the conversation wins when the
      // pane has both.
      d.icon = pane->conversation_id ? "bot" : "terminal";
      d.blocked = pane->activity == api::AgentActivity::Blocked;
      if (numbered) d.title = pane->title && !pane->title->empty() ? *pane->title : found->name;
      else d.title = tab->label;
    } else {
      d.title = numbered ? found->name : tab->label;
    }
    return d;
  }
  if (const auto* overview = std::get_if<state::saved::Overview>(&page)) {
    if (auto found = sidebar::find_space(bar, overview->space)) {
      d.space_name = found->name;
      d.title = found->name + " \u00b7 Overview";
    }
    return d;
  }
  if (const auto* issue = std::get_if<state::saved::Issue>(&page)) {
    if (bar.issues)
      for (const auto& w : *bar.issues)
        for (const auto& e : w.issues)
          if (e.id == issue->id) {
            // An issue without an identifier shows its title alone, which avoids a leading space.
            d.title = e.identifier.empty() ? e.title : e.identifier + " " + e.title;
            return d;
          }
    return d;
  }
  if (const auto* pull = std::get_if<state::saved::PullRequest>(&page)) {
    if (const auto* groups = bar.pull_requests.value())
      for (const auto& g : *groups)
        if (g.space_id == pull->space)
          for (const auto& p : g.pull_requests)
            if (p.number == pull->number) {
              d.title = "#" + std::to_string(p.number) + " " + p.title;
              return d;
            }
    return d;
  }
  if (const auto* terminal = std::get_if<state::saved::FreeTerminal>(&page)) {
    // The name the sidebar's row gives it: its folder, and the tool running in it.
    for (const auto& t : bar.terminals)
      if (t.id == terminal->id) {
        d.title = ui::terminal_folder_label(t);
        return d;
      }
    return d;
  }
  // Documents and folders are entries of the same trees, so one search by id serves both kinds.
  const std::string* document_id = nullptr;
  if (const auto* doc = std::get_if<state::saved::Document>(&page)) document_id = &doc->id;
  else if (const auto* folder = std::get_if<state::saved::Folder>(&page)) document_id = &folder->id;
  if (document_id) {
    for (const auto* lists : {&bar.documents, &bar.other_workspace_documents})
      for (const auto& w : *lists)
        for (const auto& e : w.documents)
          if (e.id == *document_id) {
            d.title = e.title;
            return d;
          }
  }
  // Other kinds of page arrive here with an icon only, and so does a document that was not found.
  return d;
}

// An unknown key gives an empty string, which the tab's tooltip leaves out.
std::string workspace_name(const std::string& key, const sidebar::Sidebar& bar) {
  if (key == "general") return "General";
  for (const auto& w : bar.workspaces)
    if (w.id == key) return w.name;
  return {};
}

gui::AnyElement icon_element(gui::App& cx, const std::string& icon, float size, gui::Hsla color) {
  // A catalogue name is one of the program's embedded icons.
  std::string asset = kit::is_icon_path(icon) ? icon : "icons/" + icon + ".svg";
  if (auto path = kit::icon_path(cx, gui::SharedString(asset)))
    return gui::svg(*path).flex_none().size(gui::px(size)).text_color(color);
  // A missing icon becomes an empty box of the same size, so the text beside it does not shift.
  return gui::div().flex_none().size(gui::px(size));
}

}  // namespace

std::optional<std::string> CorvexApp::page_tab_title(const state::SavedPage& page, gui::App& cx) const {
  return describe(page, sidebar.read(cx)).title;
}

// Chooses a tab's title in this order: the name the user gave it, the title found in the sidebar,
// the one remembered for the same page, the title stored with the tab, and last the general word
// for the page. It also refreshes the remembered titles, so it is not a pure lookup.
AppTabTitle CorvexApp::app_tab_title(const state::AppTab& tab, gui::App& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  PageDescription d = describe(tab.location.page, bar);
  AppTabTitle out{"", d.icon, tab.location.page};
  std::optional<std::string> own = d.title;
  if (own) {
    // Remembered even when the tab has a name of its own, so that the page's title is at hand once
    // that name is removed. The page is stored with it because a tab keeps its id when it moves to
    // another page, and an old title must not follow it there.
    app_tab_titles[tab.id] = AppTabTitle{*own, d.icon, tab.location.page};
  } else if (auto it = app_tab_titles.find(tab.id); it != app_tab_titles.end() && it->second.page == tab.location.page) {
    own = it->second.title;
    // The icon is remembered together with the title, since describe() falls back to the kind's
    // plain icon when the record is missing.
    out.icon = it->second.icon;
  }
  if (tab.name && !tab.name->empty()) out.title = *tab.name;
  else if (own) out.title = *own;
  else {
    // A title kept from when the tab opened may be the page's word in the other mode ("Issues" for
    // "Requests"): the page's own word in the mode now wins over it.
    const bool studio = state::app_mode::current() == state::AppMode::Studio;
    // Compares the stored title with the word for the mode that is not current; only an exact
    // match is discarded, so a specific title survives a change of mode.
    const bool other_mode_word = tab.title == page_link::title(tab.location.page, !studio);
    out.title = !tab.title.empty() && !other_mode_word ? tab.title : page_link::title(tab.location.page, studio);
  }
  return out;
}

// Builds the strip, or returns nothing while it is hidden. The upkeep before that return runs in
// both cases: forgetting titles of closed tabs, ending a used-up hold and telling the sidebar
// which workspaces the tabs need.
std::optional<gui::AnyElement> CorvexApp::render_app_tabs(gui::Window& window, gui::Context<CorvexApp>& cx) {
  const state::AppTabs& tabs = session.app_tabs;
  bool dragging = window.has_active_drag();
  // A lone tab needs no strip, but one appears while an item is being dragged, to give it a place
  // to land. The flag counts only together with a live drag, so a flag left over from a finished
  // one does not keep the strip open.
  bool shown = tabs.tabs.size() > 1 || (item_drag_active && dragging);
  // The title cache keeps only tabs that exist.
  std::unordered_set<std::string> ids;
  for (const auto& t : tabs.tabs) ids.insert(t.id);
  std::erase_if(app_tab_titles, [&](const auto& e) { return !ids.count(e.first); });
  // The hold lasts while it still covers closed room and the strip shows.
  std::size_t unpinned = tabs.tabs.size() - pinned_count(tabs);
  // Blank slots stand in for tabs closed during the hold. With a hold of 5 and 3 unpinned tabs
  // left there are 2 slots; once the unpinned tabs reach the held count again, the hold is
  // dropped.
  std::size_t placeholders = 0;
  if (held_tab_count && *held_tab_count > unpinned && shown) placeholders = *held_tab_count - unpinned;
  else held_tab_count.reset();
  // The tabs' titles and icons need the spaces of the workspaces they belong to.
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    s.set_other_workspaces(sidebar::followed_workspaces(s, tabs.tabs, shown));
  });
  if (!shown) return std::nullopt;

  const auto& pal = theme::palette();
  const float z = zoom_factor();
  // The workspace marks appear only when the tabs belong to more than one workspace; otherwise
  // they would all say the same.
  bool show_workspace = false;
  for (const auto& t : tabs.tabs)
    if (t.location.workspace != tabs.tabs.front().location.workspace) show_workspace = true;

  auto list = gui::div()
                  .id("app-tab-list")
                  .flex()
                  .flex_row()
                  .items_center()
                  .flex_1()
                  .min_w_0()
                  .h(gui::px(32 * z))
                  .overflow_x_scroll()
                  .gap(gui::rems(0.25f))
                  .px_(gui::px(4 * z))
                  .mx(gui::px(-4 * z))
                  .track_scroll(tab_bounds)
                  .on_hover([self = cx.weak_entity()](const bool& over, gui::Window&, gui::App& app) {
                    // Leaving the list ends the hold: the slots are only needed while the pointer
                    // may go on closing tabs in place.
                    if (!over) self.update(app, [](CorvexApp& me, gui::Context<CorvexApp>& c) { me.end_tab_hold(c); });
                  })
                  .on_scroll_wheel([self = cx.weak_entity()](const gui::ScrollWheelEvent&, gui::Window&, gui::App& app) {
                    self.update(app, [](CorvexApp& me, gui::Context<CorvexApp>& c) { me.end_tab_hold(c); });
                  });
  for (std::size_t i = 0; i < tabs.tabs.size(); ++i) {
    // The value 255 means no marker, 0 a marker before the tab and 1 a marker after it. The gap at
    // the end has no tab behind it, so the last tab draws it: with 3 tabs, drop index 3 gives tab
    // 2 the side 1.
    std::uint8_t side = 255;
    if (dragging && tab_drop_index) {
      if (*tab_drop_index == i) side = 0;
      else if (*tab_drop_index == tabs.tabs.size() && i + 1 == tabs.tabs.size()) side = 1;
    }
    list.child(render_app_tab(tabs.tabs[i], side, show_workspace, window, cx));
  }
  for (std::size_t n = 0; n < placeholders; ++n)
    list.child(gui::div()
                   .id(gui::SharedString("app-tab-held-" + std::to_string(n)))
                   .flex_none()
                   .h(gui::px(28 * z))
                   .min_w(gui::px(kTabMin * z))
                   .max_w(gui::px(kTabMax * z))
                   .w(gui::px(kTabMin * z)));

  // The button is hidden by opacity and keeps its place in the layout, so the strip does not shift
  // on hover. Its probe stores the painted bounds in the shared cell that app_tab_drop_index reads
  // to recognise a pointer past the tabs.
  auto plus = gui::div()
                  .id("app-tab-new")
                  .flex()
                  .flex_none()
                  .items_center()
                  .justify_center()
                  .size(gui::px(28 * z))
                  .rounded(gui::px(9999))
                  .opacity(0)
                  .group_hover("app-tabs-row", [](gui::StyleRefinement& s) { s.opacity(1.0f); })
                  .hover([bg = pal.hover](gui::StyleRefinement& s) { s.bg(bg); })
                  .tooltip_text("New tab")
                  .on_click([self = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    // The new-tab search: the palette in its new-tab mode, unless it is open already.
                    update_in_window(self, app, [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
                      // toggle_palette would act on a palette that is already open, so the click
                      // is ignored then.
                      if (!me.palette) me.toggle_palette(true, w, c);
                    });
                  })
                  .child(icon_element(cx.app(), "plus", 14 * z, pal.fg_muted))
                  .child(gui::probe([cell = new_tab_bounds](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *cell = b; })
                             .absolute()
                             .size_full());

  // No right margin while the context column stands beside the strip.
  const window_frame::WindowFrame& wf = frame.read(cx);
  // The content callback may be unset, so it is tested before it is called.
  const bool context_shown = wf.sizes.context_open && wf.context_has_content && wf.context_has_content(cx.app());
  auto row = gui::div()
                 .id("app-tabs")
                 .group("app-tabs-row")
                 .flex()
                 .flex_row()
                 .items_center()
                 .flex_none()
                 .h(gui::px(45 * z))
                 .mt(gui::rems(0.5f))
                 .ml(frame.read(cx).sidebar_drawn(window) ? gui::rems(0) : gui::rems(0.5f))
                 .mr(context_shown ? gui::rems(0) : gui::rems(0.5f))
                 .pt(gui::rems(0.25f))
                 .gap(gui::rems(0.25f))
                 .child(std::move(list))
                 .child(std::move(plus));

  // The handlers hold a weak handle, so they do not keep the view alive and do nothing once it is
  // gone.
  auto weak = cx.weak_entity();
  // Moves of the five kinds: the drop index follows the pointer inside the row.
  auto track = [weak](bool app_tab, std::optional<std::string> dragged, const gui::DragMoveEvent& e, gui::App& app) {
    weak.update(app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
      // Dragging a tab changes the strip at once, so the hold ends with the first move. A page
      // dragged in from elsewhere leaves the hold alone until it is dropped.
      if (app_tab) me.end_tab_hold(c);
      if (e.bounds.contains(e.position)) {
        auto index = me.app_tab_drop_index(dragged, e.position.x.value);
        // Redraws only when the gap changes, not at each movement of the pointer within one gap.
        if (index != me.tab_drop_index) {
          me.tab_drop_index = index;
          c.notify();
        }
      } else if (me.tab_drop_index) {
        // Outside the row there is no drop place, so the marker goes away.
        me.tab_drop_index.reset();
        c.notify();
      }
    });
  };
  row.on_drag_move<AppTabDrag>([track](const gui::DragMoveEvent& e, gui::Window&, gui::App& app) {
    track(true, e.drag<AppTabDrag>().id, e, app);
  });
  // The argument is only there to carry the dragged type; its value is not used. One generic
  // handler thus serves the kinds of drag that open a page.
  auto page_move = [track, weak](auto tag) {
    using T = decltype(tag);
    return [track, weak](const gui::DragMoveEvent& e, gui::Window&, gui::App& app) {
      auto me = weak.upgrade();
      // The payload is resolved on each move, so a row that names no page never shows a marker it
      // could not honour.
      if (me && dragged_page(e.drag<T>(), me->read(app).sidebar.read(app))) track(false, std::nullopt, e, app);
    };
  };
  row.on_drag_move<sidebar::DragPayload>(page_move(sidebar::DragPayload{}));
  row.on_drag_move<PageLinkDrag>(page_move(PageLinkDrag{}));
  row.on_drag_move<WorkbenchTabDrag>(page_move(WorkbenchTabDrag{}));
  row.on_drag_move<IssueDrag>(page_move(IssueDrag{}));
  row.on_drag_move<page_link::PageDrag>(page_move(page_link::PageDrag{}));

  row.on_drop<AppTabDrag>([weak](const AppTabDrag& drag, gui::Window& w, gui::App& app) {
    gui::Point<gui::Pixels> pointer = w.mouse_position();
    weak.update(app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
      me.end_tab_hold(c);
      // Taking the index out clears the marker as well, whichever way the drop ends.
      std::optional<std::size_t> k = std::exchange(me.tab_drop_index, std::nullopt);
      state::AppTabs& set = me.session.app_tabs;
      auto from = index_of(set, drag.id);
      if (k) {
        if (!from) return;
        // The drop index counts gaps with the dragged tab still in the list, while the target is
        // its place after it has been taken out. Moving tab 0 to gap 3 therefore gives 2, and
        // moving tab 4 to gap 1 stays 1.
        std::size_t to = *from < *k ? *k - 1 : *k;
        // The session is written only when the order really changed.
        if (state::app_tabs::move_tab(set, drag.id, to)) me.write_session(c.app());
        c.notify();
        return;
      }
      // Let go on itself: a click.
      if (from) {
        // Without an index the tab was let go where it already stands. The bounds test makes sure
        // the pointer is on the tab itself and not merely somewhere else in the row.
        if (auto b = me.tab_bounds.child_bounds(*from); b && b->contains(pointer)) me.activate_app_tab(drag.id, w, c);
      }
      c.notify();
    });
  });
  auto page_drop = [weak](auto tag) {
    using T = decltype(tag);
    return [weak](const T& value, gui::Window& w, gui::App& app) {
      weak.update(app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
        me.end_tab_hold(c);
        // An unset index is passed on as it is, and open_in_new_app_tab then chooses the place.
        std::optional<std::size_t> at = me.tab_drop_index;
        if (auto page = dragged_page(value, me.sidebar.read(c))) me.open_in_new_app_tab(*page, at, w, c);
        // Clears the drag state whether or not a page was opened; otherwise a strip shown only for
        // the drag could stay marked.
        if (me.item_drag_active || me.tab_drop_index) {
          me.item_drag_active = false;
          me.tab_drop_index.reset();
          c.notify();
        }
      });
    };
  };
  row.on_drop<sidebar::DragPayload>(page_drop(sidebar::DragPayload{}));
  row.on_drop<PageLinkDrag>(page_drop(PageLinkDrag{}));
  row.on_drop<WorkbenchTabDrag>(page_drop(WorkbenchTabDrag{}));
  row.on_drop<IssueDrag>(page_drop(IssueDrag{}));
  row.on_drop<page_link::PageDrag>(page_drop(page_link::PageDrag{}));

  if (state::app_tabs::debug_enabled()) {
    std::string text = "dragging=" + std::string(dragging ? "true" : "false") + " tabs=" + std::to_string(tabs.tabs.size()) +
                       " unpinned=" + std::to_string(unpinned) + " kept=" +
                       (held_tab_count ? "Some(" + std::to_string(*held_tab_count) + ")" : std::string("None")) +
                       " held=" + std::to_string(placeholders);
    // The counts are put together while rendering, but the positions exist only after layout. The
    // probe of size 0 reads them when it is called and takes up no room of its own.
    row.child(gui::probe([text, handle = tab_bounds, cell = new_tab_bounds, count = tabs.tabs.size()](
                             gui::Bounds<gui::Pixels>, gui::Window&, gui::App&) {
      state::app_tabs::StripGeometry g;
      g.tracked = count;
      auto lb = handle.bounds();
      g.list_left = lb.origin.x.value;
      g.list_right = (lb.origin.x + lb.size.width).value;
      // The handle's offset becomes negative as the list scrolls right, so an offset of -40 is
      // reported as 40.
      g.scroll = -handle.offset().x.value;
      g.max_scroll = handle.max_offset().width.value;
      // Without this test `count - 1` would wrap around for an empty strip.
      if (count) {
        if (auto last = handle.child_bounds(count - 1)) g.last_tab_right = (last->origin.x + last->size.width).value;
      }
      if (*cell) {
        g.plus_left = (*cell)->origin.x.value;
        g.plus_right = ((*cell)->origin.x + (*cell)->size.width).value;
      }
      state::app_tabs::print_debug_line(text, g);
    }).size(gui::px(0)));
  }
  return gui::AnyElement(std::move(row));
}

// Draws one tab: icon, title or rename field, workspace mark, attention dot and close button. The
// result is wrapped in the chip that draws the drop marker and then in the context menu. Its
// handlers copy the tab's id instead of keeping a reference to the tab, because the list can
// change before they run.
gui::AnyElement CorvexApp::render_app_tab(const state::AppTab& tab, std::uint8_t drop_side, bool show_workspace,
                                          gui::Window&, gui::Context<CorvexApp>& cx) {
  const auto& pal = theme::palette();
  const float z = zoom_factor();
  const sidebar::Sidebar& bar = sidebar.read(cx);
  bool active = tab.id == session.app_tabs.active;
  bool editing = renaming_app_tab && renaming_app_tab->id == tab.id;
  AppTabTitle title = app_tab_title(tab, cx.app());
  // Looked up again beside the title because the blocked state and the space's name are not part
  // of AppTabTitle.
  PageDescription d = describe(tab.location.page, bar);
  gui::Hsla bg = active ? pal.control_active : pal.app;
  gui::Hsla hover_bg = active ? pal.control_active : pal.hover;
  std::string group = "app-tab-" + tab.id;

  auto el = gui::div()
                .id(gui::SharedString(group))
                .group(gui::SharedString(group))
                .relative_()
                .flex()
                .flex_row()
                .flex_none()
                .items_center()
                .gap(gui::px(6 * z))
                .h(gui::px(28 * z))
                .rounded(gui::px(6 * z))
                .text_size(gui::px(12 * z))
                .font_weight(gui::FontWeight::Medium)
                .bg(bg)
                .text_color(active ? pal.fg : pal.fg_muted);
  // The active tab gets no hover style, so it keeps its stronger background under the pointer.
  if (!active)
    el.hover([h = pal.hover, t = pal.fg_subtle](gui::StyleRefinement& s) {
      s.bg(h).text_color(t);
    });
  // A pinned tab is as wide as its content, which has no title; the others stay between the two
  // width limits.
  if (tab.pinned) el.px_(gui::px(8 * z));
  else el.min_w(gui::px(kTabMin * z)).max_w(gui::px(kTabMax * z)).pl(gui::px(10 * z)).pr(gui::px(6 * z));

  el.child(icon_element(cx.app(), title.icon, 14 * z, active ? pal.fg : pal.fg_muted));
  if (editing) {
    auto field = gui::div()
                     .id(gui::SharedString("app-tab-rename-" + tab.id))
                     .text_size(gui::px(12 * z))
                     .border_1()
                     .border_color(pal.line)
                     .rounded(gui::px(4 * z))
                     .px_(gui::rems(0.25f))
                     .capture_key_down([weak = cx.weak_entity(), id = tab.id](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
                       // Caught in the capture phase, before the text field can use the key.
                       // Stopping it there keeps Escape from reaching further handlers, and the
                       // rename ends without a new name.
                       if (e.keystroke.key != "escape") return;
                       w.stop_propagation();
                       update_in_window(weak, app, [&](CorvexApp& me, gui::Window& win, gui::Context<CorvexApp>& c) {
                         me.finish_app_tab_rename(id, std::nullopt, win, c);
                       });
                     })
                     .child(gui::AnyView(renaming_app_tab->field));
    // A pinned tab has no set width for the field to fill, so the field brings its own; in other
    // tabs it takes the title's room.
    if (tab.pinned) field.w(gui::px(120 * z));
    else field.flex_1().min_w_0();
    el.child(std::move(field));
  } else if (!tab.pinned) {
    el.child(gui::div().id(gui::SharedString("app-tab-title-" + tab.id)).flex_1().min_w_0().truncate().child(title.title));
  }
  if (show_workspace) {
    const std::string& key = tab.location.workspace;
    // The general workspace has a fixed icon. For another key the workspace must be known to the
    // sidebar; until then the tab goes without a mark.
    if (key == "general")
      el.child(gui::div()
                   .id(gui::SharedString("app-tab-workspace-" + tab.id))
                   .flex_none()
                   .rounded(gui::px(3 * z))
                   .child(icon_element(cx.app(), "general", 10 * z, pal.fg_subtle)));
    else if (sidebar::WorkspaceEntry w = sidebar::workspace_entry(bar, key); w.known) {
      // Its own icon as the workspace switcher draws it: its picture, glyph or letter tile.
      el.child(gui::div()
                   .id(gui::SharedString("app-tab-workspace-" + tab.id))
                   .flex_none()
                   .child(entity_icon::icon_element(ui::workspace_icon(w), 14 * z)));
    }
  }
  // The dot is positioned absolutely, so the tab's content does not move when an agent becomes
  // blocked or is freed.
  if (d.blocked)
    el.child(gui::div()
                 .id(gui::SharedString("app-tab-attention-" + tab.id))
                 .absolute()
                 .top(gui::px(3 * z))
                 .left(gui::px(3 * z))
                 .size(gui::px(6 * z))
                 .rounded(gui::px(9999))
                 .bg(pal.blocked));
  if (!editing) {
    // The tip shows the full title, which the tab itself may cut off or, when pinned, leave out. A
    // second line joins space and workspace: space "api" in the general workspace gives "api ·
    // General", and a missing part drops its separator too.
    std::string tip = title.title;
    std::string ws = workspace_name(tab.location.workspace, bar);
    std::string second = d.space_name.value_or("");
    if (!ws.empty()) second += (second.empty() ? "" : " \u00b7 ") + ws;
    if (!second.empty()) tip += "\n" + second;
    el.tooltip_text(gui::SharedString(tip));
  }
  // The close area covers the title's end while the pointer is over the tab.
  auto weak = cx.weak_entity();
  std::string id = tab.id;
  // Placed over the tab's right end, so showing it does not narrow the title. A strip of 16 units
  // fades the title into the tab's hover colour, and the button then stands on that solid colour.
  el.child(gui::div()
               .id(gui::SharedString("app-tab-close-" + id))
               .absolute()
               .top(gui::px(0))
               .bottom(gui::px(0))
               .right(gui::px(4 * z))
               .flex()
               .items_center()
               .opacity(0)
               .group_hover(gui::SharedString(group), [](gui::StyleRefinement& s) { s.opacity(1.0f); })
               .child(gui::div().w(gui::px(16 * z)).h_full().bg(gui::linear_gradient(90, hover_bg.opacity(0), hover_bg)))
               .child(gui::div()
                          .h_full()
                          .flex()
                          .items_center()
                          .bg(hover_bg)
                          .child(gui::div()
                                     .id(gui::SharedString("app-tab-close-button-" + id))
                                     .flex()
                                     .items_center()
                                     .justify_center()
                                     .size(gui::px(16 * z))
                                     .rounded(gui::px(4 * z))
                                     .tooltip_text("Close tab")
                                     .on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                       // Without this the click would also reach the tab's own
                                       // handler, which activates the tab or starts a rename.
                                       w.stop_propagation();
                                       update_in_window(weak, app, [&](CorvexApp& me, gui::Window& win, gui::Context<CorvexApp>& c) {
                                         me.close_app_tab_holding(id, win, c);
                                       });
                                     })
                                     .child(icon_element(cx.app(), "tab-close", 12 * z, pal.fg_faint)))));
  el.on_click([weak, id](const gui::ClickEvent& e, gui::Window&, gui::App& app) {
    update_in_window(weak, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
      // While this tab is being renamed, clicks belong to its text field and must not activate the
      // tab or restart the rename.
      if (me.renaming_app_tab && me.renaming_app_tab->id == id) return;
      // The first click of a double click has already activated the tab, so the rename starts on
      // the tab that is shown.
      if (e.click_count() == 2) me.start_app_tab_rename(id, w, c);
      else me.activate_app_tab(id, w, c);
    });
  });
  // The middle button closes on press and goes through the same holding path as the close button.
  el.on_mouse_down(gui::MouseButton::Middle, [weak, id](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
    update_in_window(weak, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) { me.close_app_tab_holding(id, w, c); });
  });
  // During a rename the pointer is needed in the text field, so the tab cannot be dragged.
  if (!editing) {
    el.on_drag<AppTabDrag>(AppTabDrag{tab.id, title.title}, [](const AppTabDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
      auto ghost = app.new_entity<TabGhost>([&](gui::Context<TabGhost>&) { return TabGhost{d.title}; });
      return gui::AnyView(ghost);
    });
  }
  bool named = tab.name && !tab.name->empty();
  bool pinned = tab.pinned;
  // The shared tab chip draws the insertion marker of a drag over the strip.
  auto chip = ui::tab_chip(std::move(el), drop_side == 0 ? ui::DropMark::Before : drop_side == 1 ? ui::DropMark::After : ui::DropMark::None);
  // The entries are built when the menu asks for them, but `pinned` and `named` are the values
  // from this render. If the view is gone by then, the menu is empty.
  return kit::context_menu(cx.app(), gui::SharedString(id), gui::AnyElement(std::move(chip)),
                           menu::factory([weak, id, pinned, named](gui::Window&, gui::App& app) {
                             std::vector<menu::MenuEntry> items;
                             // Reading the entity gives a const view, while app_tab_menu is not a
                             // const method, hence the cast.
                             if (auto me = weak.upgrade()) items = const_cast<CorvexApp&>(me->read(app)).app_tab_menu(id, pinned, named, app);
                             return items;
                           }));
}

// Makes a tab the active one and shows its page. When the state refuses the change, nothing is
// written or redrawn. The active id has to be set first, since show_active_app_tab reads it from
// the session.
void CorvexApp::activate_app_tab(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (!state::app_tabs::activate(session.app_tabs, id)) return;
  write_session(cx.app());
  show_active_app_tab(window, cx);
  cx.notify();
}

// Brings the active tab's saved place back on screen, used after activating a tab and after
// closing the active one. Without an active tab the page shown stays. The restore guard is set
// before any page opens, so that pages passed on the way are already covered by it.
void CorvexApp::show_active_app_tab(gui::Window& window, gui::Context<CorvexApp>& cx) {
  const state::AppTabs& tabs = session.app_tabs;
  auto at = index_of(tabs, tabs.active);
  if (!at) return;
  // A strip of more tabs than it can show brings the active one into view.
  tab_bounds.scroll_to_child(*at);
  // Copied rather than referenced, because opening pages can change the tab list while the place
  // is still in use.
  state::AppTabPlace place = tabs.tabs[*at].location;
  // Pages shown on the way to the tab's own are kept out of its place and history.
  restore_guard = state::RestoreGuard{place.page, cx.app().now()};
  std::optional<std::string> key = workspace_key(cx.app());
  // A tab of another workspace key (all workspaces for "general") switches the sidebar there first.
  if (!place.workspace.empty() && key != place.workspace) {
    // Returns without recording: the sidebar has to move to the other workspace first, and the
    // page shown until then is not this tab's.
    open_in_workspace(place.workspace, place.page, window, cx);
    return;
  }
  open_page_target(place.page, window, cx);
  // The tab's page starts (or goes on with) its history; one shown later records itself.
  record_history(window, cx);
}

// Closes a tab and tidies what hung on it: its history, and a rename in progress that has lost its
// tab. When the state refuses to close it, none of this happens.
void CorvexApp::close_app_tab(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  // Read before the close, which may choose another active tab.
  bool was_active = session.app_tabs.active == id;
  if (!state::app_tabs::close(session.app_tabs, id)) return;
  closed.mark_app_tabs_closed();
  std::unordered_set<std::string> ids;
  for (const auto& t : session.app_tabs.tabs) ids.insert(t.id);
  // Only the histories of the tabs that remain are kept.
  state::prune_histories(histories, ids);
  end_unseen_app_tab_rename(window, cx);
  write_session(cx.app());
  // Closing a tab in the background leaves the page on screen alone.
  if (was_active) show_active_app_tab(window, cx);
  cx.notify();
}

// Closes a tab the way a pointer does, keeping the room it leaves so that the strip's layout stays
// put for the next click. The counts are taken first, because the close changes the same list that
// `tabs` refers to.
void CorvexApp::close_app_tab_holding(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  const state::AppTabs& tabs = session.app_tabs;
  auto at = index_of(tabs, id);
  bool unpinned_tab = at && !tabs.tabs[*at].pinned;
  std::size_t before_unpinned = tabs.tabs.size() - pinned_count(tabs);
  std::size_t before = tabs.tabs.size();
  close_app_tab(id, window, cx);
  // The size is compared because the close may have been refused. Pinned tabs start no hold, since
  // the slots stand for unpinned tabs only.
  if (unpinned_tab && session.app_tabs.tabs.size() < before) {
    // Only the first close of a run sets the count. Starting from 5 unpinned tabs, two closes keep
    // the hold at 5, and render_app_tabs draws 1 slot and then 2.
    if (!held_tab_count) held_tab_count = before_unpinned;
    cx.notify();
  }
}

// Called on hover, scroll and drag events, so it returns early to avoid a redraw when nothing is
// held.
void CorvexApp::end_tab_hold(gui::Context<CorvexApp>& cx) {
  if (!held_tab_count) return;
  held_tab_count.reset();
  cx.notify();
}

// Gives the gap for a pointer position, or none when the dragged tab no longer exists or would
// stay where it is. Without a dragged id the item comes from outside the strip and is placed like
// an unpinned tab.
std::optional<std::size_t> CorvexApp::app_tab_drop_index(const std::optional<std::string>& dragged, float x) const {
  const state::AppTabs& tabs = session.app_tabs;
  std::optional<std::size_t> i;
  bool pinned = false;
  if (dragged) {
    i = index_of(tabs, *dragged);
    if (!i) return std::nullopt;
    pinned = tabs.tabs[*i].pinned;
  }
  std::size_t pins = pinned_count(tabs);
  // Pinned and unpinned tabs keep to their own parts. With 2 pinned tabs out of 5, a pinned one
  // may go to the gaps 0 to 2 and any other to the gaps 2 to 5.
  std::pair<std::size_t, std::size_t> range = pinned ? std::pair<std::size_t, std::size_t>{0, pins}
                                                     : std::pair<std::size_t, std::size_t>{pins, tabs.tabs.size()};
  std::vector<app_tabs::Extent> extents;
  for (std::size_t n = 0; n < tabs.tabs.size(); ++n) {
    auto b = tab_bounds.child_bounds(n);
    // A tab that has not been laid out gets a default extent instead of being skipped, so
    // positions in this list still match the tab indexes.
    extents.push_back(b ? app_tabs::Extent{b->origin.x.value, b->size.width.value} : app_tabs::Extent{});
  }
  std::optional<float> plus;
  // Bounds without width are treated as no button at all.
  if (*new_tab_bounds && (*new_tab_bounds)->size.width.value > 0) plus = (*new_tab_bounds)->origin.x.value;
  app_tabs::Insertion r = app_tabs::insertion_index(extents, i, range, plus, x);
  if (r.unchanged) return std::nullopt;
  return r.index;
}

static std::string new_app_tab_id() {
  // One counter for every maker of tab ids: two ids of one millisecond never meet.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return state::app_tabs::fresh_id(ms);
}

// Adds a tab for `target`, shown at once or left in the background. The page on screen is first
// saved into the active tab, or into a new first tab when there is none, so that it can be
// returned to. An explicit index wins; otherwise an activated tab goes to the end and a background
// one follows its neighbours.
void CorvexApp::open_in_new_app_tab(const state::SavedPage& target, std::optional<std::size_t> index, gui::Window& window,
                                    gui::Context<CorvexApp>& cx, bool activate) {
  std::optional<std::string> key = workspace_key(cx.app());
  if (!key) return;  // no place to remember it under
  state::AppTabs& tabs = session.app_tabs;
  auto active = std::find_if(tabs.tabs.begin(), tabs.tabs.end(), [&](const state::AppTab& t) { return t.id == tabs.active; });
  if (active == tabs.tabs.end()) {
    // The page being left stays in a tab of its own.
    if (auto shown = current_saved_page(cx.app())) {
      state::AppTab first;
      first.id = new_app_tab_id();
      first.location = state::AppTabPlace{*key, *shown};
      first.title = app_tab_title(first, cx.app()).title;
      tabs.tabs = {first};
      tabs.active = first.id;
    }
  } else if (auto shown = current_saved_page(cx.app())) {
    // The active tab takes the page shown right now, which may differ from the one it was last
    // saved with.
    active->location = state::AppTabPlace{*key, *shown};
  }
  // At the limit no tab is added and `target` is not opened, but the place just saved for the page
  // on screen is still written.
  if (tabs.tabs.size() >= state::AppTabs::kMaxTabs) {
    write_session(cx.app());
    cx.notify();
    return;
  }
  state::AppTab tab;
  tab.id = new_app_tab_id();
  tab.location = state::AppTabPlace{*key, target};
  std::size_t pins = pinned_count(tabs);
  std::size_t at = tabs.tabs.size();
  if (index) {
    at = *index;
  } else if (!activate) {
    // Background tabs line up after the last one opened so, else after the active tab.
    std::optional<std::size_t> after = background_anchor ? index_of(tabs, *background_anchor) : std::nullopt;
    // When there is no anchor, or its tab has been closed, the line starts again behind the active
    // tab. With the active tab at 1, three background tabs in a row go to 2, 3 and 4, since each
    // becomes the anchor for the next.
    if (!after) after = index_of(tabs, tabs.active);
    if (after) at = *after + 1;
  }
  // Keeps a new tab out of the pinned part: behind an active pinned tab 0 of 2 the wanted index 1
  // becomes 2. It also limits an index that lies past the end.
  at = std::clamp(at, pins, tabs.tabs.size());
  // Stored as a fallback for the time when the sidebar no longer has the page's record.
  tab.title = app_tab_title(tab, cx.app()).title;
  tabs.tabs.insert(tabs.tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
  write_session(cx.app());
  if (activate) {
    // Activating a tab ends the run of background tabs, so the next one lines up behind the new
    // active tab.
    background_anchor.reset();
    tabs.active = tab.id;
    // Opened past the strip's right end, it is scrolled to once it is laid out.
    tab_bounds.scroll_to_child(at);
    open_page_target(target, window, cx);
  } else if (!tabs.active.empty()) {
    // Marks this tab as the one the next background tab follows.
    background_anchor = tab.id;
  }
  cx.notify();
}

}  // namespace app

namespace app {

// The drag's preview draws only the title it was created with, so later changes of the tab do not
// reach it.
gui::AnyElement TabGhost::render(gui::Window&, gui::Context<TabGhost>&) { return ui::tab_ghost_row(title).id("app-tab-ghost"); }

}  // namespace app
