// The context panel's frame: the details variant, and the context variant with its tab bar and
// the Library and Codebase bodies.
#include <algorithm>

#include "kit/menu.h"
#include "views/menu/menu.h"
#include "state/shell_prefs.h"
#include "views/context_panel/panel.h"
#include "views/context_panel/sections.h"
#include "views/library/item_row.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"
#include "views/ui/rows.h"
#include "views/ui/tooltips.h"

namespace context_panel {

using gui::px;
using gui::rems;
using Self = gui::WeakEntity<ContextPanel>;

// ---- shared builders

std::vector<TabItem> tab_items(const std::vector<PanelTab>& tabs, std::optional<PanelTab> selected, std::size_t library_count) {
  const auto& p = ui::pal();
  std::vector<TabItem> out;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const bool lib = tabs[i] == PanelTab::Library;
    TabItem t;
    t.tab = tabs[i];
    t.id = lib ? "panel-tab-library" : "panel-tab-codebase";
    t.label = lib ? "Library" : "Codebase";
    // The number is the tab's place in `tabs`, counted from 1, and does not belong to the tab
    // itself: Codebase reads Alt+2 after Library, but Alt+1 when it is the only tab.
    t.tooltip = t.label + " \u00b7 Alt+" + std::to_string(i + 1);
    t.icon = lib ? "library" : "repo";
    // With nothing selected the comparison is false for every tab, so all icons get the subtle
    // colour.
    t.icon_color = selected == tabs[i] ? p.fg : p.fg_subtle;
    // Codebase gets 0, which tab_bar takes to mean that no number is drawn.
    t.count = lib ? library_count : 0;
    t.count_color = p.fg_subtle;
    out.push_back(std::move(t));
  }
  return out;
}

// Builds the bar from items that are already worded and coloured, and reports a click by position.
// `on_select` gets an index into `items`, so the caller must map it back to a tab with the same
// list it built the items from. An empty `selected` draws every button as inactive.
gui::Div tab_bar(const std::string& id, const std::vector<TabItem>& items, std::optional<std::size_t> selected, float height,
                 std::function<void(std::size_t, gui::Window&, gui::App&)> on_select) {
  const auto& p = ui::pal();
  auto bar = gui::div().id(gui::SharedString(id)).flex().flex_row().flex_none().gap(ui::zpx(4)).p(ui::zpx(2)).rounded(ui::zpx(8)).bg(p.control);
  // The callback is moved into one shared object, since every button's handler needs it after this
  // function has returned.
  auto select = std::make_shared<const std::function<void(std::size_t, gui::Window&, gui::App&)>>(std::move(on_select));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TabItem& t = items[i];
    const bool on = selected == i;
    auto b = gui::div()
                 .id(gui::SharedString(t.id))
                 .flex_1()
                 .flex()
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .gap(ui::zpx(4))
                 .h(ui::zpx(height))
                 .px_(ui::zpx(6))
                 .rounded(ui::zpx(6))
                 .text_size(ui::zpx(12))
                 .font_weight(gui::FontWeight::Medium)
                 .cursor_pointer()
                 .tooltip(ui::text_tooltip(gui::SharedString(t.tooltip), {}));
    if (on) {
      const float z = ui::zoom();
      b.bg(p.control_active).text_color(p.fg).shadow({gui::BoxShadow{gui::Hsla{0, 0, 0, 0.1f}, {px(0), px(z)}, px(3 * z), px(0)},
                                                     gui::BoxShadow{gui::Hsla{0, 0, 0, 0.1f}, {px(0), px(z)}, px(2 * z), px(-z)}});
    } else {
      // Half the opacity of the selected tab's background keeps a hovered tab from looking
      // selected.
      b.text_color(p.fg_subtle).hover([bg = ui::with_alpha(p.control_active, 0.5f), fg = p.fg_muted](gui::StyleRefinement& s) {
        s.bg(bg).text_color(fg);
      });
    }
    b.child(ui::icon(t.icon, t.icon_color, 14 * ui::zoom()));
    b.child(gui::SharedString(t.label));
    if (t.count > 0) b.child(gui::div().text_color(t.count_color).child(gui::SharedString(std::to_string(t.count))));
    b.on_click([select, i](const gui::ClickEvent&, gui::Window& w, gui::App& a) { (*select)(i, w, a); });
    bar.child(std::move(b));
  }
  return bar;
}

