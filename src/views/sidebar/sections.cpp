// The spaces tab: navigation rows, the "Spaces" section (one block per workspace in the General
// view), the repositories found on disk and the tail. It is one virtual list, so a workspace of
// thousands of tabs costs only the rows in view.
#include <algorithm>
#include <chrono>

#include "views/sidebar/actions.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/section_frame.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_worktree.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using gui::rems;
using Row = SpaceListRow;
using K = SpaceListRow::Kind;

namespace {

Row mk(K kind, std::string id = {}, std::string label = {}, std::string detail = {},
       unsigned depth = 0) {
  Row r;
  r.kind = kind;
  r.id = std::move(id);
  r.label = std::move(label);
  r.detail = std::move(detail);
  r.depth = depth;
  return r;
}

constexpr const char* kNoSpaces = "No spaces yet. A space is a folder where agents and terminals work.";

bool has_tree(const api::SpaceListing& l) {
  if (!l.groups.empty()) return true;
  for (const auto& s : l.ungrouped)
    if (s.kind != api::SpaceKind::Brain) return true;
  return false;
}

struct Builder {
  const Sidebar& sb;
  std::vector<Row>& out;
  TreeRows* tree;
  TreeRows scratch = {};

  // The tree's lines as rows, then the ungroup zone while a grouped space is dragged.
  void add_lines(const api::SpaceListing& l, std::vector<TreeLine> lines) {
    TreeRows& t = tree ? *tree : scratch;
    auto listing_ix = static_cast<std::uint32_t>(t.listings.size());
    t.listings.push_back(&l);
    t.items.push_back(tree_items(l));
    out.reserve(out.size() + lines.size() + 2);
    t.lines.reserve(t.lines.size() + lines.size());
    t.listing_of_line.reserve(t.listing_of_line.size() + lines.size());
    for (auto& line : lines) {
      Row r = mk(K::Tree, tree_line_key(line), "", "", line.depth);
      r.line = static_cast<std::uint32_t>(t.lines.size());
      out.push_back(std::move(r));
      t.lines.push_back(std::move(line));
      t.listing_of_line.push_back(listing_ix);
    }
    if (sb.drag && sb.drag->kind == DragPayload::Kind::Space && grouped_space(l, sb.drag->id)) {
      Row zone = mk(K::UngroupZone, "ungroup");
      zone.line = listing_ix;
      out.push_back(std::move(zone));
    }
  }

  void listing(const api::SpaceListing& l) { add_lines(l, tree_lines(sb, l)); }
  void folded(const api::SpaceListing& l, const std::string& key) { add_lines(l, folded_section_lines(sb, l, key)); }

  // The repositories the hub found on disk; true when it gave rows (its own empty line is one:
  // the spaces' empty line would only repeat it).
  bool discovered() {
    if (!sb.discovery || sb.discovery->config.mode == api::DiscoveryMode::Curated) return false;
    const auto& d = *sb.discovery;
    bool all = d.config.mode == api::DiscoveryMode::All;
    for (const auto& root : d.roots) {
      if (!root.is_sound()) out.push_back(mk(K::Warning, "", root.problem_text()));
    }
    std::size_t hidden = 0, shown = 0;
    for (const auto& r : d.repositories) {
      if (r.hidden) ++hidden;
      if (r.hidden && !sb.show_hidden_discovered) continue;
      if (r.space_id && !all) continue;
      Row row = mk(K::Discovered, r.path, r.name, r.branch.value_or(""));
      row.faint = r.hidden;
      out.push_back(std::move(row));
      ++shown;
      if (all)
        for (const auto& w : r.worktrees) out.push_back(mk(K::Discovered, w.path, worktree_label(w), "", 1));
    }
    if (!shown) out.push_back(mk(K::Note, "", "No repository found under the folders yet."));
    if (hidden) {
      out.push_back(mk(K::DiscoveredToggle, "",
                        sb.show_hidden_discovered ? "Hide the hidden" : "Show " + std::to_string(hidden) + " hidden"));
    }
    return true;
  }
};

}  // namespace

