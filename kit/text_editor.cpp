/*
 * Implements an editable text view that works as a one-line field, a growing text area or a code
 * editor, depending on its options. Input from actions, the mouse and the platform's input handler
 * changes one shared edit state and asks for a redraw. Each frame, prepaint measures the area,
 * scrolls the caret into view if asked and lays out the visible rows; paint then draws those rows.
 * Mouse hits and input-method queries are answered from the rows of the last frame, so the order
 * render, prepaint, paint matters. Positions come in buffer bytes, shown bytes and UTF-16 units,
 * and are converted at the borders.
 */
#include "kit/text_editor.h"

#include <algorithm>
#include <cmath>

#include "kit/theme.h"

namespace kit {

using gui::Bounds;
using gui::Pixels;
using gui::Point;
using gui::px;

namespace {

// Three bytes long, so a masked one-byte character takes three shown bytes and offsets need
// mapping.
constexpr std::string_view kBullet = "\xE2\x80\xA2";  // U+2022

// The values a size preset stands for: field height, text size and side padding, already scaled.
struct SizeMetrics {
  Pixels height, font_size, pad_x;
};
// A size preset's metrics at the theme's scale.
SizeMetrics metrics_for(InputSize s, const Theme& t) {
  switch (s) {
    case InputSize::Small: return {t.px(28), t.px(12), t.px(8)};
    case InputSize::Large: return {t.px(40), t.px(16), t.px(12)};
    case InputSize::Medium: break;
  }
  // Medium leaves the switch and ends here, which also gives the function a result for a value
  // outside the enum.
  return {t.px(32), t.px(14), t.px(10)};
}

// Columns between tab stops when a tab is drawn as spaces.
constexpr std::size_t kTabWidth = 4;

}  // namespace

// State shared between the entity, the frame's painting and the input handler: the edit state,
// the scroll position and the geometry of the last frame.
struct TextEditor::Shared {
  // Must stay declared before options: the constructor reads o.multiline for this member and only
  // then moves o into options.
  EditState state;
  EditorOptions options;
  std::vector<HighlightRun> highlights;

  // Together with top_offset this is the vertical scroll position. Counting from a line rather
  // than from the top of the document means that lines above it need not be measured.
  std::size_t top_line = 0;  // multi-line: first line shown
  Pixels top_offset;         // pixels of that line scrolled off above
  Pixels scroll_x;
  // A request to bring the caret into view, carried out and cleared by the next prepaint, when the
  // new geometry is known.
  bool autoscroll = false;
  // Measured from the start of the wrapped row, so that moving down through a short row and on to
  // a long one returns to the same x. after_edit() clears it.
  std::optional<Pixels> goal_x;  // kept through vertical motion

  // Last frame.
  gui::TextSystem* text = nullptr;
  // Null text means that no prepaint has run yet; shape() then returns lines without a layout, and
  // users of a layout check for that.
  gui::FontId font;
  Pixels font_size = px(14), line_height = px(18);
  // Excludes the line-number gutter, so x = 0 of a line layout falls on its left edge when nothing
  // is scrolled.
  Bounds<Pixels> text_bounds;  // the text area, window coordinates
  Pixels wrap_width;           // 0: no wrapping
  Pixels caret_room = px(2);   // kept free at the right edge for the caret
  // Compared by prepaint with wanted_rows, clamped to the allowed range; a difference asks for
  // another render at the new height.
  std::size_t shown_rows = 1;  // text areas: rows the last render made room for
  std::size_t wanted_rows = 1;

  // One buffer line prepared for drawing: its bytes, the layout of what is shown, the wrap points
  // in that layout and the mapping between the two kinds of offset.
  struct Shape {
    std::string line;  // the buffer line
    std::shared_ptr<const gui::LineLayout> layout;
    std::vector<gui::WrapBoundary> wraps;
    // Where the shown text departs from the buffer line (bullets, tabs drawn as spaces): pairs
    // of buffer and shown byte offsets at character boundaries; empty when they are the same.
    std::vector<std::pair<std::size_t, std::size_t>> anchors;
  };
  // Shown byte index for a buffer byte column of the line, and back.
  static std::size_t to_display(const Shape& s, std::size_t col) {
    // With anchors present the first is {0, 0}, so upper_bound cannot return begin() and stepping
    // back is valid. For "a\tb" the anchors are (0,0), (1,1), (2,4): column 2, the b, becomes 1
    // past the second anchor's reach and maps to shown byte 4.
    if (s.anchors.empty()) return col;
    auto it = std::upper_bound(s.anchors.begin(), s.anchors.end(), col,
                               [](std::size_t v, const std::pair<std::size_t, std::size_t>& a) { return v < a.first; });
    --it;
    return it->second + (col - it->first);
  }
  // The reverse of to_display(), searching by the shown offsets. An index within a tab's spaces
  // has no buffer byte of its own and snaps to one side: in "a\tb" the tab covers shown bytes 1 to
  // 4, so index 2 gives column 1 and index 3 gives column 2.
  static std::size_t to_buffer(const Shape& s, std::size_t ix) {
    if (s.anchors.empty()) return std::min(ix, s.line.size());
    auto it = std::upper_bound(s.anchors.begin(), s.anchors.end(), ix,
                               [](std::size_t v, const std::pair<std::size_t, std::size_t>& a) { return v < a.second; });
    --it;
    auto next = it + 1;
    if (next != s.anchors.end() && next->first - it->first != next->second - it->second) {
      // Inside a stretch drawn differently (a tab, a bullet): the nearer end.
      return ix - it->second > (next->second - it->second) / 2 ? next->first : it->first;
    }
    // Past the last anchor, or in a stretch of equal length, bytes run in step; the result is held
    // to the line's length.
    return std::min(it->first + (ix - it->second), s.line.size());
  }
  // One visible wrapped row. from and to index the whole line's layout, and x0 is where the row
  // starts in it, so drawing subtracts x0 and hit testing adds it.
  struct Row {
    std::size_t line = 0, line_start = 0;
    std::size_t from = 0, to = 0;  // display bytes of the row within its line
    Pixels y, x0;                  // top in window coordinates; start of the row in the line layout
    std::shared_ptr<const Shape> shape;
  };
  // Rebuilt by each prepaint, top to bottom, with only the rows that reach into the view.
  std::vector<Row> rows;

  // The read-only flag is held twice, in the options and in the edit state, and is copied across
  // here and in set_read_only().
  explicit Shared(EditorOptions o) : state(o.multiline), options(std::move(o)) { state.set_read_only(options.read_only); }

  // False until prepaint has set a positive wrap width, so before that each line counts as one
  // row.
  bool wrapping() const { return options.multiline && options.soft_wrap && wrap_width > px(0); }

