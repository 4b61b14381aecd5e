// The running section's frame: its header and badge, the grouping control, the groups of the
// run tree (by space or by kind), the loading, failed and empty states, and the toggle for the
// product's own processes.
#include <unordered_set>

#include "gui/window.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/running.h"
#include "views/sidebar/section_frame.h"
#include "views/sidebar/section_groups.h"
#include "views/sidebar/tree_folds.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/segmented.h"

namespace sidebar::running {

using gui::px;
using gui::rems;
using run_tree::RunNode;

namespace {

// Both links are checked, since a space may have no git data and git data may have no branch. In
// either case the name is used.
std::string space_pair_label(const api::SpaceSummary& space) {
  if (space.git && space.git->branch) return *space.git->branch;
  return space.name;
}

// Adds the space before its descendants, depth first, so the first pair belongs to the top space.
// Nested spaces end up in the same flat list, which lets space_label find them without walking the
// tree.
void add_pairs(const api::SpaceSummary& space, std::vector<std::pair<std::string, std::string>>& out) {
  out.emplace_back(space.id, space_pair_label(space));
  for (const auto& child : space.children) add_pairs(child, out);
}

// Bundles what the row builders need for one drawing. It holds references to locals of
// render_section, so it must not outlive that call or be captured by a click handler.
struct Frame {
  Sidebar& s;
  gui::Context<Sidebar>& cx;
  const api::RunningListing& listing;
  const std::vector<run_tree::RunEntry>& entries;
  const CoveredSpaces& covered;
  float width;

  // Searches the shown spaces with their descendants and falls back to the id, so the details
  // always have some text for the space.
  std::string space_name(const std::string& id) const {
    for (const auto& top : covered.spaces)
      if (const auto* found = find_space_in(top, id)) return found->name;
    return id;
  }

  // A count of what is beneath a group header: `size` px, faint; an empty box for a hidden 0.
  static gui::AnyElement count(std::size_t n, float size, bool zero_too) {
    if (n == 0 && !zero_too) return gui::AnyElement(gui::div());
    return gui::AnyElement(gui::div().flex_none().text_size(ui::zpx(size)).font_weight(gui::FontWeight::Normal)
                               .text_color(ui::pal().fg_faint).child(gui::SharedString(std::to_string(n))));
  }

  // A nested group's mark stands in by its depth, so that its header sits over its rows.
  static gui::AnyElement group_icon(std::string_view name, unsigned depth = 0) {
    return gui::AnyElement(gui::div().flex().items_center().ml(ui::zpx(12.0f * static_cast<float>(depth)))
                               .child(ui::icon(name, ui::pal().fg_subtle, 14 * ui::zoom())));
  }

  // The folder of a shown space, as the tooltip of its branch group.
  std::optional<std::string> folder_of(const std::string& id) const {
    for (const auto& top : covered.spaces)
      if (const auto* found = find_space_in(top, id)) return found->path;
    return std::nullopt;
  }

  void leaf(const RunNode& node, unsigned depth, std::vector<gui::AnyElement>& out) const {
    // The node stores an index into entries, so tree and entries must come from the same flatten
    // call. An index out of range draws nothing.
    if (node.entry >= entries.size()) return;
    const auto& e = entries[node.entry];
    // A leaf whose space is no longer shown draws nothing.
    if (!space_label(covered, e.space)) return;
    // The place carries what the listing doesn't know about a row: its space, its subtitle, its
    // indentation and the width for metrics_fit.
    RowPlace place{e.space, space_name(e.space), node.subtitle, depth, width};
    // The three lookups are tried in turn and the first that finds its item draws the row. If none
    // does, the leaf is left out.
    if (const auto* p = run_tree::process_of(listing, e)) out.push_back(process_row(s, *p, place, cx));
    else if (const auto* c = run_tree::container_of(listing, e)) out.push_back(container_row(s, *c, place, cx));
    else if (const auto* b = run_tree::build_of(listing, e)) out.push_back(build_row(s, *b, place, cx));
  }

  // Counts on the tree, not on drawn rows, so a folded header still shows how many active items it
  // hides.
  std::size_t active_under(const std::vector<RunNode>& list) const {
    return run_tree::count_active(listing, entries, run_tree::leaf_ids(list));
  }

