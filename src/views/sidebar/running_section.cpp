// The running section's frame: its header and badge, the grouping control, the groups of the
// run tree (by space or by kind), the loading, failed and empty states, and the toggle for the
// product's own processes.
#include <unordered_map>
#include <unordered_set>

#include "gui/window.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/running.h"
#include "views/sidebar/section_frame.h"
#include "views/sidebar/tree_folds.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/segmented.h"

namespace sidebar::running {

using gui::px;
using gui::rems;
using run_tree::RunNode;

namespace {

// The laid-out width of each sidebar's running list, kept between frames for the rows' width rule.
struct ListWidths {
  std::unordered_map<const Sidebar*, ui::BoundsCell> cells;
};

ui::BoundsCell width_cell(const Sidebar& s, gui::App& cx) {
  if (!cx.has_global<ListWidths>()) cx.set_global(ListWidths{});
  auto& cell = cx.global_mut<ListWidths>().cells[&s];
  if (!cell) cell = std::make_shared<gui::Bounds<gui::Pixels>>();
  return cell;
}

// The space's own icon, as the workspace tree draws it.
entity_icon::EntityIcon space_icon(const api::SpaceSummary& space) {
  entity_icon::EntityIcon icon;
  if (space.appearance) icon.appearance = *space.appearance;
  icon.name = space.name;
  icon.kind = space.kind == api::SpaceKind::Worktree ? entity_icon::EntityIconKind::Branch : entity_icon::EntityIconKind::Space;
  return icon;
}

std::string space_pair_label(const api::SpaceSummary& space) {
  if (space.git && space.git->branch) return *space.git->branch;
  return space.name;
}

void add_pairs(const api::SpaceSummary& space, std::vector<std::pair<std::string, std::string>>& out) {
  out.emplace_back(space.id, space_pair_label(space));
  for (const auto& child : space.children) add_pairs(child, out);
}

struct Frame {
  Sidebar& s;
  gui::Context<Sidebar>& cx;
  const api::RunningListing& listing;
  const std::vector<run_tree::RunEntry>& entries;
  const CoveredSpaces& covered;
  float width;

  std::string space_name(const std::string& id) const {
    for (const auto& top : covered.spaces)
      if (const auto* found = find_space_in(top, id)) return found->name;
    return id;
  }

  gui::AnyElement count_label(std::size_t n, float size) const {
    if (n == 0) return gui::AnyElement(gui::div());
    return gui::AnyElement(gui::div().flex_none().text_size(ui::zpx(size)).font_weight(gui::FontWeight::Normal)
                               .text_color(ui::pal().fg_faint).child(gui::SharedString(std::to_string(n))));
  }

  // A foldable header: caret, icon, title and the count of what is active beneath it.
  gui::AnyElement header(const std::string& id, const std::string& fold, std::string_view icon, const std::string& title,
                         std::size_t active, float count_size, unsigned depth) const {
    return header_with(id, fold, gui::AnyElement(ui::icon(icon, ui::pal().fg_subtle, 14 * ui::zoom())), title, active, count_size, depth);
  }
  gui::AnyElement header_with(const std::string& id, const std::string& fold, gui::AnyElement icon, const std::string& title,
                         std::size_t active, float count_size, unsigned depth) const {
    const auto& p = ui::pal();
    const bool folded = is_folded(s, fold);
    auto row = gui::div();
    row.id(gui::SharedString(id)).flex().flex_none().items_center().gap(rems(0.5f)).h(ui::zpx(28)).rounded(ui::zpx(6))
        .px_(rems(0.5f)).ml(ui::zpx(12.0f * static_cast<float>(depth))).text_size(ui::zpx(13))
        .font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).cursor_pointer()
        .hover([h = p.hover](gui::StyleRefinement& st) { st.bg(h); })
        .child(std::move(icon))
        .child(gui::div().flex_grow(1).min_w(px(0)).truncate().child(gui::SharedString(title)))
        .child(count_label(active, count_size))
        .child(ui::caret(!folded))
        .on_click([weak = cx.weak_entity(), fold](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { fold_row(me, fold, c); });
        });
    return gui::AnyElement(std::move(row));
  }

