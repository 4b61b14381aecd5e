// The Files tab: the changed-file tree beside one virtual list of every listed file's diff, with a
// pinned header, diffs asked for near the viewport, and the reader's place kept while rows change.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "kit/menu.h"
#include "kit/scrollbar.h"
#include "views/file_view/code_view.h"
#include "views/menu/menu.h"
#include "views/pull_request/page.h"
#include "views/pull_request/parts.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"
#include "views/ui/rows.h"
#include "views/ui/segmented.h"

namespace pull_request {

namespace {

using Ctx = gui::Context<PullRequestPage>;
using parts::Colors;
using parts::colors;

// ---- controls above the diff ----

gui::AnyElement layout_control(PullRequestPage& page, Ctx& cx) {
  // The order of the two items fixes the meaning of the index: 0 is split and 1 is unified, both
  // for the active segment and in the handler that maps the index back.
  std::vector<ui::SegmentItem> items(2);
  items[0].label = "Split";
  items[1].label = "Unified";
  auto weak = cx.weak_entity();
  return ui::segmented_control("pr-layout", items, page.layout == DiffLayout::Unified ? 1 : 0, false,
                               [weak](std::size_t i, gui::Window&, gui::App& app) {
                                 weak.update(app, [i](PullRequestPage& p, Ctx& c) {
                                   p.set_layout(i == 1 ? DiffLayout::Unified : DiffLayout::Split, c);
                                 });
                               });
}

gui::AnyElement view_options_button(PullRequestPage& page, Ctx& cx) {
  // The button is given view_options_bounds, and toggle_view_options reads the same bounds to
  // place the menu under it.
  auto button = ui::more_button("pr-view-options", page.view_options_menu.has_value(), page.view_options_bounds);
  button.on_click(gui::listener(cx.weak_entity(), [](PullRequestPage& p, const gui::ClickEvent& e, gui::Window& w, Ctx& c) {
    // The second click of a double click leaves open the menu its first click opened.
    if (e.click_count() >= 2 && p.view_options_menu) return;
    p.toggle_view_options(w, c);
  }));
  return button;
}

gui::AnyElement filter_bar(PullRequestPage& page, Ctx& cx) {
  const Colors c = colors();
  // A tree narrower than the chips wraps them, each whole.
  auto row = gui::div().flex_1().min_w_0().flex().flex_wrap().items_center().gap_x(gui::rems(0.25f)).gap_y(ui::zpx(4))
                 .text_size(ui::zpx(12)).whitespace_nowrap();
  // Each chip's handler captures its own filter by value, so it still knows its filter after the
  // loop has moved on.
  for (FileFilter f : {FileFilter::All, FileFilter::Unviewed, FileFilter::Commented}) {
    const bool on = page.file_filter == f;
    auto chip = gui::div()
                    .id("pr-filter-" + std::string(filter_label(f)))
                    .flex_none()
                    .h(ui::zpx(24))
                    .flex()
                    .items_center()
                    .px_(gui::rems(0.5f))
                    .rounded(gui::px(9999))
                    .cursor_pointer()
                    .font_weight(gui::FontWeight::Medium)
                    .child(std::string(filter_label(f)));
    if (on) chip.bg(c.strong_fill).text_color(c.text);
    else chip.text_color(c.body).hover([t = c.strong](gui::StyleRefinement& s) { s.text.color = t; });
    chip.on_click(gui::listener(cx.weak_entity(), [f](PullRequestPage& p, const gui::ClickEvent&, gui::Window&, Ctx& ctx) {
      p.set_filter(f, ctx);
    }));
    row.child(std::move(chip));
  }
  return row;
}

// One fake row of the file tree. Indents repeat every eight rows and the width grows with the seed
// value: a value of 48 gives 64 + 104 * 48 / 96 = 116 before zoom.
gui::AnyElement tree_row_placeholder(std::size_t i) {
  static constexpr std::uint32_t kDepths[8] = {0, 1, 1, 2, 2, 1, 2, 0};
  const Colors c = colors();
  const float d = static_cast<float>(kDepths[i % 8]);
  const float w = 64.f + 104.f * static_cast<float>(seed_value(i)) / 96.f;
  return gui::div()
      .flex_none()
      .h(ui::zpx(28))
      .flex()
      .items_center()
      .gap(ui::zpx(6))
      .pl(ui::zpx(12 + 12 * d))
      .pr(gui::rems(0.75f))
      .child(ui::placeholder_block(14, 14))
      .child(gui::div().flex_1().min_w_0().child(ui::placeholder_line(ui::zoom() * 13, ui::zoom() * w, c.subtle_fill)));
}

// The cell keeps its width when blank, so the text column beside it stays in line. Otherwise the
// block's width follows the seed: a value of 48 gives 8 + 4 = 12.
gui::AnyElement skeleton_gutter(bool blank, std::uint64_t seed) {
  auto cell = gui::div().flex_none().w(ui::zpx(30.6f)).h_full().flex().items_center().justify_end().pr(gui::rems(0.5f));
  if (!blank) cell.child(ui::placeholder_block(8.f + static_cast<float>(seed_value(seed)) * 8.f / 96.f, 8));
  return cell;
}

gui::AnyElement skeleton_text(bool blank, std::uint64_t seed) {
  auto cell = gui::div().flex_1().min_w_0().h_full().flex().items_center().pl(ui::zpx(12));
  // The width is a share of the cell, so the bars follow the pane's width: a seed value of 48
  // gives 0.27 + 0.18 = 0.45 of it.
  if (!blank) cell.child(ui::skeleton_block(gui::relative(static_cast<float>(seed_value(seed)) * 0.54f / 96.f + 0.18f), 8));
  return cell;
}

// Draws one fake diff line in the chosen layout, as two gutters and a text or as two halves. The
// offsets added to the seed keep the second gutter and the right half from simply repeating the
// first.
gui::AnyElement skeleton_row(std::uint32_t seed, bool unified, float row_height) {
  const Colors c = colors();
  // One row in seven is left empty, like a blank line in code: rows 4, 11, 18 and so on. Both
  // halves of a split row go blank together.
  const bool blank = seed % 7 == 4;
  auto row = gui::div().w_full().flex_none().h(gui::px(row_height)).flex();
  if (unified) {
    row.child(skeleton_gutter(blank, seed)).child(skeleton_gutter(blank, seed + 1)).child(skeleton_text(blank, seed));
    return row;
  }
  auto half = [&](std::uint64_t s) {
    return gui::div().flex_1().min_w_0().h_full().flex().child(skeleton_gutter(blank, s)).child(skeleton_text(blank, s));
  };
  row.child(half(seed)).child(gui::div().flex_none().w(gui::px(1)).h_full().bg(c.line)).child(half(seed + 3));
  return row;
}

// ---- rows ----

gui::Hsla tint(api::DiffLineKind kind, float factor) {
  // Context lines get a fully transparent colour, so a caller may paint the result without testing
  // the kind first.
  const Colors c = colors();
  if (kind == api::DiffLineKind::Addition) return ui::with_alpha(c.addition, factor);
  if (kind == api::DiffLineKind::Deletion) return ui::with_alpha(c.deletion, factor);
  return gui::Hsla{0, 0, 0, 0};
}

// The boxes of a wrapped line row (rows that do not wrap are painted whole: `painted_line_row`).
gui::AnyElement line_number_cell(std::optional<std::uint32_t> number, std::uint32_t digits, api::DiffLineKind kind, float char_width) {
  // Room for at least two digits plus 16 for padding, all scaled by zoom: four digits at a
  // character width of 8 make 48, or 72 at zoom 1.5. painted_line_row works out number_width with
  // the same formula, and the two must stay equal or the columns jump when wrapping is switched.
  auto cell = gui::div()
                  .flex_none()
                  .w(gui::px(ui::zoom() * (char_width * static_cast<float>(std::max<std::uint32_t>(digits, 2)) + 16.f)))
                  .flex()
                  .justify_end()
                  .pr(gui::rems(0.5f))
                  .items_start()
                  .text_color(colors().muted);
  if (kind != api::DiffLineKind::Context) cell.bg(tint(kind, 0.16f));
  // A line that does not exist on this side has no number, but its cell keeps the width and tint.
  if (number) cell.child(std::to_string(*number));
  return cell;
}

// A context line gets the bar without a colour, so its text starts at the same place as that of
// changed lines. Stretching makes the bar cover every visual line of a wrapped row.
gui::AnyElement change_bar(api::DiffLineKind kind) {
  auto bar = gui::div().flex_none().w(ui::zpx(2)).self_stretch();
  const Colors c = colors();
  if (kind == api::DiffLineKind::Addition) bar.bg(c.addition);
  if (kind == api::DiffLineKind::Deletion) bar.bg(c.deletion);
  return bar;
}

// The text and the end-of-file marker are items of one wrapping row, so the marker moves to the
// next line when it no longer fits after the text.
gui::AnyElement line_text_cell(const PreparedLine& line, std::uint32_t foreground) {
  auto text = gui::styled_text(gui::SharedString(line.text), code_view::text_runs(line.runs, line.text.size()));
  auto content = gui::div().flex().text_color(code_view::hsla_of(foreground)).child(std::move(text));
  if (line.no_newline) content.child(gui::div().pl(ui::zpx(6)).text_color(colors().muted).child("\u23CE\u0338 no newline"));
  return gui::div().flex_1().min_w_0().pr(gui::rems(0.5f)).pl(ui::zpx(10)).child(std::move(content.flex_wrap()));
}

// Only the minimum height is set: a wrapped line may need several text lines and has to be able to
// grow.
gui::Div row_box(float row_height) { return gui::div().w_full().flex().min_h(gui::px(row_height)); }

// One side of a wrapped split row. `ix` is an index into d.lines; none, or one past the end, means
// that this side has no counterpart and is drawn as a plain filler. Both sides use the diff's
// common digit count, so their gutters are equally wide.
gui::AnyElement split_half(bool old_side, std::optional<std::uint32_t> ix, const PreparedDiff& d, const DiffListData& data) {
  auto half = gui::div().flex_1().min_w_0().flex();
  if (!ix || *ix >= d.lines.size()) return half.bg(ui::with_alpha(colors().hover, 0.5f));
  const PreparedLine& l = d.lines[*ix];
  if (l.kind != api::DiffLineKind::Context) half.bg(tint(l.kind, 0.1f));
  half.child(line_number_cell(old_side ? l.old_line : l.new_line, d.digits, l.kind, data.char_width))
      .child(change_bar(l.kind))
      .child(line_text_cell(l, d.foreground));
  return half;
}

// ---- line rows painted in one element ----

}  // namespace

// One diff line as drawn: its text, its line numbers and where each colour of the text starts.
struct ShapedDiffLine {
  // A stretch of one colour. `from` and `to` are byte offsets into the line's text, with `to`
  // excluded, and `x` is the distance from the start of the line to `from`.
  struct Segment {
    std::size_t from = 0, to = 0;
    gui::Pixels x;
    std::optional<gui::Hsla> color;  // none: the diff's foreground
  };
  std::shared_ptr<const PreparedDiff> diff;  // held so the key's address is not reused while kept
  // A number layout is null when the line has no number on that side; paint_line_side then leaves
  // the cell empty.
  std::shared_ptr<const gui::LineLayout> text, old_number, new_number;
  std::vector<Segment> segments;
};

// The lines drawn in the last two frames: a line kept on screen is shaped once, one scrolled out
// is dropped a frame later. Keyed by the diff and the line's index in it (a diff prepared again
// is a new diff); a change of the code font drops everything.
struct LineShapes {
  // The standard library has no hash for a pair, so the diff's address and the line index are
  // combined here.
  struct KeyHash {
    std::size_t operator()(const std::pair<const PreparedDiff*, std::uint32_t>& k) const {
      return std::hash<const void*>()(k.first) * 31 + k.second;
    }
  };
  using Map = std::unordered_map<std::pair<const PreparedDiff*, std::uint32_t>, ShapedDiffLine, KeyHash>;
  // `now` holds what the current frame has drawn so far, and `before` what the frame before it
  // drew.
  Map now, before;
  std::uint64_t frame = 0;
  float font_size = 0;
  gui::FontId font;
  // Also serves as the sign that nothing has been set up: while it is null, `get` resolves the
  // font and shapes the marker.
  std::shared_ptr<const gui::LineLayout> no_newline;