  // Walks the tree recursively. Items become rows at the current depth, while groups collect their
  // children one level deeper and then wrap them in a header. Rows are appended in tree order.
  void nodes(const std::vector<RunNode>& list, unsigned depth, std::vector<gui::AnyElement>& out) const {
    for (const auto& node : list) {
      if (node.tag == RunNode::Tag::Item) {
        leaf(node, depth, out);
        continue;
      }
      std::vector<gui::AnyElement> children;
      // A folded group's rows aren't built at all. The header is still drawn with an empty list,
      // so it can be unfolded again.
      if (!is_folded(s, group_key(node))) nodes(node.children, depth + 1, children);
      switch (node.tag) {
        case RunNode::Tag::Compose:
          out.push_back(section_group(s, group_key(node), group_icon("container", depth), node.label, "Compose project " + node.label,
                                      count(active_under(node.children), 12, true), std::nullopt, std::move(children), cx));
          break;
        case RunNode::Tag::Space:
          out.push_back(section_group(s, group_key(node), group_icon("branch", depth), node.label, folder_of(node.space_id),
                                      count(active_under(node.children), 12, true), std::nullopt, std::move(children), cx));
          break;
        default:
          // The label is fixed, and the count is the number of direct children whatever their
          // state, so waiting builds are included. The two cases above count active items instead.
          out.push_back(section_group(s, group_key(node), group_icon("build", depth), "Builds", std::nullopt,
                                      count(node.children.size(), 12, true), std::nullopt, std::move(children), cx));
          break;
      }
    }
  }

  // The same key serves the fold test and the header's own control, so both must get it from here.
  // It includes the space id, which lets a Compose project of the same name in two spaces fold
  // separately.
  static std::string group_key(const RunNode& node) {
    switch (node.tag) {
      case RunNode::Tag::Compose: return "run.compose." + node.space_id + "." + node.label;
      case RunNode::Tag::Space: return "run.branch." + node.space_id;
      default: return "run.builds." + node.space_id;
    }
  }

  void by_space(std::vector<gui::AnyElement>& out) const {
    for (const auto& [position, tree] : run_tree::by_space(entries, covered.entries)) {
      // The position from the tree is an index into the covered spaces. This relies on
      // covered_spaces filling its two lists in step.
      const auto& top = covered.spaces[position];
      std::vector<gui::AnyElement> children;
      if (!is_folded(s, "run.group." + top.id)) nodes(tree, 1, children);
      // The space header hides a zero count, unlike the groups inside it. The rows began at depth
      // 1 because this header takes level 0.
      out.push_back(space_group_header(s, "run", top, count(active_under(tree), 11, false), std::nullopt, std::move(children), cx));
    }
  }

