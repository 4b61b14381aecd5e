// The codebase graph page: the render of CodebaseGraphView, with the rows, legends and side panels.
#include <algorithm>
#include <span>

#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/file_icon.h"
#include "views/graph/codebase_graph_paint.h"
#include "views/graph/codebase_graph_view.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"
#include "views/ui/segmented.h"
#include "views/ui/tooltips.h"
#include "views/ui/zoomed_input.h"

namespace codebase_graph {

using gui::px;
using View = CodebaseGraphView;
using Cx = gui::Context<CodebaseGraphView>;

namespace {

gui::Hsla at60(gui::Hsla c) { return ui::with_alpha(c, 0.6f); }

// Splits at the last slash: "src/ui/a.ts" gives "a.ts" and "src/ui". A file at the root gives its
// whole path and an empty folder, which callers test for.
std::pair<std::string, std::string> split_path(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {path, ""};
  return {path.substr(slash + 1), path.substr(0, slash)};
}

// Put on controls that lie over the canvas. Without it a left press on them would also reach the
// page's own handler, which starts a press on the graph.
auto stop = [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); };

// In a narrow row the folder gives way first: the name may not shrink, while the folder may shrink
// to nothing and is cut at the edge.
gui::Div name_and_folder(const std::string& path) {
  const auto& p = ui::pal();
  auto [name, folder] = split_path(path);
  auto box = gui::div().flex_1().flex_basis(px(0)).min_w_0().flex().items_baseline().gap(ui::zpx(4));
  box.child(gui::div().flex_shrink_0().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(name)));
  if (!folder.empty())
    box.child(gui::div().min_w_0().overflow_hidden().whitespace_nowrap().text_color(p.fg_faint).child(gui::SharedString(folder)));
  return box;
}

}  // namespace

// Rows of the panels and the search results.
std::vector<gui::AnyElement> file_row(const std::string& prefix, std::size_t first, const std::vector<api::CodebaseFileMatch>& items, Cx& cx) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // A copy, because the handlers below run later, when the list the row came from may have been
    // replaced.
    const std::string path = items[k].path;
    // Ties the row to its small button: the button starts invisible and appears while the pointer
    // is anywhere over the group of this name.
    const std::string group = "row-" + prefix + "-" + std::to_string(first + k);
    out.push_back(
        gui::div()
            .id(gui::SharedString("codebase-" + prefix + "-" + std::to_string(first + k)))
            .group(gui::SharedString(group))
            .h(ui::zpx(28))
            .pl(ui::zpx(12))
            .pr(ui::zpx(6))
            .flex()
            .items_center()
            .gap(ui::zpx(8))
            .cursor_pointer()
            .text_size(ui::zpx(12))
            .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
            .child(ui::file_icon(path, 14 * ui::zoom()))
            .child(name_and_folder(path))
            .child(gui::div().flex_shrink_0().text_color(p.fg_faint).child(gui::SharedString(std::to_string(items[k].importers))))
            .child(gui::div()
                       .id(gui::SharedString("codebase-" + prefix + "-" + std::to_string(first + k) + "-show"))
                       .size(ui::zpx(24))
                       .flex_shrink_0()
                       .flex()
                       .items_center()
                       .justify_center()
                       .rounded(ui::zpx(6))
                       .invisible()
                       .group_hover(gui::SharedString(group), [](gui::StyleRefinement& s) { s.StyleFields::visible = true; })
                       .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                       .child(ui::icon("fit", p.fg_subtle, 12 * ui::zoom()))
                       .tooltip(ui::text_tooltip("Show in graph", ""))
                       .on_mouse_down(gui::MouseButton::Left, gui::listener(cx.weak_entity(), [path](View& me, const gui::MouseDownEvent&, gui::Window& w, Cx& c) {
                         // The button acts on the press and stops it there, so the row beneath,
                         // whose click opens the file, does not take it as its own.
                         w.stop_propagation();
                         me.reveal_path(path, c);
                       })))
            .on_click(gui::listener(cx.weak_entity(), [path](View& me, const gui::ClickEvent&, gui::Window&, Cx& c) { me.open_file(path, c); })));
  }
  return out;
}

// Rows for the neighbours of a group. Each pair holds an index into the current layout and a link
// weight. A click selects that index, so the panel moves on to the neighbour and one can walk
// along the links. An index beyond the labels gives an empty name, not a read past the end.
std::vector<gui::AnyElement> group_row(const std::string& prefix, const std::vector<std::pair<std::size_t, std::uint64_t>>& pairs,
                                       const std::vector<std::string>& labels, Cx& cx) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> out;
  for (const auto& [i, count] : pairs) {
    const std::size_t index = i;
    out.push_back(gui::div()
                      .id(gui::SharedString("codebase-group-" + prefix + "-" + std::to_string(index)))
                      .h(ui::zpx(28))
                      .px_(ui::zpx(12))
                      .flex()
                      .items_center()
                      .gap(ui::zpx(8))
                      .cursor_pointer()
                      .text_size(ui::zpx(12))
                      .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                      .child(ui::icon("folder", p.fg_subtle, 14 * ui::zoom()))
                      .child(gui::div().flex_1().flex_basis(px(0)).min_w_0().overflow_hidden().whitespace_nowrap().text_color(p.fg).child(
                          gui::SharedString(index < labels.size() ? labels[index] : std::string())))
                      .child(gui::div().flex_shrink_0().text_color(p.fg_faint).child(gui::SharedString(std::to_string(count))))
                      .on_click(gui::listener(cx.weak_entity(), [index](View& me, const gui::ClickEvent&, gui::Window&, Cx& c) {
                        me.selected_node = index;
                        c.notify();
                      })));
  }
  return out;
}