std::vector<Row> space_list_rows(const Sidebar& sb, TreeRows* tree) {
  std::vector<Row> out;
  // The navigation block is one row of the list: what changes its height is part of its model, so
  // the list measures it again.
  Row nav = mk(K::NavRows);
  nav.depth = static_cast<unsigned>(sb.terminals.size());
  nav.folded = sb.all_workspaces;
  out.push_back(std::move(nav));
  Builder b{sb, out, tree};
  for (const auto& name : sb.sections) {
    if (name == "brain" || name == "documents") continue;
    Row header = mk(K::SectionHeader, "spaces", "Spaces");
    header.folded = sb.folded.count("section.spaces") > 0;
    out.push_back(std::move(header));
    if (out.back().folded) {
      // A folded section keeps the selected space and the pinned tabs in view, of every
      // workspace in the General view.
      if (!sb.all_workspaces && sb.listing) b.folded(*sb.listing, std::string(kSpacesSectionKey));
      if (sb.all_workspaces)
        for (const auto& wl : sb.workspace_listings) b.folded(wl.listing, std::string(kSpacesSectionKey));
      continue;
    }
    if (!sb.all_workspaces) {
      std::size_t mark = out.size();
      bool found = b.discovered();
      std::vector<Row> found_rows(out.begin() + static_cast<std::ptrdiff_t>(mark), out.end());
      out.resize(mark);
      if (!sb.listing) {
        if (sb.list_error) out.push_back(mk(K::Note, "", *sb.list_error));
      } else if (has_tree(*sb.listing) && !(sb.discovery && sb.discovery->config.mode == api::DiscoveryMode::All)) {
        b.listing(*sb.listing);
      } else if (!found) {
        out.push_back(mk(K::Note, "", kNoSpaces));
      }
      out.insert(out.end(), found_rows.begin(), found_rows.end());
    } else if (sb.workspace_listings.empty()) {
      if (sb.list_error) {
        out.push_back(mk(K::Note, "", *sb.list_error));
      } else {
        const std::pair<unsigned, float> bars[] = {{0, 0.46f}, {1, 0.62f}, {1, 0.50f}, {1, 0.70f}};
        for (auto [depth, frac] : bars) {
          Row r = mk(K::Loading);
          r.depth = depth;
          r.fraction = frac;
          out.push_back(r);
        }
      }
    } else {
      bool first = true;
      for (const auto& wl : sb.workspace_listings) {
        std::string name = wl.workspace_id;
        for (const auto& w : sb.workspaces)
          if (w.id == wl.workspace_id) name = w.name;
        Row h = mk(K::WorkspaceHeader, wl.workspace_id, name);
        h.folded = sb.folded.count("section.workspace." + wl.workspace_id) > 0;
        h.first = first;
        first = false;
        const bool folded = h.folded;
        out.push_back(std::move(h));
        const std::size_t mark = out.size();
        if (folded) b.folded(wl.listing, workspace_section_key(wl.workspace_id));
        else if (has_tree(wl.listing)) b.listing(wl.listing);
        else out.push_back(mk(K::Note, "", kNoSpaces));
        // The block's rows hang in its child list, under the workspace's row.
        for (std::size_t i = mark; i < out.size(); ++i) out[i].nested = true;
        if (mark < out.size()) out[mark].first = true;
      }
    }
  }
  out.push_back(mk(K::Tail));
  return out;
}

namespace {

// The end of the General view's list: a workspace dropped there goes last.
DropRule workspace_tail_rule() {
  return [](const DragPayload& p, bool) -> std::optional<DropPosition> {
    if (p.kind != DragPayload::Kind::Workspace) return std::nullopt;
    return DropPosition::Before;
  };
}

// The step a drag at `at` scrolls the list by: within a band along the top or bottom edge, faster
// the nearer the edge; 0 elsewhere.
float edge_scroll_step(const gui::Bounds<gui::Pixels>& bounds, gui::Point<gui::Pixels> at) {
  if (!bounds.contains(at)) return 0;
  const float top = bounds.origin.y.value, bottom = top + bounds.size.height.value;
  const float band = std::min(zpx(32).value, bounds.size.height.value / 4), fastest = zpx(12).value;
  if (band <= 0) return 0;
  if (at.y.value < top + band) return -fastest * (top + band - at.y.value) / band;
  if (at.y.value > bottom - band) return fastest * (at.y.value - (bottom - band)) / band;
  return 0;
}

constexpr auto kDragScrollTick = std::chrono::milliseconds(16);

// Scrolls the spaces list while the drag stays in an edge band. The rows move under a pointer
// that stands still, so the target it named is dropped: the next move names the row now there.
void follow_drag_edge(Sidebar& sb, float step, gui::Context<Sidebar>& cx) {
  auto& cells = frame_cells(sb);
  cells.drag_scroll = step;
  const int dir = step < 0 ? -1 : 1;
  if (step == 0 || dir != cells.drag_scroll_stuck) cells.drag_scroll_stuck = 0;
  if (step == 0 || cells.drag_scrolling || cells.drag_scroll_stuck == dir) return;
  cells.drag_scrolling = true;
  cells.drag_scroll_seen.reset();
  cx.spawn([](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      for (bool go = true; go;) {
        co_await acx.timer(kDragScrollTick);
        go = false;
        self.update(acx, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          auto& fc = frame_cells(me);
          const int way = fc.drag_scroll < 0 ? -1 : 1;
          // The frame after the last step puts the list back inside its ends: where it did not
          // move, the list has reached its end in this direction, and the steps stop.
          const auto now = fc.spaces_list.scroll_top();
          const bool stuck = fc.drag_scroll_seen && now == *fc.drag_scroll_seen;
          if (stuck) fc.drag_scroll_stuck = way;
          if (!me.drag || fc.drag_scroll == 0 || stuck) {
            fc.drag_scrolling = false;
            return;
          }
          if (fc.drag_scroll_seen) me.drop_target.reset();
          fc.drag_scroll_seen = now;
          fc.spaces_list.scroll_by(gui::px(fc.drag_scroll));
          c.notify();
          go = true;
        });
      }
    }).detach();
}

