// An app tab's own name, edited in place of its title, and the tab's right-click menu.
#include <unordered_set>

#include "gui/window.h"
#include "views/menu/menu.h"
#include "kit/text_editor.h"
#include "state/workbench/app_tabs.h"
#include "views/app/app.h"
#include "views/ui/zoomed_input.h"

namespace app {

namespace {
// A focus loss this soon after the edit started is the click that started it settling.
constexpr std::chrono::milliseconds kRenameGrace{1500};

// Blank text gives an empty string, checked first because the length below needs a real start. For
// " a b " b is 1 and e is 3, so three characters from index 1 give "a b"; inner spaces stay.
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}
}  // namespace

// Opens the edit on the tab with this id, or does nothing when no tab has it. The field starts
// with the tab's own name, or with the shown title when that name is unset or empty. The edit ends
// through finish_app_tab_rename, reached from Enter, from a late enough focus loss, or from
// end_unseen_app_tab_rename.
void CorvexApp::start_app_tab_rename(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  const state::AppTab* tab = nullptr;
  for (const auto& t : session.app_tabs.tabs)
    if (t.id == id) tab = &t;
  if (!tab) return;
  std::string first = tab->name && !tab->name->empty() ? *tab->name : app_tab_title(*tab, cx.app()).title;
  // The strip's frame around it is the field's only border: the kit's own would stand taller
  // than the tab.
  kit::EditorOptions options = kit::EditorOptions::input();
  options.frameless = true;
  auto field = ui::zoomed_input(cx.app(), options, {.font_size = 12, .height = 20});
  field.update(cx, [&](kit::TextEditor& f, gui::Context<kit::TextEditor>& c) { f.set_text(first, c); });
  gui::Instant started = cx.app().now();
  // The handler runs after this method has returned, so it holds copies of the id, first text and
  // start time, and looks the window up again by its id.
  gui::Subscription sub = cx.subscribe(field, [id, first, started](CorvexApp& me, gui::Entity<kit::TextEditor>& f,
                                                                  const kit::EditorEvent& e, gui::Context<CorvexApp>& c) {
    gui::Window* w = c.app().window(me.window_id);
    if (!w) return;
    auto commit = [&] {
      std::string text = f.read(c).text();
      std::optional<std::string> next;
      // The comparison ignores outer blanks, but the text is passed on untrimmed. From "Notes",
      // typing " Notes " leaves next unset and the name alone, so opening and closing the edit
      // never turns a derived title into an own name. Clearing the field passes "", the same value
      // "Reset name" uses.
      if (trim(text) != trim(first)) next = text;
      me.finish_app_tab_rename(id, next, *w, c);
    };
    if (e.kind == kit::EditorEvent::Kind::Enter) {
      commit();
    } else if (e.kind == kit::EditorEvent::Kind::Blur) {
      // A blur 400 ms after the start takes the focus back and keeps the edit open; one at exactly
      // 1500 ms commits. Enter commits at any time.
      if (c.app().now() - started < kRenameGrace) {
        f.read(c).focus(*w);
        return;
      }
      commit();
    }
  });
  // The subscription is kept with the edit, so resetting the edit also drops the handler.
  renaming_app_tab = AppTabRename{id, field, std::move(sub), started, first};
  field.read(cx).focus(window);
  cx.notify();
}

void CorvexApp::finish_app_tab_rename(const std::string& id, std::optional<std::string> text, gui::Window&,
                                      gui::Context<CorvexApp>& cx) {
  // Only the edit open on this tab can be finished. A second call, such as a blur following Enter,
  // finds no edit and returns.
  if (!renaming_app_tab || renaming_app_tab->id != id) return;
  renaming_app_tab.reset();
  // An unset text means no change, while an empty one is still handed to rename. The session is
  // written only when rename returns true.
  if (text && state::app_tabs::rename(session.app_tabs, id, *text)) write_session(cx.app());
  if (gui::Window* w = cx.app().window(window_id)) w->focus(focus_handle);
  cx.notify();
}