// Builds the rows under the search box. Pointer and keyboard share one cursor, match_cursor, so
// one row is lit whichever of them moved last. The handlers keep the row's position, not its path,
// and so refer to the matches as they stand when the event arrives.
std::vector<gui::AnyElement> match_row(const View& view, Cx& cx) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> out;
  for (std::size_t k = 0; k < view.matches.size(); ++k) {
    const auto& m = view.matches[k];
    auto row = gui::div()
                   .id(gui::SharedString("codebase-match-" + std::to_string(k)))
                   .h(ui::zpx(28))
                   .px_(ui::zpx(12))
                   .flex()
                   .items_center()
                   .gap(ui::zpx(8))
                   .cursor_pointer()
                   .text_size(ui::zpx(12))
                   .child(ui::file_icon(m.path, 14 * ui::zoom()))
                   .child(name_and_folder(m.path))
                   .child(gui::div().flex_shrink_0().text_color(p.fg_faint).child(gui::SharedString(std::to_string(m.importers))))
                   .on_mouse_move(gui::listener(cx.weak_entity(), [k](View& me, const gui::MouseMoveEvent&, gui::Window&, Cx& c) {
                     // Mouse moves arrive in a stream; leaving early while the cursor is already
                     // on this row avoids a redraw for each of them.
                     if (me.match_cursor == k) return;
                     me.match_cursor = k;
                     c.notify();
                   }))
                   .on_mouse_down(gui::MouseButton::Left, gui::listener(cx.weak_entity(), [k](View& me, const gui::MouseDownEvent&, gui::Window& w, Cx& c) {
                     // The choice is made on the press, not on a full click, and the press goes no
                     // further.
                     w.stop_propagation();
                     me.choose_match(k, c);
                   }));
    if (k == view.match_cursor) row.bg(p.hover);
    out.push_back(std::move(row));
  }
  return out;
}

// Grey bars standing in for rows that are still loading. Each fraction is the bar's share of the
// row's width, so 0.75 fills three quarters; uneven values make the bars look like names of
// different lengths.
std::vector<gui::AnyElement> placeholder_rows(std::initializer_list<float> fractions) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> out;
  for (float f : fractions)
    out.push_back(gui::div().h(ui::zpx(20)).px_(ui::zpx(12)).flex().items_center().child(
        gui::div().h(ui::zpx(10)).w(gui::relative(f)).rounded(ui::zpx(4)).bg(p.control)));
  return out;
}

// A row of options that exclude each other. Each item carries its own value: the setter receives
// that value, while the element id uses the position. The setter is copied into each handler, so
// it must not refer to locals of the caller. The items are read only while the row is built.
template <class Setter>
gui::Div segment_switch(const char* prefix, std::uint8_t current, std::span<const std::pair<std::uint8_t, const char*>> items, Setter set, Cx& cx) {
  const auto& p = ui::pal();
  auto row = gui::div().flex().flex_none().items_center().gap(ui::zpx(2)).rounded(ui::zpx(8)).bg(p.control).p(ui::zpx(2)).text_size(ui::zpx(12));
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::uint8_t v = items[k].first;
    auto opt = gui::div()
                   .id(gui::SharedString(std::string(prefix) + "-" + std::to_string(k)))
                   .h(ui::zpx(24))
                   .px_(ui::zpx(8))
                   .flex()
                   .items_center()
                   .rounded(ui::zpx(6))
                   .cursor_pointer()
                   .font_weight(gui::FontWeight::Medium)
                   .child(items[k].second)
                   .on_mouse_down(gui::MouseButton::Left, stop)
                   .on_click(gui::listener(cx.weak_entity(), [v, set](View& me, const gui::ClickEvent&, gui::Window&, Cx& c) { set(me, v, c); }));
    // The chosen option gets a fixed background and shadow and no hover style; the others light up
    // under the pointer.
    if (v == current) opt.bg(p.control_active).text_color(p.fg).shadow(ui::selected_segment_shadow());
    else opt.text_color(p.fg_subtle).hover([a = p.control_active](gui::StyleRefinement& s) { s.bg(a); });
    row.child(std::move(opt));
  }
  return row;
}

// The count is optional, and absent differs from zero: a zero is written out as 0, while no value
// leaves the number away.
gui::Div legend_entry(gui::Hsla colour, gui::SharedString label, std::optional<std::uint64_t> count) {
  auto row = gui::div().flex().flex_none().items_center().gap(ui::zpx(6));
  row.child(gui::div().size(ui::zpx(10)).flex_none().rounded(ui::zpx(2)).bg(colour)).child(std::move(label));
  if (count) row.child(gui::div().text_color(ui::pal().fg_faint).child(gui::SharedString(std::to_string(*count))));
  return row;
}

gui::Div line_swatch(gui::Hsla colour) { return gui::div().w(ui::zpx(12)).h(ui::zpx(2)).flex_none().bg(colour); }

// A 16 px line dashed 4 on, 3 off, like the canvas draws a link that closes a cycle. Dashes are
// painted: the element border knows only solid lines.
gui::AnyElement dashed_swatch(gui::Hsla colour) {
  const float z = ui::zoom();
  const float thick = std::max(1.f, z);
  auto paint = [colour, z, thick](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
    // A stroke spreads to both sides of its path, so the path runs half a thickness below the top
    // edge to keep the whole line inside the bounds.
    const gui::Pixels y = b.origin.y + px(thick / 2);
    w.paint_path({{{b.origin.x, y}, {b.origin.x + b.size.width, y}}}, colour, false, px(thick), {px(4 * z), px(3 * z)});
  };
  return gui::canvas(nullptr, std::move(paint)).w(ui::zpx(16)).h(px(thick)).flex_none();
}

// The count is left out while it is unknown, so a list that is still loading does not read as an
// empty one.
gui::Div section_header(gui::SharedString title, gui::Hsla dot, std::optional<std::size_t> count) {
  const auto& p = ui::pal();
  auto row = gui::div().h(ui::zpx(28)).px_(ui::zpx(12)).flex().items_center().gap(ui::zpx(8)).text_size(ui::zpx(12)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle);
  row.child(gui::div().size(ui::zpx(8)).flex_none().rounded(px(9999)).bg(dot)).child(std::move(title));
  if (count) row.child(gui::div().text_color(p.fg_faint).child(gui::SharedString(std::to_string(*count))));
  return row;
}

gui::Div empty_line(gui::SharedString text) {
  return gui::div().py(ui::zpx(4)).px_(ui::zpx(12)).text_size(ui::zpx(12)).text_color(ui::pal().fg_faint).child(text);
}

// One list of the file panel in one of four states. No list with an error shows the error, no list
// without one shows loading bars, an empty list shows the given sentence, and anything else shows
// file rows. A null list means not known yet, so callers must pass an empty list for "none".
gui::Div file_list_section(const char* prefix, gui::SharedString title, gui::Hsla dot, const std::vector<api::CodebaseFileMatch>* list,
                           gui::SharedString empty, const std::optional<std::string>& error, Cx& cx) {
  auto col = gui::div().flex().flex_col().pb(ui::zpx(8));
  col.child(section_header(std::move(title), dot, list ? std::optional<std::size_t>(list->size()) : std::nullopt));
  // The error counts only while there is no list; a list that is there is shown even if an error
  // is still set.
  if (!list && error) {
    col.child(empty_line(gui::SharedString(*error)).id(gui::SharedString(std::string("codebase-") + prefix + "-error")));
  } else if (!list) {
    for (auto& r : placeholder_rows({0.75f, 0.5f, 0.65f})) col.child(std::move(r));
  } else if (list->empty()) {
    col.child(empty_line(std::move(empty)));
  } else {
    for (auto& r : file_row(prefix, 0, *list, cx)) col.child(std::move(r));
  }
  return col;
}