  // Builds the shown text of a line, shapes it and wraps it if needed. Nothing is stored here, so
  // callers that need several answers about a line keep the returned shape instead of asking
  // again.
  std::shared_ptr<const Shape> shape(std::size_t line) const {
    auto s = std::make_shared<Shape>();
    s->line = state.rope().line_text(line);
    std::string shown;
    bool tabs = s->line.find('\t') != std::string::npos;
    // Other lines are shown byte for byte and leave anchors empty, which makes both conversions a
    // plain copy of the offset.
    if (options.masked || tabs) {
      s->anchors.push_back({0, 0});
      std::size_t column = 0;  // shown characters, for tab stops
      for (std::size_t i = 0; i < s->line.size();) {
        // n becomes the length of one UTF-8 character, so anchors and bullets are never placed
        // inside one.
        std::size_t n = 1;
        while (i + n < s->line.size() && is_utf8_continuation(s->line[i + n])) ++n;
        if (options.masked) {
          shown += kBullet;
        } else if (s->line[i] == '\t') {
          // Fills up to the next multiple of four: at column 1 that is 3 spaces, and at column 4 a
          // full 4. The shared increment below adds the last column, hence spaces - 1 here.
          std::size_t spaces = kTabWidth - column % kTabWidth;
          shown.append(spaces, ' ');
          column += spaces - 1;
        } else {
          shown.append(s->line, i, n);
        }
        ++column;
        i += n;
        // Anchors are needed on both sides of a stretch whose length differs: after each masked
        // character, after a tab, and just before a tab that follows other text.
        if (options.masked || s->line[i - n] == '\t' || (i < s->line.size() && s->line[i] == '\t')) s->anchors.push_back({i, shown.size()});
      }
    } else {
      shown = s->line;
    }
    // The anchors are already filled in, so offset conversion works without a layout.
    if (!text) return s;
    gui::SharedString str(std::move(shown));
    gui::FontRun run{str.size(), font};
    s->layout = text->shape_line(str, font_size, std::span<const gui::FontRun>(&run, 1));
    if (wrapping()) s->wraps = text->wrap_line(*s->layout, wrap_width);
    return s;
  }
  // Never less than 1: an empty line still takes a row, and two wrap points make three rows. While
  // wrapping, each call shapes the line again.
  std::size_t rows_of(std::size_t line) const { return wrapping() ? shape(line)->wraps.size() + 1 : 1; }

  // Row `r` of a shaped line: display byte range and its x start in the line layout.
  static void row_span(const Shape& s, std::size_t r, std::size_t& from, std::size_t& to, Pixels& x0) {
    // A line without a layout gives one empty row, 0 to 0. Each wrap point is both the end of one
    // row and the start of the next.
    std::size_t len = s.layout ? s.layout->text.size() : 0;
    from = r == 0 ? 0 : s.wraps[r - 1].index;
    to = r < s.wraps.size() ? s.wraps[r].index : len;
    x0 = r == 0 ? px(0) : s.wraps[r - 1].x;
  }
  // Which wrapped row of its line holds display index `ix` (a wrap point belongs to the next row).
  static std::size_t row_in_line(const Shape& s, std::size_t ix) {
    // Wrap points at 10 and 20 put index 9 in row 0, index 10 in row 1 and index 25 in row 2.
    std::size_t r = 0;
    while (r < s.wraps.size() && ix >= s.wraps[r].index) ++r;
    return r;
  }

  // An x in the line's own layout, before the scroll position or a wrapped row's start is taken
  // off.
  Pixels x_for(const Shape& s, std::size_t col) const {
    if (!s.layout) return px(0);
    return s.layout->x_for_index(to_display(s, col));
  }

  // ---- vertical scrolling over wrapped rows
  Pixels view_height() const { return text_bounds.size.height; }
  // A positive dy shows later text. The loops bring top_offset back into the height of the top
  // line, one line at a time. With 18 px rows, an offset of 10 and dy = -20 give -10; a previous
  // line of two rows adds 36, so that line becomes the top one with 26 px hidden.
  void scroll_by(Pixels dy) {
    std::size_t lines = state.rope().line_count();
    top_offset += dy;
    while (top_offset < px(0) && top_line > 0) {
      --top_line;
      top_offset += line_height * float(rows_of(top_line));
    }
    if (top_offset < px(0)) top_offset = px(0);
    while (top_line + 1 < lines && top_offset >= line_height * float(rows_of(top_line))) {
      top_offset -= line_height * float(rows_of(top_line));
      ++top_line;
    }
    clamp_bottom();
  }
  // The last row may rise to the bottom of the view, no further.
  void clamp_bottom() {
    std::size_t lines = state.rope().line_count();
    Pixels h = view_height();
    // Before the first layout there is no height to fill.
    if (h <= px(0)) return;
    // Height of text from the view's top downwards, starting negative by the part scrolled off.
    // Counting stops once the view is full, so a long document costs no more than a short one.
    Pixels below = -top_offset;
    for (std::size_t l = top_line; l < lines && below < h; ++l) below += line_height * float(rows_of(l));
    if (below >= h) return;
    place_bottom(lines - 1, rows_of(lines - 1) - 1);
  }
  // Scrolls so that row `r` of `line` ends at the bottom of the view (or the top is reached).
  void place_bottom(std::size_t line, std::size_t r) {
    // The space left above the row's end once rows 0 to r of this line are counted. If that is
    // zero or less, the line itself reaches the top and its own rows are scrolled.
    Pixels remaining = view_height() - line_height * float(r + 1);
    if (remaining <= px(0)) {
      top_line = line;
      top_offset = line_height * float(r + 1) - view_height();
      return;
    }
    while (line > 0) {
      --line;
      Pixels lh = line_height * float(rows_of(line));
      if (lh >= remaining) {
        top_line = line;
        top_offset = lh - remaining;
        return;
      }
      remaining -= lh;
    }
    // The text above is too short to fill the view, so it starts at the top.
    top_line = 0;
    top_offset = px(0);
  }
  // Scrolls as little as needed to show the caret. It reads the text bounds, the line height and
  // the wrap width, so prepaint calls it only after setting them.
  void reveal_caret() {
    const Rope& rope = state.rope();
    auto p = rope.point_for_offset(state.selection().head);
    auto s = shape(p.line);
    std::size_t r = row_in_line(*s, to_display(*s, p.column));
    if (!options.multiline) {
      Pixels x = x_for(*s, p.column), width = text_bounds.size.width - caret_room;
      // With width 100, a caret at x 130 scrolls to 30. The next test runs second, so in a very
      // narrow field the caret's left side wins.
      if (x - scroll_x > width) scroll_x = x - width;
      if (x < scroll_x) scroll_x = x;
      Pixels full = s->layout ? s->layout->width : px(0);
      // After text is deleted the line may end short of the right edge; this pulls it back so that
      // no room is wasted while text is hidden on the left.
      if (full - scroll_x < width) scroll_x = gui::max(px(0), full - width);
      return;
    }
    Pixels row_top = line_height * float(r);
    // The caret's row starts above the view: put that row at the top.
    if (p.line < top_line || (p.line == top_line && row_top < top_offset)) {
      top_line = p.line;
      top_offset = row_top;
    } else {
      Pixels dist = -top_offset;
      std::size_t l = top_line;
      // Each line is at least one row high, so about this many lines fill the view. The bound
      // keeps a jump to a far line from measuring everything in between.
      std::size_t guard = std::size_t(view_height() / line_height) + 2;
      for (; l < p.line && dist < view_height() && guard-- > 0; ++l) dist += line_height * float(rows_of(l));
      // Either the walk stopped before the caret's line, which is then below the view, or the
      // caret's row sticks out at the bottom. A row already in full view moves nothing.
      if (l < p.line || dist + row_top + line_height > view_height()) place_bottom(p.line, r);
    }
    // Wrapped rows fit the width, so only unwrapped text needs sideways scrolling.
    if (!wrapping()) {
      Pixels x = x_for(*s, p.column), width = text_bounds.size.width - caret_room;
      if (x - scroll_x > width) scroll_x = x - width;
      if (x < scroll_x) scroll_x = x;
    }
  }

