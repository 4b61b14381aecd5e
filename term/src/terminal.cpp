/*
 * Implements the public Terminal as a thin layer over TerminalImpl, together with character
 * widths, cell lookups, UTF-8 output and a self-check. Readers address lines with 0 as the top of
 * the screen and negative numbers for the scrollback, and display_offset says how far the view is
 * moved up into it. Changes to the view or the selection mark damage, which take_damage() hands to
 * the renderer and clears. A caller therefore feeds bytes, takes the damage and then reads the
 * rows it names.
 */
#include "terminal_impl.h"

namespace term {

namespace detail {

namespace {
int width_from_tables(char32_t c) {
  int w = utf8proc_charwidth(utf8proc_int32_t(c));
  if (w == 0) {
    // Unassigned and private-use characters take one column; marks and format characters none.
    auto cat = utf8proc_category(utf8proc_int32_t(c));
    if (cat == UTF8PROC_CATEGORY_CN || cat == UTF8PROC_CATEGORY_CO) return 1;
  }
  return w > 2 ? 2 : w;
}
}  // namespace

// The cache holds width + 1, so a width of 0 is stored as 1 and no computed entry is ever 0.
// Relaxed order is enough: threads that race here store the same value, and no other data depends
// on it.
int char_width_lookup(char32_t c) {
  if (c >= kWidthCached) return width_from_tables(c);
  int8_t v = int8_t(width_from_tables(c) + 1);
  width_cache[c].store(v, std::memory_order_relaxed);
  return v - 1;
}

}  // namespace detail

std::u32string_view Row::zerowidth(size_t col) const {
  // Cell::extra is an index into extras_ counted from 1, with 0 for none. A column past the row's
  // end is answered as a cell without extras.
  if (col >= cells_.size() || cells_[col].extra == 0) return {};
  return extras_[cells_[col].extra - 1].zerowidth;
}
const Hyperlink* Row::hyperlink(size_t col) const {
  if (col >= cells_.size() || cells_[col].extra == 0) return nullptr;
  // The extras entry keeps ownership, so the pointer must not outlive it.
  return extras_[cells_[col].extra - 1].hyperlink.get();
}
std::optional<Color> Row::underline_color(size_t col) const {
  if (col >= cells_.size() || cells_[col].extra == 0) return std::nullopt;
  return extras_[cells_[col].extra - 1].underline_color;
}

bool SelectionRange::contains(Point p) const {
  if (p.line < start.line || p.line > end.line) return false;
  if (is_block) return p.column >= start.column && p.column <= end.column;
  if (p.line == start.line && p.column < start.column) return false;
  if (p.line == end.line && p.column > end.column) return false;
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xc0 | (c >> 6));
    out += char(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    // The lead byte takes the top bits and each following byte six more: U+20AC becomes e2 82 ac.
    out += char(0xe0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3f));
    out += char(0x80 | (c & 0x3f));
  } else {
    out += char(0xf0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3f));
    out += char(0x80 | ((c >> 6) & 0x3f));
    out += char(0x80 | (c & 0x3f));
  }
}

// Returns a description of the first broken rule, or an empty string when all hold. Both grids are
// walked with their scrollback, then the cursor, margins and buffers are compared with the active
// grid.
std::string TerminalImpl::check() const {
  for (const Grid* g : {&main, &alt}) {
    if (g->lines() != main.lines() || g->cols() != main.cols()) return "grid sizes differ";
    Row unpacked;
    const size_t history = g->history();
    for (size_t i = 0; i < history + g->lines(); ++i) {
      const Row* rp = &unpacked;
      if (i < history) {
        if (g->scrollback().stored_cells(i) > g->cols()) return "scrollback line " + std::to_string(i) + " too long";
        g->scrollback().unpack(i, unpacked, g->cols());
      } else {
        rp = &g->screen(i - history);
      }
      const Row& r = *rp;
      if (r.cells_.size() != g->cols()) return "row " + std::to_string(i) + " has a wrong width";
      for (size_t x = 0; x < r.cells_.size(); ++x) {
        const Cell& c = r.cells_[x];
        if (c.extra > r.extras_.size()) return "cell extra out of range";
        // The pair is tested from both sides, so neither half of a wide character can stand alone
        // or be split over two rows.
        if ((c.flags & kWideChar) && (x + 1 >= r.cells_.size() || !(r.cells_[x + 1].flags & kWideCharSpacer)))
          return "wide character without spacer at row " + std::to_string(i) + " col " + std::to_string(x);
        if ((c.flags & kWideCharSpacer) && (x == 0 || !(r.cells_[x - 1].flags & kWideChar)))
          return "spacer without wide character at row " + std::to_string(i) + " col " + std::to_string(x);
        // Cells from used() on must equal the default blank.
        if (x >= r.cells_.used() && !detail::RowCells::default_blank(c))
          return "cell past those in use not blank at row " + std::to_string(i) + " col " + std::to_string(x);
      }
    }
    if (g->history() > g->max_history()) return "history over its limit";
  }
  if (cur.x >= cols() || cur.y >= lines()) return "cursor outside the grid";
  if (left > right || right >= cols()) return "margins outside the grid";
  if (top > bottom || bottom >= lines()) return "bad scroll region";
  if (display_offset > grid->history()) return "display offset beyond history";
  if (tabs.size() != cols()) return "tab stops sized wrongly";
  if (dirty.size() != lines()) return "damage sized wrongly";
  if (sync_buffer.size() > kSyncBufferMax) return "sync buffer over its limit";
  return {};
}