// Takes the pairs by value because it sorts them, heaviest link first. The sort is stable, so
// equal weights keep the order of the layout's links: weights 2, 7, 2 come out as 7 and then the
// two 2s in their old order.
gui::Div group_list_section(const char* prefix, gui::SharedString title, gui::Hsla dot, std::vector<std::pair<std::size_t, std::uint64_t>> pairs,
                            const std::vector<std::string>& labels, gui::SharedString empty, Cx& cx) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  auto col = gui::div().flex().flex_col().pb(ui::zpx(8));
  col.child(section_header(std::move(title), dot, pairs.size()));
  if (pairs.empty()) col.child(empty_line(std::move(empty)));
  else
    for (auto& r : group_row(prefix, pairs, labels, cx)) col.child(std::move(r));
  return col;
}

// What lies over the canvas (the side panels, the search box, the header, the legend) holds the
// pointer itself: the node or tile under it is not hovered through it.
std::function<void(const bool&, gui::Window&, gui::App&)> covers_canvas(Cx& cx) {
  return gui::listener(cx.weak_entity(), [](View& me, const bool& over, gui::Window&, Cx& c) { me.cover_canvas(over, c); });
}

// The frame shared by the file and group panels: pinned to the right edge, 280 px wide before
// zoom, from the given top down to 12 px above the bottom. The header stays in place while the
// sections scroll under it. The treemap's hover card reckons with the same 280 px, so the two must
// change together.
gui::Div side_panel(const char* id, gui::AnyElement header, std::vector<gui::AnyElement> sections, gui::Pixels top, Cx& cx) {
  const auto& p = ui::pal();
  // The scroller fills a flexible box with a minimum height of zero. Without that minimum the box
  // could grow to the height of its lists and there would be nothing to scroll.
  auto scroll = gui::div().id(gui::SharedString(std::string(id) + "-lists-scroll")).size_full().flex().flex_col().overflow_y_scroll();
  for (auto& s : sections) scroll.child(std::move(s));
  return gui::div()
      .id(gui::SharedString(std::string(id)))
      .absolute()
      .top(top)
      .right(ui::zpx(12))
      .bottom(ui::zpx(12))
      .w(ui::zpx(280))
      .flex()
      .flex_col()
      .overflow_hidden()
      .rounded(ui::zpx(8))
      .border_1()
      .border_color(p.panel_line)
      .bg(p.panel)
      .shadow(ui::selected_segment_shadow())
      .on_mouse_down(gui::MouseButton::Left, stop)
      .on_hover(covers_canvas(cx))
      .child(std::move(header))
      .child(gui::div().id(gui::SharedString(std::string(id) + "-lists")).flex_1().flex_basis(px(0)).min_h(px(0)).child(std::move(scroll)));
}

// The top of a panel: an icon, a column of lines and a close button. What closing means is up to
// the caller, as the two panels clear different state; the callback is copied into the click
// handler and outlives this call.
gui::Div title_row(gui::AnyElement icon, std::vector<gui::AnyElement> lines, const char* close_id, std::function<void(View&, Cx&)> close, Cx& cx) {
  const auto& p = ui::pal();
  auto col = gui::div().flex_1().flex_basis(px(0)).min_w_0().flex().flex_col();
  for (auto& l : lines) col.child(std::move(l));
  return gui::div()
      .flex()
      .items_start()
      .gap(ui::zpx(8))
      .py(ui::zpx(8))
      .pl(ui::zpx(12))
      .pr(ui::zpx(6))
      .border_b(px(1))
      .border_color(p.panel_line)
      .child(gui::div().pt(ui::zpx(2)).child(std::move(icon)))
      .child(std::move(col))
      .child(gui::div()
                 .id(gui::SharedString(std::string(close_id)))
                 .size(ui::zpx(24))
                 .flex_none()
                 .flex()
                 .items_center()
                 .justify_center()
                 .rounded(ui::zpx(6))
                 .cursor_pointer()
                 .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                 .child(ui::icon("close", p.fg_subtle, 12 * ui::zoom()))
                 .on_click(gui::listener(cx.weak_entity(), [close](View& me, const gui::ClickEvent&, gui::Window&, Cx& c) { close(me, c); })));
}

// Text that is cut at the edge instead of wrapping, so long names do not change the height of a
// panel's header. The size is given before zoom.
gui::AnyElement one_line(std::string text, float size, gui::Hsla colour, bool medium = false) {
  auto d = gui::div().overflow_hidden().whitespace_nowrap().text_size(ui::zpx(size)).text_color(colour);
  if (medium) d.font_weight(gui::FontWeight::Medium);
  return d.child(gui::SharedString(std::move(text)));
}

// The panel of the selected file. v.selected must hold a value, as it is read without a check;
// render() tests it first. The path is copied into the handler of the open button, which therefore
// opens this file even if the selection has changed since the draw.
gui::AnyElement file_panel(const View& v, gui::Pixels top, Cx& cx) {
  const auto& p = ui::pal();
  const std::string s = *v.selected;
  auto [name, folder] = split_path(s);
  // After a new selection v.detail may still describe the file before it. Comparing paths keeps
  // the old lists from appearing under the new name; until the right detail arrives the lists show
  // as loading.
  const api::CodebaseFile* detail = v.detail && v.detail->path == s ? &*v.detail : nullptr;
  std::vector<gui::AnyElement> lines;
  lines.push_back(one_line(name, 13, p.fg, true));
  lines.push_back(one_line(folder.empty() ? "at the root" : folder, 12, p.fg_faint));
  auto actions = gui::div().flex().items_center().gap(ui::zpx(8)).py(ui::zpx(8)).px_(ui::zpx(12)).text_size(ui::zpx(12)).text_color(p.fg_subtle);
  actions.child(gui::div()
                    .id("codebase-file-open")
                    .h(ui::zpx(28))
                    .px_(ui::zpx(10))
                    .flex()
                    .items_center()
                    .gap(ui::zpx(6))
                    .rounded(ui::zpx(8))
                    .cursor_pointer()
                    .bg(p.control)
                    .text_color(p.fg_subtle)
                    .hover([a = p.control_active, f = p.fg](gui::StyleRefinement& st) { st.bg(a).text_color(f); })
                    .child(ui::icon("open", p.fg_subtle, 14 * ui::zoom()))
                    .child("Open file")
                    .on_click(gui::listener(cx.weak_entity(), [s](View& me, const gui::ClickEvent&, gui::Window&, Cx& c) { me.open_file(s, c); })));
  if (detail) actions.child(gui::div().ml(gui::auto_length()).child(gui::SharedString(std::to_string(detail->lines) + " lines")));
  auto header = gui::div().flex().flex_col()
                    .child(title_row(ui::file_icon(s, 16 * ui::zoom()), std::move(lines), "codebase-file-close",
                                     [](View& me, Cx& c) { me.select_file(std::nullopt, c); }, cx))
                    .child(std::move(actions));
  std::vector<gui::AnyElement> sections;
  sections.push_back(file_list_section("importer", "Imported by", importer_indigo(), detail ? &detail->importers : nullptr, "Nothing imports it.",
                                      v.detail_error, cx));
  sections.push_back(file_list_section("import", "Imports", import_green(), detail ? &detail->imports : nullptr,
                                      "It imports nothing of the space.", v.detail_error, cx));
  return side_panel("codebase-file-panel", std::move(header), std::move(sections), top, cx);
}