  // ---- positions from the last frame
  std::size_t offset_at(Point<Pixels> at) const {
    // Maps a window position to a buffer offset through the last frame's rows. A point above them
    // takes the first row and one below takes the last; with no rows yet, the answer is the end of
    // the text.
    const Rope& rope = state.rope();
    if (rows.empty()) return rope.size();
    const Row* row = &rows.front();
    if (at.y >= rows.back().y) row = &rows.back();
    for (const Row& r : rows)
      if (at.y >= r.y && at.y < r.y + line_height) row = &r;
    if (!row->shape->layout) return row->line_start;
    // From window to layout coordinates: undo the text area's origin and the scroll, then add the
    // row's own start.
    Pixels x = at.x - text_bounds.origin.x + scroll_x + row->x0;
    std::size_t ix = row->shape->layout->closest_index_for_x(x);
    // The layout covers the whole line, so the closest index may lie in another wrapped row; keep
    // it in this one.
    ix = std::clamp(ix, row->from, row->to);
    // The wrap point belongs to the next row: a click past a wrapped row's end stays on it.
    if (ix == row->to && row->to != row->shape->layout->text.size() && ix > row->from) --ix;
    return row->line_start + to_buffer(*row->shape, ix);
  }
  // Gives a rectangle one pixel wide for the caret or the input method, or nullopt when none of
  // the last frame's rows holds the offset, as when it is scrolled out of view.
  std::optional<Bounds<Pixels>> bounds_of_offset(std::size_t offset) const {
    auto p = state.rope().point_for_offset(offset);
    for (const Row& r : rows) {
      if (r.line != p.line) continue;
      std::size_t ix = to_display(*r.shape, p.column);
      if (ix < r.from || ix > r.to) continue;
      Pixels x = (r.shape->layout ? r.shape->layout->x_for_index(ix) : px(0)) - r.x0 - scroll_x;
      return Bounds<Pixels>{{text_bounds.origin.x + x, r.y}, {px(1), line_height}};
    }
    return std::nullopt;
  }
};

// ---------------------------------------------------------------- input handler

namespace {

// Connects the platform's text input and input methods to the editor. Queries read the shared
// state directly; changes go through the entity so that its events and redraws follow. The entity
// is held weakly because it owns this handler, while the shared state is owned jointly.
class Handler : public gui::PlatformInputHandler {
 public:
  Handler(gui::WeakEntity<TextEditor> e, gui::App& app, std::shared_ptr<TextEditor::Shared> s)
      : e_(std::move(e)), app_(app), s_(std::move(s)) {}

  std::optional<gui::Utf16Range> selected_text_range(bool* reversed) override {
    const auto& sel = s_->state.selection();
    if (reversed) *reversed = sel.reversed();
    // Ordered ends in UTF-16 units; the direction is reported apart, through reversed.
    return gui::Utf16Range{u16(sel.start()), u16(sel.end())};
  }
  std::optional<gui::Utf16Range> marked_text_range() override {
    auto m = s_->state.marked();
    if (!m) return std::nullopt;
    return gui::Utf16Range{u16(m->start), u16(m->end)};
  }
  std::optional<std::string> text_for_range(gui::Utf16Range r) override {
    // Reported as unavailable, so the platform cannot read the hidden text this way.
    if (s_->options.masked) return std::nullopt;
    auto b = bytes(r);
    return s_->state.rope().slice(b.start, b.end - b.start);
  }
  void replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text) override {
    e_.update(app_, [&](TextEditor& me, gui::Context<TextEditor>& cx) {
      me.edit(cx, [&](EditState& st) {
        // While text is being composed the given range is not used, and insert() decides where the
        // text goes.
        if (range && !st.marked())
          st.replace(bytes(*range), text, EditKind::Typing);
        else
          st.insert(text, EditKind::Typing);
      });
    });
  }
  void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                      std::optional<gui::Utf16Range> inner) override {
    e_.update(app_, [&](TextEditor& me, gui::Context<TextEditor>& cx) {
      me.edit(cx, [&](EditState& st) {
        std::optional<ByteRange> r;
        if (range) r = bytes(*range);
        std::optional<ByteRange> in;
        if (inner) {
          // The inner range counts from the start of the new text, not of the document, so it is
          // converted against that text rather than the rope.
          std::string_view t = text;
          in = ByteRange{gui::utf16_to_utf8_offset(t, inner->start), gui::utf16_to_utf8_offset(t, inner->end)};
        }
        st.set_marked(r, text, in);
      });
    });
  }
  void unmark_text() override {
    e_.update(app_, [&](TextEditor& me, gui::Context<TextEditor>& cx) { me.edit(cx, [](EditState& st) { st.unmark(); }); });
  }
  std::optional<Bounds<Pixels>> bounds_for_range(gui::Utf16Range r) override {
    // Only the start of the range is located, which is where a candidate window would be placed.
    return s_->bounds_of_offset(bytes(r).start);
  }

 private:
  std::size_t u16(std::size_t b) const { return s_->state.rope().utf16_for_offset(b); }
  ByteRange bytes(gui::Utf16Range r) const {
    const Rope& rope = s_->state.rope();
    // An end before the start gives an empty range, so the subtraction in text_for_range() cannot
    // wrap around.
    return {rope.offset_for_utf16(r.start), rope.offset_for_utf16(std::max(r.start, r.end))};
  }
  gui::WeakEntity<TextEditor> e_;
  gui::App& app_;
  std::shared_ptr<TextEditor::Shared> s_;
};

// Registers a callback for action A that reaches the editor through a weak handle, so an element
// still holding it does not keep the editor alive. f is copied into the callback, so it must not
// refer to locals of render().
template <class A, class F>
void bind(gui::Div& d, const gui::WeakEntity<TextEditor>& self, F f) {
  d.on_action<A>([self, f](const A&, gui::Window& w, gui::App& app) {
    self.update(app, [&](TextEditor& me, gui::Context<TextEditor>& cx) { f(me, w, cx); });
  });
}

}  // namespace

// ---------------------------------------------------------------- options

EditorOptions EditorOptions::input(gui::SharedString placeholder) {
  EditorOptions o;
  o.placeholder = std::move(placeholder);
  return o;
}
EditorOptions EditorOptions::text_area(std::size_t min_rows, std::size_t max_rows, gui::SharedString placeholder) {
  EditorOptions o;
  o.multiline = true;
  // At least one row, and a maximum no smaller than the minimum: std::clamp in render() and
  // prepaint requires ordered bounds. A call with (5, 2) yields 5 and 5.
  o.min_rows = std::max<std::size_t>(1, min_rows);
  o.max_rows = std::max(o.min_rows, max_rows);
  o.placeholder = std::move(placeholder);
  return o;
}
EditorOptions EditorOptions::code_editor() {
  EditorOptions o;
  o.multiline = true;
  o.code = true;
  o.line_numbers = true;
  o.soft_wrap = false;
  // Zero turns off growing with the text; the editor fills its parent and scrolls.
  o.max_rows = 0;
  return o;
}

// ---------------------------------------------------------------- the view

gui::Entity<TextEditor> TextEditor::make(gui::App& cx, EditorOptions options) {
  // The focus handle comes from the new entity's own context, which is why the object is built
  // inside the callback.
  return cx.new_entity<TextEditor>([&](gui::Context<TextEditor>& c) { return TextEditor(std::move(options), c.focus_handle()); });
}

TextEditor::TextEditor(EditorOptions options, gui::FocusHandle focus)
    : shared_(std::make_shared<Shared>(std::move(options))), focus_(std::move(focus)) {}

const EditState& TextEditor::state() const { return shared_->state; }
EditState& TextEditor::state_mut() { return shared_->state; }
const EditorOptions& TextEditor::options() const { return shared_->options; }
std::size_t TextEditor::scroll_top_line() const { return shared_->top_line; }
Pixels TextEditor::scroll_x() const { return shared_->scroll_x; }