  // Looks in this frame's lines, then in the last frame's, and shapes the line only if both miss.
  // `ix` must be a valid index into d->lines; the callers check that. The reference outlives
  // further insertions, as unordered_map does not move its elements, but ends at the first call of
  // the next frame or at a change of size.
  const ShapedDiffLine& get(const std::shared_ptr<const PreparedDiff>& d, std::uint32_t ix, gui::Window& w, gui::App& cx,
                            float size) {
    gui::TextSystem& ts = cx.text_system();
    // The size passed in already includes zoom, so zooming drops the shaped lines as well.
    if (size != font_size || !no_newline) {
      now.clear(), before.clear();
      font_size = size;
      font = ts.resolve_font(gui::Font{parts::mono(), gui::FontWeight::Normal, gui::FontStyle::Normal});
      // Comes after font_size and font are set, because `shape` reads both members.
      no_newline = shape("\u23CE\u0338 no newline", ts);
    }
    // The first line drawn in a new frame turns the maps over. Lines that were in `before` and
    // have not been drawn since are destroyed here.
    if (w.frame_count() != frame) {
      frame = w.frame_count();
      before = std::move(now);
      // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
      now.clear();
    }
    const auto key = std::make_pair(d.get(), ix);
    if (auto it = now.find(key); it != now.end()) return it->second;
    // The shaped line is moved, not copied, into this frame's map. The hollow entry left in
    // `before` does no harm, since later lookups in this frame find the line in `now` first.
    if (auto it = before.find(key); it != before.end()) return now.emplace(key, std::move(it->second)).first->second;
    const PreparedLine& l = d->lines[ix];
    ShapedDiffLine s;
    s.diff = d;
    s.text = shape(l.text, ts);
    if (l.old_line) s.old_number = shape(std::to_string(*l.old_line), ts);
    if (l.new_line) s.new_number = shape(std::to_string(*l.new_line), ts);
    std::size_t at = 0;
    for (const gui::TextRun& r : code_view::text_runs(l.runs, l.text.size())) {
      // Empty runs make no segment, and `at` moves on for each run: lengths 3, 0 and 5 give the
      // segments 0 to 3 and 3 to 8.
      if (r.len > 0) s.segments.push_back({at, at + r.len, s.text->x_for_index(at), r.color});
      at += r.len;
    }
    return now.emplace(key, std::move(s)).first->second;
  }