gui::AnyElement render_row(const Row& r, const TreeRows& tree, gui::WeakEntity<Sidebar> weak, gui::Window& w, gui::App& cx) {
  const auto& c = colors();
  gui::Pixels indent = zpx(12.0f * static_cast<float>(r.depth));
  switch (r.kind) {
    case K::NavRows: {
      auto strong = weak.upgrade();
      if (!strong) return gui::div();
      return render_nav_rows(strong->read(cx), cx, weak);
    }
    case K::SectionHeader: {
      gui::AnyElement out;
      weak.update(cx, [&](Sidebar& me, gui::Context<Sidebar>& c2) { out = render_section_header(me, r.id, r.label, w, c2); });
      return out ? std::move(out) : gui::AnyElement(gui::div());
    }
    case K::Note: {
      // Its own side padding stays: the indent comes on top, so a note lines up with the rows.
      auto note = empty_note(gui::SharedString(r.label));
      if (r.depth) note.pl(zpx(8) + indent);
      return note;
    }
    case K::Loading: return loading_row(r.depth, r.fraction);
    case K::WorkspaceHeader: {
      gui::AnyElement out;
      weak.update(cx, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
        out = render_workspace_header(me, r.id, workspace_section_key(r.id), r.first, w, c2);
      });
      return out ? std::move(out) : gui::AnyElement(gui::div());
    }
    case K::Tree: {
      if (r.line >= tree.lines.size()) return gui::div();
      gui::AnyElement out;
      weak.update(cx, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
        out = render_tree_line(me, tree.lines[r.line], tree.items[tree.listing_of_line[r.line]], c2);
      });
      return out ? std::move(out) : gui::AnyElement(gui::div());
    }
    case K::UngroupZone: {
      if (r.line >= tree.listings.size()) return gui::div();
      std::vector<gui::AnyElement> tail;
      weak.update(cx, [&](Sidebar& me, gui::Context<Sidebar>& c2) { tail = render_tree_tail(me, *tree.listings[r.line], c2); });
      auto holder = gui::div().flex().flex_col();
      for (auto& e : tail) holder.child(std::move(e));
      return holder;
    }
    case K::Warning:
      return gui::div().text_size(zpx(12)).text_color(c.fg_faint).px_(rems(0.5f)).child(gui::SharedString(r.label));
    case K::Discovered: {
      if (r.depth == 1) {
        // A further checkout of the repository above.
        gui::AnyElement out;
        weak.update(cx, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
          out = gui::div().pl(indent).flex().flex_col().child(
              render_discovered_row(me, api::DiscoveredWorktree{r.id, r.label, std::nullopt}, c2));
        });
        return out ? std::move(out) : gui::AnyElement(gui::div());
      }
      auto row = row_container(gui::SharedString("discovered." + r.id));
      if (r.faint) row.text_color(c.fg_faint);
      row.pl(zpx(8) + indent).child(ui::icon("folder", c.fg_subtle, 14 * ui::zoom()))
          .child(text_label(gui::SharedString(r.label)).flex_grow(1));
      if (!r.detail.empty())
        row.child(gui::div().max_w(zpx(96)).overflow_hidden().whitespace_nowrap().text_size(zpx(12))
                      .font_weight(gui::FontWeight::Normal).text_color(c.fg_faint).child(gui::SharedString(r.detail)));
      row.on_click([weak, path = r.id](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
        weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) { open_repository(me, path, win, c2); });
      });
      row.w_full();
      return context_menu_host(cx, "discovered." + r.id, gui::AnyElement(std::move(row)), weak,
                               [path = r.id](const Sidebar& me, const gui::WeakEntity<Sidebar>& sidebar) {
                                 if (me.discovery)
                                   for (const auto& repo : me.discovery->repositories)
                                     if (repo.path == path) return repository_menu_entries(repo, sidebar);
                                 return Entries{};
                               });
    }
    case K::DiscoveredToggle: {
      auto row = row_container("discovered-hidden-toggle");
      row.h(zpx(24)).text_size(zpx(12)).font_weight(gui::FontWeight::Normal).text_color(c.fg_faint)
          .child(gui::SharedString(r.label))
          .on_click(on_sidebar(weak, [](Sidebar& me, gui::Context<Sidebar>& c2) {
            me.show_hidden_discovered = !me.show_hidden_discovered;
            c2.notify();
          }));
      return row;
    }
    case K::Tail: {
      // Its menu and its drops are the spaces tab's (render_spaces_tab): the tail goes on below
      // this row, down to the end of the tab.
      auto tail = gui::div();
      tail.id("spaces-tail").relative_().min_h(zpx(24)).flex_grow(1).w_full();
      if (r.first)
        if (auto strong = weak.upgrade())
          if (auto bar = drop_bar(strong->read(cx), "workspace-tail")) tail.child(std::move(*bar));
      return gui::AnyElement(std::move(tail));
    }
  }
  return gui::div();
}

}  // namespace