// The panel of the selected group, for the dependency and the architecture graph. The two layouts
// have different types, so the first half copies what is needed into common variables and the rest
// works on those. selected_node must hold a value, which render() checks.
gui::AnyElement group_panel(const View& v, gui::Pixels top, Cx& cx) {
  const auto& p = ui::pal();
  const std::size_t i = *v.selected_node;
  std::string title, subtitle;
  std::uint64_t files = 0, lines = 0, changed = 0;
  const std::vector<codebase_layout::GroupLink>* links = nullptr;
  std::vector<std::string> labels;
  if (v.mode == GraphMode::Dependencies) {
    // The selection is a plain index that may come from an earlier layout. If there is no layout,
    // or it has fewer groups now, the result is an empty element and no panel appears.
    if (!v.deps_layout || i >= v.deps_layout->groups.size()) return {};
    const auto& g = v.deps_layout->groups[i];
    title = v.deps_layout->labels[i];
    // A loose group stands for the files lying directly in a folder and not for the folder as a
    // whole, so its subtitle says so; an empty path there means the root.
    subtitle = g.loose ? "Files directly in " + (g.path.empty() ? std::string("the root") : g.path) : g.path;
    files = g.files.size(), lines = g.line_total, changed = g.changed_count;
    links = &v.deps_layout->links;
    labels = v.deps_layout->labels;
  } else {
    if (!v.arch_layout || i >= v.arch_layout->blocks.size()) return {};
    const auto& b = v.arch_layout->blocks[i];
    title = b.label, subtitle = b.id;
    files = b.files.size(), lines = b.line_total, changed = b.changed_count;
    links = &v.arch_layout->links;
    // The labels must stay in block order, since group_row looks them up by the same indices the
    // links use.
    for (const auto& blk : v.arch_layout->blocks) labels.push_back(blk.label);
  }
  std::vector<std::pair<std::size_t, std::uint64_t>> importers, imports;
  // A link runs from the importing group to the imported one. For group 2 and the links 0 to 2
  // (weight 5), 1 to 2 (weight 7) and 2 to 3 (weight 1), the importers are 0 and 1 and the import
  // is 3.
  for (const auto& l : *links) {
    if (l.to == i) importers.emplace_back(l.from, l.weight);
    if (l.from == i) imports.emplace_back(l.to, l.weight);
  }
  std::vector<gui::AnyElement> rows;
  rows.push_back(one_line(title, 13, p.fg, true));
  rows.push_back(one_line(subtitle, 12, p.fg_faint));
  rows.push_back(gui::div().pt(ui::zpx(4)).text_size(ui::zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(
      std::to_string(files) + " files · " + std::to_string(lines) + " lines · " + std::to_string(changed) + " changed")));
  auto header = title_row(ui::icon("folder", p.fg_subtle, 16 * ui::zoom()), std::move(rows), "codebase-group-close",
                          [](View& me, Cx& c) {
                            me.selected_node.reset();
                            c.notify();
                          },
                          cx);
  std::vector<gui::AnyElement> sections;
  sections.push_back(group_list_section("importer", "Imported by", importer_indigo(), std::move(importers), labels, "Nothing here imports it.", cx));
  sections.push_back(group_list_section("import", "Imports", import_green(), std::move(imports), labels, "It imports nothing here.", cx));
  return side_panel("codebase-group-panel", std::move(header), std::move(sections), top, cx);
}

// Reports one size of the header's line; a change lays the page out again.
static gui::AnyElement room_probe(std::shared_ptr<HeaderRoom> room, float HeaderRoom::*field, bool height = false) {
  return gui::probe([room, field, height](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
           const float now = height ? b.size.height.value : b.size.width.value;
           // Stops the cycle of measuring and drawing: once the sizes settle, no further draw is
           // requested.
           if ((*room).*field == now) return;
           (*room).*field = now;
           w.refresh();
         })
      .absolute()
      .inset(px(0));
}

// The name of the root crumb: the space's name if it has one, else the last part of the folder.
// "/work/app/" loses its trailing slash and gives "app"; a bare "/" ends up empty and falls
// through to the general word.
std::string root_label(const View& v) {
  if (v.space_name) return *v.space_name;
  if (v.files) {
    std::string f = v.files->folder;
    while (!f.empty() && f.back() == '/') f.pop_back();
    auto slash = f.rfind('/');
    std::string last = slash == std::string::npos ? f : f.substr(slash + 1);
    if (!last.empty()) return last;
  }
  return "Codebase";
}

}  // namespace codebase_graph

using namespace codebase_graph;