void TextEditor::set_text(std::string_view text, gui::Context<TextEditor>& cx) {
  // Taken before the change, so that after_edit() can tell whether the text differs.
  uint64_t before = state().version();
  shared_->state.set_text(text);
  // The old position may not exist in the new text. after_edit() then asks for the caret to be
  // shown, which may scroll again.
  shared_->top_line = 0;
  shared_->top_offset = px(0);
  shared_->scroll_x = px(0);
  after_edit(before, cx);
}
void TextEditor::set_placeholder(gui::SharedString p, gui::Context<TextEditor>& cx) {
  shared_->options.placeholder = std::move(p);
  cx.notify();
}
void TextEditor::set_disabled(bool d, gui::Context<TextEditor>& cx) {
  shared_->options.disabled = d;
  cx.notify();
}
void TextEditor::set_read_only(bool r, gui::Context<TextEditor>& cx) {
  shared_->options.read_only = r;
  // The edit state has its own flag, so setting the option alone would not reach it.
  shared_->state.set_read_only(r);
  cx.notify();
}
void TextEditor::set_masked(bool m, gui::Context<TextEditor>& cx) {
  // Copying and text queries read the flag directly, but the word motions capture it in render(),
  // so they follow only with the redraw asked for here.
  shared_->options.masked = m;
  cx.notify();
}
void TextEditor::set_soft_wrap(bool w, gui::Context<TextEditor>& cx) {
  shared_->options.soft_wrap = w;
  // The offset was measured over the rows of the old wrapping and may exceed the top line's new
  // height.
  shared_->top_offset = px(0);
  shared_->autoscroll = true;
  cx.notify();
}
void TextEditor::set_highlights(std::vector<HighlightRun> runs, gui::Context<TextEditor>& cx) {
  // Painting searches the runs in order and stops at the first that starts beyond the line, so
  // they must be sorted. The search itself goes by end, which also has to rise from run to run.
  std::sort(runs.begin(), runs.end(), [](const HighlightRun& a, const HighlightRun& b) { return a.start < b.start; });
  shared_->highlights = std::move(runs);
  cx.notify();
}
void TextEditor::set_text_size(std::optional<Pixels> font_size, std::optional<Pixels> line_height, gui::Context<TextEditor>& cx) {
  // Passing nullopt returns to the size taken from the theme and the preset.
  shared_->options.font_size = font_size;
  shared_->options.line_height = line_height;
  shared_->autoscroll = true;
  cx.notify();
}
void TextEditor::set_line_numbers(bool on, gui::Context<TextEditor>& cx) {
  shared_->options.line_numbers = on;
  cx.notify();
}
void TextEditor::set_font_weight(gui::FontWeight weight, gui::Context<TextEditor>& cx) {
  shared_->options.font_weight = weight;
  cx.notify();
}
void TextEditor::set_height(std::optional<Pixels> height, gui::Context<TextEditor>& cx) {
  // Only the single-line layout uses this; text areas size themselves by rows.
  shared_->options.height = height;
  cx.notify();
}
void TextEditor::select(std::size_t anchor, std::size_t head, gui::Context<TextEditor>& cx) {
  edit(cx, [&](EditState& s) { s.select(anchor, head); });
}
void TextEditor::scroll_to_line(std::size_t line, gui::Context<TextEditor>& cx) {
  // Lines count from 0, and a number past the end goes to the last line. No caret reveal is
  // requested, so the view stays here even with the caret elsewhere.
  shared_->top_line = std::min(line, state().rope().line_count() - 1);
  shared_->top_offset = px(0);
  shared_->clamp_bottom();
  cx.notify();
}

// The common end of a change to the text or the selection: before is the version from ahead of it.
// Moving the caret leaves the version alone and sends no Change event, but still scrolls and
// redraws.
void TextEditor::after_edit(uint64_t before, gui::Context<TextEditor>& cx) {
  shared_->autoscroll = true;
  shared_->goal_x.reset();
  if (state().version() != before) cx.emit(EditorEvent{EditorEvent::Kind::Change});
  // On Linux whatever is selected is the primary selection.
  if (!selecting_) publish_primary(cx.app());
  cx.notify();
}

void TextEditor::publish_primary(gui::App& cx) {
  // An empty selection leaves the earlier primary selection in place, and a masked text is not
  // published.
  if (shared_->options.masked || state().selection().empty()) return;
  cx.platform().write_to_primary(state().selected_text());
}

void TextEditor::copy(gui::App& cx, bool cut, gui::Context<TextEditor>* ecx) {
  // A masked field never gives its text away.
  if (shared_->options.masked || state().selection().empty()) return;
  cx.platform().write_to_clipboard(state().selected_text());
  // The text is on the clipboard before the selection is replaced with nothing. Plain copying
  // passes a null ecx and never gets here.
  if (cut && ecx) edit(*ecx, [](EditState& s) { s.insert("", EditKind::Other); });
}

void TextEditor::paste(gui::Context<TextEditor>& cx, bool primary) {
  auto text = primary ? cx.app().platform().read_from_primary() : cx.app().platform().read_from_clipboard();
  if (!text || text->empty()) return;
  edit(cx, [&](EditState& s) {
    // Ends the current group, so that undoing the paste does not also take back the typing before
    // it.
    s.break_undo_group();
    s.insert(*text, EditKind::Other);
  });
}

// Chooses between a line break and an Enter event. With newline_on_enter set, Enter breaks the
// line and Shift+Enter sends the event; without it they swap. The secondary form and single-line
// fields send the event either way.
void TextEditor::enter(bool secondary, bool shift, gui::Context<TextEditor>& cx) {
  const auto& o = shared_->options;
  bool newline = o.multiline && !secondary && (o.newline_on_enter != shift);
  if (newline) {
    edit(cx, [](EditState& s) { s.insert("\n", EditKind::Other); });
    return;
  }
  cx.emit(EditorEvent{EditorEvent::Kind::Enter, secondary});
}

// Moves by shown rows, crossing into other lines as needed; page motion uses the same path with a
// larger count. It calls neither edit() nor after_edit(), since the latter would clear the goal x
// that must outlast the move.
void TextEditor::move_vertically(int rows, bool extend, gui::Context<TextEditor>& cx) {
  Shared& s = *shared_;
  EditState& st = s.state;
  const Rope& rope = st.rope();
  // With a single row, up means the start of the text and down the end.
  if (!s.options.multiline) {
    st.move_to(rows < 0 ? 0 : rope.size(), extend);
    s.autoscroll = true;
    cx.notify();
    return;
  }
  auto p = rope.point_for_offset(st.selection().head);
  auto shape = s.shape(p.line);
  std::size_t ix = Shared::to_display(*shape, p.column);
  std::size_t r = Shared::row_in_line(*shape, ix);
  std::size_t from, to;
  Pixels x0;
  Shared::row_span(*shape, r, from, to, x0);
  // The first vertical step takes the caret's x within its row; later ones reuse it, even if a
  // short row held the caret further left.
  Pixels goal = s.goal_x ? *s.goal_x : (shape->layout ? shape->layout->x_for_index(ix) : px(0)) - x0;
  std::size_t line = p.line;
  // Signed, because it counts from this line's first row and goes negative above it.
  long target = long(r) + rows;
  bool hit_edge = false;
  // From row 0, one step up gives -1; if the line above has three rows, adding 3 gives 2, its last
  // row.
  while (target < 0) {
    if (line == 0) { target = 0; hit_edge = true; break; }
    --line;
    shape = s.shape(line);
    target += long(shape->wraps.size() + 1);
  }
  // From the last of three rows, one step down gives 3; taking off 3 leaves row 0 of the next
  // line.
  while (target > long(shape->wraps.size())) {
    if (line + 1 >= rope.line_count()) { target = long(shape->wraps.size()); hit_edge = true; break; }
    target -= long(shape->wraps.size() + 1);
    ++line;
    shape = s.shape(line);
  }
  std::size_t offset;
  // Only a caret already in the first row goes on to the start of the text. A page up from further
  // down stops in the first row at the goal x; the branch below does the same at the end.
  if (hit_edge && rows < 0 && line == 0 && target == 0 && r == 0 && p.line == 0) {
    offset = 0;
  } else if (hit_edge && rows > 0 && line + 1 >= rope.line_count() && p.line == line && std::size_t(target) == r) {
    offset = rope.size();
  } else {
    Shared::row_span(*shape, std::size_t(target), from, to, x0);
    std::size_t dix = shape->layout ? shape->layout->closest_index_for_x(goal + x0) : 0;
    dix = std::clamp(dix, from, to);
    // The end of a wrapped row counts as the start of the next, so step back to stay in the target
    // row. One byte back may land inside a character, which is why the offset goes through
    // rope.clip() before it is used.
    if (dix == to && std::size_t(target) < shape->wraps.size() && dix > from) dix = to - 1;
    offset = rope.line_start(line) + Shared::to_buffer(*shape, dix);
  }
  st.move_to(rope.clip(offset), extend);
  s.autoscroll = true;
  s.goal_x = goal;
  cx.notify();
}