 private:
  // The whole text is shaped as one run of one font. Colour takes no part in the layout, which is
  // why the segments are kept apart and applied only in painting.
  std::shared_ptr<const gui::LineLayout> shape(const std::string& text, gui::TextSystem& ts) const {
    gui::FontRun run{text.size(), font};
    return ts.shape_line(gui::SharedString(text), gui::px(font_size), std::span<const gui::FontRun>(&run, 1));
  }
};

// The struct is defined in this source file, so code that only knows its name gets an instance
// through this function.
std::shared_ptr<LineShapes> new_line_shapes() { return std::make_shared<LineShapes>(); }

namespace {

// What the painted cells of a line row share.
struct LineCells {
  // These lengths are already scaled by zoom or rem, ready to paint with.
  gui::Pixels number_width, bar_width, text_pad, number_pad, marker_gap, line_height;
  gui::Hsla foreground, muted;
  // Unlike the lengths above this one is without zoom; paint_line_side multiplies it.
  float scroll_x = 0;
};

void fill(gui::Window& w, gui::Pixels x, gui::Pixels y, gui::Pixels width, gui::Pixels height, gui::Hsla color) {
  w.paint_quad({{x, y}, {width, height}}, {}, gui::Fill(color), {}, gui::transparent());
}

// One side of a line row from `x`, `width` wide: its number cells, the change bar and the text
// clipped to its cell, laid out as the wrapped form's boxes are.
void paint_line_side(gui::Window& w, gui::Pixels x, gui::Pixels y, gui::Pixels width, gui::Pixels height, const PreparedLine& l,
                     const ShapedDiffLine& s, std::initializer_list<const gui::LineLayout*> numbers, const LineCells& k,
                     const LineShapes& shapes) {
  // The right edge is fixed first, because `x` moves along as each cell is painted.
  const gui::Pixels right = x + width;
  // The whole side gets the light tint, and the number cells below get a second, stronger one on
  // top. The wrapped form stacks its two backgrounds in the same way, so both look alike.
  if (l.kind != api::DiffLineKind::Context) fill(w, x, y, width, height, tint(l.kind, 0.1f));
  // Centres the text in the row: with a line height of 20 and ascent plus descent of 16, it starts
  // 2 below the top.
  const gui::Pixels pad = (k.line_height - (s.text->ascent + s.text->descent)) / 2;
  // A unified row passes two layouts and a split half one. A null entry still takes up a full
  // cell, so the text starts at the same place on every row.
  for (const gui::LineLayout* n : numbers) {
    if (l.kind != api::DiffLineKind::Context) fill(w, x, y, k.number_width, height, tint(l.kind, 0.16f));
    // Numbers are aligned to the right by subtracting their own width and the padding from the
    // cell's right edge.
    if (n) w.paint_line({x + k.number_width - k.number_pad - n->width, y + pad}, *n, k.muted);
    x += k.number_width;
  }
  const Colors c = colors();
  if (l.kind == api::DiffLineKind::Addition) fill(w, x, y, k.bar_width, height, c.addition);
  if (l.kind == api::DiffLineKind::Deletion) fill(w, x, y, k.bar_width, height, c.deletion);
  x += k.bar_width;
  // In a very narrow pane the gutter can use up the whole width. Returning here avoids a mask of
  // zero or negative width, and comes before the push so that push and pop stay paired.
  if (right <= x) return;
  // Without the mask, text scrolled sideways would be painted over the numbers and, in a split
  // row, over the other half.
  w.push_content_mask({{x, y}, {right - x, height}});
  const gui::Pixels ox = x + k.text_pad - gui::px(ui::zoom() * k.scroll_x);
  // The same layout is painted once per segment, limited to that segment's bytes. A segment
  // without a colour takes the diff's foreground.
  for (const auto& seg : s.segments) w.paint_line({ox + seg.x, y + pad}, *s.text, seg.color.value_or(k.foreground), seg.from, seg.to);
  // Placed after the measured width of the text and from the same origin, so it scrolls along with
  // the line.
  if (l.no_newline) w.paint_line({ox + s.text->width + k.marker_gap, y + pad}, *shapes.no_newline, k.muted);
  w.pop_content_mask();
}

// A line row without wrapping: one element painting what would be a dozen boxes.
gui::AnyElement painted_line_row(const DiffListData& data, const DiffRow& row, const std::shared_ptr<LineShapes>& shapes,
                                 float scroll_x) {
  // The caller must have checked that the row's file has a prepared diff, as the closure below
  // uses it without a test.
  const float zoom = ui::zoom();
  const float row_h = zoom * data.row_height;
  std::shared_ptr<const PreparedDiff> d = data.diffs_by_file[row.file];
  // Painting happens after this function has returned. The closure therefore owns its share of the
  // diff and of the shape cache and copies the row and the sizes, and does not refer to `data`.
  auto paint = [d, row, shapes, scroll_x, zoom, font_size = zoom * data.font_size, line_height = row_h,
                char_width = data.char_width](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& cx) {
    const Colors c = colors();
    LineCells k;
    k.number_width = gui::px(zoom * (char_width * static_cast<float>(std::max<std::uint32_t>(d->digits, 2)) + 16.f));
    k.bar_width = gui::px(zoom * 2);
    k.text_pad = gui::px(zoom * 10);
    k.marker_gap = gui::px(zoom * 6);
    k.number_pad = w.rem_size() * 0.5f;
    k.line_height = gui::px(line_height);
    k.foreground = code_view::hsla_of(d->foreground);
    k.muted = c.muted;
    k.scroll_x = scroll_x;
    // Null for a side without a line and for an index past the end; the split branch then paints
    // the filler.
    auto line = [&](std::optional<std::uint32_t> ix) { return ix && *ix < d->lines.size() ? &d->lines[*ix] : nullptr; };
    const gui::Pixels x = b.origin.x, y = b.origin.y, h = b.size.height;
    // A unified row shows one line across the full width with both numbers. The index was checked
    // in render_diff_row before this element was made.
    if (row.kind == RowKind::Line) {
      const ShapedDiffLine& s = shapes->get(d, row.a, w, cx, font_size);
      paint_line_side(w, x, y, b.size.width, h, d->lines[row.a], s, {s.old_number.get(), s.new_number.get()}, k, *shapes);
      return;
    }
    // Two halves of equal width either side of a one-pixel line.
    const gui::Pixels half = (b.size.width - gui::px(1)) / 2;
    fill(w, x + half, y, gui::px(1), h, c.line);
    for (int side = 0; side < 2; ++side) {
      const gui::Pixels hx = side == 0 ? x : x + half + gui::px(1);
      const PreparedLine* l = line(side == 0 ? row.left : row.right);
      if (!l) {
        fill(w, hx, y, half, h, ui::with_alpha(c.hover, 0.5f));
        continue;
      }
      const ShapedDiffLine& s = shapes->get(d, *(side == 0 ? row.left : row.right), w, cx, font_size);
      // Each half shows only its own side's number, the old one on the left and the new one on the
      // right.
      paint_line_side(w, hx, y, half, h, *l, s, {side == 0 ? s.old_number.get() : s.new_number.get()}, k, *shapes);
    }
  };
  // The canvas has no content to take a height from, so the row height is set explicitly. It
  // equals one text line, since nothing wraps here.
  return gui::canvas({}, std::move(paint)).w_full().h(gui::px(row_h));
}

// The last section whose first row is at or above `row`.
std::optional<std::size_t> section_at(const std::vector<std::size_t>& starts, std::size_t row) {
  // upper_bound finds the first section that starts after `row`, and the one before it is the
  // answer. With starts 0, 5 and 9, row 7 gives section 1 and row 9 gives section 2. No starts at
  // all give no section.
  auto it = std::upper_bound(starts.begin(), starts.end(), row);
  if (it == starts.begin()) return std::nullopt;
  return static_cast<std::size_t>(it - starts.begin()) - 1;
}

std::string status_path(const api::PullRequestFileEntry& f) {
  return f.old_path ? *f.old_path + " \u2192 " + f.path : f.path;
}

}  // namespace

// The header of a file's section, in the list ("pr-header") and pinned above it ("pr-sticky").
gui::AnyElement file_header(const DiffListData& data, std::size_t f, const gui::WeakEntity<PullRequestPage>& page,
                            std::string_view prefix) {
  // An index past the end gives an empty element instead of reading outside the list.
  if (f >= data.files.size()) return gui::div();
  const Colors c = colors();
  const api::PullRequestFileEntry& file = data.files[f];
  const bool collapsed = data.collapsed[f];
  auto path = gui::div()
                  .min_w_0()
                  .truncate()
                  .font_family(parts::mono())
                  .text_color(file.viewed ? c.body : c.strong)
                  .child(status_path(file));
  if (file.status == api::FileChangeStatus::Deleted) path.line_through();
  // The prefix is part of the id because the same file's header can be on screen twice, once in
  // the list and once pinned above it.
  auto header = gui::div()
                    .id(std::string(prefix) + "-" + file.path)
                    .w_full()
                    .flex_none()
                    .h(ui::zpx(41))
                    .flex()
                    .items_center()
                    .gap(gui::rems(0.5f))
                    .px_(ui::zpx(8))
                    .bg(c.panel)
                    .border_b(gui::px(1))
                    .border_color(c.line)
                    .font_family(parts::sans())
                    .text_size(ui::zpx(12))
                    .cursor_pointer()
                    .hover([h = c.hover](gui::StyleRefinement& s) { s.background = h; })
                    .child(collapsed ? gui::AnyElement(ui::icon("caret", c.muted, ui::zoom() * 10).rotate_quarter_turns(1))
                                     : gui::AnyElement(ui::icon("caret", c.muted, ui::zoom() * 10)))
                    .child(parts::status_letter(file.status))
                    .child(std::move(path))
                    // In a narrow diff pane the sums and then the pill's word give way, so the
                    // pill's check stays inside the header and takes the click.
                    .child(gui::div()
                               .min_w_0()
                               .overflow_hidden()
                               .whitespace_nowrap()
                               .flex()
                               .gap(gui::rems(0.25f))
                               .child(gui::div().text_color(c.addition).child("+" + std::to_string(file.additions)))
                               .child(gui::div().text_color(c.deletion).child("\u2212" + std::to_string(file.deletions))));
  // The badge counts all of the file's threads, including those that no longer have a place in the
  // diff.
  if (f < data.threads_by_file.size() && !data.threads_by_file[f].empty())
    header.child(gui::div()
                     .flex_none()
                     .flex()
                     .items_center()
                     .gap(ui::zpx(2))
                     .text_size(ui::zpx(11))
                     .text_color(c.muted)
                     .child(ui::icon("comment", c.muted, ui::zoom() * 12))
                     .child(std::to_string(data.threads_by_file[f].size())));
  // Says why nothing is shown under the header. It depends on the size and the collapsed state
  // alone, so a large file folded by the reader says the same.
  if (collapsed && !file.binary && changed_lines(file) > kLargeDiff)
    header.child(gui::div().flex_none().text_color(c.notice).child("Large diff \u2014 click to load"));
  if (collapsed && file.binary) header.child(gui::div().flex_none().text_color(c.muted).child("Binary"));
  header.child(gui::div().flex_1());
  // With a single commit selected the header has no viewed pill.
  if (!data.commit_selected) {
    auto pill = gui::div()
                    .id(std::string(prefix) + "-viewed-" + file.path)
                    .h(ui::zpx(24))
                    .flex_shrink(0.01f)
                    .min_w(ui::zpx(32))
                    .overflow_hidden()
                    .flex()
                    .items_center()
                    .px_(ui::zpx(10))
                    .gap(ui::zpx(6))
                    .rounded(gui::px(9999))
                    .font_weight(gui::FontWeight::Medium)
                    .bg(file.viewed ? c.strong_fill : c.subtle_fill)
                    .text_color(file.viewed ? c.text : c.body)
                    .hover([bg = c.strong_fill, t = c.text](gui::StyleRefinement& s) {
                      s.background = bg;
                      s.text.color = t;
                    })
                    .child(gui::div().flex_none().child(ui::icon("check", file.viewed ? c.addition : c.muted, ui::zoom() * 12)))
                    .child(gui::div().min_w_0().truncate().child("Viewed"));
    // Captures the state as drawn and asks for its opposite, so the click does what the pill
    // showed the reader.
    pill.on_click([page, path = file.path, viewed = file.viewed](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      // The pill lies inside the header, which has a click handler of its own. Without this a
      // click on the pill would also fold or unfold the file.
      w.stop_propagation();
      page.update(app, [&](PullRequestPage& p, Ctx& c) { p.set_viewed(path, !viewed, c); });
    });
    header.child(std::move(pill));
  }
  // The file is named by path and not by index, since the list may have changed between this
  // drawing and the click.
  header.on_click([page, path = file.path](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    page.update(app, [&](PullRequestPage& p, Ctx& c) { p.toggle_file_collapsed(path, c); });
  });
  return header;
}

// Builds the element for one row of the list. The list asks by index through the holder, whose
// data is replaced as the tab renders, so a missing or short row table gives an empty element.
gui::AnyElement render_diff_row(const DiffListHolder& holder, std::size_t ix, gui::Window& window, gui::App& cx) {
  if (!holder.data || !holder.data->rows || ix >= holder.data->rows->size()) return gui::div();
  const DiffListData& data = *holder.data;
  const DiffRow& row = (*data.rows)[ix];
  const Colors c = colors();
  // Wrapped lines have nothing to scroll sideways, so an offset left over from the unwrapped view
  // is ignored, not cleared.
  const float scroll_x = data.wrap ? 0.f : *data.scroll_x;
  auto box = gui::div().w_full().font_family(parts::mono()).text_size(gui::px(ui::zoom() * data.font_size))
                 .line_height(gui::px(ui::zoom() * data.row_height));
  box.on_scroll_wheel([weak = holder.page, cell = data.scroll_x, wrap = data.wrap, max = data.max_scroll_x,
                       line = data.row_height](const gui::ScrollWheelEvent& e, gui::Window& w, gui::App& app) {
    const float zoom = ui::zoom();
    // A wheel that reports lines is converted with the height of a diff row as drawn, zoom
    // included.
    auto d = e.delta.to_pixels(gui::px(line * zoom));
    float dx = d.x.value;
    // Shift turns a purely vertical wheel into a sideways one, but not while lines wrap.
    if (dx == 0 && e.modifiers.shift && !wrap) dx = d.y.value;
    // A vertical wheel is not stopped here, so the list still gets it. An event with any sideways
    // part goes on below and moves only the horizontal offset.
    if (dx == 0 || wrap) {
      // The reader scrolls the list: a file chosen a moment ago no longer holds the highlight.
      if (d.y.value != 0) weak.update(app, [](PullRequestPage& p, Ctx& ctx) {
        p.jump_target.reset();
        ctx.notify();
      });
      return;
    }
    float next = scrolled_x(*cell, dx, zoom, max);
    // Stopped even when the offset is already at its limit, so a sideways gesture does not start
    // moving something else at the edge.
    w.stop_propagation();
    if (next == *cell) return;
    *cell = next;
    // The offset lives in a cell shared with the rows, not in a field the page watches, so the
    // redraw has to be asked for.
    weak.update(app, [](PullRequestPage&, Ctx& ctx) { ctx.notify(); });
  });
  const std::size_t f = row.file;
  // `slot` counts within the file's own threads. threads_by_file turns it into an index into the
  // list of all threads, so two lookups lead to the thread.
  auto thread_row = [&](std::uint32_t slot, bool outdated) -> gui::AnyElement {
    if (f >= data.threads_by_file.size() || slot >= data.threads_by_file[f].size()) return gui::div();
    const api::PullRequestThread& t = data.threads[data.threads_by_file[f][slot]];
    auto wrap = gui::div().w_full().flex().flex_col().px_(gui::rems(1)).py(ui::zpx(6)).font_family(parts::sans());
    if (outdated) {
      // The caption belongs above the first thread without a place only. With the threads placed,
      // unplaced, unplaced, slots 1 and 2 come through here and only slot 1 gets it.
      std::optional<std::uint32_t> first;
      for (std::uint32_t s = 0; s < data.threads_by_file[f].size(); ++s)
        if (!data.threads[data.threads_by_file[f][s]].placed) {
          first = s;
          break;
        }
      if (first == slot) wrap.pt(gui::rems(0.75f)).child(parts::outdated_caption());
    }
    // With the page gone there is nothing for the card to act on, so the empty wrapper is
    // returned.
    if (!holder.page.upgrade()) return wrap;
    wrap.child(parts::thread_card(window, cx, data.pictures, t, data.current_thread == t.id, outdated));
    return wrap;
  };
  // The first switch handles the kinds that need no prepared diff, such as the header of a
  // collapsed file or a skeleton row. The others fall through to the second one, after the check
  // that the diff is there.
  switch (row.kind) {
    case RowKind::FileHeader: return box.child(file_header(data, f, holder.page, "pr-header"));
    case RowKind::Skeleton: return box.child(skeleton_row(row.a, data.unified, ui::zoom() * data.row_height));
    case RowKind::Message:
      return box.child(gui::div()
                           .w_full()
                           .p(gui::rems(1))
                           .font_family(parts::sans())
                           .text_size(ui::zpx(12))
                           .text_color(c.body)
                           .child(f < data.messages.size() ? data.messages[f] : std::string()));
    case RowKind::Separator: return box.child(gui::div().w_full().h(gui::px(1)).bg(c.line));
    case RowKind::OutdatedThread: return box.child(thread_row(row.a, true));
    case RowKind::Thread: return box.child(thread_row(row.a, false));
    default: break;
  }
  const PreparedDiff* d = f < data.diffs_by_file.size() ? data.diffs_by_file[f].get() : nullptr;
  // Keeps the height of one line, so the list does not collapse at a row whose diff is absent.
  if (!d) return box.child(gui::div().h(gui::px(ui::zoom() * data.row_height)));
  const float row_h = ui::zoom() * data.row_height;
  switch (row.kind) {
    case RowKind::HunkHeader: {
      auto h = gui::div()
                   .w_full()
                   .h(ui::zpx(28))
                   .flex()
                   .items_center()
                   .px_(gui::rems(0.75f))
                   .bg(c.subtle_fill)
                   .border_b(gui::px(1))
                   .border_color(c.line)
                   .text_color(c.muted)
                   .overflow_hidden()
                   .whitespace_nowrap()
                   .child(row.a < d->hunk_labels.size() ? d->hunk_labels[row.a] : std::string());
      // The file header already draws a line along its bottom edge, so a hunk directly below it
      // leaves out its top border; otherwise the line would be doubled.
      if (ix > 0 && (*data.rows)[ix - 1].kind != RowKind::FileHeader) h.border_t(gui::px(1));
      return box.child(std::move(h));
    }
    case RowKind::Line: {
      if (row.a >= d->lines.size()) return box;
      // Without wrapping the row is painted as one element; the boxes below are built only for
      // wrapped lines, whose height is not known beforehand.
      if (!data.wrap) return box.child(painted_line_row(data, row, holder.shapes, scroll_x));
      const PreparedLine& l = d->lines[row.a];
      auto r = row_box(row_h);
      if (l.kind != api::DiffLineKind::Context) r.bg(tint(l.kind, 0.1f));
      r.child(line_number_cell(l.old_line, d->digits, l.kind, data.char_width))
          .child(line_number_cell(l.new_line, d->digits, l.kind, data.char_width))
          .child(change_bar(l.kind))
          .child(line_text_cell(l, d->foreground));
      return box.child(std::move(r));
    }
    case RowKind::Split: {
      if (!data.wrap) return box.child(painted_line_row(data, row, holder.shapes, scroll_x));
      auto r = row_box(row_h);
      r.child(split_half(true, row.left, *d, data))
          .child(gui::div().flex_none().w(gui::px(1)).bg(c.line))
          .child(split_half(false, row.right, *d, data));
      return box.child(std::move(r));
    }
    default: return box;
  }
}

// Closes the menu if it is open, otherwise builds it anew from the current settings. Two cases
// leave it closed: a repeated click, and the click of the very press that has just closed it.
void PullRequestPage::toggle_view_options(gui::Window& w, Ctx& cx) {
  if (view_options_menu) {
    // The handle is copied before the member is cleared, so the menu still exists when it is told
    // to close.
    auto menu = *view_options_menu;
    view_options_menu.reset();
    // The subscription goes first, so closing the menu here does not run the handler below. That
    // handler would record a dismissal and make the next click on the button do nothing.
    view_options_dismissed = {};
    menu.update(cx.app(), [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>& mc) { m.dismiss(false, mc); });
    cx.notify();
    return;
  }
  const auto& b = *view_options_bounds;
  // The anchor is the button's lower right corner with a gap of 4. The menu opens to the left of
  // it: for a button at 500 that is 24 wide the anchor is at 524, and a menu 240 wide starts at
  // 284.
  const gui::Point<gui::Pixels> anchor{b.origin.x + b.size.width, b.origin.y + b.size.height + ui::zpx(4)};
  if (menu::is_repeat_click(anchor)) return;
  gui::App& app = cx.app();
  // The press that closed the menu from outside was on this button: its click leaves it closed.
  if (auto d = std::exchange(view_options_dismissal, std::nullopt);
      d && app.now() - d->at < std::chrono::milliseconds(500) && menu::near_repeat_point(d->pointer, w.mouse_position())) {
    // The record was taken out by the exchange above, so it holds back this one click and the next
    // one opens the menu.
    cx.notify();
    return;
  }
  std::vector<menu::MenuEntry> entries;
  entries.push_back(code_view::toggle_item("Wrap lines", code_view::toggles::wrap, code_view::toggles::set_wrap, false, app));
  entries.push_back(code_view::toggle_item("Show whitespace changes", code_view::toggles::show_whitespace_changes,
                                           code_view::toggles::set_show_whitespace_changes, false, app));
  entries.push_back(menu::MenuEntry::sep());
  auto weak = cx.weak_entity();
  entries.push_back(menu::MenuEntry::item("Collapse all files").click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
    weak.update(a, [](PullRequestPage& p, Ctx& c) { p.set_all_collapsed(true, c); });
  }));
  entries.push_back(menu::MenuEntry::item("Expand all files").click([weak](const gui::ClickEvent&, gui::Window&, gui::App& a) {
    weak.update(a, [](PullRequestPage& p, Ctx& c) { p.set_all_collapsed(false, c); });
  }));
  entries.push_back(code_view::toggle_item("Hide viewed files", code_view::toggles::hide_viewed, code_view::toggles::set_hide_viewed,
                                           selected_commit.has_value(), app));
  entries.push_back(menu::MenuEntry::sep());
  for (auto& e : code_view::options_menu(app)) entries.push_back(std::move(e));
  auto popup = menu::popup_menu(entries, w, app);
  const gui::Pixels width = ui::zpx(240);
  popup.update(app, [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({width, width}); });
  kit::open_menu("pr-view-options-menu", popup, {anchor.x - width, anchor.y}, w, app);
  view_options_menu = popup;
  // The subscription is kept in a member so that it lives as long as the menu. It captures the
  // window's id, not the window itself, and looks it up again when the menu closes.
  view_options_dismissed = cx.subscribe(popup, [window = w.id()](PullRequestPage& me, gui::Entity<kit::PopupMenu>&,
                                                                  const kit::MenuDismissed& e, Ctx& c) {
    me.view_options_menu.reset();
    me.view_options_dismissal.reset();
    // Choosing an entry leaves no record; only a menu closed without a choice could have been
    // closed by a press on the button.
    if (!e.activated)
      if (gui::Window* win = c.app().window(window)) me.view_options_dismissal = MenuDismissal{c.app().now(), win->mouse_position()};
    c.notify();
  });
  cx.notify();
}