// ---- Terminal ----

Terminal::Terminal(size_t columns, size_t lines, Settings settings, std::shared_ptr<Listener> listener)
    : impl_(std::make_unique<TerminalImpl>(columns, lines, std::move(settings), std::move(listener))) {}
// Defaulted here because destroying the implementation needs the complete TerminalImpl, which
// terminal_impl.h provides.
Terminal::~Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

void Terminal::feed(std::string_view bytes) { impl_->feed(bytes); }
bool Terminal::sync_pending() const { return impl_->sync; }
void Terminal::end_sync() { impl_->end_sync(); }
void Terminal::resize(size_t columns, size_t lines) { impl_->resize(columns, lines); }
size_t Terminal::columns() const { return impl_->cols(); }
size_t Terminal::screen_lines() const { return impl_->lines(); }
size_t Terminal::history_size() const { return impl_->grid->history(); }
size_t Terminal::display_offset() const { return impl_->display_offset; }

// Returns whether the view moved. The offset is cut to the scrollback's length, and an unchanged
// one causes no damage.
bool Terminal::set_display_offset(size_t offset) {
  offset = std::min(offset, impl_->grid->history());
  if (offset == impl_->display_offset) return false;
  impl_->display_offset = offset;
  impl_->damage_all();
  return true;
}
bool Terminal::scroll_display(long delta) {
  // The sum is signed so that scrolling past the bottom stops at 0: offset 3 with delta -5 gives
  // -2, then 0.
  long next = long(impl_->display_offset) + delta;
  return set_display_offset(size_t(std::max(0L, next)));
}
bool Terminal::scroll_to_bottom() { return set_display_offset(0); }

const Row& Terminal::line(int line) const {
  // Out-of-range lines are clamped so that a stale coordinate never reads outside the grid.
  long l = std::clamp<long>(line, -long(impl_->grid->history()), long(impl_->lines()) - 1);
  return impl_->grid->line(l);
}
const Row& Terminal::viewport_row(size_t row) const {
  // With an offset of 5, viewport row 0 is line -5 and row 5 is the top of the screen.
  return line(int(std::min(row, impl_->lines() - 1)) - int(impl_->display_offset));
}

Point Terminal::cursor() const { return {int(impl_->cur.y), impl_->cur.x}; }
CursorStyle Terminal::cursor_style() const { return impl_->cursor_style; }
CursorShape Terminal::cursor_shape() const {
  return (impl_->mode & kShowCursor) ? impl_->cursor_style.shape : CursorShape::Hidden;
}
uint32_t Terminal::mode() const { return impl_->mode; }
uint8_t Terminal::kitty_flags() const {
  // Each screen has its own stack, and the last entry is in force.
  auto& st = impl_->grid == &impl_->alt ? impl_->kitty_alt : impl_->kitty_main;
  return st.empty() ? 0 : st.back();
}
const std::string& Terminal::title() const { return impl_->title; }
const std::array<std::optional<Rgb>, kColorCount>& Terminal::colors() const { return impl_->colors; }

void Terminal::start_selection(SelectionType type, Point point, Side side) {
  point.column = std::min(point.column, columns() - 1);
  Anchor a{impl_->absolute(point.line), point.column, side};
  // Both anchors start equal, so a simple selection is empty until update_selection() moves the
  // end, while a semantic or line selection already covers its word or line.
  impl_->selection = SelectionState{type, a, a};
  impl_->damage_all();
}
void Terminal::update_selection(Point point, Side side) {
  if (!impl_->selection) return;
  point.column = std::min(point.column, columns() - 1);
  impl_->selection->end = Anchor{impl_->absolute(point.line), point.column, side};
  impl_->damage_all();
}
void Terminal::clear_selection() {
  if (impl_->selection) impl_->damage_all();
  impl_->selection.reset();
}
bool Terminal::has_selection() const { return impl_->selection.has_value(); }
std::optional<SelectionRange> Terminal::selection_range() const { return impl_->selection_range(); }
std::string Terminal::selection_text() const { return impl_->selection_text(); }

// Reports what to redraw since the last call and resets the record, so a result that is dropped is
// lost. Rows are viewport rows: with an offset of 2, screen row 0 is reported as 2, and rows
// pushed below the view are left out. When full is set, rows stays empty.
Damage Terminal::take_damage() {
  Damage d;
  TerminalImpl& t = *impl_;
  if (t.full_damage || t.damage_offset != t.display_offset) {
    d.full = true;
  } else {
    for (size_t y = 0; y < t.dirty.size(); ++y) {
      if (!t.dirty[y]) continue;
      size_t row = y + t.display_offset;
      if (row < t.lines()) d.rows.push_back(row);
    }
  }
  // The cursor's row is always redrawn: it may have moved.
  if (!d.full && t.cur.y + t.display_offset < t.lines() &&
      std::find(d.rows.begin(), d.rows.end(), t.cur.y + t.display_offset) == d.rows.end())
    d.rows.push_back(t.cur.y + t.display_offset);
  std::fill(t.dirty.begin(), t.dirty.end(), 0);
  // Marks the cursor's present row for the next call, so that the row it leaves is redrawn even if
  // no text there changes.
  t.dirty[t.cur.y] = 1;
  t.full_damage = false;
  t.damage_offset = t.display_offset;
  return d;
}

std::string Terminal::check_consistency() const { return impl_->check(); }

}  // namespace term