// Places the caret or starts a selection by click count: one click places it, or extends with
// Shift, two take a word, and three or more a line.
void TextEditor::on_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<TextEditor>& cx) {
  if (shared_->options.disabled) return;
  w.focus(focus_);
  std::size_t at = shared_->offset_at(e.position);
  EditState& st = shared_->state;
  // Typing after a click starts a new undo step.
  st.break_undo_group();
  click_count_ = e.click_count;
  if (e.button == gui::MouseButton::Middle) {
    // The primary selection is pasted where the pointer is, not at the old caret. No drag begins,
    // as the return comes before selecting_ is set.
    st.move_to(at, false);
    paste(cx, true);
    return;
  }
  if (e.click_count >= 3) {
    auto r = st.line_at(at);
    st.select(r.start, r.end);
  } else if (e.click_count == 2) {
    auto r = st.word_at(at);
    st.select(r.start, r.end);
  } else {
    st.move_to(at, e.modifiers.shift);
  }
  // Turns on drag handling and holds back the primary selection until the button is released.
  selecting_ = true;
  shared_->autoscroll = true;
  cx.notify();
}

void TextEditor::on_mouse_drag(Point<Pixels> at, gui::Context<TextEditor>& cx) {
  if (!selecting_) return;
  EditState& st = shared_->state;
  std::size_t o = shared_->offset_at(at);
  if (click_count_ == 2) {
    // Word-wise: the selection grows by whole words from the first one.
    auto w = st.word_at(o);
    // Keeps the far end fixed and moves the near one. With 4 to 7 selected, a drag onto the word 0
    // to 3 selects from 7 to 0, and one onto the word 8 to 11 selects from 4 to 11.
    Selection s = st.selection();
    std::size_t a = s.start(), b = s.end();
    if (o < a) st.select(b, w.start); else st.select(a, std::max(w.end, b));
  } else if (click_count_ < 2) {
    // After three or more clicks neither branch runs, so the selected line stays as it is.
    st.move_to(o, true);
  }
  shared_->autoscroll = true;
  cx.notify();
}