// Shown until the file list is there. Column width, bar heights and row heights match those of the
// real tab, so little moves when the list arrives. More rows are made than usually fit, and the
// surplus is cut off.
gui::AnyElement PullRequestPage::files_skeleton(Ctx& cx) {
  const Colors c = colors();
  auto head = gui::div().flex_none().h(ui::zpx(40)).flex().items_center().px_(gui::rems(0.75f)).border_b(gui::px(1)).border_color(c.line);
  // The filter chips, the layout control and the options menu are the real ones and already work
  // while the list loads.
  if (selected_commit) head.child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 132, c.subtle_fill));
  else head.child(filter_bar(*this, cx));
  auto rows = gui::div().flex_1().min_h(gui::px(0)).overflow_hidden().py(ui::zpx(6)).flex().flex_col();
  for (std::size_t i = 0; i < 24; ++i) rows.child(tree_row_placeholder(i));
  auto left = gui::div()
                  .flex_none()
                  .w(ui::zpx(264))
                  .max_w(gui::relative(0.5f))
                  .overflow_hidden()
                  .flex()
                  .flex_col()
                  .border_r(gui::px(1))
                  .border_color(c.line)
                  .child(std::move(head))
                  .child(std::move(rows))
                  .child(parts::key_hints(selected_commit.has_value()));
  auto toolbar = gui::div()
                     .flex_none()
                     .h(ui::zpx(40))
                     .flex()
                     .items_center()
                     .gap(gui::rems(0.75f))
                     .px_(gui::rems(1))
                     .border_b(gui::px(1))
                     .border_color(c.line)
                     .child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 118, c.subtle_fill))
                     .child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 72, c.subtle_fill))
                     .child(gui::div().flex_1())
                     .child(layout_control(*this, cx))
                     .child(view_options_button(*this, cx));
  const bool unified = layout == DiffLayout::Unified;
  auto diff = gui::div().flex_1().min_h(gui::px(0)).overflow_hidden().flex().flex_col();
  diff.child(gui::div()
                 .w_full()
                 .h(ui::zpx(41))
                 .flex_none()
                 .flex()
                 .items_center()
                 .gap(gui::rems(0.5f))
                 .px_(ui::zpx(8))
                 .border_b(gui::px(1))
                 .border_color(c.line)
                 .child(ui::icon("caret", c.muted, ui::zoom() * 10))
                 .child(ui::placeholder_block(8, 8))
                 .child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 280, c.subtle_fill))
                 .child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 56, c.subtle_fill)));
  // Uses the reader's own font step, so the placeholder lines are as high as the diff lines that
  // replace them.
  const float row_height = ui::zoom() * code_view::metrics(code_view_prefs.font_step).line_height;
  for (std::uint32_t i = 0; i < 48; ++i) diff.child(skeleton_row(i, unified, row_height));
  return gui::div()
      .id("pr-files-skeleton")
      .flex_1()
      .min_h(gui::px(0))
      .flex()
      .child(std::move(left))
      .child(gui::div().flex_1().min_w_0().min_h(gui::px(0)).flex().flex_col().child(std::move(toolbar)).child(std::move(diff)));
}