// Builds the title row of a foldable section without a click handler: the caller adds its own, and
// `open` only tells which state to draw. A count of 0 is drawn as "0" here, unlike in tab_bar;
// only an absent count is left out.
gui::Div section_header(const std::string& id, const std::string& title, bool open, std::optional<std::size_t> count) {
  const auto& p = ui::pal();
  auto label = gui::div().flex().flex_row().items_center().gap(ui::zpx(4)).child(gui::SharedString(title));
  if (count)
    label.child(gui::div().font_weight(gui::FontWeight::Normal).text_color(p.fg_faint).child(gui::SharedString(std::to_string(*count))));
  return ui::caret_header(gui::SharedString(id), {}, gui::AnyElement(std::move(label)), open).ml(ui::zpx(-8));
}

gui::Div empty_message(const std::string& text) {
  const auto& p = ui::pal();
  return gui::div().flex().flex_col().items_center().gap(ui::zpx(8)).pt(ui::zpx(32)).text_size(ui::zpx(12)).text_color(p.fg_faint)
      .child(ui::icon("terminal", p.fg_faint, 18 * ui::zoom()))
      .child(gui::SharedString(text));
}

// ---- the frame

gui::AnyElement ContextPanel::render(gui::Window& w, gui::Context<ContextPanel>& cx) {
  const auto& p = ui::pal();
  // Details mode returns its own root early. That root has no tab bar and neither the focus
  // tracking nor the key handler set up further down, so anything added there does not reach the
  // workbench's panel.
  if (details_mode) {
    // Only the details view draws the command card: the other panel asks the hub for no names.
    look_up_names(cx);
    // The growing area with a minimum height of zero takes the height that is left and scrolls its
    // content within it.
    auto scroll = gui::div().id("details-scroll").overflow_y_scroll().flex_1().min_h(px(0)).flex().flex_col().p(ui::zpx(16)).gap(ui::zpx(24))
                      .text_size(ui::zpx(12)).text_color(p.fg);
    // A pane can be focused without having an agent, so both are checked before render_details is
    // called.
    if (!pane || !pane->conversation_id) {
      scroll.child(empty_message("No agent in this pane."));
    } else {
      for (auto& e : render_details(w, cx)) scroll.child(std::move(e));
    }
    return gui::div().id("context-panel-details").size_full().flex().flex_col().child(std::move(scroll));
  }
  auto shown = shown_tab();
  auto body = gui::div().id("context-scroll").overflow_y_scroll().flex_1().min_h(px(0)).flex().flex_col().gap(ui::zpx(20))
                  .pt(ui::zpx(12)).pr(ui::zpx(12)).pb(ui::zpx(16)).pl(ui::zpx(12)).text_size(ui::zpx(12)).text_color(p.fg);
  // The order sets the priority: a page's own details replace the tabs even when a tab could be
  // shown, and the empty message appears only when there is neither.
  if (page_details) {
    body.child(*page_details);
  } else if (!shown) {
    body.child(empty_message("Open a space to see the context of the focused pane."));
  } else if (*shown == PanelTab::Library) {
    body.child(render_library(w, cx));
  } else {
    body.child(render_codebase(w, cx));
  }
  // The handlers hold the panel weakly, so that closures kept in the element tree do not keep the
  // panel alive.
  Self self = cx.weak_entity();
  auto root = gui::div().id("context-panel").size_full().flex().flex_col().pt(ui::zpx(8)).pr(ui::zpx(8)).pb(ui::zpx(8)).pl(ui::zpx(4))
                  .track_focus(focus_handle)
                  .on_mouse_down(gui::MouseButton::Left, [self](const gui::MouseDownEvent&, gui::Window& win, gui::App& a) {
                    // A press inside a field of the panel has focused that field: keep it there.
                    if (auto me = self.upgrade()) {
                      const auto& focus = me->read(a).focus_handle;
                      if (!focus.contains_focused(win)) win.focus(focus);
                    }
                  })
                  .on_key_down([self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& a) {
                    // The answer is carried out of the update through `used`. Only a key the panel
                    // acted on is stopped here; any other key goes on to the elements and handlers
                    // around the panel.
                    bool used = false;
                    self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { used = me.on_key_down(e, c); });
                    if (used) win.stop_propagation();
                  });
  // These are the same conditions that choose a tab's body above, so the bar is present exactly
  // when the body is the Library or the Codebase.
  if (!page_details && shown) {
    auto tabs = offered_tabs();
    // The count is what the tab lists: items of a kind it has no group for are not shown.
    const bool studio = state::app_mode::current() == api::AppMode::Studio;
    std::size_t listed = 0;
    // Grouping with the same items and mode as render_library makes the tab's number the sum of
    // the section counts: sections of 3 and 2 items give 5 on the tab.
    for (const auto& group : library::group_items(library_items, studio)) listed += group.items.size();
    auto items = tab_items(tabs, shown, listed);
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == *shown) index = i;
    // The handler keeps its own copy of `tabs`, the list the bar was drawn from. The clicked index
    // therefore still names the right tab if the offered tabs have changed since.
    auto bar = tab_bar("agent-panel-tabs", items, index, 24, [self, tabs](std::size_t i, gui::Window&, gui::App& a) {
      self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.select_tab(tabs[i], c); });
    });
    root.child(gui::div().flex().flex_row().flex_none().h(ui::zpx(44)).mt(ui::zpx(1)).items_center().px_(ui::zpx(12)).child(bar.flex_1()));
  }
  // The body was built first but is added last, since the order of the children puts the tab bar
  // above it.
  root.child(std::move(body));
  return root;
}