// Builds the element for one frame: frame and size first, then the callbacks and actions unless
// disabled, and last a canvas whose two callbacks lay out and paint the text. The canvas callbacks
// run after this returns, so they capture values and shared pointers, not locals by reference.
gui::AnyElement TextEditor::render(gui::Window& w, gui::Context<TextEditor>& cx) {
  const Theme& th = theme(cx.app());
  Shared& s = *shared_;
  const EditorOptions& o = s.options;
  auto self = cx.weak_entity();
  // Made once and kept, so the platform sees the same handler from frame to frame.
  if (!handler_) handler_ = std::make_shared<Handler>(self, cx.app(), shared_);
  // Read from the theme on every render, so that a new scale reaches a field made before it.
  SizeMetrics m = metrics_for(o.size, th);
  Pixels font_size = o.font_size.value_or(o.code ? th.mono_font_size : m.font_size);
  // A 14 px font gives 19.6 and is rounded to 20; whole pixels keep stacked rows evenly spaced.
  Pixels line_height = o.line_height.value_or((font_size * (o.code ? 1.5f : 1.4f)).round());
  Pixels pad_y = o.multiline ? th.px(6) : px(0);
  if (o.code) pad_y = px(0);

  bool focused = !o.disabled && focus_.is_focused(w);

  auto d = gui::div();
  d.id(gui::SharedString(std::string("text-editor-") + std::to_string(cx.entity_id())))
      .flex()
      .relative_()
      .overflow_hidden()
      .text_size(font_size)
      .font_family(o.code ? th.mono_font_family : th.font_family)
      .text_color(th.foreground)
      .cursor_text();
  if (!o.code && !o.frameless) {
    d.rounded(th.corner()).border_1().border_color(focused ? th.ring : th.control_border()).bg(th.background);
    d.px_(m.pad_x);
  }
  if (!o.multiline) {
    d.h(o.height.value_or(m.height)).items_center().w_full();
  } else if (o.max_rows > 0) {
    // Uses the count from the last prepaint, since the rows cannot be counted before the width is
    // known. shown_rows records what was granted, for prepaint to compare.
    std::size_t rows = std::clamp(s.wanted_rows, o.min_rows, o.max_rows);
    s.shown_rows = rows;
    d.w_full().h(line_height * float(rows) + pad_y * 2).py(pad_y);
  } else {
    d.size_full();
  }
  // A disabled editor gets no focus tracking, mouse callbacks or actions at all, so the whole
  // block below is left out.
  if (o.disabled) {
    d.opacity(0.5f).cursor_default();
  } else {
    // The key bindings match on these words: "Input" enables the common ones and "code" the Tab
    // key.
    d.key_context(o.code ? "Input multiline code" : o.multiline ? "Input multiline" : "Input").track_focus(focus_);
    d.on_focus([self](gui::Window&, gui::App& app) {
      self.update(app, [](TextEditor&, gui::Context<TextEditor>& c) {
        c.emit(EditorEvent{EditorEvent::Kind::Focus});
        c.notify();
      });
    });
    d.on_blur([self](gui::Window&, gui::App& app) {
      self.update(app, [](TextEditor& me, gui::Context<TextEditor>& c) {
        // Leaving the field ends any composition, closes the undo group and drops an unfinished
        // drag, so none of them resumes on return.
        me.shared_->state.unmark();
        me.shared_->state.break_undo_group();
        me.selecting_ = false;
        c.emit(EditorEvent{EditorEvent::Kind::Blur});
        c.notify();
      });
    });
    auto mouse_down = [self](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
      self.update(app, [&](TextEditor& me, gui::Context<TextEditor>& c) { me.on_mouse_down(e, w, c); });
    };
    d.on_mouse_down(gui::MouseButton::Left, mouse_down);
    d.on_mouse_down(gui::MouseButton::Middle, mouse_down);
    d.on_mouse_move([self](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
      if (e.pressed_button != gui::MouseButton::Left) return;
      self.update(app, [&](TextEditor& me, gui::Context<TextEditor>& c) { me.on_mouse_drag(e.position, c); });
    });
    d.on_mouse_up(gui::MouseButton::Left, [self](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
      self.update(app, [&](TextEditor& me, gui::Context<TextEditor>&) {
        me.selecting_ = false;
        me.publish_primary(app);
      });
    });
    d.on_scroll_wheel([self](const gui::ScrollWheelEvent& e, gui::Window& w, gui::App& app) {
      self.update(app, [&](TextEditor& me, gui::Context<TextEditor>& c) {
        Shared& sh = *me.shared_;
        auto delta = w.wheel_scroll_pixels(e.delta);
        if (sh.options.multiline) sh.scroll_by(-delta.y);
        // Unwrapped text also scrolls sideways, and Shift turns the vertical wheel into that
        // movement. The position never goes left of the line's start.
        if (!sh.wrapping()) sh.scroll_x = gui::max(px(0), sh.scroll_x - (e.modifiers.shift ? delta.y : delta.x));
        c.notify();
      });
    });

    using namespace input;
    // Wraps a change that needs only the edit state, so that it runs through edit(). The motion is
    // captured by value because the callback outlives this call.
    auto simple = [&](auto motion) {
      return [motion](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.edit(c, motion); };
    };
    bind<Cut>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.copy(c.app(), true, &c); });
    bind<Copy>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.copy(c.app(), false, nullptr); });
    bind<Paste>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.paste(c, false); });
    bind<Undo>(d, self, simple([](EditState& s) { s.undo(); }));
    bind<Redo>(d, self, simple([](EditState& s) { s.redo(); }));
    bind<SelectAll>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) {
      me.edit(c, [](EditState& s) { s.select_all(); });
      me.publish_primary(c.app());
    });
    bind<MoveLeft>(d, self, simple([](EditState& s) { s.move_left(false); }));
    bind<MoveRight>(d, self, simple([](EditState& s) { s.move_right(false); }));
    bind<SelectLeft>(d, self, simple([](EditState& s) { s.move_left(true); }));
    bind<SelectRight>(d, self, simple([](EditState& s) { s.move_right(true); }));
    // A masked field hides where its words are: word motion goes to the ends.
    bool masked = o.masked;
    bind<MoveWordLeft>(d, self, simple([masked](EditState& s) { masked ? s.move_line_start(false) : s.move_word_left(false); }));
    bind<MoveWordRight>(d, self, simple([masked](EditState& s) { masked ? s.move_line_end(false) : s.move_word_right(false); }));
    bind<SelectWordLeft>(d, self, simple([masked](EditState& s) { masked ? s.move_line_start(true) : s.move_word_left(true); }));
    bind<SelectWordRight>(d, self, simple([masked](EditState& s) { masked ? s.move_line_end(true) : s.move_word_right(true); }));
    bind<MoveLineStart>(d, self, simple([](EditState& s) { s.move_line_start(false); }));
    bind<MoveLineEnd>(d, self, simple([](EditState& s) { s.move_line_end(false); }));
    bind<SelectLineStart>(d, self, simple([](EditState& s) { s.move_line_start(true); }));
    bind<SelectLineEnd>(d, self, simple([](EditState& s) { s.move_line_end(true); }));
    bind<MoveDocStart>(d, self, simple([](EditState& s) { s.move_to(0, false); }));
    bind<MoveDocEnd>(d, self, simple([](EditState& s) { s.move_to(s.rope().size(), false); }));
    bind<SelectDocStart>(d, self, simple([](EditState& s) { s.move_to(0, true); }));
    bind<SelectDocEnd>(d, self, simple([](EditState& s) { s.move_to(s.rope().size(), true); }));
    bind<MoveUp>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.move_vertically(-1, false, c); });
    bind<MoveDown>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.move_vertically(1, false, c); });
    bind<SelectUp>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.move_vertically(-1, true, c); });
    bind<SelectDown>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.move_vertically(1, true, c); });
    // One row less than fits, so a row of context remains: a 100 px view with 20 px rows moves by
    // 4. In a very low view it still moves by 1.
    auto page = [](TextEditor& me) {
      Pixels h = me.shared_->view_height();
      return std::max(1, int(h / me.shared_->line_height) - 1);
    };
    bind<PageUp>(d, self, [page](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.move_vertically(-page(me), false, c); });
    bind<PageDown>(d, self, [page](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.move_vertically(page(me), false, c); });
    bind<Backspace>(d, self, simple([](EditState& s) { s.backspace(); }));
    bind<Delete>(d, self, simple([](EditState& s) { s.delete_forward(); }));
    bind<DeleteWordBackward>(d, self, simple([masked](EditState& s) { masked ? (void)s.delete_to_line_start() : (void)s.delete_word_backward(); }));
    bind<DeleteWordForward>(d, self, simple([masked](EditState& s) {
      // As with word motion, deletion in a masked field does not stop at word ends: everything
      // from the caret on is selected, then deleted.
      if (masked) s.select(s.selection().head, s.rope().size());
      masked ? (void)s.delete_forward() : (void)s.delete_word_forward();
    }));
    bind<DeleteToLineStart>(d, self, simple([](EditState& s) { s.delete_to_line_start(); }));
    bind<Enter>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.enter(false, false, c); });
    bind<SecondaryEnter>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.enter(true, false, c); });
    bind<Newline>(d, self, [](TextEditor& me, gui::Window&, gui::Context<TextEditor>& c) { me.enter(false, true, c); });
    // Inserts four spaces wherever the caret stands, not up to the next tab stop. Without this
    // action Tab is left to the focus order.
    if (o.code)
      bind<Tab>(d, self, simple([](EditState& s) { s.insert("    ", EditKind::Other); }));
  }

  // The text itself: rows laid out for the visible part only, in prepaint; painted after.
  auto sh = shared_;
  bool show_numbers = o.code && o.line_numbers;
  gui::Hsla fg = th.foreground, sel_color = th.selection, caret = th.caret, placeholder = th.placeholder;
  gui::Hsla number_color = th.line_number, number_active = th.line_number_active;
  gui::SharedString family = o.code ? th.mono_font_family : th.font_family;
  std::shared_ptr<gui::PlatformInputHandler> handler = handler_;
  gui::FocusId focus_id = focus_.id();
  // Written by prepaint and read by paint of the same frame; shared because the two callbacks are
  // separate objects.
  auto gutter_width = std::make_shared<Pixels>();

  gui::FontWeight weight = o.font_weight;
  Pixels gutter_pad = th.px(24);
  s.caret_room = th.px(2);
  // Brings the shared geometry up to date and builds the row list. The order is fixed: font and
  // sizes, then bounds, wrap width, row count, caret reveal and rows, since each step reads the
  // results of those before it.
  auto prepaint = [sh, font_size, line_height, family, weight, show_numbers, gutter_width, gutter_pad](Bounds<Pixels> b, gui::Window& w, gui::App& app) {
    Shared& s = *sh;
    // New metrics (the theme's scale changed) keep the caret in view, as new caller sizes do.
    if (s.text && (s.font_size != font_size || s.line_height != line_height)) s.autoscroll = true;
    s.text = &app.text_system();
    s.font = s.text->resolve_font(gui::Font{family, weight});
    s.font_size = font_size;
    s.line_height = line_height;
    Pixels gutter;
    if (show_numbers) {
      // The gutter is as wide as the last line's number, drawn as zeros, with room for at least
      // two digits. It therefore keeps its width from 1 to 99 lines and grows at 100.
      std::size_t digits = std::to_string(s.state.rope().line_count()).size();
      gui::SharedString zeros(std::string(std::max<std::size_t>(digits, 2), '0'));
      gui::FontRun run{zeros.size(), s.font};
      auto probe = s.text->shape_line(zeros, font_size, std::span<const gui::FontRun>(&run, 1));
      gutter = probe->width + gutter_pad;
    }
    *gutter_width = gutter;
    s.text_bounds = {{b.origin.x + gutter, b.origin.y}, {gui::max(px(0), b.size.width - gutter), b.size.height}};
    // Leaves the caret's room free, so a caret after the last character of a full row is not cut
    // off. Zero means no wrapping.
    Pixels new_wrap = s.options.multiline && s.options.soft_wrap ? s.text_bounds.size.width - s.caret_room : px(0);
    if (new_wrap != s.wrap_width) {
      s.wrap_width = new_wrap;
      // New wrapping moves the caret to another row, perhaps out of view.
      s.autoscroll = true;
    }
    if (s.options.multiline && s.options.max_rows > 0) {
      // Text areas grow with their text: count rows up to the maximum.
      std::size_t rows = 0;
      // Counting stops as soon as the maximum is passed, so a long text is not shaped in full only
      // to find that it is too long.
      for (std::size_t l = 0; l < s.state.rope().line_count() && rows <= s.options.max_rows; ++l) rows += s.rows_of(l);
      s.wanted_rows = std::max<std::size_t>(rows, 1);
      // The element already has its height for this frame, so a different row count needs another
      // one. Equal counts ask for nothing, which ends the cycle.
      if (std::clamp(s.wanted_rows, s.options.min_rows, s.options.max_rows) != s.shown_rows) w.refresh();
    }
    if (s.autoscroll) {
      s.reveal_caret();
      s.autoscroll = false;
    }
    // Needed without a caret reveal too: a taller view could otherwise leave a gap under the last
    // row.
    if (s.options.multiline) s.clamp_bottom();
    s.rows.clear();
    const Rope& rope = s.state.rope();
    if (!s.options.multiline) {
      Shared::Row r;
      r.shape = s.shape(0);
      // A single line is one row covering the whole layout, centred in the field's height.
      // Horizontal scrolling decides what is seen of it.
      r.to = r.shape->layout ? r.shape->layout->text.size() : 0;
      r.y = s.text_bounds.origin.y + (s.text_bounds.size.height - line_height) / 2;
      s.rows.push_back(std::move(r));
      return;
    }
    Pixels y = s.text_bounds.origin.y - s.top_offset;
    for (std::size_t l = s.top_line; l < rope.line_count() && y < s.text_bounds.bottom(); ++l) {
      auto shape = s.shape(l);
      std::size_t start = rope.line_start(l);
      // y advances in the loop header, so a row skipped above the view still takes up its height.
      // The break below leaves y at or past the bottom, which ends the outer loop as well.
      for (std::size_t r = 0; r <= shape->wraps.size(); ++r, y += line_height) {
        if (y + line_height <= s.text_bounds.origin.y) continue;
        if (y >= s.text_bounds.bottom()) break;
        Shared::Row row;
        row.line = l;
        row.line_start = start;
        Shared::row_span(*shape, r, row.from, row.to, row.x0);
        row.y = y;
        // Rows of one line share its shape, so a long wrapped line is shaped once for this list.
        row.shape = shape;
        s.rows.push_back(std::move(row));
      }
    }
  };

  Pixels number_gap = th.px(12), caret_width = th.px(1.5f), caret_inset = th.px(1), underline_gap = th.px(2);
  // Draws from the rows that prepaint left, back to front: placeholder, then for each row its
  // number, selection, text and composition underline, and the caret at the end.
  auto paint = [sh, fg, sel_color, caret, placeholder, number_color, number_active, handler, focus_id, focused,
                gutter_width, font_size, line_height, number_gap, caret_width, caret_inset, underline_gap](Bounds<Pixels> b, gui::Window& w, gui::App& app) {
    Shared& s = *sh;
    const Rope& rope = s.state.rope();
    // Only the focused editor offers its handler, so typed text cannot land in another one.
    if (focused) w.register_input_handler(focus_id, handler);
    // Clips to the canvas, gutter included, and must be matched by the pop at the end; an early
    // return in between would leave the mask in place.
    w.push_content_mask(b);
    Selection sel = s.state.selection();
    auto caret_line = rope.point_for_offset(sel.head).line;
    // Hidden as soon as there is text or a composition under way.
    if (rope.empty() && !s.options.placeholder.empty() && s.state.marked() == std::nullopt) {
      gui::FontRun run{s.options.placeholder.size(), s.font};
      auto pl = app.text_system().shape_line(s.options.placeholder, font_size, std::span<const gui::FontRun>(&run, 1));
      if (pl->width > s.text_bounds.size.width) {
        // Too long for the field: cut where an ellipsis still fits, so it reads as cut.
        static const gui::SharedString kEllipsis("\xE2\x80\xA6");
        gui::FontRun er{kEllipsis.size(), s.font};
        auto ell = app.text_system().shape_line(kEllipsis, font_size, std::span<const gui::FontRun>(&er, 1));
        std::string_view text = s.options.placeholder;
        std::size_t cut = pl->closest_index_for_x(s.text_bounds.size.width - ell->width);
        // Steps back until the prefix leaves room for the ellipsis and the cut is not on a UTF-8
        // continuation byte. If even the ellipsis is too wide, cut reaches 0 and it stands alone.
        while (cut > 0 && (pl->x_for_index(cut) > s.text_bounds.size.width - ell->width ||
                           (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80))
          --cut;
        gui::SharedString shown(std::string(text.substr(0, cut)) + "\xE2\x80\xA6");
        gui::FontRun sr{shown.size(), s.font};
        pl = app.text_system().shape_line(shown, font_size, std::span<const gui::FontRun>(&sr, 1));
      }
      Pixels y = s.rows.empty() ? s.text_bounds.origin.y : s.rows.front().y;
      w.paint_line({s.text_bounds.origin.x, y + (line_height - pl->ascent - pl->descent) / 2}, *pl, placeholder);
    }
    for (const Shared::Row& r : s.rows) {
      // Only the row that starts the line carries its number; wrapped continuations have none.
      if (*gutter_width > px(0) && r.from == 0) {
        gui::SharedString digits(std::to_string(r.line + 1));
        gui::FontRun run{digits.size(), s.font};
        auto num = app.text_system().shape_line(digits, font_size, std::span<const gui::FontRun>(&run, 1));
        Pixels x = s.text_bounds.origin.x - number_gap - num->width;
        w.paint_line({x, r.y + (line_height - num->ascent - num->descent) / 2}, *num, r.line == caret_line ? number_active : number_color);
      }
      if (!r.shape->layout) continue;
      const gui::LineLayout& lay = *r.shape->layout;
      // Add a layout x to this to get a window x; taking off r.x0 brings a wrapped row back to the
      // left edge.
      Pixels ox = s.text_bounds.origin.x - s.scroll_x - r.x0;
      Pixels text_y = r.y + (line_height - lay.ascent - lay.descent) / 2;
      auto x_of = [&](std::size_t ix) { return lay.x_for_index(ix); };
      // Selection.
      std::size_t line_end = r.line_start + r.shape->line.size();
      // Touching ends count here, so that an empty line inside the selection gets past this test.
      if (!sel.empty() && sel.start() <= line_end && sel.end() >= r.line_start) {
        std::size_t a = Shared::to_display(*r.shape, sel.start() > r.line_start ? sel.start() - r.line_start : 0);
        std::size_t z = Shared::to_display(*r.shape, std::min(sel.end(), line_end) - r.line_start);
        // The selection is cut to this row, as each wrapped row paints its own part.
        a = std::max(a, r.from);
        z = std::min(z, r.to);
        // The selection goes on past this line's break, and this is the line's last row. A strip
        // of 0.4 of the font size stands for the break: 5.6 px at 14 px, which is also what makes
        // a selected empty line visible.
        bool through_break = sel.end() > line_end && r.to == lay.text.size();
        if (a < z || (a <= z && through_break)) {
          Pixels x1 = ox + x_of(a), x2 = ox + x_of(z) + (through_break ? font_size * 0.4f : px(0));
          w.paint_quad({{x1, r.y}, {x2 - x1, line_height}}, {}, gui::Fill(sel_color), {}, gui::transparent());
        }
      }
      // Text, in highlight runs when there are any. A stretch is painted from where its first
      // character sits.
      auto stretch = [&](std::size_t from, std::size_t to, gui::Hsla color) {
        if (to > from) w.paint_line({ox + x_of(from), text_y}, lay, color, from, to);
      };
      // Colours would hint at the text behind the bullets, so a masked row is painted in one.
      if (s.highlights.empty() || s.options.masked) {
        stretch(r.from, r.to, fg);
      } else {
        // Runs are in buffer bytes; the row is in shown bytes.
        std::size_t pos = r.from;
        // Skips the runs that end at or before this line, by binary search instead of a walk from
        // the first run.
        auto it = std::lower_bound(s.highlights.begin(), s.highlights.end(), r.line_start,
                                   [](const HighlightRun& h, std::size_t v) { return h.end <= v; });
        for (; it != s.highlights.end() && it->start < line_end && pos < r.to; ++it) {
          std::size_t hs = Shared::to_display(*r.shape, std::max(it->start, r.line_start) - r.line_start);
          std::size_t he = Shared::to_display(*r.shape, std::min(it->end, line_end) - r.line_start);
          // A run may cover other rows of the line; clamped, it becomes empty there and paints
          // nothing.
          hs = std::clamp(hs, r.from, r.to);
          he = std::clamp(he, r.from, r.to);
          // The gap before a run takes the plain text colour.
          if (hs > pos) stretch(pos, hs, fg);
          // Starting from pos means that where two runs overlap, the earlier one keeps the shared
          // part and no text is painted twice.
          stretch(std::max(hs, pos), he, it->color);
          pos = std::max(pos, he);
        }
        // What follows the last run on this row.
        stretch(pos, r.to, fg);
      }
      // The composing text is underlined.
      if (auto mk = s.state.marked(); mk && mk->start <= line_end && mk->end >= r.line_start) {
        std::size_t a = std::max(r.from, Shared::to_display(*r.shape, std::max(mk->start, r.line_start) - r.line_start));
        std::size_t z = std::min(r.to, Shared::to_display(*r.shape, std::min(mk->end, line_end) - r.line_start));
        if (z > a)
          w.paint_underline({ox + x_of(a), text_y + lay.ascent + underline_gap}, x_of(z) - x_of(a), gui::UnderlineStyle{px(1), fg, false}, fg);
      }
    }
    // The caret.
    if (focused) {
      // No rectangle means that the caret is scrolled out of view; then neither it nor the
      // input-method position is updated.
      if (auto cb = s.bounds_of_offset(sel.head)) {
        w.paint_quad({{cb->origin.x, cb->origin.y + caret_inset}, {caret_width, line_height - caret_inset * 2}}, {}, gui::Fill(caret), {}, gui::transparent());
        w.platform_window().update_ime_position(*cb);
      }
    }
    w.pop_content_mask();
  };
  d.child(gui::canvas(prepaint, paint).size_full());
  return d;
}