// Runs on every frame of the tab, scrolling included. It derives sections and tree from the page's
// state if an input changed, rebuilds the list's rows if the sections did, and settles the scroll
// position and current file. Then it requests diffs and builds the elements. The order matters:
// each step reads what the one before has settled.
gui::AnyElement PullRequestPage::render_files_tab(gui::Window& window, Ctx& cx) {
  const Colors c = colors();
  const FileListEntry* entry = current_file_list();
  if (!entry) return files_skeleton(cx);
  if (!entry->ok) return parts::message(entry->error);
  const std::vector<api::PullRequestFileEntry>& files = entry->files;
  // Null when there are no threads to show yet, which the memo keeps apart from an empty list.
  const std::vector<api::PullRequestThread>* shown = shown_threads();

  const bool unified = layout == DiffLayout::Unified;
  const bool dark_scheme = dark();
  const std::string& head = view.value.head_sha;

  // Everything below up to the rows depends only on these inputs: a scroll frame reuses it.
  const FilesTabMemo* memo = files_memo ? &*files_memo : nullptr;
  // Every input of the sections, rows and tree has to be compared here; one left out would leave
  // the tab drawing old data. The same entry pointer is not enough, because files can change in
  // place, for instance when one is marked viewed. The lists are compared last, so a cheap
  // difference settles the matter first.
  const bool same_inputs =
      memo && memo->entry == entry && memo->diffs_version == diffs_version && memo->threads_shown == (shown != nullptr) &&
      memo->head == head && memo->commit == selected_commit && memo->dark == dark_scheme && memo->layout == layout &&
      memo->prefs == code_view_prefs && memo->filter == file_filter && memo->collapse_overrides == collapse_overrides &&
      memo->collapsed_folders == collapsed_folders && memo->data->current_thread == current_thread &&
      memo->data->pictures == pictures && memo->data->files == files && (!shown || memo->data->threads == *shown);
  // Filled only when the inputs changed. Left empty it means that the sections of the last frame
  // still hold.
  std::optional<std::vector<FileSection>> next;
  if (!same_inputs) {
    FilesTabMemo fresh;
    fresh.entry = entry;
    fresh.threads_shown = shown != nullptr;
    fresh.diffs_version = diffs_version;
    fresh.head = head;
    fresh.commit = selected_commit;
    fresh.dark = dark_scheme;
    fresh.layout = layout;
    fresh.prefs = code_view_prefs;
    fresh.filter = file_filter;
    fresh.collapse_overrides = collapse_overrides;
    fresh.collapsed_folders = collapsed_folders;
    // Indexes into `files`, in the order in which the tree shows them; hidden files are missing
    // from it.
    fresh.order = visible_files();

    auto data = std::make_shared<DiffListData>();
    data->files = files;
    if (shown) data->threads = *shown;
    // These lists are parallel to `files` and cover hidden files too, so any file index can be
    // used on them without a search.
    data->diffs_by_file.resize(files.size());
    data->threads_by_file.resize(files.size());
    data->messages.resize(files.size());
    data->collapsed.resize(files.size(), false);
    data->pictures = pictures;
    data->current_thread = current_thread;
    // Shares the page's cell instead of copying the number, so scrolling sideways does not make
    // this data out of date.
    data->scroll_x = diff_scroll_x;
    const code_view::CodeMetrics m = code_view::metrics(code_view_prefs.font_step);
    data->font_size = m.font_size;
    data->row_height = m.line_height;
    data->char_width = m.char_width;
    data->commit_selected = selected_commit.has_value();
    data->unified = unified;
    data->wrap = code_view_prefs.wrap;
    {
      // Matches threads to files by path. A multimap gives the threads to every file with that
      // path if it is listed more than once, and a thread whose path is not listed goes to none.
      // The keys are views into `files`, which outlives this block.
      std::multimap<std::string_view, std::size_t> file_of;
      for (std::size_t f = 0; f < files.size(); ++f) file_of.emplace(files[f].path, f);
      for (std::size_t t = 0; t < data->threads.size(); ++t) {
        auto [from, to] = file_of.equal_range(data->threads[t].path);
        for (auto it = from; it != to; ++it) data->threads_by_file[it->second].push_back(t);
      }
    }

    // The sections of the visible files, in the tree's order.
    next.emplace();
    next->reserve(fresh.order.size());
    std::vector<const PreparedDiff*> loaded_diffs;
    for (std::size_t f : fresh.order) {
      SectionInput in;
      in.entry = &files[f];
      in.file = f;
      in.collapsed = is_file_collapsed(files[f]);
      // The colour scheme is part of the key, so after a switch between light and dark each diff
      // is looked up, and if need be requested, anew.
      DiffKey key{head, selected_commit, files[f].path, dark_scheme};
      // `in` points at the key, so both are made afresh in each round and must not be kept beyond
      // it.
      in.key = &key;
      auto it = diffs.find(key);
      // Three outcomes: a diff, a stored failure, or no entry at all. In the last case both fields
      // stay unset and the section counts as not loaded.
      if (it != diffs.end()) {
        if (it->second.diff) in.diff = it->second.diff.get();
        else in.failure = &it->second.error;
      }
      for (std::size_t t : data->threads_by_file[f]) in.threads.push_back(&data->threads[t]);
      in.unified = unified;
      // The diff's own form: its rows change when a diff prepared for the other option is swapped in.
      in.hide_whitespace = in.diff ? in.diff->hide_whitespace : code_view_prefs.hide_whitespace_changes;
      FileSection s = file_section(in);
      // The result is read back from the section rather than from in.collapsed, so the header
      // agrees with what file_section decided.
      data->collapsed[f] = std::holds_alternative<Collapsed>(s.body);
      if (const auto* msg = std::get_if<Message>(&s.body)) data->messages[f] = msg->text;
      if (std::holds_alternative<Loaded>(s.body)) {
        // `it` is dereferenced here, so file_section must return Loaded only when it was given a
        // diff.
        data->diffs_by_file[f] = it->second.diff;
        loaded_diffs.push_back(it->second.diff.get());
      }
      next->push_back(std::move(s));
    }
    // The widest line is sought among the loaded diffs only, so the limit can change whenever a
    // diff arrives or a file is folded.
    data->max_scroll_x = max_scroll_x(loaded_diffs, m.char_width);
    fresh.data = std::move(data);

    // The tree rows, over the kept files in list order.
    std::vector<std::size_t> kept = filtered_file_indices(files, list_rule());
    auto rows = std::make_shared<std::vector<FileTreeRow>>(visible_rows(file_tree(paths_of_files(files, kept)), 0, collapsed_folders));
    for (auto& r : *rows)
      if (!r.folder) r.index = kept[r.index];
    fresh.tree_rows = std::move(rows);
    // The sums cover the visible files, whereas the viewed count below covers the whole list, so
    // that a filter does not change the progress shown.
    for (std::size_t f : fresh.order) fresh.additions += files[f].additions, fresh.deletions += files[f].deletions;
    for (const auto& f : files) fresh.viewed += f.viewed;
    files_memo = std::move(fresh);
  }
  // Always set by now: either the inputs matched an existing memo or the block above has stored a
  // new one.
  FilesTabMemo& derived = *files_memo;
  const std::vector<std::size_t>& order = derived.order;
  const std::shared_ptr<DiffListData>& data = derived.data;
  *diff_scroll_x = std::min(*diff_scroll_x, data->max_scroll_x);
  // With the inputs unchanged the sections are the kept ones; the rows are made again only when asked.
  if (!next && (remeasure_rows || diff_list.item_count() != diff_rows->size())) next = sections;

  // Rows: kept when the sections did not change, else rebuilt keeping the reader's place.
  if (next && (*next != sections || remeasure_rows || diff_list.item_count() != diff_rows->size())) {
    // The reader's place is read before the list is changed, and is looked up in the old section
    // starts, which go with the old rows.
    const auto top = diff_list.scroll_top();
    const std::optional<std::size_t> top_section = section_at(section_starts, top.item_ix);
    // The exchange comes first so that the flag is cleared in any case. When a new measurement was
    // asked for, no section counts as unchanged, and the list is reset instead of spliced.
    bool same_files = !std::exchange(remeasure_rows, false) && next->size() == sections.size();
    for (std::size_t i = 0; same_files && i < next->size(); ++i)
      same_files = (*next)[i].file == sections[i].file && (*next)[i].path == sections[i].path;
    auto rows = std::make_shared<std::vector<DiffRow>>();
    std::vector<std::size_t> starts;
    // Ends of sections in the old row table. The last section has no successor and ends with the
    // table.
    auto old_end = [&](std::size_t i) { return i + 1 < section_starts.size() ? section_starts[i + 1] : diff_rows->size(); };
    for (std::size_t i = 0; i < next->size(); ++i) {
      starts.push_back(rows->size());
      // An unchanged section takes its old rows as they are. Index i means the same file in both
      // lists, because same_files has been checked.
      if (same_files && (*next)[i] == sections[i]) {
        rows->insert(rows->end(), diff_rows->begin() + static_cast<std::ptrdiff_t>(section_starts[i]),
                     diff_rows->begin() + static_cast<std::ptrdiff_t>(old_end(i)));
        continue;
      }
      std::vector<const api::PullRequestThread*> refs;
      for (std::size_t t : data->threads_by_file[(*next)[i].file]) refs.push_back(&data->threads[t]);
      section_rows((*next)[i], data->diffs_by_file[(*next)[i].file].get(), refs, *rows);
    }
    auto new_end = [&](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1] : rows->size(); };
    // Only the changed sections are replaced, so the list keeps what it has measured for the
    // others. Going from the last to the first keeps the old indexes right: with sections at 0, 10
    // and 25, replacing the one at 25 does not move the one at 10.
    if (same_files && diff_list.item_count() == diff_rows->size()) {
      for (std::size_t i = next->size(); i-- > 0;)
        if (!((*next)[i] == sections[i])) diff_list.splice(section_starts[i], old_end(i), new_end(i) - starts[i]);
    } else {
      // With other files, or another order, the old rows cannot be matched up, so the list starts
      // over.
      diff_list.reset(rows->size());
    }
    if (reset_diff_scroll) {
      reset_diff_scroll = false;
      diff_list.scroll_to({0, gui::px(0)});
    } else if (top_section && !next->empty()) {
      const FileSection& old = sections[*top_section];
      // If the file at the top is gone, the section now at its old position takes its place, or
      // the last one if there are fewer.
      std::size_t anchor = std::min(*top_section, next->size() - 1);
      bool found = false;
      for (std::size_t i = 0; i < next->size(); ++i)
        if ((*next)[i].path == old.path) {
          anchor = i;
          found = true;
          break;
        }
      std::size_t offset_rows = top.item_ix - section_starts[*top_section];
      std::size_t row = starts[anchor];
      // Keeps the same row within the file, limited to its last one: 7 rows into a section that
      // now has 5 lands on its row 4. This needs at least one row per section, as the subtraction
      // is unsigned.
      if (found) row += std::min(offset_rows, new_end(anchor) - starts[anchor] - 1);
      // The offset in pixels is kept only if the row at the top is still the same, which holds for
      // an unchanged section and for the file's header. Any other row may have a different height,
      // so the view starts at its upper edge.
      bool keep_pixels = (found && (*next)[anchor] == old) || offset_rows == 0;
      diff_list.scroll_to({row, keep_pixels ? top.offset_in_item : gui::px(0)});
    }
    // Stored only now, since the comparison, the copying and the anchor above all read the old
    // sections and starts.
    sections = std::move(*next);
    section_starts = std::move(starts);
    diff_rows = std::move(rows);
  }
  // Set on every frame, even when nothing was rebuilt, because fresh data comes without rows. The
  // list draws through the holder, so it sees rows and data that belong together.
  data->rows = diff_rows;
  list_holder->data = data;

  // A thread chosen with n or p: six rows of context above it, never above its file's header.
  if (thread_scroll_target) {
    for (std::size_t i = 0; i < sections.size(); ++i) {
      std::optional<std::uint32_t> slot;
      const auto& mine = data->threads_by_file[sections[i].file];
      // Thread rows carry their position among the file's threads, so the wanted id is turned into
      // that position before the rows are searched.
      for (std::uint32_t s = 0; s < mine.size(); ++s)
        if (data->threads[mine[s]].id == *thread_scroll_target) slot = s;
      if (!slot) continue;
      std::size_t end = i + 1 < section_starts.size() ? section_starts[i + 1] : diff_rows->size();
      for (std::size_t r = section_starts[i]; r < end; ++r) {
        const DiffRow& row = (*diff_rows)[r];
        if ((row.kind == RowKind::Thread || row.kind == RowKind::OutdatedThread) && row.a == *slot) {
          // The test against 6 prevents the unsigned subtraction from wrapping. In a section
          // starting at 40, a thread at row 60 scrolls to 54 and one at row 42 to 40.
          diff_list.scroll_to({std::max(r >= 6 ? r - 6 : 0, section_starts[i]), gui::px(0)});
          // Cleared only when the row was found. While the file is folded or its diff is not
          // loaded the target stays, and a later frame tries again.
          thread_scroll_target.reset();
          cx.notify();
          break;
        }
      }
      break;
    }
  }

  // The current file follows the list's top row, unless the reader just jumped to one and has not
  // scrolled since.
  if (std::exchange(*diff_bar_moved, false)) jump_target.reset();
  // Read anew, because the steps above may have scrolled the list.
  const std::size_t top_row = diff_list.scroll_top().item_ix;
  const std::optional<std::size_t> top_section = section_at(section_starts, top_row);
  std::optional<std::string> current;
  if (jump_target) {
    // The target holds while its section starts at or below the top row. This also covers a file
    // near the end that cannot be brought right to the top; once the list has moved past its
    // start, the target is dropped.
    bool ok = false;
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (sections[i].path == *jump_target && section_starts[i] >= top_row) ok = true;
    if (ok) current = jump_target;
    else jump_target.reset();
  }
  if (!current && top_section) current = sections[*top_section].path;
  // With no sections `current` is empty and the earlier selection is kept.
  if (current && current != selected_file) {
    selected_file = current;
    reveal_selected = true;
  }

  // Diffs of the pending files near the viewport, six at most in flight.
  auto [from, to] = load_window(top_row);
  for (const std::string& path : files_to_load(section_starts, diff_rows->size(), from, to, sections)) {
    // Files beyond the limit are not queued; a later frame asks for them if they are still near
    // the viewport.
    if (diffs_requested.size() >= kMaxDiffRequests) break;
    DiffKey key{head, selected_commit, path, dark_scheme};
    // `diffs` also holds failures, so a diff that failed is not requested again on every frame.
    if (diffs.contains(key) || diffs_requested.contains(key)) continue;
    request_diff(key, cx);
  }

  // ---- the tree ----
  const std::shared_ptr<const std::vector<FileTreeRow>>& tree_rows = derived.tree_rows;
  // The search through the files is repeated only when the file list or the selection changed, not
  // on each scroll frame.
  if (!same_inputs || derived.selected_path != selected_file) {
    derived.selected_path = selected_file;
    derived.selected_index.reset();
    if (selected_file)
      for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].path == *selected_file) derived.selected_index = i;
  }
  std::optional<std::size_t> selected_index = derived.selected_index;
  // With no selected file in the list the first visible one is highlighted. This is for drawing
  // only and does not change selected_file.
  if (!selected_index && !order.empty()) selected_index = order.front();
  if (reveal_selected) {
    // Cleared whether or not a row is found: a file inside a folded folder has no row, and the
    // tree stays where the reader left it.
    reveal_selected = false;
    for (std::size_t r = 0; r < tree_rows->size(); ++r)
      if (!(*tree_rows)[r].folder && (*tree_rows)[r].index == selected_index) tree_scroll.scroll_to_item(r);
  }
  auto weak = cx.weak_entity();
  // The list calls this later with the range of rows in view. It owns shares of the rows and the
  // data, whose indexes belong together, and reaches the page only weakly.
  auto render_tree = [tree_rows, data, selected_index, weak](std::size_t from_row, std::size_t to_row, gui::Window&,
                                                            gui::App&) {
    const Colors k = colors();
    std::vector<gui::AnyElement> out;
    for (std::size_t r = from_row; r < to_row && r < tree_rows->size(); ++r) {
      const FileTreeRow& row = (*tree_rows)[r];
      if (row.folder) {
        auto el = ui::tree_row("pr-folder-" + row.path, ui::truncated_label(row.name), row.depth, ui::TreeFolder{row.expanded});
        el.on_click([weak, path = row.path](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.toggle_folder(path, ctx); });
        });
        out.push_back(std::move(el));
        continue;
      }
      const api::PullRequestFileEntry& file = data->files[row.index];
      auto label = ui::truncated_label(row.name);
      if (file.status == api::FileChangeStatus::Deleted) label.line_through();
      auto el = ui::tree_row("pr-file-" + file.path, std::move(label), row.depth, ui::TreeFile{row.name});
      el.tooltip_text(file.path);
      // An empty optional equals no index, so without a selection no row is highlighted. The
      // highlight goes before the muted colour of viewed files.
      if (selected_index == row.index) el.bg(k.hover).text_color(k.text);
      else if (file.viewed) el.text_color(k.muted);
      const std::size_t comments = data->threads_by_file[row.index].size();
      if (comments > 0)
        el.child(gui::div()
                     .flex_none()
                     .flex()
                     .items_center()
                     .gap(ui::zpx(2))
                     .text_size(ui::zpx(11))
                     .text_color(k.muted)
                     .child(ui::icon("comment", k.muted, ui::zoom() * 12))
                     .child(std::to_string(comments)));
      // A viewed file shows a check in place of its status letter.
      if (file.viewed) el.child(ui::icon("check", k.addition, ui::zoom() * 12));
      else el.child(parts::status_letter(file.status));
      el.on_click([weak, path = file.path](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.select_file(path, ctx); });
      });
      out.push_back(std::move(el));
    }
    return out;
  };
  auto tree_head = gui::div().flex_none().min_h(ui::zpx(40)).py(ui::zpx(8)).flex().items_center().px_(gui::rems(0.75f))
                       .border_b(gui::px(1)).border_color(c.line);
  if (selected_commit)
    tree_head.text_size(ui::zpx(12)).text_color(c.body).child(std::to_string(files.size()) + " files in this commit");
  else tree_head.child(filter_bar(*this, cx));
  auto tree_body = gui::div().flex_1().min_h(gui::px(0)).flex().flex_col().relative_();
  if (tree_rows->empty()) {
    tree_body.child(gui::div().id("pr-no-files-match").py(gui::rems(1)).px_(gui::rems(0.75f)).text_size(ui::zpx(12)).text_color(c.muted)
                        .child("No files match."));
  } else {
    tree_body.child(gui::uniform_list("pr-tree", tree_rows->size(), render_tree).track_scroll(tree_scroll).flex_1().py(ui::zpx(6)))
        .child(kit::vertical_scrollbar("pr-tree-scrollbar", kit::scroll_model(tree_scroll, tree_rows->size())));
  }
  auto left = gui::div()
                  .id("pr-file-tree")
                  .flex_none()
                  .w(ui::zpx(264))
                  // A narrow page (a small window, a large zoom) leaves the diff at least half.
                  .max_w(gui::relative(0.5f))
                  .overflow_hidden()
                  .flex()
                  .flex_col()
                  .border_r(gui::px(1))
                  .border_color(c.line)
                  .child(std::move(tree_head))
                  .child(std::move(tree_body))
                  .child(parts::key_hints(selected_commit.has_value()));

  // ---- the diff pane ----
  const std::uint64_t adds = derived.additions, dels = derived.deletions;
  const std::size_t viewed = derived.viewed;
  std::string count;
  // For a commit this is the number of visible files. Otherwise it is progress over the whole
  // list, such as "3 / 12 files viewed", with the singular chosen by the total.
  if (selected_commit) count = order.size() == 1 ? "1 file" : std::to_string(order.size()) + " files";
  else count = std::to_string(viewed) + " / " + std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") + " viewed";
  // A pane too narrow for the controls beside the count wraps them onto a line of their own, whole.
  auto toolbar = gui::div()
                     .id("pr-diff-toolbar")
                     .flex_none()
                     .min_h(ui::zpx(40))
                     .flex()
                     .flex_wrap()
                     .items_center()
                     .gap_x(gui::rems(0.75f))
                     .gap_y(ui::zpx(6))
                     .px_(gui::rems(1))
                     .border_b(gui::px(1))
                     .border_color(c.line)
                     .child(gui::div()
                                .flex_1()
                                .min_w_0()
                                .overflow_hidden()
                                .flex()
                                .items_center()
                                .gap(gui::rems(0.5f))
                                .text_size(ui::zpx(12))
                                .text_color(c.body)
                                // Short of room the count gives way with an ellipsis; the sums stay whole
                                // and, with no room left even for them, are cut before the controls.
                                .child(gui::div().id("pr-viewed-count").min_w_0().truncate().child(count))
                                .child(gui::div().id("pr-diff-additions").flex_none().whitespace_nowrap().text_color(c.addition)
                                           .child("+" + std::to_string(adds)))
                                .child(gui::div().id("pr-diff-deletions").flex_none().whitespace_nowrap().text_color(c.deletion)
                                           .child("\u2212" + std::to_string(dels))))
                     .child(layout_control(*this, cx))
                     .child(view_options_button(*this, cx));
  auto pane = gui::div().flex_1().min_w_0().min_h(gui::px(0)).flex().flex_col().child(std::move(toolbar));
  // A line across the pane above the diffs, for what went wrong beside them.
  auto error_line = [&c](std::string_view id, std::string text) {
    return gui::div()
        .id(gui::SharedString(std::string(id)))
        .flex_none()
        .py(gui::rems(0.5f))
        .px_(gui::rems(1))
        .border_b(gui::px(1))
        .border_color(c.line)
        .text_size(ui::zpx(12))
        .text_color(c.deletion)
        .child(std::move(text));
  };
  // These errors stand above the diffs and do not replace them, since the diffs can still be read
  // when marking a file or loading the threads failed.
  if (viewed_error) pane.child(error_line("pr-viewed-error", *viewed_error));
  if (threads.failed()) pane.child(error_line("pr-threads-error", threads_failure()));
  if (sections.empty()) {
    pane.child(parts::message("No changed files."));
  } else {
    // Heights measured at another zoom would misplace the rows out of view and the scrollbar.
    if (diff_list_zoom != ui::zoom()) {
      // An empty height means not measured. The number of rows stays as it is, so no rows have to
      // be rebuilt for a zoom.
      std::fill(diff_list.s_->heights.begin(), diff_list.s_->heights.end(), std::nullopt);
      diff_list_zoom = ui::zoom();
    }
    auto body = gui::div()
                    .id("pr-diff")
                    .flex_1()
                    .min_h(gui::px(0))
                    .overflow_hidden()
                    .relative_()
                    .flex()
                    .flex_col()
                    .bg(c.panel)
                    .child(gui::list(diff_list).flex_1());
    // The header of the file at the top stays pinned; the next file's header pushes it up.
    if (top_section) {
      const auto top = diff_list.scroll_top();
      // With the file's own header exactly at the top a pinned copy would lie right over it, so it
      // is added only once that header has begun to move out.
      if (top.item_ix != section_starts[*top_section] || top.offset_in_item.value > 0) {
        float y = 0;
        if (*top_section + 1 < section_starts.size()) {
          // Bounds exist only for rows that have been laid out. If the next header is not among
          // them it is still far away, and the pinned one stays at 0.
          auto a = diff_list.bounds_for_item(top.item_ix), b = diff_list.bounds_for_item(section_starts[*top_section + 1]);
          if (a && b) {
            // The distance from the top of the view to the next header, less the height of 41 that
            // file_header uses. With the next header 25 below the top the result is -16, so the
            // pinned one moves up by 16. It is divided by zoom because zpx multiplies it again.
            float d = (b->origin.y.value - a->origin.y.value - top.offset_in_item.value) / ui::zoom() - 41.f;
            y = std::min(d, 0.f);
          }
        }
        body.child(gui::div()
                       .absolute()
                       .left(gui::px(0))
                       .right(gui::px(0))
                       .top(ui::zpx(y))
                       .child(file_header(*data, sections[*top_section].file, weak, "pr-sticky")));
      }
    }
    kit::ScrollModel bar = kit::scroll_model(diff_list);
    // Wraps the scrollbar's setter to note that the reader moved the bar. The flag is a shared
    // cell because the callback has no access to the page; the next render reads and clears it and
    // drops the jump target.
    bar.set_offset = [set = std::move(bar.set_offset), moved = diff_bar_moved](gui::Pixels v) {
      *moved = true;
      set(v);
    };
    body.child(kit::vertical_scrollbar("pr-diff-scrollbar", std::move(bar)));
    pane.child(std::move(body));
    // A place the list cannot reach (a file near the end brought to the top) is moved back while
    // the frame is laid out: this tab is drawn once more from where the list stands, so its pinned
    // header and current file follow.
    window.after_frame([weak, asked = diff_list.scroll_top(), list = diff_list](gui::Window&, gui::App& app) {
      // Compares the position asked for with the one the list ended up at. When they agree no
      // further frame is requested, so the redrawing ends by itself.
      if (list.scroll_top() == asked) return;
      weak.update(app, [](PullRequestPage&, Ctx& c) { c.notify(); });
    });
  }
  return gui::div().id("pr-files").flex_1().min_h(gui::px(0)).flex().child(std::move(left)).child(std::move(pane));
}

}  // namespace pull_request
