// The sidebar's render: the settings face or the app face, rebuilt from the entity every frame.
#include "state/shell_prefs.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/gestures.h"
#include "views/sidebar/agents_section.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/pulls_section.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/running.h"
#include "views/sidebar/studio.h"
#include "views/sidebar/tree_drag.h"

namespace sidebar {

using gui::px;
using gui::rems;

// Starts the list with zero rows and a row builder that answers an empty div, so the member is
// usable before any rows exist.
FrameCells::FrameCells() : spaces_list(0, [](std::size_t, gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); }) {}

// Creates the cells on first use, so callers need no null check. They live behind a shared pointer
// on the sidebar and so carry over from one frame to the next.
FrameCells& frame_cells(Sidebar& s) {
  if (!s.frame_cells) s.frame_cells = std::make_shared<FrameCells>();
  return *s.frame_cells;
}

// Needed after an edit that moves no storage, such as renaming a space in place. The addresses in
// the rows key stay equal then, and only this counter makes refresh_space_rows build again.
void data_changed(Sidebar& s) { ++frame_cells(s).data_changes; }

namespace {

// Gathers what the rows depend on so that two frames can be compared without building them. State
// that newly affects the rows must be added here, or a change to it leaves old rows on screen.
SpaceRowsKey space_rows_key(const Sidebar& s) {
  SpaceRowsKey k;
  k.data_changes = s.frame_cells ? s.frame_cells->data_changes : 0;
  // Where the listings live: a listing stored without a count still gives a new key.
  auto add = [&](const api::SpaceListing& l) {
    k.storage.push_back(&l);
    k.storage.push_back(l.groups.data());
    k.storage.push_back(l.ungrouped.data());
  };
  if (s.listing) add(*s.listing);
  k.storage.push_back(s.workspace_listings.data());
  for (const auto& wl : s.workspace_listings) add(wl.listing);
  k.storage.push_back(s.discovery ? &*s.discovery : nullptr);
  k.sections = s.sections;
  k.folded = s.folded;
  k.open_folders = s.open_folders;
  k.tab_pins = s.tab_pins;
  if (const std::string* space = selected_space_id(s)) k.selected_space = *space;
  if (const std::string* tab = selected_tab_id(s)) k.selected_tab = *tab;
  k.drag = s.drag;
  k.all_workspaces = s.all_workspaces;
  k.show_hidden_discovered = s.show_hidden_discovered;
  return k;
}

}  // namespace

// Works in two stages: an equal key skips the build, and a changed key builds rows that are then
// compared with the current ones. True means the row vector was replaced; false can still mean
// that the tree was.
bool refresh_space_rows(Sidebar& s) {
  FrameCells& cells = frame_cells(s);
  SpaceRowsKey key = space_rows_key(s);
  if (cells.rows_key && *cells.rows_key == key) return false;
  auto tree = std::make_shared<TreeRows>();
  std::vector<SpaceListRow> rows = space_list_rows(s, tree.get());
  cells.rows_key = std::move(key);
  // The tree lines point into the listings the rows were built from: both are replaced together.
  cells.tree = std::move(tree);
  // Equal rows keep the existing vector and its address. The key is already stored by now, so the
  // next call with unchanged state returns at the first check.
  if (rows == *cells.rows) return false;
  cells.rows = std::make_shared<std::vector<SpaceListRow>>(std::move(rows));
  return true;
}

bool studio_mode() { return state::app_mode::current() == api::AppMode::Studio; }

namespace {

bool is_settings(const SidebarTarget& t) {
  return std::holds_alternative<state::page::Settings>(t) || std::holds_alternative<state::page::AppSettings>(t);
}

}  // namespace

// Clears last frame's drag leftovers, picks the settings or app face, then stacks header, optional
// notice, content and footer. The cleanup comes before the settings return so that it happens for
// both faces.
gui::AnyElement Sidebar::render(gui::Window& w, gui::Context<Sidebar>& cx) {
  refresh_tab_pins(*this, cx);
  drop_zones.clear();
  // Escape cancels the window's drag while the button is still held: its markers go with it.
  if ((drag || drop_target) && !w.has_active_drag()) {
    // The drag is part of the rows key, so clearing it also makes the next refresh_space_rows call
    // build the rows without it.
    drag.reset();
    drop_target.reset();
  }
  if (is_settings(open_target)) return render_settings_face(*this, w, cx);

  auto root = gui::div();
  root.id("sidebar").relative_().size_full().flex_none().flex().flex_col().pt(rems(0.75f)).text_size(zpx(13));
  // A released drag leaves no drop marker behind.
  root.on_mouse_up(gui::MouseButton::Left, [weak = cx.weak_entity()](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](Sidebar& me, gui::Context<Sidebar>& c2) { end_drag(me, c2); });
  });
  root = with_root_gestures(std::move(root), cx);
  // An invisible full-size layer that measures the laid-out width. The old value is compared
  // before it is overwritten, and a redraw is requested only on a change: going from 240 to 260
  // asks for one more frame, which measures 260 again and stops. Notifying every time would redraw
  // without end.
  root.child(gui::probe([width = this->width, weak = cx.weak_entity()](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App& app) {
               const bool moved = *width != b.size.width.value;
               *width = b.size.width.value;
               // The rows' width rules read it: a new width draws them again.
               if (moved) weak.update(app, [](Sidebar&, gui::Context<Sidebar>& c) { c.notify(); });
             }).absolute().top(px(0)).left(px(0)).size_full());
  root.child(render_header(*this, w, cx));
  if (auto notice = render_notice(*this, cx)) root.child(std::move(*notice));

  auto content = gui::div();
  // The zero basis and zero minimum height let this column shrink below its content's height, so
  // the inner area scrolls instead of pushing the footer out of view.
  content.flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_h(px(0)).flex().flex_col().mt(rems(0.75f)).pl(rems(0.75f));
  if (!studio_mode()) {
    content.child(render_content_tabs(*this, w, cx));
    // brain_open matters only on tab 0, where it swaps the spaces tab for the documents view. The
    // spaces tab is added without the scroll container that the other views share.
    if (content_tab == 0 && !brain_open) {
      content.child(render_spaces_tab(*this, w, cx));
    } else {
      auto scroll = gui::div();
      scroll.id("sidebar-scroll").flex_grow(1).min_h(px(0)).flex().flex_col().mt(rems(0.25f)).pt(rems(0.5f))
          .pr(rems(0.5f)).pb(rems(0.75f)).overflow_y_scroll();
      if (content_tab == 0) scroll.child(render_documents_view(*this, w, cx));
      else if (content_tab == 1) scroll.child(agents::render_section(*this, w, cx));
      else if (content_tab == 2) scroll.child(pulls::render_section(*this, w, cx));
      else scroll.child(running::render_section(*this, w, cx));
      content.child(std::move(scroll));
    }
  } else {
    // Unlike the scroll area above, this one is tied to studio_scroll in the frame cells, which
    // outlives the elements rebuilt on each render.
    auto scroll = gui::div();
    scroll.id("sidebar-scroll").flex_grow(1).min_h(px(0)).flex().flex_col().mt(rems(0.25f)).pt(rems(0.5f))
        .pr(rems(0.5f)).pb(rems(0.75f)).overflow_y_scroll().track_scroll(sidebar::frame_cells(*this).studio_scroll);
    scroll.child(studio::render_section(*this, w, cx));
    content.child(std::move(scroll));
  }
  root.child(std::move(content));
  root.child(render_footer(*this, w, cx));
  root.child(button_menu_layer(cx.app()));
  return root;
}

}  // namespace sidebar