  void leaf(const RunNode& node, unsigned depth, std::vector<gui::AnyElement>& out) const {
    if (node.entry >= entries.size()) return;
    const auto& e = entries[node.entry];
    // A leaf whose space is no longer shown draws nothing.
    if (!space_label(covered, e.space)) return;
    RowPlace place{e.space, space_name(e.space), node.subtitle, depth, width};
    if (const auto* p = run_tree::process_of(listing, e)) out.push_back(process_row(s, *p, place, cx));
    else if (const auto* c = run_tree::container_of(listing, e)) out.push_back(container_row(s, *c, place, cx));
    else if (const auto* b = run_tree::build_of(listing, e)) out.push_back(build_row(s, *b, place, cx));
  }

  void nodes(const std::vector<RunNode>& list, unsigned depth, std::vector<gui::AnyElement>& out) const {
    for (const auto& node : list) {
      if (node.tag == RunNode::Tag::Item) {
        leaf(node, depth, out);
        continue;
      }
      std::string fold, icon, title;
      switch (node.tag) {
        case RunNode::Tag::Compose:
          fold = "run.compose." + node.space_id + "." + node.label;
          icon = "container";
          title = node.label;
          break;
        case RunNode::Tag::Space:
          fold = "run.branch." + node.space_id;
          icon = "branch";
          title = node.label;
          break;
        default:
          fold = "run.builds." + node.space_id;
          icon = "build";
          title = "Builds";
          break;
      }
      const std::size_t active = run_tree::count_active(listing, entries, run_tree::leaf_ids(node.children));
      out.push_back(header(fold, fold, icon, title, active, 12, depth));
      if (!is_folded(s, fold)) nodes(node.children, depth + 1, out);
    }
  }

  void by_space(std::vector<gui::AnyElement>& out) const {
    for (const auto& [position, tree] : run_tree::by_space(entries, covered.entries)) {
      const auto& top = covered.spaces[position];
      const std::string fold = "run.space." + top.id;
      const std::size_t active = run_tree::count_active(listing, entries, run_tree::leaf_ids(tree));
      out.push_back(header_with("run-space-" + top.id, fold, entity_icon::icon_element(space_icon(top), 14 * ui::zoom()), top.name,
                           active, 11, 0));
      if (!is_folded(s, fold)) nodes(tree, 1, out);
    }
  }

  void by_kind(std::vector<gui::AnyElement>& out) const {
    auto label = [this](const std::string& id) { return space_label(covered, id); };
    const auto shown = run_tree::visible(entries, 0, entries.size(), label);
    for (auto group : run_tree::kKindGroups) {
      auto tree = run_tree::build(entries, run_tree::of_kind(entries, shown, group),
                                  [&](std::size_t i) { return space_label(covered, entries[i].space); });
      if (tree.empty()) continue;
      const std::string key = "run.kind." + std::string(run_tree::group_key(group));
      const std::size_t active = run_tree::count_active(listing, entries, run_tree::leaf_ids(tree));
      out.push_back(header(key, key, run_tree::group_icon(group), std::string(run_tree::group_title(group)), active, 11, 0));
      if (!is_folded(s, key)) nodes(tree, 1, out);
    }
  }
};

gui::AnyElement placeholder_row(float fraction) {
  const auto& p = ui::pal();
  return gui::AnyElement(
      gui::div().flex().flex_row().items_center().h(ui::zpx(28)).gap(rems(0.5f)).px_(rems(0.5f))
          .child(gui::div().size(ui::zpx(14)).flex_none().flex().items_center().justify_center()
                     .child(gui::div().size(ui::zpx(8)).rounded(px(9999)).bg(p.control_active)))
          .child(gui::div().flex_grow(1).child(gui::div().h(ui::zpx(12)).rounded(ui::zpx(4)).bg(p.control).w(gui::relative(fraction)))));
}

gui::AnyElement error_line(std::string text) {
  return gui::AnyElement(gui::div().text_size(ui::zpx(12)).text_color(ui::pal().danger).px_(rems(0.5f)).py(ui::zpx(4))
                             .child(gui::SharedString(std::move(text))));
}

}  // namespace

CoveredSpaces covered_spaces(const Sidebar& s) {
  CoveredSpaces out;
  auto take = [&](const api::SpaceSummary& space) {
    out.spaces.push_back(space);
    run_tree::RunSpaceGroup group{space.id, {}};
    add_pairs(space, group.labels);
    out.entries.push_back(std::move(group));
  };
  for (const auto* listing : shown_listings(s)) {
    for (const auto& g : listing->groups)
      for (const auto& space : g.spaces) take(space);
    for (const auto& space : listing->ungrouped) take(space);
  }
  return out;
}

