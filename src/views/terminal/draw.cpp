// The terminal view's element and grid drawing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "api/switch_timing.h"
#include "views/terminal/throughput_bench.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "theme/palette.h"
#include "views/terminal/rows.h"
#include "views/terminal/view.h"
#include "views/ui/common.h"

namespace views {

namespace {

// The terminal's font, then installed monospace ones: a fallback to a proportional face would
// space every cell by that face's widest letter.
constexpr std::string_view kFontFamilies[] = {"JetBrainsMono Nerd Font", "JetBrains Mono", "DejaVu Sans Mono", "monospace"};
// The family the rows are shaped in, chosen by the last measure on this thread.
thread_local gui::SharedString t_family(kFontFamilies[0]);

gui::SharedString monospace_family(gui::TextSystem& ts) {
  thread_local gui::TextSystem* checked = nullptr;
  thread_local gui::SharedString chosen(kFontFamilies[0]);
  if (checked == &ts) return chosen;
  checked = &ts;
  chosen = gui::SharedString(kFontFamilies[0]);
  for (std::string_view family : kFontFamilies) {
    gui::FontRun run{1, ts.resolve_font(gui::Font{gui::SharedString(family), gui::FontWeight::Normal, gui::FontStyle::Normal})};
    auto i = ts.shape_line("i", gui::px(16), std::span(&run, 1));
    auto m = ts.shape_line("m", gui::px(16), std::span(&run, 1));
    if (i && m && m->width.value > 0 && std::abs(i->width.value - m->width.value) < 0.01f) {
      chosen = gui::SharedString(family);
      break;
    }
  }
  return chosen;
}
enum PalIndex { kFg = 16, kBg, kCursor, kCursorAccent, kSelBg, kSelFg };

bool same(gui::Rgba a, gui::Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

gui::Rgba from_rgb(term::Rgb c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1}; }

struct Metrics {
  float cell_width, line_height;
  std::uint16_t cols, rows;
};

Metrics measure(gui::TextSystem& ts, float font_px, gui::Size<gui::Pixels> bounds) {
  const float zoom = ui::zoom();
  t_family = monospace_family(ts);
  gui::FontId font = ts.resolve_font(gui::Font{t_family, gui::FontWeight::Normal, gui::FontStyle::Normal});
  gui::FontRun run{1, font};
  auto m = ts.shape_line("m", gui::px(font_px), std::span(&run, 1));
  float cw = m && m->width.value > 0 ? m->width.value : 8 * zoom;
  auto fm = ts.metrics(font);
  float lh = std::round((fm.ascent + std::abs(fm.descent)) * font_px);
  if (lh <= 0) lh = std::round(font_px * 1.2f);
  float w = bounds.width.value, h = bounds.height.value;
  std::uint16_t cols = 2, rows = 1;
  if (cw > 0 && std::isfinite(w) && w > 0) cols = static_cast<std::uint16_t>(std::clamp(std::floor(w / cw), 0.f, 65535.f));
  cols = std::max<std::uint16_t>(cols, 2);
  if (lh > 0 && std::isfinite(h) && h > 0) rows = static_cast<std::uint16_t>(std::clamp(std::floor(h / lh), 0.f, 65535.f));
  rows = std::max<std::uint16_t>(rows, 1);
  if (std::isfinite(w) && cw > 0) cw = std::max(cw, w / cols);
  return {cw, lh, cols, rows};
}

struct RunStyle {
  gui::Rgba color;
  bool bold = false, italic = false, underline = false, strike = false;
  bool same_style(const RunStyle& o) const {
    return same(color, o.color) && bold == o.bold && italic == o.italic && underline == o.underline &&
           strike == o.strike;
  }
};

gui::StyledRun make_run(const RunStyle& s, std::size_t len, float zoom) {
  gui::StyledRun r;
  r.len = len;
  r.font = gui::Font{t_family, s.bold ? gui::FontWeight::Bold : gui::FontWeight::Normal,
            s.italic ? gui::FontStyle::Italic : gui::FontStyle::Normal};
  r.color = gui::Hsla::from_rgba(s.color);
  if (s.underline) r.underline = gui::UnderlineStyle{gui::px(zoom), std::nullopt, false};
  if (s.strike) r.strikethrough = gui::UnderlineStyle{gui::px(zoom), std::nullopt, false};
  return r;
}

bool in_selection(const std::optional<term::SelectionRange>& sel, int line, std::size_t col) {
  return sel && sel->contains({line, col});
}

// Cells that look alike: all but the extras' slot, which depends on the row's history.
bool same_look(const term::Cell& a, const term::Cell& b) {
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.flags == b.flags;
}

// Blank cells between two stretches of ink of one style, up to this many, are drawn as spaces in
// one segment; a longer gap starts a new segment (a space glyph costs about what a segment does).
constexpr std::size_t kSegmentGap = 3;

// The cells as a row cache key: the extras' slot depends on the row's history, not its look. With
// `out`, also what the row was built from.
std::uint64_t row_key(const term::Row& row, CachedRow* out, std::u32string* marks) {
  std::uint64_t h = 1469598103934665603ull;
  if (marks) marks->clear();
  const term::Cell* data = row.cells().data();
  h = (h ^ static_cast<std::uint64_t>(row.line_size())) * 1099511628211ull;
  for (std::size_t col = 0; col < row.size(); ++col) {
    const term::Cell& c = data[col];
    std::uint64_t w[2];
    std::memcpy(w, &c, sizeof w);
    h = (h ^ w[0]) * 1099511628211ull;
    h = (h ^ (w[1] & 0x0000ffffffffffffull)) * 1099511628211ull;  // all but the extras' slot
    if (!c.extra) continue;
    auto zw = row.zerowidth(col);
    for (char32_t z : zw) h = (h ^ z) * 1099511628211ull;
    if (marks) {
      marks->push_back(static_cast<char32_t>(col));
      marks->append(zw);
      marks->push_back(0);
    }
  }
  if (out) {
    const term::Cell blank{};
    std::size_t used = row.size();
    while (used > 0 && same_look(data[used - 1], blank)) --used;
    out->columns = row.size();
    out->chars.resize(used);
    out->styles.clear();
    for (std::size_t col = 0; col < used; ++col) {
      const term::Cell& c = data[col];
      out->chars[col] = c.ch;
      auto& st = out->styles;
      if (st.empty() || st.back().flags != c.flags || !(st.back().fg == c.fg) || !(st.back().bg == c.bg))
        st.push_back({static_cast<std::uint16_t>(col + 1), c.flags, c.fg, c.bg});
      else
        st.back().end = static_cast<std::uint16_t>(col + 1);
    }
  }
  return h;
}
static_assert(sizeof(term::Cell) == 16 && offsetof(term::Cell, extra) == 14, "row_key reads a cell as two words");

bool same_cells(const CachedRow& cached, const term::Row& row, std::uint64_t key) {
  if (!cached.valid || !cached.plain || cached.key != key || cached.columns != row.size() ||
      cached.size != row.line_size())
    return false;
  bool extras = false;
  const std::size_t used = cached.chars.size();
  std::size_t run = 0;
  for (std::size_t col = 0; col < used; ++col) {
    const term::Cell& b = row[col];
    if (col >= cached.styles[run].end) ++run;
    const CachedRow::StyleRun& a = cached.styles[run];
    if (cached.chars[col] != b.ch || !(a.fg == b.fg) || !(a.bg == b.bg) || a.flags != b.flags) return false;
    extras |= b.extra != 0;
  }
  const term::Cell blank{};
  for (std::size_t col = used; col < row.size(); ++col) {
    if (!same_look(row[col], blank)) return false;
    extras |= row[col].extra != 0;
  }
  if (!extras) return cached.marks.empty();
  std::u32string marks;
  row_key(row, nullptr, &marks);
  return marks == cached.marks;
}

// Rows touched by the selection or a hovered link are coloured by more than their cells.
bool plain_row(std::size_t vrow, const RowInputs& in) {
  if (in.hover && in.hover->present && in.hover->row == vrow) return false;
  if (!in.selection) return true;
  long line = static_cast<long>(vrow) - static_cast<long>(in.display_offset);
  return line < in.selection->start.line || line > in.selection->end.line;
}

void build_row(CachedRow& out, const term::Terminal& t, std::size_t vrow, const RowInputs& in, gui::TextSystem& ts) {
  const auto& pal = in.palette;
  const term::Row& row = t.viewport_row(vrow);
  int grid_line = static_cast<int>(vrow) - static_cast<int>(in.display_offset);
  out.backgrounds.clear();
  // Last build's segments: one gathered again from the same cells is taken, not shaped again.
  std::vector<RowSegment> before = std::move(out.segments);
  out.segments.clear();
  out.plain = plain_row(vrow, in);
  out.key = row_key(row, &out, &out.marks);
  out.size = row.line_size();
  const bool hovered_row = in.hover && in.hover->present && in.hover->row == vrow;
  // A double-size line holds half the columns, each drawn twice as wide; only the double-height
  // halves are twice as tall. The font cannot be stretched across: a double-width line's glyphs keep
  // the font's size, each in the middle of its two cells.
  const bool doubled = out.size != term::LineSize::Normal;
  const bool tall = doubled && out.size != term::LineSize::DoubleWidth;
  const float scale = doubled ? 2.f : 1.f;
  const std::size_t columns = doubled ? std::max<std::size_t>(row.size() / 2, 1) : row.size();

  // The segment being gathered.
  std::string text;
  std::vector<RunStyle> styles;
  std::vector<std::size_t> lens;
  std::size_t first = 0, blanks = 0;
  bool open = false;
  auto add = [&](const RunStyle& s, std::size_t len) {
    if (!styles.empty() && styles.back().same_style(s)) {
      lens.back() += len;
    } else {
      styles.push_back(s);
      lens.push_back(len);
    }
  };
  // Last build's segment gathered from what is gathered now, if any. Everything else that decides
  // a segment's shape (font, size, cell width, zoom) is the same for every row of the cache.
  auto shaped_before = [&]() -> RowSegment* {
    for (RowSegment& seg : before) {
      if (seg.first != first || seg.doubled != doubled || seg.tall != tall || seg.runs.size() != styles.size() || !seg.line.layout() ||
          seg.line.layout()->text.view() != text)
        continue;
      bool same_runs = true;
      for (std::size_t i = 0; i < styles.size() && same_runs; ++i) {
        const SegmentRun& r = seg.runs[i];
        const RunStyle& st = styles[i];
        same_runs = r.len == lens[i] && same(r.color, st.color) && r.bold == st.bold && r.italic == st.italic &&
                    r.underline == st.underline && r.strike == st.strike;
      }
      if (same_runs) return &seg;
    }
    return nullptr;
  };
  auto flush = [&] {
    if (!open) return;
    if (RowSegment* seg = shaped_before()) {
      out.segments.push_back(std::move(*seg));
      seg->first = SIZE_MAX;  // taken
    } else {
      std::vector<gui::StyledRun> runs;
      std::vector<SegmentRun> source;
      runs.reserve(styles.size());
      source.reserve(styles.size());
      for (std::size_t i = 0; i < styles.size(); ++i) {
        runs.push_back(make_run(styles[i], lens[i], in.zoom));
        const RunStyle& st = styles[i];
        source.push_back({lens[i], st.color, st.bold, st.italic, st.underline, st.strike});
      }
      auto line = gui::StyledLine::shape(ts, gui::SharedString(std::move(text)), gui::px(in.font_px * (tall ? 2.f : 1.f)),
                                         std::move(runs), gui::px(in.cell_width * scale));
      out.segments.push_back({first, std::move(line), std::move(source), doubled, tall});
    }
    text.clear();
    styles.clear();
    lens.clear();
    open = false;
  };

  // Neighbouring cells mostly share colours: each is converted once per change.
  struct Memo {
    std::optional<term::Color> color;
    gui::Rgba rgba;
  } fg_memo, bg_memo;
  auto colour = [&](term::Color c, Memo& m) {
    if (!m.color || !(*m.color == c)) {
      m.color = c;
      m.rgba = cell_color(c, pal, in.overrides);
    }
    return m.rgba;
  };
  gui::Rgba last_rect_bg{};
  // Blank cells of the default look at the row's end add nothing (no ink, no background, no
  // line) where no selection or hovered link reaches the row and the default background is the
  // pane's: they are not walked.
  std::size_t end = columns;
  const term::Cell blank_cell{};
  if (out.plain && same(cell_color(blank_cell.bg, pal, in.overrides), pal[kBg]))
    while (end > 0 && row[end - 1].extra == 0 && same_look(row[end - 1], blank_cell) &&
           (blank_cell.ch == 0 || blank_cell.ch == U' '))
      --end;
  for (std::size_t col = 0; col < end; ++col) {
    const term::Cell& cell = row[col];
    gui::Rgba fg = colour(cell.fg, fg_memo), bg = colour(cell.bg, bg_memo);
    if (cell.flags & term::kInverse) std::swap(fg, bg);
    if (cell.flags & term::kDim) fg = dim_color(fg, pal);
    if (in_selection(in.selection, grid_line, col)) {
      fg = pal[kSelFg];
      bg = pal[kSelBg];
    }
    if (!same(bg, pal[kBg])) {
      // Compared as RGBA; converted once per rectangle.
      if (!out.backgrounds.empty() && out.backgrounds.back().end == col && same(last_rect_bg, bg)) {
        ++out.backgrounds.back().end;
      } else {
        out.backgrounds.push_back({col, col + 1, gui::Hsla::from_rgba(bg)});
        last_rect_bg = bg;
      }
    }
    RunStyle s;
    s.color = fg;
    s.bold = cell.flags & term::kBold;
    s.italic = cell.flags & term::kItalic;
    s.strike = cell.flags & term::kStrikeout;
    s.underline = (cell.flags & term::kAnyUnderline) ||
                  (hovered_row && col >= in.hover->first && col < in.hover->end);
    const bool blank = (cell.flags & (term::kWideCharSpacer | term::kHidden)) || cell.ch == 0 || cell.ch == U' ';
    if (blank && !cell.extra && !s.underline && !s.strike) {
      // A segment of last build that ends here ends here again, though the gap after it is
      // short: what follows it (the word being typed) is shaped on its own.
      if (open && blanks == 0 && !before.empty() && shaped_before()) flush();
      if (open) ++blanks;
      continue;
    }
    // A change of style starts a segment too: the window paints a line's glyphs once per style run,
    // each time walking all of them, so one style per segment keeps that walk to the segment.
    if (open && (blanks > kSegmentGap || !styles.back().same_style(s))) flush();
    if (!open) {
      open = true;
      first = col;
    } else if (blanks) {
      // The gap's spaces take the run before them, less its lines, so they split no run.
      RunStyle gap = styles.back();
      gap.underline = gap.strike = false;
      add(gap, blanks);
      text.append(blanks, ' ');
    }
    blanks = 0;
    std::size_t before = text.size();
    term::append_utf8(text, blank ? U' ' : cell.ch);
    if (cell.extra)
      for (char32_t z : row.zerowidth(col)) term::append_utf8(text, z);
    add(s, text.size() - before);
  }
  flush();
  out.valid = true;
}

}  // namespace

std::array<gui::Rgba, 22> terminal_palette(const theme::ThemePalette& p) {
  std::array<gui::Rgba, 22> a{};
  for (int i = 0; i < 16; ++i) a[i] = p.terminal_ansi[i];
  a[kFg] = p.terminal_foreground;
  a[kBg] = p.terminal_background;
  a[kCursor] = p.terminal_cursor;
  a[kCursorAccent] = p.terminal_cursor_accent;
  a[kSelBg] = p.terminal_selection_background;
  a[kSelFg] = p.terminal_selection_foreground;
  return a;
}

gui::Rgba dim_color(gui::Rgba c, const std::array<gui::Rgba, 22>& pal) {
  const auto& bg = pal[kBg];
  return {0.66f * c.r + 0.34f * bg.r, 0.66f * c.g + 0.34f * bg.g, 0.66f * c.b + 0.34f * bg.b, 1};
}

gui::Rgba cell_color(term::Color c, const std::array<gui::Rgba, 22>& pal,
                     const std::array<std::optional<term::Rgb>, term::kColorCount>& ov) {
  using K = term::Color::Kind;
  if (c.kind() == K::Rgb) return from_rgb(c.rgb_value());
  std::size_t slot = c.kind() == K::Indexed ? c.index() : c.named_index();
  if (slot < ov.size() && ov[slot]) return from_rgb(*ov[slot]);
  if (slot < 16) return pal[slot];
  if (slot < 232) {
    std::size_t n = slot - 16;
    auto level = [](std::size_t k) { return k ? (55 + 40 * k) / 255.f : 0.f; };
    return {level(n / 36), level((n / 6) % 6), level(n % 6), 1};
  }
  if (slot < 256) {
    float g = (8 + 10 * (slot - 232)) / 255.f;
    return {g, g, g, 1};
  }
  switch (slot) {
    case term::kForeground:
    case term::kBrightForeground: return pal[kFg];
    case term::kBackground: return pal[kBg];
    case term::kCursorColor: return pal[kCursor];
    case term::kDimForeground: return dim_color(pal[kFg], pal);
    default:
      if (slot >= term::kDimBlack && slot <= term::kDimWhite) return dim_color(pal[slot - term::kDimBlack], pal);
      return pal[kFg];
  }
}

std::size_t count_visible_cells(const term::Terminal& t) {
  std::size_t n = 0;
  for (std::size_t r = 0; r < t.screen_lines(); ++r)
    for (const auto& c : t.viewport_row(r).cells())
      if (c.ch != 0 && c.ch != U' ') ++n;
  return n;
}

// The input method's view of a terminal: the preedit text at the cursor.
struct TerminalInputHandler : gui::PlatformInputHandler {
  gui::WeakEntity<TerminalView> view;
  gui::App* app;
  std::string text() {
    auto v = view.upgrade();
    return v ? v->read(*app).preedit.value_or("") : std::string();
  }
  std::optional<gui::Utf16Range> selected_text_range(bool* reversed) override {
    if (reversed) *reversed = false;
    auto t = text();
    std::size_t n = gui::utf8_to_utf16_offset(t, t.size());
    return gui::Utf16Range{n, n};
  }
  std::optional<gui::Utf16Range> marked_text_range() override {
    auto t = text();
    if (t.empty()) return std::nullopt;
    return gui::Utf16Range{0, gui::utf8_to_utf16_offset(t, t.size())};
  }
  std::optional<std::string> text_for_range(gui::Utf16Range) override { return text(); }
  void replace_text_in_range(std::optional<gui::Utf16Range>, std::string_view t) override {
    std::string s(t);
    view.update(*app, [&](TerminalView& v, gui::Context<TerminalView>& cx) { v.commit_text(s, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<gui::Utf16Range>, std::string_view t,
                                      std::optional<gui::Utf16Range>) override {
    std::string s(t);
    view.update(*app, [&](TerminalView& v, gui::Context<TerminalView>& cx) {
      v.preedit = s.empty() ? std::nullopt : std::optional(s);
      cx.notify();
    });
  }
  void unmark_text() override {
    view.update(*app, [&](TerminalView& v, gui::Context<TerminalView>& cx) {
      v.preedit.reset();
      cx.notify();
    });
  }
  std::optional<gui::Bounds<gui::Pixels>> bounds_for_range(gui::Utf16Range) override {
    std::optional<gui::Bounds<gui::Pixels>> b;
    if (auto e = view.upgrade()) {
      const TerminalView& v = e->read(*app);
      const auto& g = v.geometry();
      auto c = v.emulator().cursor();
      long row = std::max<long>(0, c.line + static_cast<long>(v.emulator().display_offset()));
      b = gui::Bounds<gui::Pixels>{{g.origin.x + gui::px(c.column * g.cell_width), g.origin.y + gui::px(row * g.line_height)},
                                   {gui::px(g.cell_width), gui::px(g.line_height)}};
    }
    return b;
  }
};

// The grid canvas: measures, rebuilds changed rows, then paints.
struct TerminalCanvas {
  static void prepaint(TerminalView& v, gui::Bounds<gui::Pixels> bounds, gui::Window& w, gui::App& app,
                       gui::WeakEntity<TerminalView> self) {
    auto t0 = bench::Clock::now();
    float font_px = v.font_px();
    RowCache& cache = *v.rows_;
    // The grid's measure changes only with the font, the zoom and the bounds.
    auto& mc = cache.measured;
    const float zoom = ui::zoom();
    if (mc.font_px != font_px || mc.zoom != zoom || mc.bounds.width != bounds.size.width ||
        mc.bounds.height != bounds.size.height) {
      auto fresh = measure(app.text_system(), font_px, bounds.size);
      mc = {font_px, zoom, bounds.size, fresh.cell_width, fresh.line_height, fresh.cols, fresh.rows};
    }
    Metrics m{mc.cell_width, mc.line_height, mc.cols, mc.rows};
    if (v.column_override_) {
      if (!v.override_bounds_) v.override_bounds_ = bounds.size;
      else if (v.override_bounds_->width != bounds.size.width || v.override_bounds_->height != bounds.size.height)
        v.column_override_.reset(), v.override_bounds_.reset();
    }
    if (v.column_override_) {
      // 80 or 132 columns in a narrower pane: cells and font shrink until the whole width shows.
      m.cols = *v.column_override_;
      const float fit = bounds.size.width.value / static_cast<float>(m.cols);
      if (std::isfinite(fit) && fit > 0 && fit < m.cell_width) {
        font_px *= fit / m.cell_width;
        m.cell_width = fit;
      }
    }
    if (m.cols != v.grid_cols_ || m.rows != v.grid_rows_ || m.line_height != v.line_height_) {
      w.after_frame([self, m](gui::Window&, gui::App& app) {
        self.update(app, [&](TerminalView& v, gui::Context<TerminalView>& cx) {
          v.line_height_ = m.line_height;
          v.resize(m.cols, m.rows, cx);
        });
      });
    }
    const term::Terminal& t = *v.emulator_;
    RowInputs in;
    in.font_px = font_px;
    in.cell_width = m.cell_width;
    in.columns = t.columns();
    in.lines = t.screen_lines();
    in.display_offset = t.display_offset();
    in.selection = t.selection_range();
    in.hover = v.hover_.get();
    in.palette = terminal_palette(theme::palette());
    // DECSCNM: the whole screen in reverse video, the default colours changing places.
    if (t.has_mode(term::kReverseVideo)) std::swap(in.palette[kFg], in.palette[kBg]);
    in.overrides = t.colors();
    in.zoom = zoom;

    auto damage = v.emulator_->take_damage();
    const auto& last = cache.last;
    // Whether rows built last frame still look as they did: then a row that only moved (output
    // scrolled the screen, the user scrolled the viewport) is taken from where it was.
    const bool same_look = !cache.all_invalid && cache.rows.size() == in.lines && last.font_px == in.font_px &&
                           last.cell_width == in.cell_width && last.columns == in.columns &&
                           last.palette == in.palette && last.overrides == in.overrides && last.zoom == in.zoom;
    std::vector<char> dirty(in.lines, 0);
    if (!same_look) {
      cache.rows.assign(in.lines, CachedRow{});
      dirty.assign(in.lines, 1);
    } else if (damage.full || last.display_offset != in.display_offset) {
      dirty.assign(in.lines, 1);
    } else {
      for (std::size_t r : damage.rows)
        if (r < dirty.size()) dirty[r] = 1;
      // A selection recolours the rows it covers, before and after.
      auto rows_of = [&](const std::optional<term::SelectionRange>& s) {
        if (!s) return;
        long a = s->start.line + static_cast<long>(in.display_offset), b = s->end.line + static_cast<long>(in.display_offset);
        for (long r = std::max(0L, a); r <= b && r < static_cast<long>(dirty.size()); ++r) dirty[r] = 1;
      };
      if (last.selection.has_value() != in.selection.has_value() ||
          (in.selection && (last.selection->start != in.selection->start || last.selection->end != in.selection->end ||
                            last.selection->is_block != in.selection->is_block))) {
        rows_of(last.selection);
        rows_of(in.selection);
      }
      if (cache.last_hover != *v.hover_) {
        for (const auto& h : {cache.last_hover.value_or(HoverRange{}), *v.hover_})
          if (h.present && h.row < dirty.size()) dirty[h.row] = 1;
      }
    }
    // Rows to rebuild look for last frame's row with the same cells first (found before any is
    // replaced, then copied).
    constexpr std::size_t kNone = SIZE_MAX;
    std::vector<std::size_t> source(in.lines, kNone);
    if (same_look) {
      // Last frame's rows by key, sorted once a row needs them (a typed key dirties one row: a
      // sorted array of a screen's rows costs less than a hash table's nodes).
      std::vector<std::pair<std::uint64_t, std::size_t>> by_key;
      for (std::size_t r = 0; r < in.lines; ++r) {
        if (!dirty[r] || !plain_row(r, in)) continue;
        if (by_key.empty()) {
          by_key.reserve(cache.rows.size());
          for (std::size_t i = 0; i < cache.rows.size(); ++i)
            if (cache.rows[i].valid && cache.rows[i].plain) by_key.emplace_back(cache.rows[i].key, i);
          std::sort(by_key.begin(), by_key.end());
        }
        const term::Row& row = t.viewport_row(r);
        const std::uint64_t key = row_key(row, nullptr, nullptr);
        for (auto it = std::lower_bound(by_key.begin(), by_key.end(), std::pair{key, std::size_t{0}});
             it != by_key.end() && it->first == key; ++it)
          if (same_cells(cache.rows[it->second], row, key)) {
            source[r] = it->second;
            break;
          }
      }
    }
    // A source that is itself rebuilt and serves one row moves there; others are copied.
    std::vector<std::uint32_t> uses(in.lines, 0);
    std::size_t count = 0;
    for (std::size_t r = 0; r < in.lines; ++r)
      if (source[r] != kNone && source[r] != r) ++uses[source[r]], ++count;
    std::vector<std::pair<std::size_t, CachedRow>> moved;
    moved.reserve(count);
    for (std::size_t r = 0; r < in.lines; ++r) {
      const std::size_t from = source[r];
      if (from == kNone || from == r) continue;
      if (dirty[from] && source[from] != from && uses[from] == 1)
        moved.emplace_back(r, std::move(cache.rows[from]));
      else
        moved.emplace_back(r, cache.rows[from]);
    }
    for (auto& [r, row] : moved) cache.rows[r] = std::move(row);
    cache.rows_reused += moved.size();
    for (std::size_t r = 0; r < in.lines; ++r) {
      if (!dirty[r] || source[r] != kNone) continue;
      build_row(cache.rows[r], t, r, in, app.text_system());
      ++v.rows_shaped_;
    }
    cache.all_invalid = false;
    cache.last = in;
    cache.last.hover = nullptr;
    cache.last_hover = *v.hover_;
    v.geometry_->cell_width = m.cell_width;
    v.geometry_->line_height = m.line_height;
    auto& stats = bench::frame_stats();
    ++stats.frames;
    stats.layout_ms += std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count();
  }

  static void paint(TerminalView& v, gui::Bounds<gui::Pixels> bounds, gui::Window& w, gui::App& app, bool focused,
                    gui::WeakEntity<TerminalView> self) {
    auto& g = *v.geometry_;
    g.origin = bounds.origin;
    if (api::timing::since_switch_ms())
      api::timing::switch_line("paint " + std::to_string(count_visible_cells(*v.emulator_)) + " cells");
    const term::Terminal& t = *v.emulator_;
    const auto& cache = *v.rows_;
    const auto& pal = cache.last.palette;
    float zoom = cache.last.zoom;
    gui::Pixels cw = gui::px(g.cell_width), lh = gui::px(g.line_height);
    auto cell_box = [&](std::size_t row, std::size_t col, std::size_t width = 1) {
      return gui::Bounds<gui::Pixels>{{bounds.origin.x + cw * static_cast<float>(col), bounds.origin.y + lh * static_cast<float>(row)},
                                      {cw * static_cast<float>(width), lh}};
    };
    auto scale_of = [&](std::size_t r) { return cache.rows[r].size == term::LineSize::Normal ? 1u : 2u; };
    for (std::size_t r = 0; r < cache.rows.size(); ++r) {
      const std::size_t k = scale_of(r);
      for (const auto& rect : cache.rows[r].backgrounds)
        w.paint_quad(cell_box(r, rect.first * k, (rect.end - rect.first) * k), {}, rect.color, {}, gui::transparent());
    }

    // The cursor.
    std::optional<std::pair<std::size_t, std::size_t>> cursor_cell;
    term::CursorShape shape = t.cursor_shape();
    auto cur = t.cursor();
    long crow = cur.line + static_cast<long>(t.display_offset());
    if (shape != term::CursorShape::Hidden && crow >= 0 && crow < static_cast<long>(cache.rows.size()) && cur.column < t.columns()) {
      std::size_t col = cur.column;
      if (col > 0 && (t.viewport_row(crow)[col].flags & term::kWideCharSpacer)) --col;
      cursor_cell = {static_cast<std::size_t>(crow), col};
      gui::Hsla color = gui::Hsla::from_rgba(pal[kCursor]);
      const std::size_t k = scale_of(static_cast<std::size_t>(crow));
      auto box = cell_box(crow, col * k, k);
      if (!focused || shape == term::CursorShape::HollowBlock) {
        // A hairline at any zoom: the outline only marks where the cursor stands.
        w.paint_quad(box, {}, gui::transparent(), gui::Edges<gui::Pixels>::all(gui::px(1)), color);
      } else if (shape == term::CursorShape::Block) {
        w.paint_quad(box, {}, color, {}, gui::transparent());
      } else if (shape == term::CursorShape::Beam) {
        w.paint_quad({box.origin, {gui::px(2 * zoom), lh}}, {}, color, {}, gui::transparent());
      } else {
        w.paint_quad({{box.origin.x, box.bottom() - gui::px(2 * zoom)}, {cw, gui::px(2 * zoom)}}, {}, color, {},
                     gui::transparent());
      }
    }
    for (std::size_t r = 0; r < cache.rows.size(); ++r) {
      const term::LineSize size = cache.rows[r].size;
      const float k = static_cast<float>(scale_of(r));
      const gui::Pixels top = bounds.origin.y + lh * static_cast<float>(r);
      // A double-height half paints the whole doubled line, masked to its own row.
      const bool half = size == term::LineSize::DoubleTop || size == term::LineSize::DoubleBottom;
      if (half) w.push_content_mask(cell_box(r, 0, t.columns()));
      const gui::Pixels y = size == term::LineSize::DoubleBottom ? top - lh : top;
      const gui::Pixels centre = size == term::LineSize::DoubleWidth ? cw * 0.5f : gui::px(0);
      for (const auto& seg : cache.rows[r].segments)
        seg.line.paint(w, {bounds.origin.x + cw * (k * static_cast<float>(seg.first)) + centre, y}, half ? lh * 2.f : lh);
      if (half) w.pop_content_mask();
    }

    // The cursor's character in the accent colour; on a double-size line the doubled glyph shows.
    if (cursor_cell && focused && shape == term::CursorShape::Block && scale_of(cursor_cell->first) == 1) {
      const term::Cell& cell = t.viewport_row(cursor_cell->first)[cursor_cell->second];
      if (cell.ch != U' ' && cell.ch != 0 && !(cell.flags & term::kHidden)) {
        std::string ch;
        term::append_utf8(ch, cell.ch);
        RunStyle s;
        s.color = pal[kCursorAccent];
        s.bold = cell.flags & term::kBold;
        s.italic = cell.flags & term::kItalic;
        s.underline = cell.flags & term::kAnyUnderline;
        s.strike = cell.flags & term::kStrikeout;
        std::vector<gui::StyledRun> runs{make_run(s, ch.size(), zoom)};
        auto glyph = gui::StyledLine::shape(app.text_system(), gui::SharedString(std::move(ch)), gui::px(cache.last.font_px),
                                            std::move(runs), cw);
        glyph.paint(w, cell_box(cursor_cell->first, cursor_cell->second).origin, lh);
      }
    }
    // The input method's text at the cursor.
    if (v.preedit && cursor_cell) {
      std::vector<gui::StyledRun> runs{make_run({pal[kFg], false, false, true}, v.preedit->size(), zoom)};
      runs[0].font.weight = gui::FontWeight::Normal;
      auto line = gui::StyledLine::shape(app.text_system(), gui::SharedString(*v.preedit), gui::px(cache.last.font_px),
                                         std::move(runs));
      auto at = cell_box(cursor_cell->first, cursor_cell->second).origin;
      w.paint_quad({at, {line.width(), lh}}, {}, gui::Hsla::from_rgba(pal[kBg]), {}, gui::transparent());
      line.paint(w, at, lh);
    }
    // The bench's clocks stop when the frame is presented: after the platform's draw, whose swap
    // has returned by then, not when the view paints.
    if (v.bench_)
      w.after_frame([self](gui::Window&, gui::App& app) {
        self.update(app, [](TerminalView& v, gui::Context<TerminalView>&) {
          if (!v.bench_) return;
          const auto& stats = bench::frame_stats();
          bench::run(*v.bench_, stats.frames, stats.layout_ms, bench::Clock::now());
        });
      });
  }
};

std::size_t TerminalView::rows_reused() const { return rows_->rows_reused; }

gui::AnyElement TerminalView::render(gui::Window& w, gui::Context<TerminalView>& cx) {
  frame_reactions(w, cx);
  auto self = cx.weak_entity();
  bool focused = focus_.is_focused(w);
  const auto& pal = theme::palette();
  auto on = [self](auto f) { return gui::listener(self, std::move(f)); };
  // The grid is repainted alone when only output changed it (`cx.repaint()`); the input
  // method's handler is registered beside it, as a part repainted alone adds nothing but paint.
  auto grid = gui::repaintable(cx.entity_id(), [self, focused] {
    return gui::AnyElement(gui::canvas(
                               [self](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& app) {
                                 self.update(app, [&](TerminalView& v, gui::Context<TerminalView>&) { TerminalCanvas::prepaint(v, b, w, app, self); });
                               },
                               [self, focused](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& app) {
                                 self.update(app, [&](TerminalView& v, gui::Context<TerminalView>&) { TerminalCanvas::paint(v, b, w, app, focused, self); });
                               })
                               .size_full());
  });
  auto input_method = gui::canvas({}, [self, focused](gui::Bounds<gui::Pixels>, gui::Window& w, gui::App& app) {
                        if (!focused) return;
                        self.update(app, [&](TerminalView& v, gui::Context<TerminalView>&) {
                          auto h = std::make_shared<TerminalInputHandler>();
                          h->view = self;
                          h->app = &app;
                          w.register_input_handler(v.focus_.id(), h);
                        });
                      }).absolute();
  bool link = hovered_url_ || hovered_path_;
  auto root = gui::div()
                  .id("terminal")
                  .size_full()
                  .relative_()
                  .bg(gui::Hsla::from_rgba(emulator_->has_mode(term::kReverseVideo) ? pal.terminal_foreground
                                                                                    : pal.terminal_background))
                  .key_context("Terminal")
                  .track_focus(focus_)
                  .cursor(link ? gui::CursorStyle::PointingHand : gui::CursorStyle::IBeam)
                  .on_action<terminal::ZoomIn>(on([](TerminalView& v, const terminal::ZoomIn&, gui::Window&, gui::Context<TerminalView>& cx) {
                    if (!v.zoom(1, cx)) cx.app().propagate();
                  }))
                  .on_action<terminal::ZoomOut>(on([](TerminalView& v, const terminal::ZoomOut&, gui::Window&, gui::Context<TerminalView>& cx) {
                    if (!v.zoom(-1, cx)) cx.app().propagate();
                  }))
                  .on_action<terminal::ZoomReset>(on([](TerminalView& v, const terminal::ZoomReset&, gui::Window&, gui::Context<TerminalView>& cx) {
                    if (!v.zoom(0, cx)) cx.app().propagate();
                  }))
                  .on_action<kit::input::Copy>(on([](TerminalView& v, const kit::input::Copy&, gui::Window&, gui::Context<TerminalView>& cx) { v.copy_selection(cx); }))
                  .on_action<kit::input::Paste>(on([](TerminalView& v, const kit::input::Paste&, gui::Window&, gui::Context<TerminalView>& cx) { v.paste_clipboard(cx); }))
                  .on_key_down(on([](TerminalView& v, const gui::KeyDownEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) { v.on_key_down(e, w, cx); }))
                  .on_modifiers_changed(on([](TerminalView& v, const gui::ModifiersChangedEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) {
                    v.update_hover(e.modifiers.control, w.mouse_position(), cx);
                  }))
                  .on_mouse_move(on([](TerminalView& v, const gui::MouseMoveEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) { v.on_mouse_move(e, w, cx); }))
                  .on_scroll_wheel(on([](TerminalView& v, const gui::ScrollWheelEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) { v.on_scroll(e, w, cx); }))
                  .on_mouse_up_out(gui::MouseButton::Left, on([](TerminalView& v, const gui::MouseUpEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) { v.on_mouse_up(e, w, cx); }));
  for (auto b : {gui::MouseButton::Left, gui::MouseButton::Middle, gui::MouseButton::Right}) {
    root.on_mouse_down(b, on([](TerminalView& v, const gui::MouseDownEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) { v.on_mouse_down(e, w, cx); }));
    root.on_mouse_up(b, on([](TerminalView& v, const gui::MouseUpEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) { v.on_mouse_up(e, w, cx); }));
  }
  root.child(std::move(grid));
  root.child(std::move(input_method));
  if (image_preview_) root.child(image_card(cx));
  if (pending_paste_) root.child(paste_prompt(cx));
  if (reconnecting()) {
    // What is typed now goes nowhere: the pane says so until the stream is back, and once the user
    // typed, that their keys were not sent.
    const float z = ui::zoom();
    std::string text = typed_while_away_ ? "Reconnecting\u2026 \u00b7 keys typed now are not sent" : "Reconnecting\u2026";
    // The badge sits in the top corner unless the first row holds text under it and the last row
    // does not. Its width is estimated from the text (about 0.6 em a character), in cells.
    const float badge_px = (6 + 8 + 6 + 6 + 8) * z + 12 * z * 0.6f * static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    const std::size_t cols = emulator_->columns();
    const std::size_t covered =
        std::min(cols, static_cast<std::size_t>(std::ceil(badge_px / std::max(1.f, geometry_->cell_width))));
    auto blank_under = [&](std::size_t viewport_row) {
      int line = static_cast<int>(viewport_row) - static_cast<int>(emulator_->display_offset());
      for (char32_t c : line_chars(line, cols - covered, cols))
        if (c != U' ') return false;
      return true;
    };
    const std::size_t last = emulator_->screen_lines() ? emulator_->screen_lines() - 1 : 0;
    const bool at_bottom = !blank_under(0) && blank_under(last);
    auto badge = gui::div().id("terminal-reconnecting").absolute().right(ui::zpx(6));
    if (at_bottom) badge.bottom(ui::zpx(6));
    else badge.top(ui::zpx(6));
    root.child(std::move(badge)
                   .flex()
                   .items_center()
                   .gap(ui::zpx(6))
                   .px_(ui::zpx(8))
                   .py(ui::zpx(3))
                   .rounded(ui::zpx(6))
                   .bg(pal.menu)
                   .border_1()
                   .border_color(pal.menu_line)
                   .text_size(ui::zpx(12))
                   .text_color(pal.fg_muted)
                   .child(gui::div().size(ui::zpx(6)).rounded(gui::px(9999)).bg(pal.in_progress))
                   .child(std::move(text)));
  }
  return root;
}

}  // namespace views