// ---- the Library tab

gui::AnyElement ContextPanel::render_library(gui::Window&, gui::Context<ContextPanel>& cx) {
  const auto& p = ui::pal();
  Self self = cx.weak_entity();
  const bool studio = state::app_mode::current() == api::AppMode::Studio;
  // The scope keeps its words; where the row has no room the search gives up its label instead.
  auto scope_trigger = ui::dropdown_menu_button("library-scope", {}, gui::SharedString(std::string(library::scope_label(loaded_scope))))
                           .flex_none();
  // The menu's factory can run after this function has returned, so it captures copies of the
  // scopes and of the current one. The trigger's label, the check mark and the agent labels on the
  // rows are all taken from loaded_scope, which keeps them in agreement with one another.
  auto scopes = library_scopes;
  const auto current = loaded_scope;
  // The program's menu rows, so that the choices grow with the interface zoom as the panel does.
  auto chooser = kit::dropdown_menu(cx.app(), "library-scope", std::move(scope_trigger), menu::factory([self, scopes, current](gui::Window&, gui::App&) {
    std::vector<menu::MenuEntry> entries;
    for (auto s : scopes) {
      auto e = menu::MenuEntry::item(gui::SharedString(std::string(library::scope_label(s))))
                   .click([self, s](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     self.update(a, [s](ContextPanel& me, gui::Context<ContextPanel>& c) { me.choose_scope(s, c); });
                   });
      e.checked = s == current;
      entries.push_back(std::move(e));
    }
    return entries;
  }));
  auto search = gui::div()
                    .id("library-search")
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(ui::zpx(4))
                    .h(ui::zpx(24))
                    .px_(ui::zpx(6))
                    .rounded(ui::zpx(6))
                    .text_color(p.fg_subtle)
                    .cursor_pointer()
                    .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& s) { s.bg(h).text_color(fg); })
                    .child(ui::icon("search", p.fg_subtle, 12 * ui::zoom()).flex_none())
                    .child(gui::div().min_w_0().truncate().child("Search the library"))
                    .on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                      self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.open_library_search(w, c); });
                    });
  auto top = gui::div().flex().flex_row().items_center().justify_between().gap(ui::zpx(8)).mt(ui::zpx(-3)).ml(ui::zpx(-6))
                 .child(std::move(chooser)).child(std::move(search));
  // A failure is shown only while nothing has been loaded. Once library_loaded is set, the items
  // are drawn whatever library_error holds. The scope menu and the search stay above the message,
  // so the user can still choose another scope.
  if (!library_loaded && library_error) {
    return gui::div().id("library-body").flex().flex_col().gap(ui::zpx(12)).child(std::move(top))
        .child(gui::div().id("library-failed").text_color(p.fg_subtle).child(gui::SharedString(*library_error)));
  }
  // Neither an answer nor an error yet: three placeholder bars of unequal width stand in for the
  // rows.
  if (!library_loaded) {
    return gui::div().id("library-body").flex().flex_col().gap(ui::zpx(12)).child(std::move(top))
        .child(gui::div().id("library-loading").flex().flex_col().gap(ui::zpx(8))
                   .child(ui::skeleton_block(ui::zpx(150), 10).rounded(ui::zpx(4)).id("library-bar-0"))
                   .child(ui::skeleton_block(ui::zpx(100), 10).rounded(ui::zpx(4)).id("library-bar-1"))
                   .child(ui::skeleton_block(ui::zpx(130), 10).rounded(ui::zpx(4)).id("library-bar-2")));
  }
  const auto groups = library::group_items(library_items, studio);
  // This tests the groups and not the items, so a library that holds only items of kinds without a
  // group also gets the message instead of a blank body.
  if (groups.empty()) {
    std::string noun = studio ? "Updates to review" : "Pull & merge requests";
    return gui::div().id("library-body").flex().flex_col().gap(ui::zpx(12)).child(std::move(top))
        .child(gui::div().id("library-empty").text_color(p.fg_subtle).child(gui::SharedString(
            "Nothing yet. " + noun + ", pages it fetches, files and images it writes, and documents and issues it changes show up here as "
            "the agent works. Links in its messages appear only for agents whose hooks hand the message over.")));
  }
  // Read once per drawing, so that all rows measure their times from the same moment.
  const std::int64_t now = library::wall_now_ms();
  const auto& folds = prefs.read(cx).prefs;
  auto body = gui::div().id("library-body").flex().flex_col().gap(ui::zpx(24)).child(std::move(top));
  auto prefs_entity = prefs;
  // Draws plain rows for any list of items; both the files without a path and the kinds that have
  // no layout of their own go through it. The negative margin lets the rows reach 8 units past the
  // text on either side.
  auto item_rows = [&](const std::vector<const api::LibraryItem*>& items) {
    auto list = gui::div().flex().flex_col().mx(ui::zpx(-8));
    for (const auto* it : items) {
      std::optional<std::string> label;
      // Within a single agent's scope the name would be the same on the rows, so it is given only
      // for a wider scope, and only when the item names its agent.
      if (loaded_scope != library::LibraryScope::Agent && it->conversation_id) label = conversation_label(it->conversation_id);
      // Beyond this agent two agents can hold the same item: the other agent's row carries its
      // agent, so that each row keeps its own hover and tooltip.
      std::string id = "library-item-" + it->kind + "-" + it->key;
      // For a pane on agent a1, a page with key k gets "library-item-page-k" if it is a1's, and
      // "library-item-page-k@a2" if it is a2's. With no pane, or a pane without an agent, every
      // item that names an agent gets the suffix.
      if (it->conversation_id && (!pane || it->conversation_id != pane->conversation_id)) id += "@" + *it->conversation_id;
      auto entry = library::item_row(id, *it, label, now, false, p.menu);
      // The handler keeps a copy of the item, because a new answer may have replaced the library's
      // items by the time of the click.
      api::LibraryItem copy = *it;
      entry.on_click([self, copy](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.open_library_item(copy, w, c); });
      });
      list.child(std::move(entry));
    }
    return list;
  };
  for (const auto& group : groups) {
    const bool open_group = !folds.library_group_closed(group.kind);
    auto header = section_header("library-group-" + group.kind, group.title, open_group, group.items.size());
    // The fold belongs to the store both panels share, so the click updates that entity and not
    // this panel.
    header.on_click([prefs_entity, kind = group.kind](const gui::ClickEvent&, gui::Window&, gui::App& a) {
      prefs_entity.update(a, [&](PrefsStore& s, gui::Context<PrefsStore>& c) { s.toggle_library_group(kind, c); });
    });
    // A folded group adds its header, count included, and builds nothing else. Folding the images
    // therefore also keeps this loop from starting loads for them.
    if (!open_group) {
      body.child(std::move(header));
      continue;
    }
    auto section = gui::div().flex().flex_col().gap(ui::zpx(8)).child(std::move(header));
    if (group.kind == "file") {
      std::vector<std::string> paths;
      std::vector<const api::LibraryItem*> pathless;
      for (const auto* it : group.items) {
        if (it->path) paths.push_back(*it->path);
        else pathless.push_back(it);
      }
      if (!paths.empty()) section.child(written_files_list("lib", paths, library::file_owners(group.items), cx));
      // A file the hub names without a path has no place in the tree, yet the group counts it
      // and the search finds it: it gets a row of its own.
      if (!pathless.empty()) section.child(item_rows(pathless));
    } else if (group.kind == "image") {
      // An image is keyed and loaded by conversation, and the pane's agent stands in for an item
      // that names none. Without that agent no grid is built, and an empty block takes its place
      // under the header.
      if (pane && pane->conversation_id) {
        const float gap = 6 * ui::zoom();
        auto grid = gui::div().id("library-images").relative_().w_full().flex().flex_col().gap(px(gap));
        // The probe covers the grid and stores the width it was laid out at. The thumbnails of
        // this drawing were sized from the previous width, so a change asks for another drawing.
        // The early return on an equal width is what ends the cycle: without it every layout would
        // ask for the next.
        grid.child(gui::probe([cell = thumbs_width](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                     if (*cell == b.size.width.value) return;
                     *cell = b.size.width.value;
                     w.refresh();
                   }).absolute().inset(px(0)));
        // Four thumbnails share the width left by three gaps: at zoom 1, a width of 338 gives (338
        // - 18) / 4 = 80. Before the first layout the width is 0 and the result would be -4.5,
        // which the lower bound turns into 0.
        const float side = std::max(0.f, (*thumbs_width - 3 * gap) / 4);
        gui::Div row = gui::div().flex().flex_row().gap(px(gap));
        std::size_t in_row = 0;
        for (const auto* it : group.items) {
          const std::string conversation = it->conversation_id.value_or(*pane->conversation_id);
          const std::string key = library::image_key(conversation, it->key, it->last_at);
          // Loads start from drawing, once per key. The lookup below leaves an entry behind in any
          // case, in the Loading state by default, so the next drawing finds the key and asks no
          // second time. A failed entry counts as present too, so it is not asked for again here
          // while it stays in the map.
          if (!images.contains(key)) load_item_image(key, conversation, it->key, cx);
          const ImageEntry& entry = images[key];
          // The cache key can contain NUL characters. Only the element's id gets colons in their
          // place; `images` goes on using the unchanged key.
          std::string shown_key = key;
          std::replace(shown_key.begin(), shown_key.end(), '\0', ':');
          auto thumb = gui::div().id(gui::SharedString("thumb-" + shown_key)).relative_().flex_1().aspect_ratio(1).rounded(ui::zpx(6))
                           .border(px(1)).border_color(p.line).bg(p.control).overflow_hidden().cursor_pointer().flex().items_center()
                           .justify_center().tooltip(ui::text_tooltip(gui::SharedString(it->title), {}));
          // While loading, or if a load ended without a picture, the thumbnail stays an empty
          // bordered box. The icon is kept for failures, so the two can be told apart.
          if (entry.state == Load::Loaded && entry.image) {
            thumb.child(gui::img(entry.image).absolute().inset(px(0)).size_full());
          } else if (entry.state == Load::Failed) {
            thumb.child(ui::icon("image", p.fg_faint, 16 * ui::zoom()));
          }
          // Until a width is known, the aspect ratio alone sets the height; afterwards it is fixed
          // in pixels, and the minimum keeps the scrolling body from squeezing it.
          if (side > 0) thumb.h(px(side)).min_h(px(side));
          api::LibraryItem copy = *it;
          thumb.on_click([self, copy](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
            self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.open_library_item(copy, w, c); });
          });
          row.child(std::move(thumb));
          // A full row is moved into the grid, so `row` must be given a new element before the
          // next thumbnail is added to it.
          if (++in_row == 4) {
            grid.child(std::move(row));
            row = gui::div().flex().flex_row().gap(px(gap));
            in_row = 0;
          }
        }
        // Blank cells fill up the last row so that its thumbnails stay a quarter wide: 6 images
        // make a row of 4, then a row of 2 with 2 blanks. After 4 or 8 images the counter is back
        // at 0 and no blank row is added.
        if (in_row > 0) {
          for (; in_row < 4; ++in_row) row.child(gui::div().flex_1());
          grid.child(std::move(row));
        }
        section.child(std::move(grid));
      } else {
        section.child(gui::div());
      }
    } else {
      // Any kind other than file and image ends up here, so a new kind of group is drawn as plain
      // rows without a change to this loop.
      section.child(item_rows(group.items));
    }
    body.child(std::move(section));
  }
  return body;
}

}  // namespace context_panel