std::optional<std::string> space_label(const CoveredSpaces& covered, std::string_view id) {
  for (std::size_t i = 0; i < covered.entries.size(); ++i) {
    for (const auto& [pair_id, label] : covered.entries[i].labels) {
      if (pair_id != id) continue;
      return pair_id == covered.entries[i].key ? covered.spaces[i].name : label;
    }
  }
  return std::nullopt;
}

std::uint64_t active_count(const Sidebar& s) {
  const auto* listing = s.running.value();
  if (!listing) return 0;
  // Every frame draws the badge: the covered ids alone, without copying the spaces.
  std::unordered_set<std::string_view> covered;
  for (const auto* l : shown_listings(s)) for_each_space_in(*l, [&](const api::SpaceSummary& sp) { covered.insert(sp.id); });
  std::uint64_t n = 0;
  for (const auto& e : run_tree::flatten(*listing, false))
    if (covered.contains(e.space) && run_tree::is_active(*listing, e)) ++n;
  return n;
}

void toggle_show_corvex(Sidebar& s, gui::Context<Sidebar>& cx) {
  s.run_show_corvex = !s.run_show_corvex;
  cx.notify();
}

gui::AnyElement render_section(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  auto weak = cx.weak_entity();
  auto col = gui::div();
  col.id("running-section").flex().flex_col().gap(ui::zpx(2));
  col.child(tab_page_row(s, state::SidebarSection::Processes, "container", "Processes", active_count(s), cx, weak));

  std::vector<ui::SegmentItem> options(2);
  options[0].label = "By space";
  options[0].value = "space";
  options[1].label = "By kind";
  options[1].value = "kind";
  const std::size_t selected = s.run_by_kind ? 1 : 0;
  col.child(gui::div().py(ui::zpx(4)).child(ui::segmented_control(
      "running-sort", options, selected, true, [weak, selected](std::size_t index, gui::Window&, gui::App& app) {
        if (index == selected) return;
        weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          me.run_by_kind = index == 1;
          c.notify();
        });
      })));

  if (s.running.not_loaded()) {
    for (float f : {0.64f, 0.52f, 0.70f}) col.child(placeholder_row(f));
    return col;
  }
  if (const auto* e = s.running.error()) {
    col.child(error_line("Could not load what is running: " + *e));
    return col;
  }
  const auto& listing = *s.running.value();
  if (listing.process_error) col.child(error_line("Processes: " + *listing.process_error));
  if (listing.container_error) col.child(error_line("Docker: " + *listing.container_error));
  if (listing.build_error) col.child(error_line("Builds: " + *listing.build_error));

  const auto covered = covered_spaces(s);
  const auto entries = run_tree::flatten(listing, s.run_show_corvex);
  auto cell = width_cell(s, cx.app());
  Frame frame{s, cx, listing, entries, covered, cell->size.width.value};
  std::vector<gui::AnyElement> rows;
  if (s.run_by_kind) frame.by_kind(rows);
  else frame.by_space(rows);

  auto list = gui::div();
  list.id("running-list").relative_().flex().flex_col().gap(ui::zpx(1))
      .child(gui::AnyElement(ui::bounds_probe(cell).absolute().inset(px(0))));
  if (rows.empty()) {
    list.child(gui::div().id("running-empty").px_(rems(0.5f)).py(ui::zpx(6)).text_size(ui::zpx(12)).text_color(p.fg_faint)
                   .child(gui::SharedString(std::string(
                       "Nothing running in this workspace's spaces. Dev servers, builds and Docker containers of a "
                       "space's folder show here."))));
  }
  for (auto& r : rows) list.child(std::move(r));
  col.child(std::move(list));

  if (const std::size_t own = run_tree::own_process_count(listing)) {
    std::string text = s.run_show_corvex ? std::string("Hide corvex's processes")
                                         : "Show corvex's processes (" + std::to_string(own) + ")";
    auto toggle = row_container("running-show-corvex");
    toggle.h(ui::zpx(24)).text_size(ui::zpx(12)).font_weight(gui::FontWeight::Normal).text_color(p.fg_faint)
        .child(gui::SharedString(std::move(text)))
        .on_click(on_sidebar(weak, [](Sidebar& me, gui::Context<Sidebar>& c) { toggle_show_corvex(me, c); }));
    col.child(std::move(toggle));
  }
  return col;
}

}  // namespace sidebar::running