gui::AnyElement render_spaces_tab(Sidebar& sb, gui::Window&, gui::Context<Sidebar>& cx) {
  auto& cells = frame_cells(sb);
  bool changed = refresh_space_rows(sb);
  // The General view's tail takes dropped workspaces: its zone is registered in every frame, and
  // its drop marker follows the pointer without building the rows again.
  if (!cells.rows->empty() && cells.rows->back().kind == K::Tail) {
    Row& tail = cells.rows->back();
    bool zone = sb.all_workspaces && !sb.workspace_listings.empty();
    if (zone) register_drop_zone(sb, "workspace-tail", workspace_tail_drop_zone());
    std::optional<DropPosition> drop;
    if (zone && sb.drop_target && sb.drop_target->key == "workspace-tail") drop = sb.drop_target->position;
    if (tail.first != zone || tail.drop != drop) {
      tail.first = zone;
      tail.drop = drop;
      changed = true;
    }
  }
  // A changed row set is measured afresh; the scroll position stays on the same row index.
  if (changed || cells.spaces_list.item_count() != cells.rows->size()) {
    auto top = cells.spaces_list.scroll_top();
    cells.spaces_list.reset(cells.rows->size());
    if (top.item_ix < cells.rows->size()) cells.spaces_list.scroll_to(top);
  }
  auto weak = cx.weak_entity();
  cells.spaces_list.s_->render = [rows = cells.rows, tree = cells.tree, weak](std::size_t ix, gui::Window& w,
                                                                              gui::App& app) -> gui::AnyElement {
    if (ix >= rows->size()) return gui::div();
    // A list item is as wide as the list; its row stretches across it.
    const Row& r = (*rows)[ix];
    auto item = gui::div();
    item.w_full().flex().flex_col();
    if (r.nested) {
      // The child list's 15 px margin and 12 px padding, inside the item the list measures.
      item.pl(zpx(15 + 12));
      if (r.first) item.pt(rems(0.25f));
    }
    return item.child(render_row(r, *tree, weak, w, app));
  };
  // The tail is the list's last row, as tall as a row, yet it stands for all the empty space
  // after the tree: a right press or a dropped workspace anywhere from its top down to the end of
  // the tab lands on it.
  auto in_tail = [rows = cells.rows, list = cells.spaces_list](gui::Point<gui::Pixels> at) {
    auto drawn = list.drawn_items();
    if (rows->empty() || rows->back().kind != K::Tail || drawn.empty() || drawn.back().first + 1 != rows->size()) return false;
    return at.y.value >= drawn.back().second.origin.y.value;
  };
  auto area = gui::div();
  area.id("sidebar-scroll").flex_grow(1).min_h(px(0)).flex().flex_col().mt(rems(0.25f)).pt(rems(0.5f)).pr(rems(0.5f))
      .pb(rems(0.75f)).child(gui::list(cells.spaces_list).flex_grow(1).min_h(px(0)));
  area.on_drag_move<DragPayload>([weak, in_tail](const gui::DragMoveEvent& e, gui::Window&, gui::App& app) {
    bool inside = e.bounds.contains(e.position) && in_tail(e.position);
    weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) {
      follow_drag_edge(s, edge_scroll_step(e.bounds, e.position), c);
      // Only the General view's tail takes drops: a workspace dropped there goes last.
      if (!s.all_workspaces || s.workspace_listings.empty()) return;
      if (track_drop_target(s, "workspace-tail", workspace_tail_rule(), e.drag<DragPayload>(), inside, false)) c.notify();
    });
  });
  area.on_mouse_down(gui::MouseButton::Right, [weak, in_tail](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
    if (!in_tail(e.position)) return;
    w.stop_propagation();
    weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) { show_menu_at(s, workspace_create_entries(weak), w, c, e.position); });
  });
  return tree_drop_area(std::move(area), cx);
}

}  // namespace sidebar