// ---------------------------------------------------------------- key bindings

void init_text_input(gui::App& cx) {
  using namespace input;
  // Every action bound below is registered here first; some carry a description. The callbacks
  // themselves are attached per editor in render(), so this part holds no editor state.
  auto& reg = cx.actions();
  reg.add<Cut>("Cut the selection to the clipboard");
  reg.add<Copy>("Copy the selection to the clipboard");
  reg.add<Paste>("Paste the clipboard");
  reg.add<Undo>("Undo the last edit");
  reg.add<Redo>("Redo the last undone edit");
  reg.add<SelectAll>("Select all text");
  reg.add<MoveLeft>(); reg.add<MoveRight>(); reg.add<MoveUp>(); reg.add<MoveDown>();
  reg.add<SelectLeft>(); reg.add<SelectRight>(); reg.add<SelectUp>(); reg.add<SelectDown>();
  reg.add<MoveWordLeft>(); reg.add<MoveWordRight>(); reg.add<SelectWordLeft>(); reg.add<SelectWordRight>();
  reg.add<MoveLineStart>(); reg.add<MoveLineEnd>(); reg.add<SelectLineStart>(); reg.add<SelectLineEnd>();
  reg.add<MoveDocStart>(); reg.add<MoveDocEnd>(); reg.add<SelectDocStart>(); reg.add<SelectDocEnd>();
  reg.add<PageUp>(); reg.add<PageDown>();
  reg.add<Backspace>(); reg.add<Delete>(); reg.add<DeleteWordBackward>(); reg.add<DeleteWordForward>();
  reg.add<DeleteToLineStart>(); reg.add<Enter>(); reg.add<SecondaryEnter>(); reg.add<Newline>(); reg.add<Tab>();

  std::vector<gui::KeyBinding> b;
  // Collects one binding, active in the "Input" context unless told otherwise. A key string that
  // create() turns down is skipped, and the remaining bindings are still installed.
  auto add = [&](std::string_view keys, std::unique_ptr<gui::Action> a, std::string_view context = "Input") {
    auto kb = gui::KeyBinding::create(keys, std::move(a), context);
    if (kb) b.push_back(std::move(kb.value()));
  };
  add("ctrl-x", std::make_unique<Cut>());
  add("shift-delete", std::make_unique<Cut>());
  add("ctrl-c", std::make_unique<Copy>());
  add("ctrl-insert", std::make_unique<Copy>());
  add("ctrl-v", std::make_unique<Paste>());
  add("shift-insert", std::make_unique<Paste>());
  add("ctrl-z", std::make_unique<Undo>());
  add("ctrl-shift-z", std::make_unique<Redo>());
  add("ctrl-y", std::make_unique<Redo>());
  add("ctrl-a", std::make_unique<SelectAll>());
  add("left", std::make_unique<MoveLeft>());
  add("right", std::make_unique<MoveRight>());
  add("up", std::make_unique<MoveUp>());
  add("down", std::make_unique<MoveDown>());
  add("shift-left", std::make_unique<SelectLeft>());
  add("shift-right", std::make_unique<SelectRight>());
  add("shift-up", std::make_unique<SelectUp>());
  add("shift-down", std::make_unique<SelectDown>());
  add("ctrl-left", std::make_unique<MoveWordLeft>());
  add("ctrl-right", std::make_unique<MoveWordRight>());
  add("ctrl-shift-left", std::make_unique<SelectWordLeft>());
  add("ctrl-shift-right", std::make_unique<SelectWordRight>());
  add("home", std::make_unique<MoveLineStart>());
  add("end", std::make_unique<MoveLineEnd>());
  add("shift-home", std::make_unique<SelectLineStart>());
  add("shift-end", std::make_unique<SelectLineEnd>());
  add("ctrl-home", std::make_unique<MoveDocStart>());
  add("ctrl-end", std::make_unique<MoveDocEnd>());
  add("ctrl-shift-home", std::make_unique<SelectDocStart>());
  add("ctrl-shift-end", std::make_unique<SelectDocEnd>());
  add("pageup", std::make_unique<PageUp>());
  add("pagedown", std::make_unique<PageDown>());
  add("backspace", std::make_unique<Backspace>());
  // Shift held over from typing capitals does not change what the key does.
  add("shift-backspace", std::make_unique<Backspace>());
  add("delete", std::make_unique<Delete>());
  add("ctrl-backspace", std::make_unique<DeleteWordBackward>());
  add("ctrl-delete", std::make_unique<DeleteWordForward>());
  add("ctrl-u", std::make_unique<DeleteToLineStart>());
  add("enter", std::make_unique<Enter>());
  add("ctrl-enter", std::make_unique<SecondaryEnter>());
  // Goes to enter() with shift set, so it does the opposite of plain Enter in a multi-line editor.
  add("shift-enter", std::make_unique<Newline>());
  // Only the code editor takes Tab; elsewhere it moves the focus.
  add("tab", std::make_unique<Tab>(), "Input && code");
  // Installed in one call, after the whole list is built.
  cx.bind_keys(std::move(b));
}

}  // namespace kit