void CorvexApp::end_unseen_app_tab_rename(gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (!renaming_app_tab) return;
  const state::AppTabs& tabs = session.app_tabs;
  bool listed = false;
  for (const auto& t : tabs.tabs) listed = listed || t.id == renaming_app_tab->id;
  // The edit goes on only while its tab is listed among at least two. With tabs A and B and B
  // being renamed, closing A ends the edit although B is still there.
  if (listed && tabs.tabs.size() > 1) return;
  // As a loss of focus does: the field's keys would otherwise go to a field no one sees.
  std::string text = renaming_app_tab->field.read(cx).text();
  std::optional<std::string> next;
  if (trim(text) != trim(renaming_app_tab->first_text)) next = text;
  finish_app_tab_rename(renaming_app_tab->id, next, window, cx);
}

// Builds the entries from the state at opening time. Handlers capture the id rather than a tab
// pointer, since the list may change before a click.
std::vector<menu::MenuEntry> CorvexApp::app_tab_menu(const std::string& id, bool pinned, bool named, gui::App& cx) {
  using menu::MenuEntry;
  auto weak = root_view_of(cx, window_id);
  gui::WeakEntity<CorvexApp> self = weak ? weak->downgrade() : gui::WeakEntity<CorvexApp>();
  auto run = [self](std::function<void(CorvexApp&, gui::Window&, gui::Context<CorvexApp>&)> f) {
    return [self, f](const gui::ClickEvent&, gui::Window&, gui::App& app) { update_in_window(self, app, f); };
  };
  const state::AppTabs& tabs = session.app_tabs;
  bool others = false;
  // Pinned tabs don't count as others: with A pinned and B unpinned, the entry is enabled on A's
  // menu and disabled on B's.
  for (const auto& t : tabs.tabs)
    if (t.id != id && !t.pinned) others = true;
  bool readable = weak.has_value();
  std::vector<MenuEntry> items;
  items.push_back(MenuEntry::item(gui::SharedString(std::string(pinned ? "Unpin tab" : "Pin tab")))
                      .click(run([id, pinned](CorvexApp& me, gui::Window&, gui::Context<CorvexApp>& c) {
                        // The target is the opposite of the state the menu was built with, so the
                        // click does what its label says even if the pin changed meanwhile.
                        if (state::app_tabs::set_pinned(me.session.app_tabs, id, !pinned)) {
                          me.write_session(c.app());
                          c.notify();
                        }
                      })));
  items.push_back(MenuEntry::item("Rename tab")
                      .with_icon(menu::icon::Named{"pencil"})
                      .click(run([id](CorvexApp&, gui::Window&, gui::Context<CorvexApp>& c) {
                        // After the menu closed, so the field keeps the focus.
                        c.defer([id](CorvexApp& me, gui::Context<CorvexApp>& dc) {
                          if (gui::Window* w = dc.app().window(me.window_id)) me.start_app_tab_rename(id, *w, dc);
                        });
                      })));
  if (named)
    items.push_back(MenuEntry::item("Reset name").click(run([id](CorvexApp& me, gui::Window&, gui::Context<CorvexApp>& c) {
      if (state::app_tabs::rename(me.session.app_tabs, id, "")) {
        me.write_session(c.app());
        c.notify();
      }
    })));
  items.push_back(MenuEntry::sep());
  items.push_back(MenuEntry::item("Close tab").click(run([id](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
    me.close_app_tab(id, w, c);
  })));
  MenuEntry close_others = MenuEntry::item("Close other tabs").click(run([id](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
    const std::size_t n = state::app_tabs::close_others(me.session.app_tabs, id);
    if (n == 0) return;
    // One mark per closed tab: the reopen command brings them back before anything closed earlier.
    me.closed.mark_app_tabs_closed(n);
    // Collected after the closing, so only the ids of the remaining tabs are passed to the
    // pruning.
    std::unordered_set<std::string> ids;
    for (const auto& t : me.session.app_tabs.tabs) ids.insert(t.id);
    state::prune_histories(me.histories, ids);
    // Must follow the closing too, because it judges the edit by the tabs that are left.
    me.end_unseen_app_tab_rename(w, c);
    me.write_session(c.app());
    me.show_active_app_tab(w, c);
    c.notify();
  }));
  close_others.disabled = !readable || !others;
  items.push_back(std::move(close_others));
  MenuEntry reopen = MenuEntry::item("Reopen closed tab").click(run([](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
    if (!state::app_tabs::reopen_last(me.session.app_tabs)) return;
    me.write_session(c.app());
    me.show_active_app_tab(w, c);
    c.notify();
  }));
  reopen.disabled = !readable || tabs.closed.empty();
  items.push_back(std::move(reopen));
  return items;
}

}  // namespace app