  void by_kind(std::vector<gui::AnyElement>& out) const {
    auto label = [this](const std::string& id) { return space_label(covered, id); };
    // Leaves out entries whose space has no label, meaning it isn't shown, before they are split
    // by kind. Otherwise they could create a group or raise its count without drawing a row.
    const auto shown = run_tree::visible(entries, 0, entries.size(), label);
    for (auto group : run_tree::kKindGroups) {
      auto tree = run_tree::build(entries, run_tree::of_kind(entries, shown, group),
                                  [&](std::size_t i) { return space_label(covered, entries[i].space); });
      // A kind with nothing to show gets no header, so the list can end up empty and the caller's
      // note appears.
      if (tree.empty()) continue;
      const std::string key = "run.kind." + std::string(run_tree::group_key(group));
      std::vector<gui::AnyElement> children;
      if (!is_folded(s, key)) nodes(tree, 1, children);
      // Every item of the kind counts here, active or not.
      out.push_back(section_group(s, key, group_icon(run_tree::group_icon(group)), std::string(run_tree::group_title(group)),
                                  std::nullopt, count(run_tree::leaf_ids(tree).size(), 12, true), std::nullopt,
                                  std::move(children), cx));
    }
  }
};

// Copies the shape of a real row, an 8 unit dot in a 14 unit box and a bar for the title. The
// fraction is the bar's share of the space left beside the dot.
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
  // Pushes to both lists together, so index i means the same space in each. space_label and
  // by_space depend on that.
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

// Returns nothing for a space that isn't shown, which callers use as the visibility test. A top
// space gives its own name, a nested one its pair label: top "api" on branch main gives "api", and
// its child on branch fix-1 gives "fix-1".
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
  // Before a first result, or without one, the badge counts zero.
  if (!listing) return 0;
  // Every frame draws the badge: the covered ids alone, without copying the spaces.
  std::unordered_set<std::string_view> covered;
  for (const auto* l : shown_listings(s)) for_each_space_in(*l, [&](const api::SpaceSummary& sp) { covered.insert(sp.id); });
  std::uint64_t n = 0;
  // Passing false leaves the product's own processes out whatever the toggle says, so showing them
  // doesn't change the badge.
  for (const auto& e : run_tree::flatten(*listing, false))
    if (covered.contains(e.space) && run_tree::is_active(*listing, e)) ++n;
  return n;
}

void toggle_show_corvex(Sidebar& s, gui::Context<Sidebar>& cx) {
  // The entries are flattened again at each drawing, so flipping the flag and asking for a redraw
  // is enough. Nothing is fetched.
  s.run_show_corvex = !s.run_show_corvex;
  cx.notify();
}

gui::AnyElement render_section(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  auto weak = cx.weak_entity();
  auto col = gui::div();
  col.id("running-section").flex().flex_col().gap(ui::zpx(2));
  // The header and the grouping control come before the early returns below, so they stay in place
  // while loading and after a failure.
  col.child(tab_page_row(s, state::SidebarSection::Processes, "container", "Processes", active_count(s), cx, weak));

  std::vector<ui::SegmentItem> options(2);
  options[0].label = "By space";
  options[0].value = "space";
  options[1].label = "By kind";
  options[1].value = "kind";
  const std::size_t selected = s.run_by_kind ? 1 : 0;
  col.child(gui::div().py(ui::zpx(4)).child(ui::segmented_control(
      "running-sort", options, selected, true, [weak, selected](std::size_t index, gui::Window&, gui::App& app) {
        // The handler compares with the choice at drawing time, so a click on the segment already
        // chosen causes no redraw.
        if (index == selected) return;
        weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          me.run_by_kind = index == 1;
          c.notify();
        });
      })));

  if (s.running.not_loaded()) {
    // Three bars of different widths, 64, 52 and 70 percent, stand in for rows until there is a
    // first result.
    for (float f : {0.64f, 0.52f, 0.70f}) col.child(placeholder_row(f));
    return col;
  }
  if (const auto* e = s.running.error()) {
    col.child(error_line("Could not load what is running: " + *e));
    return col;
  }
  // The dereference relies on the two returns above: neither loading nor failed means there is a
  // value. Keep it below them.
  const auto& listing = *s.running.value();
  // Each source reports its own error beside the listing, so a failing Docker, for example, adds a
  // line while the rows of the others are still drawn.
  if (listing.process_error) col.child(error_line("Processes: " + *listing.process_error));
  if (listing.container_error) col.child(error_line("Docker: " + *listing.container_error));
  if (listing.build_error) col.child(error_line("Builds: " + *listing.build_error));

  const auto covered = covered_spaces(s);
  const auto entries = run_tree::flatten(listing, s.run_show_corvex);
  // The frame refers to the listing, entries and covered spaces, which is why they are named
  // locals declared before it and not temporaries.
  Frame frame{s, cx, listing, entries, covered, *s.width};
  std::vector<gui::AnyElement> rows;
  if (s.run_by_kind) frame.by_kind(rows);
  else frame.by_space(rows);

  auto list = gui::div();
  list.id("running-list").relative_().flex().flex_col().gap(ui::zpx(1));
  // Tests the drawn rows rather than the listing, so the note also appears when something runs but
  // none of it belongs to a shown space.
  if (rows.empty()) {
    list.child(empty_note("Nothing running in this workspace's spaces. Dev servers, builds and Docker containers of a "
                          "space's folder show here.")
                   .id("running-empty"));
  }
  for (auto& r : rows) list.child(std::move(r));
  col.child(std::move(list));

  // Appears only when there are such processes, and also under an empty list. While they are
  // hidden the text tells how many: with three it reads "Show corvex's processes (3)".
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