// Builds the page from the view's state. Error and empty pages return early. Then come the canvas,
// the search box, the header and, by mode, the footer or the legend. Children added later lie over
// earlier ones, so the order of the host.child calls is also the stacking order. Sizes measured by
// the room probes feed the next draw.
gui::AnyElement CodebaseGraphView::render(gui::Window&, gui::Context<CodebaseGraphView>& cx) {
  const auto& p = ui::pal();
  // A load error takes over the page only while there are no files; if a later load fails, the
  // files already there stay on screen.
  if (!files && load_error) {
    std::vector<gui::AnyElement> extra;
    extra.push_back(gui::div().text_color(p.fg_subtle).child(gui::SharedString(*load_error)));
    return gui::div().size_full().child(ui::empty_state("graph", "The graph could not be read", std::span<const std::string_view>(), std::move(extra)));
  }
  if (files && files->files.empty())
    return gui::div().size_full().child(
        ui::empty_state("graph", "No source files", {"The graph maps TypeScript, JavaScript and Rust files; this space has none."}));
  // Comes before the layouts are copied into the paint captures and read by the legend and the
  // panels.
  ensure_layout();
  const bool treemap = mode == GraphMode::Treemap;

  auto area = gui::div().absolute();
  // The treemap's area takes part in the column's flow, so it shrinks as the header grows; its
  // bottom margin of 36 px is the height of the footer. The graph modes fill the whole page
  // instead, with the controls floating above them.
  if (treemap) area = gui::div().relative_().flex_1().min_h(px(0)).mt(ui::zpx(12)).mx(ui::zpx(12)).mb(ui::zpx(36)).rounded(ui::zpx(8)).border_1().border_color(p.panel_line).overflow_hidden();
  else area.inset(px(0));
  if (treemap && shared_files) {
    // Painting happens after render() has returned, so the painter gets its own copies of what it
    // needs and not references to locals.
    TreemapCaptures c{hovered, agent_filter, focus_of(GraphMode::Treemap), selected, canvas_bounds, treemap_cache, shared_files, agent_map, paint};
    area.child(gui::canvas(nullptr, [c](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& a) { paint_treemap(c, b, w, a); }).size_full());
  } else if (!treemap) {
    // The hovered node is the one to highlight, and with nothing hovered the selected node takes
    // its place, so its links stay marked when the pointer leaves. The selection is passed
    // separately as well.
    GraphCaptures c{hovered ? hovered : selected_node, selected_node, canvas_bounds, camera, deps_layout, arch_layout, shared_files, mode};
    area.child(gui::canvas(nullptr, [c](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& a) { paint_graph(c, b, w, a); }).size_full());
  } else {
    area.child(gui::div().size_full());
  }

  // Created on the first draw and then kept, since a new input on each draw would lose its text
  // and focus. The subscription is stored beside it for the same reason: it has to last as long as
  // the input.
  if (!search_input) {
    // The row around it is the field's frame; the input's own text size follows the zoom.
    auto options = kit::EditorOptions::input("Search files…");
    options.frameless = true;
    search_input = ui::zoomed_input(cx.app(), std::move(options), {.font_size = 12});
    search_subscription = cx.subscribe(*search_input, [](View& me, gui::Entity<kit::TextEditor>& input, const kit::EditorEvent& e, Cx& c) {
      if (e.kind != kit::EditorEvent::Kind::Change) return;
      me.search(input.read(c.app()).text(), c);
    });
  }
  // The search box gives up width on a narrow page rather than cover the mode switch, down to
  // what still takes a query; on a page narrower still it takes a line of its own under the header,
  // and the treemap and the side panels start under it.
  const float z = ui::zoom();
  float search_w = 280 * z, search_top = 12 * z;
  bool own_line = false;
  // Both widths are zero until the probes have run, so the first draw uses the full width of 280.
  if (header_room->page > 0 && header_room->modes > 0) {
    // The 36 px are three gaps of 12: left of the modes, between modes and search, and right of
    // the search. At zoom 1 with modes of 300 px, a page of 700 leaves 364 and the box gets 280, a
    // page of 500 leaves 164, and a page of 450 leaves 114, too little for one line.
    const float room = header_room->page - 36 * z - header_room->modes;
    // Needs shared_files because the header, under which the box would go, exists only with them.
    // Without files a narrow page keeps the box at the top with its least width.
    own_line = room < 160 * z && shared_files;
    search_w = own_line ? std::max(header_room->page - 24 * z, 0.f) : std::clamp(room, 160 * z, 280 * z);
    if (own_line) search_top = 12 * z + header_room->header + 8 * z;
  }
  // The input is 32 px high and 12 px of space follow. With the box at its usual top of 12 the
  // panels start at 56; on its own line under a header of 32 the box starts at 52 and the panels
  // at 96.
  const gui::Pixels panel_top = px(search_top + 44 * z);
  auto search_box =
      gui::div()
          .id("codebase-search")
          .absolute()
          .top(px(search_top))
          .right(ui::zpx(12))
          .w(px(search_w))
          .flex()
          .flex_col()
          .gap(ui::zpx(6))
          .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
          .on_hover(covers_canvas(cx))
          .capture_key_down(gui::listener(cx.weak_entity(), [](View& me, const gui::KeyDownEvent& e, gui::Window& w, Cx& c) {
            // Runs before the input gets the key. search_key reports whether it used the key, and
            // only then is the key withheld; the rest goes on to the input as typing. Keys with a
            // modifier are left alone.
            if (e.keystroke.modifiers.any()) return;
            if (me.search_key(e.keystroke.key, c)) w.stop_propagation();
          }))
          .child(gui::div()
                     .h(ui::zpx(32))
                     .flex()
                     .items_center()
                     .gap(ui::zpx(8))
                     .pl(ui::zpx(10))
                     .pr(ui::zpx(8))
                     .rounded(ui::zpx(8))
                     .border_1()
                     .border_color(p.panel_line)
                     .bg(p.panel)
                     .child(ui::icon("search", p.fg_faint, 14 * ui::zoom()))
                     .child(gui::div().flex_1().flex_basis(px(0)).min_w_0().text_size(ui::zpx(12)).child(gui::AnyView(*search_input))));
  if (!matches.empty()) {
    auto list = gui::div().flex().flex_col().max_h(ui::zpx(320)).overflow_hidden().py(ui::zpx(4)).rounded(ui::zpx(8)).border_1().border_color(p.panel_line).bg(p.panel);
    for (auto& r : match_row(*this, cx)) list.child(std::move(r));
    search_box.child(std::move(list));
  }

  // Hover card (treemap).
  if (treemap && shared_files && hover_point && hovered && canvas_bounds->known && treemap_cache->tiles && *hovered < treemap_cache->tiles->size()) {
    const auto& t = (*treemap_cache->tiles)[*hovered];
    gui::AnyElement icon;
    std::string title, line;
    if (t.kind == codebase_layout::TreemapTile::Kind::Folder) {
      icon = ui::icon("folder", p.fg_subtle, 14 * ui::zoom());
      title = t.name + "/";
      line = "Click to open this folder";
    } else {
      icon = ui::file_icon(t.path, 14 * ui::zoom());
      title = t.path;
      // t.file indexes the files, the importers and the imports alike; the three lists run in
      // parallel.
      const auto& f = shared_files->files[t.file];
      line = std::to_string(f.lines) + " lines · imported by " + std::to_string(shared_files->importers[t.file].size()) + " · imports " +
             std::to_string(shared_files->imports[t.file].size());
      if (f.changed) line += " · changed";
      if (f.written) line += " · written by agents";
    }
    // The card's room (its width and about its height) and its offsets grow with the zoom like the card.
    // It lies in the drawing area, at the pointer: the canvas starts inside the area's 1 px frame.
    // An open file panel covers the canvas's right 280 px: the card keeps clear of it as of the edge.
    const float seen_w = canvas_bounds->width - (selected ? 280 * z : 0.f);
    // At zoom 1 on a canvas 800 px wide with the file panel open, 520 px are seen. A pointer at x
    // 300 would put the card at 314, but the limit is 520 - 330 = 190, so it starts there and, at
    // most 320 wide, ends at 510. The outer max keeps it from going negative on a tiny canvas.
    const float qx = std::max(0.f, std::min(hover_point->x + 14 * z, seen_w - 330 * z));
    const float qy = std::max(0.f, std::min(hover_point->y + 14 * z, canvas_bounds->height - 50 * z));
    area.child(gui::div().id("codebase-hover-card").flex().flex_col().absolute().left(px(qx - 1)).top(px(qy - 1)).max_w(ui::zpx(320)).py(ui::zpx(4)).px_(ui::zpx(8))
                   .rounded(ui::zpx(6)).border_1().border_color(p.panel_line).bg(p.panel).text_size(ui::zpx(12))
                   .child(gui::div().flex().items_center().gap(ui::zpx(6)).child(std::move(icon))
                              .child(gui::div().min_w_0().overflow_hidden().whitespace_nowrap().font_weight(gui::FontWeight::Medium).text_color(p.fg)
                                         .child(gui::SharedString(title))))
                   .child(gui::div().overflow_hidden().whitespace_nowrap().text_color(p.fg_faint).child(gui::SharedString(line))));
  }
  std::optional<gui::Div> header;
  // Header: mode switch, crumbs, paint switch.
  if (shared_files) {
    // The numbers are cast to and from GraphMode and GraphPaint, so they must follow those enums:
    // a change there without one here would make a button choose the wrong mode.
    static constexpr std::pair<std::uint8_t, const char*> kModes[] = {{0, "Treemap"}, {1, "Dependencies"}, {2, "Architecture"}};
    static constexpr std::pair<std::uint8_t, const char*> kPaints[] = {{0, "Changes"}, {1, "Agents"}, {2, "Type"}, {3, "Most imported"}};
    // Where the switches and crumbs do not fit on one line (a narrow page, a large zoom) they wrap
    // onto more lines rather than run under the search box.
    header.emplace(gui::div().min_h(ui::zpx(32)).flex().flex_wrap().items_center().gap(ui::zpx(8)).on_hover(covers_canvas(cx)));
    // With the search beside it the header ends 12 px before the box, which itself keeps 12 px
    // from the edge: a box of 280 makes a margin of 304. With the search on its own line the
    // header may use the full width.
    const auto beside_search = own_line ? ui::zpx(12) : px(search_w + 24 * z);
    // In the treemap the header is part of the column and pushes the frame down when it wraps. In
    // the graph modes it floats and covers part of the canvas.
    if (treemap) header->flex_none().relative_().mt(ui::zpx(12)).ml(ui::zpx(12)).mr(beside_search);
    else header->absolute().top(ui::zpx(12)).left(ui::zpx(12)).right(beside_search);
    // The measured height, which grows when the header wraps, places the search box when that has
    // a line of its own.
    header->child(room_probe(header_room, &HeaderRoom::header, true));
    // Each piece sits on a line of the bar's height, so that a wrapped line lines up as the first.
    auto line = [] { return gui::div().h(ui::zpx(32)).flex().items_center(); };
    // Positioned so that the probe inside measures the mode switch alone. That width decides how
    // much room is left for the search box.
    header->child(line().relative_()
                      .child(segment_switch("codebase-mode", static_cast<std::uint8_t>(mode), std::span(kModes),
                                            [](View& me, std::uint8_t v, Cx& c) { me.set_mode(static_cast<GraphMode>(v), c); }, cx))
                      .child(room_probe(header_room, &HeaderRoom::modes)));
    // The folders from the root down to the one in focus. A chain of one is the root itself, where
    // there is nowhere to go back to, so the crumbs appear from two on.
    auto chain = codebase_layout::find_path(shared_files->root, focus_of(mode));
    if (chain.size() >= 2) {
      auto crumbs = gui::div().min_w_0().flex().items_center().gap(ui::zpx(2)).p(ui::zpx(2)).rounded(ui::zpx(8)).border_1().border_color(p.panel_line).bg(p.panel).text_size(ui::zpx(12));
      for (std::size_t k = 0; k < chain.size(); ++k) {
        if (k) crumbs.child(gui::div().text_color(p.fg_faint).child("/"));
        const std::string path = chain[k]->path;
        const bool last = k + 1 == chain.size();
        auto crumb = gui::div()
                         .id(gui::SharedString("codebase-crumb-" + std::to_string(k)))
                         .h(ui::zpx(24))
                         .px_(ui::zpx(6))
                         .flex()
                         .items_center()
                         .rounded(ui::zpx(6))
                         .cursor_pointer()
                         .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                         .text_color(last ? p.fg : p.fg_subtle)
                         .child(gui::SharedString(k == 0 ? root_label(*this) : chain[k]->name))
                         .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                         .on_click(gui::listener(cx.weak_entity(), [path](View& me, const gui::ClickEvent&, gui::Window&, Cx& c) { me.set_focus(path, c); }));
        if (last) crumb.font_weight(gui::FontWeight::Medium);
        crumbs.child(std::move(crumb));
      }
      header->child(line().min_w_0().child(std::move(crumbs)));
    }
    if (treemap)
      header->child(line().ml(gui::auto_length()).child(segment_switch("codebase-paint", static_cast<std::uint8_t>(paint), std::span(kPaints),
                                                             [](View& me, std::uint8_t v, Cx& c) { me.set_paint(static_cast<GraphPaint>(v), c); }, cx)));
  }
  // The root of the page takes the pointer events that no control above it has stopped. The cursor
  // is chosen in order: a closed hand while dragging, a pointing hand over something hovered, an
  // open hand on a graph that can be moved, else the arrow.
  auto host = gui::div()
                  .id("codebase-graph")
                  .relative_()
                  .size_full()
                  .overflow_hidden()
                  .cursor(press.kind != PressState::Kind::None && dragged ? gui::CursorStyle::ClosedHand
                          : hovered                                         ? gui::CursorStyle::PointingHand
                          : !treemap                                        ? gui::CursorStyle::OpenHand
                                                                            : gui::CursorStyle::Arrow)
                  .on_mouse_move(gui::listener(cx.weak_entity(), [](View& me, const gui::MouseMoveEvent& e, gui::Window&, Cx& c) { me.on_mouse_move(e, c); }))
                  .on_mouse_down(gui::MouseButton::Left,
                                 gui::listener(cx.weak_entity(), [](View& me, const gui::MouseDownEvent& e, gui::Window&, Cx& c) { me.on_mouse_down(e, c); }))
                  .on_mouse_up(gui::MouseButton::Left,
                               gui::listener(cx.weak_entity(), [](View& me, const gui::MouseUpEvent& e, gui::Window&, Cx& c) { me.on_mouse_up(e, c); }))
                  .on_mouse_up_out(gui::MouseButton::Left,
                                   gui::listener(cx.weak_entity(), [](View& me, const gui::MouseUpEvent&, gui::Window&, Cx&) { me.press = {}; }))
                  .on_scroll_wheel(gui::listener(cx.weak_entity(), [](View& me, const gui::ScrollWheelEvent& e, gui::Window&, Cx& c) { me.zoom_at(e, c); }))
                  .child(room_probe(header_room, &HeaderRoom::page));
  // The treemap's frame starts under the header, however many lines the header takes.
  if (treemap) {
    auto column = gui::div().absolute().inset(px(0)).flex().flex_col();
    if (header) column.child(std::move(*header));
    else column.child(gui::div().flex_none().h(ui::zpx(44)));
    // Room for the search box's own line: 8 px of gap and 32 px of input. With a header of one
    // line and the frame's margin of 12, the treemap starts at 12 + 32 + 40 + 12 = 96, the same
    // height as the side panels.
    if (own_line) column.child(gui::div().flex_none().h(ui::zpx(40)));
    host.child(std::move(column.child(std::move(area))));
  } else {
    host.child(std::move(area));
  }

  // The last folder of the chain is the one in focus. It stays null without files, and the footer
  // that reads it is built only with them.
  const codebase_layout::FolderNode* node = shared_files ? codebase_layout::find_path(shared_files->root, focus_of(mode)).back() : nullptr;
  // Footer (treemap).
  if (treemap && shared_files) {
    auto footer = gui::div().id("codebase-footer").absolute().left(ui::zpx(12)).right(ui::zpx(12)).bottom(px(0)).h(ui::zpx(36)).flex().items_center().gap(ui::zpx(12))
                      .overflow_hidden().text_size(ui::zpx(12)).text_color(p.fg_subtle);
    footer.child(gui::div().flex_none().text_color(p.fg_faint).child(gui::SharedString(
        std::to_string(node->file_count) + " files · " + std::to_string(node->line_total) + " lines")));
    // The legend explains the colours of the current paint, so a new paint needs its own case
    // here.
    switch (paint) {
      case GraphPaint::Changes:
        footer.child(legend_entry(at60(p.warning), "Changed on the branch", node->changed_count));
        footer.child(legend_entry(ui::with_alpha(p.accent_bright, 0.7f), "Written by agents", node->written_count));
        break;
      case GraphPaint::Agents: {
        bool any = false;
        for (std::size_t a = 0; a < agents.size(); ++a) {
          std::uint64_t count = 0;
          // Counts the files whose list names this agent. The agent's index is the common key: the
          // lists hold it, series_colour picks the colour by it and agent_filter stores it. Agents
          // without a file are skipped, but the indices of the others do not shift.
          for (const auto& [file, list] : *agent_map) count += std::find(list.begin(), list.end(), a) != list.end() ? 1 : 0;
          if (count == 0) continue;
          any = true;
          auto entry = gui::div()
                           .id(gui::SharedString("codebase-agent-" + std::to_string(a)))
                           .h(ui::zpx(24))
                           .px_(ui::zpx(6))
                           .flex()
                           .min_w_0()
                           .items_center()
                           .gap(ui::zpx(6))
                           .rounded(ui::zpx(6))
                           .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                           .on_hover(gui::listener(cx.weak_entity(), [a](View& me, const bool& over, gui::Window&, Cx& c) {
                             // Hovering an entry limits the treemap to that agent's files through
                             // the captured filter, and leaving it clears the filter again.
                             me.agent_filter = over ? std::optional<std::size_t>(a) : std::nullopt;
                             c.notify();
                           }))
                           .child(gui::div().size(ui::zpx(10)).flex_none().rounded(ui::zpx(2)).bg(series_colour(a)))
                           .child(gui::div().max_w(ui::zpx(180)).overflow_hidden().whitespace_nowrap().child(
                               gui::SharedString(agents[a].title.empty() ? std::string("Agent") : agents[a].title)))
                           .child(gui::div().text_color(p.fg_faint).child(gui::SharedString(std::to_string(count))));
          if (agent_filter == a) entry.bg(p.hover).text_color(p.fg);
          footer.child(std::move(entry));
        }
        if (!any) footer.child(gui::div().text_color(p.fg_faint).child("No agent of this space wrote a file yet."));
        break;
      }
      case GraphPaint::Language:
        // The colours are looked up through sample file names and not written down here, so they
        // follow the file icon's own colours in the dark and the light theme.
        for (auto [sample, label] : {std::pair{"x.ts", "TypeScript"}, std::pair{"x.js", "JavaScript"}, std::pair{"x.rs", "Rust"}}) {
          auto kind = file_icon::for_name(sample);
          footer.child(legend_entry(at60(colour_text(p.is_dark ? kind.dark : kind.light)), gui::SharedString(std::string(label)), std::nullopt));
        }
        break;
      case GraphPaint::Imported: footer.child(legend_entry(at60(importer_indigo()), "The more files import it, the deeper", std::nullopt)); break;
    }
    host.child(std::move(footer));
  }
  // Legend panel (graph modes).
  const bool legend_shown = (mode == GraphMode::Dependencies && deps_layout) || (mode == GraphMode::Architecture && arch_layout);
  if (legend_shown) {
    auto panel = gui::div().id("codebase-legend").absolute().left(ui::zpx(12)).bottom(ui::zpx(12)).max_w(ui::zpx(420)).p(ui::zpx(8)).flex().flex_col().gap(ui::zpx(4))
                     .rounded(ui::zpx(8)).border_1().border_color(p.panel_line).bg(p.panel).text_size(ui::zpx(12)).text_color(p.fg_subtle)
                     .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                     .on_hover(covers_canvas(cx));
    // A page narrower than the legend (a small window beside the sidebar) keeps it inside, as wide
    // as the page leaves it, its lines wrapping.
    if (header_room->page > 0 && header_room->page - 24 * z < 420 * z) panel.w(px(std::max(header_room->page - 24 * z, 0.f)));
    auto legend_row = [](gui::AnyElement swatch, gui::SharedString label) { return gui::div().flex().items_center().gap(ui::zpx(8)).child(std::move(swatch)).child(std::move(label)); };
    // Each branch below points this at the agent lists of its own layout, one list per node, so
    // the chips afterwards need no knowledge of the mode.
    const std::vector<std::vector<codebase_layout::Index>>* node_agents = nullptr;
    if (mode == GraphMode::Dependencies) {
      std::uint64_t changed = 0;
      for (const auto& f : shared_files->files) changed += f.changed ? 1 : 0;
      panel.child(legend_row(gui::div().size(ui::zpx(10)).rounded(px(9999)).border_1().border_color(p.fg_faint), "A module (folder), sized by its files"));
      panel.child(legend_row(gui::div().size(ui::zpx(10)).rounded(px(9999)).bg(at60(p.warning)), gui::SharedString("Share changed on the branch · " + std::to_string(changed))));
      panel.child(gui::div().flex().items_center().gap(ui::zpx(8)).child(line_swatch(import_green())).child("Imports").child(line_swatch(importer_indigo())).child("Imported by"));
      panel.child(gui::div().text_color(p.fg_faint).child(gui::SharedString(std::to_string(deps_layout->groups.size()) + " modules · " +
                                                                            std::to_string(deps_layout->links.size()) + " links · double click to open one")));
      node_agents = &deps_layout->agents;
    } else {
      panel.child("Layers by dependency, found from the imports");
      panel.child(gui::div().text_color(p.fg_faint).child("Top: nothing here imports it · Base: imports nothing here"));
      panel.child(gui::div().flex().items_center().gap(ui::zpx(8))
                      .child(gui::div().w(ui::zpx(16)).h(ui::zpx(6)).rounded(px(9999)).bg(p.warning)).child("Changed")
                      .child(gui::div().w(ui::zpx(16)).h(ui::zpx(6)).rounded(px(9999)).bg(p.accent_bright)).child("Written by agents"));
      // The singular is chosen for exactly 1, so zero reads as "0 links close a cycle".
      const auto n = arch_layout->cycle_links;
      panel.child(legend_row(dashed_swatch(p.danger),
                             gui::SharedString(n == 1 ? std::string("1 link closes a cycle") : std::to_string(n) + " links close a cycle")));
      // An empty focus means the root, where the blocks are packages; inside a folder they are its
      // modules.
      panel.child(gui::div().text_color(p.fg_faint).child(focus_of(GraphMode::Architecture).empty() ? "Double click a package to see its modules"
                                                                                                      : "Modules of this folder · double click to open one"));
      node_agents = &arch_layout->agents;
    }
    auto chips = gui::div().flex().flex_wrap().gap(ui::zpx(8));
    bool any = false;
    for (std::size_t a = 0; a < agents.size(); ++a) {
      bool seen = false;
      // An agent gets a chip if at least one node of the layout names it, so the row matches what
      // the graph shows at the moment.
      for (const auto& list : *node_agents) seen = seen || std::find(list.begin(), list.end(), a) != list.end();
      if (!seen) continue;
      any = true;
      chips.child(gui::div().flex().items_center().gap(ui::zpx(4)).child(gui::div().size(ui::zpx(8)).rounded(px(9999)).bg(series_colour(a)))
                      .child(gui::div().max_w(ui::zpx(140)).overflow_hidden().whitespace_nowrap().child(gui::SharedString(agents[a].title))));
    }
    // An empty row would still take part in the panel's spacing, so it is added only when it holds
    // a chip.
    if (any) panel.child(std::move(chips));
    // Both sizes are needed for the notice below, which has to know how far the legend reaches to
    // the right and upwards.
    panel.child(room_probe(header_room, &HeaderRoom::legend)).child(room_probe(header_room, &HeaderRoom::legend_height, true));
    host.child(std::move(panel));
  }
  // In the treemap the header has already been moved into the column. Here it follows the canvas
  // and the legend, so that it lies over them.
  if (!treemap && header) host.child(std::move(*header));
  // Each mode has its own selection: a file in the treemap, a node in the graphs. The tests also
  // make sure the value exists, which both panel functions rely on.
  if (treemap && selected) host.child(file_panel(*this, panel_top, cx));
  if (!treemap && selected_node) host.child(group_panel(*this, panel_top, cx));
  // Over the side panels, which start under the input: the matches drop down across them.
  host.child(std::move(search_box));
  if (files && files->truncated) {
    // Centred 48 px above the bottom, unless the legend reaches under it there (a narrow page):
    // then it sits just above the legend.
    float bottom = 48 * z;
    // The left edge of the centred notice. At zoom 1 a page of 600 and a notice of 300 give 150,
    // while a legend of 300 reaches to 320 with its gap, so they meet; with a legend 120 high the
    // notice moves up to 12 + 120 + 8 = 140. On a page of 1200 the edge is at 450 and the notice
    // stays at 48.
    const float notice_left = (header_room->page - header_room->notice) / 2;
    if (legend_shown && header_room->legend > 0 && notice_left < 12 * z + header_room->legend + 8 * z &&
        12 * z + header_room->legend_height > bottom)
      bottom = 12 * z + header_room->legend_height + 8 * z;
    host.child(gui::div().absolute().bottom(px(bottom)).left(px(0)).right(px(0)).flex().justify_center().child(
        gui::div().id("codebase-truncated").relative_().rounded(ui::zpx(8)).border_1().border_color(p.line).bg(p.panel).px_(ui::zpx(12)).py(ui::zpx(8)).text_size(ui::zpx(12)).text_color(p.fg_subtle)
            .child(gui::SharedString("Only the first " + std::to_string(files->files.size()) + " source files were read."))
            .child(room_probe(header_room, &HeaderRoom::notice))));
  }
  return host;
}
