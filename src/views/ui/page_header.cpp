#include "views/ui/page_header.h"

#include <atomic>

#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/zoomed_input.h"

namespace ui {

using gui::px;
using gui::rems;

gui::Pixels cut_label_min(gui::App& cx, std::string_view label, float font_px, gui::FontWeight weight) {
  if (label.empty()) return px(0);
  gui::TextSystem& ts = cx.text_system();
  const gui::FontId font = ts.resolve_font(gui::Font{"Inter", weight, gui::FontStyle::Normal});
  auto width = [&](std::string text) {
    gui::FontRun run{text.size(), font};
    auto line = ts.shape_line(gui::SharedString(std::move(text)), px(font_px), std::span(&run, 1));
    return line ? line->width : px(0);
  };
  // The first code point: its lead byte and the continuation bytes after it.
  std::size_t first = 1;
  while (first < label.size() && (static_cast<unsigned char>(label[first]) & 0xC0) == 0x80) ++first;
  // Measured apart, as the cut draws them (a pair such as "F…" kerns closer), and a pixel over:
  // the cut keeps a glyph only when it ends before the ellipsis.
  return gui::min(width(std::string(label)), width(std::string(label.substr(0, first))) + width("\u2026") + px(1));
}

gui::AnyElement crumb(gui::App& cx, Crumb c, std::size_t n, std::size_t last, const theme::ThemePalette& p) {
  float z = zoom();
  bool is_last = n == last;
  auto item = gui::div().flex().flex_row().items_center().gap(px(6 * z)).flex_basis(gui::auto_length());
  // The trail's labels are 13 px at weight 500 (the header bar sets them).
  gui::Pixels keeps = cut_label_min(cx, c.label.view(), 13 * z, gui::FontWeight::Medium) + px(n >= 1 ? 20 * z : 0);
  item.flex_grow(0).min_w(keeps).flex_shrink(is_last ? kGivesWayFirst : 1);
  if (n >= 1) item.child(icon("chevron", p.fg_faint, 14 * z).flex_none());
  std::string id = "crumb-" + std::to_string(n) + "-" + std::string(c.label.view());
  auto label = gui::div().id(gui::SharedString(id)).min_w_0().truncate().flex_col().text_color(is_last ? p.fg : p.fg_subtle);
  if (!is_last) label.hover([fg = p.fg](gui::StyleRefinement& s) { s.text_color(fg); });
  std::optional<state::SavedPage> target;
  page_link::ClickAction action;
  if (c.link) {
    target = std::move(c.link->target);
    action = std::move(c.link->action);
  }
  if (action) label.cursor_pointer();
  label.child(c.label);
  item.child(page_link::host(cx, gui::SharedString(id), std::move(label), std::move(target), c.label, std::move(action)));
  return item;
}

namespace frame {
namespace {
std::atomic<bool> g_toggle_shown{false};
}
bool context_toggle_shown() { return g_toggle_shown.load(std::memory_order_relaxed); }
void set_context_toggle_shown(bool shown) { g_toggle_shown.store(shown, std::memory_order_relaxed); }
}  // namespace frame

gui::Div page_header(gui::App& cx, std::vector<Crumb> crumbs, gui::AnyElement after, gui::AnyElement actions) {
  const auto& p = pal();
  float z = zoom();
  std::size_t last = crumbs.empty() ? 0 : crumbs.size() - 1;
  // The least the current page's crumb keeps (its chevron, a letter and "…"): the trail never
  // gives way below it, so a page whose `after` is wide still shows where it is.
  gui::Pixels current_keeps = crumbs.empty() ? px(0)
                                             : cut_label_min(cx, crumbs.back().label.view(), 13 * z, gui::FontWeight::Medium) +
                                                   px(last >= 1 ? 20 * z : 0);
  // What the crumbs' least widths cannot fit is clipped from the start, the outermost places: the
  // current page's crumb stays, and nothing runs under `after`. The trail gives way before `after`.
  auto trail = gui::div().flex().flex_row().min_w(current_keeps).flex_shrink(kGivesWayFirst).overflow_hidden().justify_end()
                   .items_center().gap(px(6 * z)).font_weight(gui::FontWeight::Medium);
  for (std::size_t i = 0; i < crumbs.size(); ++i) trail.child(crumb(cx, std::move(crumbs[i]), i, last, p));
  // The trail and `after` give way before the actions do, and never below the current crumb.
  auto left = gui::div().flex().flex_row().min_w(current_keeps).flex_grow(1).flex_shrink(kGivesWayFirst).items_center()
                  .gap(rems(0.75f)).child(std::move(trail));
  // Then `after` may give way, for what it holds that cuts its text; the rest keeps its one line.
  if (after)
    left.child(gui::div().flex().flex_grow(0).flex_shrink(1).min_w_0().whitespace_nowrap().items_center().gap(rems(0.5f))
                   .child(std::move(after)));
  // The trail's own size: the window's text size is not zoomed.
  // When even the least of both does not fit, the actions stay whole at the right end and the
  // trail is clipped from its start, at the bar's padding: the actions are what the user clicks.
  // The clip spans the bar's height and reaches 4 px into its right padding, for focus rings.
  auto row = gui::div().flex().flex_row().flex_1().min_w_0().self_stretch().items_center().justify_end().gap(rems(0.75f))
                 .overflow_x_hidden().pr(px(4 * z)).mr(px(-4 * z)).child(std::move(left));
  // The actions shrink only as far as what they hold allows (a label that gives way to its icon).
  if (actions) row.child(gui::div().flex().flex_shrink(1).items_center().gap(rems(0.25f)).child(std::move(actions)));
  return gui::div().flex().flex_row().h(px(45 * z)).flex_none().text_size(px(13 * z)).items_center()
      .border_b(px(1)).border_color(p.panel_line).pl(px(48 * z)).pr(px((frame::context_toggle_shown() ? 44 : 8) * z))
      .child(std::move(row));
}

gui::Div divided_panel(std::vector<gui::AnyElement> rows) {
  const auto& p = pal();
  float z = zoom();
  auto panel = gui::div().flex().flex_col().p(rems(0.25f)).rounded(px(12 * z)).border_1().border_color(p.panel_line)
                   .bg(with_alpha(p.control, 0.4f));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0)
      panel.child(gui::div().h(px(1 * z)).flex_none().my(px(2 * z)).mx(rems(0.75f)).bg(with_alpha(p.line, 0.6f)));
    panel.child(std::move(rows[i]));
  }
  return panel;
}

gui::Div search_field(const gui::Entity<kit::TextEditor>& input) {
  const auto& p = pal();
  float z = zoom();
  return gui::div().flex().flex_row().items_center().gap(rems(0.25f)).h(px(28 * z)).pl(px(8 * z)).pr(px(2 * z)).rounded(px(8 * z))
      .border_1().border_color(p.line).bg(p.app)
      .child(icon("search", p.fg_subtle, 14 * z))
      .child(gui::div().flex_1().min_w_0().text_size(px(13 * z)).child(gui::AnyView(input)));
}

gui::Entity<kit::TextEditor> search_input(gui::App& cx, gui::SharedString placeholder) {
  auto o = kit::EditorOptions::input(std::move(placeholder));
  o.frameless = true;
  return zoomed_input(cx, std::move(o), {.font_size = 13});
}

}  // namespace ui
