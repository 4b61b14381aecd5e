#pragma once
// The terminal's state and its handling of the parser's callbacks, private to the library. The hot
// paths (printing, motion, editing, modes) are defined in the class; OSC handling (osc.cpp), resize
// with reflow (resize.cpp) and selection (selection.cpp) live in their own files.

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "grid.h"
#include "parser.h"
#include "term/terminal.h"

namespace term {

namespace detail {

inline constexpr size_t kSyncBufferMax = 2 * 1024 * 1024;
inline constexpr size_t kMaxZeroWidth = 16;      // zero-width characters kept per cell
inline constexpr size_t kKittyStackMax = 16;
inline constexpr size_t kTitleStackMax = 16;
inline constexpr size_t kMaxUriBytes = 4096;
inline constexpr size_t kMaxDimension = 4096;    // columns and lines are clamped to this
// Modes at power-on and after a reset. Alternate scroll starts on so that the wheel moves through
// pagers and editors on the alternate screen that never ask for it.
inline constexpr uint32_t kDefaultModes = kShowCursor | kLineWrap | kAlternateScroll;

// Columns a character takes: 0 (combining and format characters), 1 or 2. The basic plane's
// widths are cached as they are first asked for (width + 1, 0 = not yet known); terminals on other
// threads share the cache.
int char_width_lookup(char32_t c);
inline std::atomic<int8_t> width_cache[0x10000];
inline int char_width(char32_t c) {
  if (c < 0x300) return c >= 0x7f && c < 0xa0 ? 0 : 1;
  if (c < 0x10000) {
    int8_t v = width_cache[c].load(std::memory_order_relaxed);
    if (v != 0) return v - 1;
  }
  return char_width_lookup(c);
}

inline char32_t dec_special(char32_t c) {
  static constexpr char32_t kMap[] = {
      0x0020, 0x25c6, 0x2592, 0x2409, 0x240c, 0x240d, 0x240a, 0x00b0, 0x00b1, 0x2424, 0x240b,
      0x2518, 0x2510, 0x250c, 0x2514, 0x253c, 0x23ba, 0x23bb, 0x2500, 0x23bc, 0x23bd, 0x251c,
      0x2524, 0x2534, 0x252c, 0x2502, 0x2264, 0x2265, 0x03c0, 0x2260, 0x00a3, 0x00b7};
  if (c >= 0x5f && c <= 0x7e) return kMap[c - 0x5f];
  return c;
}

struct Pen {
  Color fg = Color::named(kForeground);
  Color bg = Color::named(kBackground);
  uint16_t flags = 0;
  std::optional<Color> underline_color;
  std::shared_ptr<const Hyperlink> hyperlink;
  bool has_extra() const { return underline_color.has_value() || hyperlink != nullptr; }
};

enum class Charset : uint8_t { Ascii, DecSpecial, Uk };

struct CursorState {
  size_t x = 0, y = 0;
  bool wrap_pending = false;
  Pen pen;
  Charset charsets[4] = {Charset::Ascii, Charset::Ascii, Charset::Ascii, Charset::Ascii};
  uint8_t gl = 0;
  bool origin = false;
  bool protect = false;  // DECSCA
};

struct Anchor {
  int64_t line;  // absolute: the grid's pushed count plus the grid line
  size_t col;
  Side side;
};

struct SelectionState {
  SelectionType type;
  Anchor start, end;
};

}  // namespace detail

using namespace detail;

struct TerminalImpl {
  TerminalImpl(size_t cols, size_t lines, Settings s, std::shared_ptr<Listener> l)
      : settings(std::move(s)), listener(std::move(l)) {
    cols = std::clamp<size_t>(cols, 1, kMaxDimension);
    lines = std::clamp<size_t>(lines, 1, kMaxDimension);
    main.reset(cols, lines, settings.scrollback_lines);
    alt.reset(cols, lines, 0);
    cursor_style = settings.cursor_style;
    reset_state();
  }

  // ---- state ----
  Settings settings;
  std::shared_ptr<Listener> listener;
  detail::Parser<TerminalImpl> parser;
  Grid main, alt;
  Grid* grid = &main;
  CursorState cur;
  CursorState saved_main, saved_alt;
  uint32_t mode = 0;
  size_t top = 0, bottom = 0;  // scroll region, inclusive
  std::vector<bool> tabs;
  CursorStyle cursor_style;
  std::vector<uint8_t> kitty_main, kitty_alt;
  std::string title;
  std::vector<std::string> title_stack;
  std::array<std::optional<Rgb>, kColorCount> colors{};
  char32_t last_char = 0;
  size_t display_offset = 0;
  std::optional<SelectionState> selection;
  std::vector<uint8_t> dirty;
  bool full_damage = true;
  size_t damage_offset = 0;
  uint64_t link_counter = 0;
  // Synchronized update.
  bool sync = false;
  bool pause = false;  // a synchronized update just started; the parser returns to feed()
  std::string sync_buffer;

  size_t cols() const { return grid->cols(); }
  size_t lines() const { return grid->lines(); }

  Cell blank() const {
    Cell c;
    c.bg = cur.pen.bg;
    return c;
  }

  void reset_state() {
    grid = &main;
    cur = CursorState{};
    saved_main = saved_alt = CursorState{};
    mode = kDefaultModes;
    top = 0;
    bottom = lines() - 1;
    reset_tabs();
    cursor_style = settings.cursor_style;
    kitty_main.clear();
    kitty_alt.clear();
    title_stack.clear();
    colors.fill(std::nullopt);
    last_char = 0;
    display_offset = 0;
    selection.reset();
    dirty.assign(lines(), 0);
    full_damage = true;
  }

  void reset_tabs() {
    tabs.assign(cols(), false);
    for (size_t i = 8; i < tabs.size(); i += 8) tabs[i] = true;
  }

  void damage_row(size_t y) { dirty[y] = 1; }
  void damage_all() { full_damage = true; }

  Row& row() { return grid->screen(cur.y); }

  // ---- printing ----

  // Before a cell is overwritten, a wide character it is half of loses its other half.
  static void break_wide(Row& r, size_t x) {
    Cell* c = r.cells_.data();
    if (!(c[x].flags & (kWideChar | kWideCharSpacer))) return;
    size_t first = (c[x].flags & kWideChar) ? x : (x > 0 ? x - 1 : x);
    for (size_t i = first; i < first + 2 && i < r.cells_.size(); ++i) {
      c[i].ch = U' ';
      c[i].flags &= uint16_t(~(kWideChar | kWideCharSpacer));
    }
  }

  CellExtra& extra_for(Row& r, size_t x) {
    Cell& c = r.cells_[x];
    if (c.extra != 0) return r.extras_[c.extra - 1];
    if (r.extras_.size() >= 2 * r.cells_.size() + 8 || r.extras_.size() >= 0xfff0) compact_extras(r);
    r.extras_.emplace_back();
    c.extra = uint16_t(r.extras_.size());
    return r.extras_.back();
  }

  static void compact_extras(Row& r) {
    std::vector<CellExtra> kept;
    for (Cell& c : r.cells_) {
      if (c.extra == 0) continue;
      kept.push_back(std::move(r.extras_[c.extra - 1]));
      c.extra = uint16_t(kept.size());
    }
    r.extras_ = std::move(kept);
  }

  void wrap_line() {
    row().wrapped_ = true;
    linefeed();
    cur.x = 0;
  }

  Cell pen_cell(char32_t ch) const {
    Cell c;
    c.ch = ch;
    c.fg = cur.pen.fg;
    c.bg = cur.pen.bg;
    c.flags = cur.pen.flags;
    if (cur.protect) c.flags |= kProtected;
    return c;
  }

  void print_ascii(const uint8_t* s, size_t n) {
    if (cur.charsets[cur.gl] != Charset::Ascii || (mode & kInsert) || cur.pen.has_extra()) {
      for (size_t i = 0; i < n; ++i) print(char32_t(s[i]));
      return;
    }
    const size_t w = cols();
    Cell tmpl = pen_cell(U' ');
    while (n > 0) {
      if (cur.wrap_pending) {
        cur.wrap_pending = false;
        if (mode & kLineWrap) wrap_line();
      }
      Row& r = row();
      size_t x = cur.x;
      size_t k = std::min(n, w - x);
      Cell* c = r.cells_.data() + x;
      break_wide(r, x);
      break_wide(r, x + k - 1);
      store_ascii(c, s, k, tmpl);
      damage_row(cur.y);
      last_char = char32_t(s[k - 1]);
      s += k;
      n -= k;
      x += k;
      if (x >= w) {
        cur.x = w - 1;
        if (mode & kLineWrap) {
          cur.wrap_pending = true;
        } else if (n > 0) {
          // Without autowrap every further character lands on the last column.
          c[k - 1].ch = char32_t(s[n - 1]);
          last_char = char32_t(s[n - 1]);
          n = 0;
        }
      } else {
        cur.x = x;
      }
    }
  }

  void print(char32_t c) {
    if (cur.charsets[cur.gl] == Charset::DecSpecial) c = dec_special(c);
    else if (cur.charsets[cur.gl] == Charset::Uk && c == U'#') c = U'\u00a3';
    int width = char_width(c);
    if (width <= 0) {
      if (width == 0) attach_zerowidth(c);
      return;
    }
    const size_t w = cols();
    if (cur.wrap_pending) {
      cur.wrap_pending = false;
      if (mode & kLineWrap) wrap_line();
    }
    if (width == 2 && cur.x + 1 >= w) {
      if (w < 2) return;  // cannot show a wide character at all
      if (!(mode & kLineWrap)) return;
      // The last column keeps its character, as xterm does; the wide one goes to the next row.
      wrap_line();
    }
    Row& r = row();
    if (mode & kInsert) insert_blank_at(r, cur.x, size_t(width));
    break_wide(r, cur.x);
    if (width == 2) break_wide(r, cur.x + 1);
    r.cells_[cur.x] = pen_cell(c);
    if (width == 2) {
      r.cells_[cur.x].flags |= kWideChar;
      Cell sp = pen_cell(U' ');
      sp.flags |= kWideCharSpacer;
      r.cells_[cur.x + 1] = sp;
    }
    if (cur.pen.has_extra()) {
      CellExtra& e = extra_for(r, cur.x);
      e.underline_color = cur.pen.underline_color;
      e.hyperlink = cur.pen.hyperlink;
      if (width == 2) {
        CellExtra& e2 = extra_for(r, cur.x + 1);
        e2.underline_color = cur.pen.underline_color;
        e2.hyperlink = cur.pen.hyperlink;
      }
    }
    damage_row(cur.y);
    last_char = c;
    size_t nx = cur.x + size_t(width);
    if (nx >= w) {
      cur.x = w - 1;
      if (mode & kLineWrap) cur.wrap_pending = true;
    } else {
      cur.x = nx;
    }
  }

  // REP: the character printed `n` times, as xterm does, however far that scrolls.
  void repeat(char32_t c, size_t n) {
    if (!(mode & kLineWrap)) n = std::min(n, cols() + 1);  // the rest would land on the last column
    if (c >= 0x80) {
      char32_t run[64];
      std::fill(std::begin(run), std::end(run), c);
      while (n > 0) {
        size_t k = std::min(n, std::size(run));
        print_text(run, k);
        n -= k;
      }
      return;
    }
    uint8_t run[256];
    std::memset(run, int(c), sizeof run);
    while (n > 0) {
      size_t k = std::min(n, sizeof run);
      print_ascii(run, k);
      n -= k;
    }
  }

  // The parser ended a control function: REP has no character to repeat now.
  void end_sequence() { last_char = 0; }

  // A run of characters, ASCII among them, that arrived together: the common case (plain charset,
  // no insert mode, no underline colour or link on the pen) without a call per character.
  void print_text(const char32_t* s, size_t n) {
    if (!plain_printing()) {
      for (size_t i = 0; i < n; ++i) print(s[i]);
      return;
    }
    const char32_t* end = s + n;
    print_run([&](char32_t& c) {
      if (s == end) return false;
      c = *s++;
      return true;
    });
  }

  // UTF-8 text from p on, decoded and printed in one pass, up to a control, a C1 control or a
  // sequence that is incomplete or invalid; gives where it stopped, or nullptr when the charset,
  // insert mode or the pen want the careful way (print_text's).
  const uint8_t* print_utf8(const uint8_t* p, const uint8_t* end) {
    if (!plain_printing()) return nullptr;
    print_run([&](char32_t& c) {
      if (p == end) return false;
      const uint32_t b = *p;
      if (b - 0x20 < 0x5f) {
        c = b;
        ++p;
        return true;
      }
      const uint8_t* q = decode_utf8(p, end, c);
      if (q == nullptr || c < 0xa0) return false;
      p = q;
      return true;
    });
    return p;
  }

  bool plain_printing() const {
    return cur.charsets[cur.gl] == Charset::Ascii && !(mode & kInsert) && !cur.pen.has_extra();
  }

  // Prints the characters that `next(c)` gives until it returns false: the common case (plain
  // charset, no insert mode, no underline colour or link on the pen) without a call per character.
  template <class Next>
  void print_run(Next&& next) {
    // The cursor lives in locals while cells are written (a store to the damage bytes could
    // otherwise alias it, and every character would reload it), as a pointer to its cell. A cell
    // is written as its two machine words, made once for the pen; few values stay live, so that
    // they all fit in registers.
    const size_t w = cols();
    const CellWords pen = words_of(pen_cell(0));
    constexpr uint64_t kLeadBit = uint64_t(kWideChar) << 32, kSpacerBit = uint64_t(kWideCharSpacer) << 32;
    auto put = [](Cell* to, uint64_t lo, uint64_t hi) {
      std::memcpy(static_cast<void*>(to), &lo, 8);
      std::memcpy(reinterpret_cast<char*>(to) + 8, &hi, 8);
    };
    Row* r = &row();
    Cell* at = r->cells_.data() + cur.x;
    Cell* last = r->cells_.data() + w - 1;
    bool pending = cur.wrap_pending;
    char32_t printed = 0;
    auto x_of = [&] { return size_t(at - r->cells_.data()); };
    auto next_row = [&] {
      cur.x = x_of();
      damage_row(cur.y);
      wrap_line();
      r = &row();
      at = r->cells_.data() + cur.x;
      last = r->cells_.data() + w - 1;
    };
    char32_t c;
    while (next(c)) {
      const int width = char_width(c);
      if (width <= 0) {
        if (width == 0) {
          cur.x = x_of();
          cur.wrap_pending = pending;
          attach_zerowidth(c);
        }
        continue;
      }
      if (pending) {
        pending = false;
        if (mode & kLineWrap) next_row();
      }
      if (width == 1) {
        if (at->flags & (kWideChar | kWideCharSpacer)) break_wide(*r, x_of());
        put(at, pen.lo | c, pen.hi);
        ++at;
      } else {
        if (at >= last) {
          if (w < 2 || !(mode & kLineWrap)) continue;
          next_row();
        }
        if ((at[0].flags | at[1].flags) & (kWideChar | kWideCharSpacer)) {
          break_wide(*r, x_of());
          break_wide(*r, x_of() + 1);
        }
        put(at, pen.lo | c, pen.hi | kLeadBit);
        put(at + 1, pen.lo | U' ', pen.hi | kSpacerBit);
        at += 2;
      }
      printed = c;
      if (at > last) {
        at = last;
        pending = mode & kLineWrap;
      }
    }
    cur.x = x_of();
    cur.wrap_pending = pending;
    damage_row(cur.y);
    if (printed) last_char = printed;
  }

  void attach_zerowidth(char32_t c) {
    size_t x = cur.x;
    if (!cur.wrap_pending) {
      if (x == 0) return;
      --x;
    }
    Row& r = row();
    if ((r.cells_[x].flags & kWideCharSpacer) && x > 0) --x;
    CellExtra& e = extra_for(r, x);
    if (e.zerowidth.size() < kMaxZeroWidth) e.zerowidth.push_back(c);
    damage_row(cur.y);
  }

  // ---- motion and scrolling ----

  void scroll_up(size_t n) {
    if (n == 0) return;
    if (grid == &main && top == 0 && bottom == lines() - 1) {
      n = std::min(n, lines());
      Cell b = blank();
      for (size_t i = 0; i < n; ++i) {
        grid->push_line(b);
        if (display_offset > 0) display_offset = std::min(display_offset + 1, grid->history());
      }
    } else {
      grid->rotate_up(top, bottom, n, blank());
    }
    damage_all();
  }

  void scroll_down(size_t n) {
    if (n == 0) return;
    grid->rotate_down(top, bottom, n, blank());
    damage_all();
  }

  void linefeed() {
    cur.wrap_pending = false;
    if (cur.y == bottom) scroll_up(1);
    else if (cur.y + 1 < lines()) ++cur.y;
  }

  void reverse_index() {
    cur.wrap_pending = false;
    if (cur.y == top) scroll_down(1);
    else if (cur.y > 0) --cur.y;
  }

  void goto_xy(long x, long y) {
    long y0 = 0, y1 = long(lines()) - 1;
    if (cur.origin) {
      y += long(top);
      y0 = long(top);
      y1 = long(bottom);
    }
    cur.x = size_t(std::clamp<long>(x, 0, long(cols()) - 1));
    cur.y = size_t(std::clamp<long>(y, y0, y1));
    cur.wrap_pending = false;
  }

  void move_up(size_t n) {
    size_t limit = cur.y >= top ? top : 0;
    cur.y = cur.y >= limit + n ? cur.y - n : limit;
    cur.wrap_pending = false;
  }
  void move_down(size_t n) {
    size_t limit = cur.y <= bottom ? bottom : lines() - 1;
    cur.y = std::min(cur.y + n, limit);
    cur.wrap_pending = false;
  }
  void move_forward(size_t n) {
    cur.x = std::min(cur.x + n, cols() - 1);
    cur.wrap_pending = false;
  }
  void move_backward(size_t n) {
    cur.x = cur.x >= n ? cur.x - n : 0;
    cur.wrap_pending = false;
  }

  void tab_forward(size_t n) {
    while (n-- > 0 && cur.x + 1 < cols()) {
      do ++cur.x;
      while (cur.x + 1 < cols() && !tabs[cur.x]);
    }
  }
  void tab_backward(size_t n) {
    cur.wrap_pending = false;
    while (n-- > 0 && cur.x > 0) {
      do --cur.x;
      while (cur.x > 0 && !tabs[cur.x]);
    }
  }

  // ---- editing ----

  void insert_blank_at(Row& r, size_t x, size_t n) {
    size_t w = r.cells_.size();
    n = std::min(n, w - x);
    if (r.cells_[x].flags & kWideCharSpacer) break_wide(r, x);
    Cell* c = r.cells_.data();
    std::memmove(static_cast<void*>(c + x + n), c + x, (w - x - n) * sizeof(Cell));
    Cell b = blank();
    for (size_t i = x; i < x + n; ++i) c[i] = b;
    // A wide character pushed to the last column loses its spacer.
    if (c[w - 1].flags & kWideChar) {
      c[w - 1].ch = U' ';
      c[w - 1].flags &= uint16_t(~kWideChar);
    }
  }

  void insert_chars(size_t n) {
    Row& r = row();
    cur.wrap_pending = false;
    insert_blank_at(r, cur.x, n);
    damage_row(cur.y);
  }

  void delete_chars(size_t n) {
    Row& r = row();
    size_t w = cols(), x = cur.x;
    n = std::min(n, w - x);
    cur.wrap_pending = false;
    if (r.cells_[x].flags & kWideCharSpacer) break_wide(r, x);
    if (x + n < w && (r.cells_[x + n].flags & kWideCharSpacer)) break_wide(r, x + n);
    Cell* c = r.cells_.data();
    std::memmove(static_cast<void*>(c + x), c + x + n, (w - x - n) * sizeof(Cell));
    Cell b = blank();
    for (size_t i = w - n; i < w; ++i) c[i] = b;
    if (x < w && (c[x].flags & kWideCharSpacer)) {
      c[x].ch = U' ';
      c[x].flags &= uint16_t(~kWideCharSpacer);
    }
    damage_row(cur.y);
  }

  void erase_cells(Row& r, size_t from, size_t to) {  // [from, to)
    if (from >= to) return;
    break_wide(r, from);
    break_wide(r, to - 1);
    Cell b = blank();
    fill_cells(r.cells_.data() + from, to - from, b);
  }

  // SL (left) and SR (right): every line of the scroll region moves n columns, blanks fill in.
  void shift_columns(size_t n, bool left) {
    n = std::min(n, cols());
    Cell b = blank();
    for (size_t y = top; y <= bottom && y < lines(); ++y) {
      Row& r = grid->screen(y);
      auto& c = r.cells_;
      // A wide character cut by the edge of what moves is broken first.
      if (n > 0 && n < c.size()) break_wide(r, left ? n : c.size() - n);
      if (left) {
        c.erase(c.begin(), c.begin() + long(n));
        c.insert(c.end(), n, b);
      } else {
        c.insert(c.begin(), n, b);
        c.resize(cols());
      }
    }
    damage_all();
  }

  void erase_chars(size_t n) {
    cur.wrap_pending = false;
    Row& r = row();
    erase_cells(r, cur.x, std::min(cols(), cur.x + n));
    damage_row(cur.y);
  }

  void insert_lines(size_t n) {
    if (cur.y < top || cur.y > bottom) return;
    grid->rotate_down(cur.y, bottom, n, blank());
    cur.x = 0;
    cur.wrap_pending = false;
    damage_all();
  }
  void delete_lines(size_t n) {
    if (cur.y < top || cur.y > bottom) return;
    grid->rotate_up(cur.y, bottom, n, blank());
    cur.x = 0;
    cur.wrap_pending = false;
    damage_all();
  }

  // Erases only cells that DECSCA left unprotected.
  void erase_unprotected(Row& r, size_t from, size_t to) {
    to = std::min(to, r.cells_.size());
    Cell b = blank();
    for (size_t x = from; x < to; ++x) {
      if (r.cells_[x].flags & kProtected) continue;
      break_wide(r, x);
      r.cells_[x] = b;
    }
  }
  void selective_erase_line(uint16_t how) {
    cur.wrap_pending = false;
    Row& r = row();
    switch (how) {
      case 0: erase_unprotected(r, cur.x, cols()); break;
      case 1: erase_unprotected(r, 0, cur.x + 1); break;
      case 2: erase_unprotected(r, 0, cols()); break;
      default: return;
    }
    damage_row(cur.y);
  }
  void selective_erase_display(uint16_t how) {
    cur.wrap_pending = false;
    switch (how) {
      case 0:
        erase_unprotected(row(), cur.x, cols());
        for (size_t y = cur.y + 1; y < lines(); ++y) erase_unprotected(grid->screen(y), 0, cols());
        break;
      case 1:
        for (size_t y = 0; y < cur.y; ++y) erase_unprotected(grid->screen(y), 0, cols());
        erase_unprotected(row(), 0, cur.x + 1);
        break;
      case 2:
        for (size_t y = 0; y < lines(); ++y) erase_unprotected(grid->screen(y), 0, cols());
        break;
      default: return;
    }
    damage_all();
  }

  void erase_line(uint16_t how) {
    cur.wrap_pending = false;
    Row& r = row();
    switch (how) {
      case 0: erase_cells(r, cur.x, cols()); r.wrapped_ = false; break;
      case 1: erase_cells(r, 0, cur.x + 1); break;
      case 2: Grid::clear_row(r, blank()); break;
      default: return;
    }
    damage_row(cur.y);
  }

  void erase_display(uint16_t how) {
    if (how <= 2) cur.wrap_pending = false;
    Cell b = blank();
    switch (how) {
      case 0:
        erase_cells(row(), cur.x, cols());
        row().wrapped_ = false;
        for (size_t y = cur.y + 1; y < lines(); ++y) Grid::clear_row(grid->screen(y), b);
        break;
      case 1:
        for (size_t y = 0; y < cur.y; ++y) Grid::clear_row(grid->screen(y), b);
        erase_cells(row(), 0, cur.x + 1);
        break;
      case 2:
        for (size_t y = 0; y < lines(); ++y) Grid::clear_row(grid->screen(y), b);
        break;
      case 3:
        grid->clear_history();
        display_offset = 0;
        selection.reset();
        break;
      default: return;
    }
    damage_all();
  }

  // ---- modes ----

  std::vector<uint8_t>& kitty_stack() { return grid == &alt ? kitty_alt : kitty_main; }

  void set_alt_screen(bool on, uint16_t which) {
    bool active = grid == &alt;
    if (on == active) {
      // A second 1049 reset still restores the cursor; a second set starts a clean screen.
      if (which == 1049 && !on) {
        restore_cursor_from(saved_main);
      } else if (which == 1049 && on) {
        Cell b = blank();
        for (size_t y = 0; y < lines(); ++y) Grid::clear_row(alt.screen(y), b);
        damage_all();
      }
      return;
    }
    if (on) {
      if (which == 1049) saved_main = cur;
      grid = &alt;
      if (which != 47) {
        Cell b = blank();  // cleared in the current background, as erasing is
        for (size_t y = 0; y < lines(); ++y) Grid::clear_row(alt.screen(y), b);
      }
      mode |= kAltScreen;
    } else {
      if (which == 1047) {
        Cell b = blank();  // cleared in the current background, as erasing is
        for (size_t y = 0; y < lines(); ++y) Grid::clear_row(alt.screen(y), b);
      }
      grid = &main;
      mode &= ~uint32_t(kAltScreen);
      if (which == 1049) restore_cursor_from(saved_main);
    }
    cur.x = std::min(cur.x, cols() - 1);
    cur.y = std::min(cur.y, lines() - 1);
    display_offset = 0;
    selection.reset();
    damage_all();
  }

  void restore_cursor_from(const CursorState& s) {
    cur = s;
    cur.x = std::min(cur.x, cols() - 1);
    cur.y = std::min(cur.y, lines() - 1);
  }

  void save_cursor() { (grid == &alt ? saved_alt : saved_main) = cur; }
  void restore_cursor() { restore_cursor_from(grid == &alt ? saved_alt : saved_main); }

  std::optional<uint32_t> private_mode_flag(uint16_t m) {
    switch (m) {
      case 1: return kAppCursor;
      case 3: return kColumns132;
      case 5: return kReverseVideo;
      case 6: return kOrigin;
      case 7: return kLineWrap;
      case 25: return kShowCursor;
      case 40: return kColumnSwitch;
      case 1000: return kMouseReportClick;
      case 1002: return kMouseDrag;
      case 1003: return kMouseMotion;
      case 1004: return kFocusInOut;
      case 1005: return kUtf8Mouse;
      case 1006: return kSgrMouse;
      case 1007: return kAlternateScroll;
      case 2004: return kBracketedPaste;
      case 2026: return kSyncUpdate;
      case 47: case 1047: case 1049: return kAltScreen;
      default: return std::nullopt;
    }
  }

  void set_private_mode(uint16_t m, bool on) {
    switch (m) {
      case 6:
        cur.origin = on;
        if (on) mode |= kOrigin; else mode &= ~uint32_t(kOrigin);
        goto_xy(0, 0);
        return;
      case 12:
        cursor_style.blinking = on;
        if (listener) listener->cursor_blinking_change();
        return;
      case 3: {
        // DECCOLM: only where the program allowed it (mode 40), as in xterm, which otherwise
        // ignores it whole. The terminal becomes 132 or 80 columns wide and the listener has the
        // pty follow; the screen is cleared, the margins reset and the cursor homed, which
        // programs that switch width count on.
        if (!(mode & kColumnSwitch)) return;
        if (on) mode |= kColumns132; else mode &= ~uint32_t(kColumns132);
        const size_t want = on ? 132 : 80;
        resize(want, lines());
        if (listener) listener->columns_change(want);
        Cell b = blank();
        for (size_t y = 0; y < lines(); ++y) Grid::clear_row(grid->screen(y), b);
        top = 0;
        bottom = lines() - 1;
        goto_xy(0, 0);
        damage_all();
        return;
      }
      case 47: case 1047: case 1049:
        set_alt_screen(on, m);
        return;
      case 1048:
        if (on) save_cursor(); else restore_cursor();
        return;
      case 2026:
        if (on && !(mode & kSyncUpdate)) pause = true;  // feed() holds what follows
        if (on) mode |= kSyncUpdate; else mode &= ~uint32_t(kSyncUpdate);
        return;
      case 5:
        damage_all();
        break;
      case 1000: case 1002: case 1003:
        if (on) mode &= ~kMouseMode;  // the reporting modes exclude each other
        break;
      default: break;
    }
    auto f = private_mode_flag(m);
    if (!f) return;
    if (on) mode |= *f; else mode &= ~*f;
    if (m == 25) damage_row(cur.y);
  }

  void set_ansi_mode(uint16_t m, bool on) {
    uint32_t f = m == 4 ? uint32_t(kInsert) : m == 20 ? uint32_t(kLineFeedNewLine) : 0u;
    if (!f) return;
    if (on) mode |= f; else mode &= ~f;
  }

  void write_back(std::string_view s) {
    if (listener) listener->pty_write(s);
  }

  // ---- SGR ----

  // Colour after 38/48/58 at params[i]; advances i past what it used.
  std::optional<Color> sgr_color(const Params& p, size_t& i) {
    bool colon = i + 1 < p.count && p.sub[i + 1];
    if (i + 1 >= p.count) return std::nullopt;
    uint16_t kind = p.value[i + 1];
    if (colon) {
      // 38:5:n or 38:2:[cs]:r:g:b — the sub-parameters all follow colons.
      size_t j = i + 1, end = j;
      while (end + 1 < p.count && p.sub[end + 1]) ++end;
      i = end;
      if (kind == 5 && end >= j + 1) return Color::indexed(uint8_t(std::min<uint16_t>(p.value[j + 1], 255)));
      if (kind == 2) {
        size_t n = end - j;  // values after the kind
        size_t first = n >= 4 ? j + 2 : j + 1;
        if (n < 3) return std::nullopt;
        return Color::rgb(uint8_t(std::min<uint16_t>(p.value[first], 255)),
                          uint8_t(std::min<uint16_t>(p.value[first + 1], 255)),
                          uint8_t(std::min<uint16_t>(p.value[first + 2], 255)));
      }
      return std::nullopt;
    }
    if (kind == 5) {
      if (i + 2 >= p.count) { i = p.count; return std::nullopt; }
      uint16_t n = p.value[i + 2];
      i += 2;
      return Color::indexed(uint8_t(std::min<uint16_t>(n, 255)));
    }
    if (kind == 2) {
      if (i + 4 >= p.count) { i = p.count; return std::nullopt; }
      Color c = Color::rgb(uint8_t(std::min<uint16_t>(p.value[i + 2], 255)),
                           uint8_t(std::min<uint16_t>(p.value[i + 3], 255)),
                           uint8_t(std::min<uint16_t>(p.value[i + 4], 255)));
      i += 4;
      return c;
    }
    i += 1;
    return std::nullopt;
  }

  // What a parameter without sub-parameters or following values does to the pen: flags cleared
  // and set, and the colours replaced where their masks are all ones. Applied without a branch on
  // the value: a switch over the parameters of coloured output jumps somewhere new nearly each time.
  struct SgrStep {
    uint16_t clear = 0, set = 0;
    uint64_t colors_mask = 0, colors = 0;  // the foreground in the low half, the background in the high
    bool reset_underline_color = false, special = false;
  };
  static constexpr size_t kSgrSteps = 108;
  static constexpr std::array<SgrStep, kSgrSteps> sgr_steps() {
    std::array<SgrStep, kSgrSteps> t{};
    auto fg = [&](size_t v, uint16_t n) { t[v].colors_mask |= 0xffffffffu, t[v].colors |= Color::named(n).raw(); };
    auto bg = [&](size_t v, uint16_t n) {
      t[v].colors_mask |= uint64_t(0xffffffffu) << 32, t[v].colors |= uint64_t(Color::named(n).raw()) << 32;
    };
    t[0].clear = 0xffff;
    t[0].reset_underline_color = true;
    fg(0, kForeground);
    bg(0, kBackground);
    const std::pair<size_t, uint16_t> sets[] = {{1, kBold}, {2, kDim}, {3, kItalic}, {5, kBlink}, {6, kBlink},
                                                {7, kInverse}, {8, kHidden}, {9, kStrikeout}};
    for (auto [v, f] : sets) t[v].set = f;
    t[4].clear = kAnyUnderline, t[4].set = kUnderline;
    t[21].clear = kAnyUnderline, t[21].set = kDoubleUnderline;
    const std::pair<size_t, uint16_t> clears[] = {{22, kBold | kDim}, {23, kItalic}, {24, kAnyUnderline},
                                                  {25, kBlink}, {27, kInverse}, {28, kHidden}, {29, kStrikeout}};
    for (auto [v, f] : clears) t[v].clear = f;
    for (uint16_t k = 0; k < 8; ++k) {
      fg(30 + k, k);
      bg(40 + k, k);
      fg(90 + k, uint16_t(k + 8));
      bg(100 + k, uint16_t(k + 8));
    }
    fg(39, kForeground);
    bg(49, kBackground);
    t[38].special = t[48].special = t[58].special = t[59].special = true;
    return t;
  }
  static Color color_of(uint32_t raw) { return std::bit_cast<Color>(raw); }

  void sgr(const Params& p) {
    Pen& pen = cur.pen;
    // A reset alone is the most common of all.
    if (p.count == 0 || (p.count == 1 && p.value[0] == 0)) {
      pen.fg = Color::named(kForeground);
      pen.bg = Color::named(kBackground);
      pen.flags = 0;
      pen.underline_color.reset();
      return;
    }
    static constexpr std::array<SgrStep, kSgrSteps> kSteps = sgr_steps();
    for (size_t i = 0; i < p.count; ++i) {
      uint16_t v = p.value[i];
      const bool subs = i + 1 < p.count && p.sub[i + 1];
      if (v < kSgrSteps && !kSteps[v].special && !subs) {
        const SgrStep& s = kSteps[v];
        pen.flags = uint16_t((pen.flags & ~s.clear) | s.set);
        const uint64_t colors = ((pen.fg.raw() | uint64_t(pen.bg.raw()) << 32) & ~s.colors_mask) | s.colors;
        pen.fg = color_of(uint32_t(colors));
        pen.bg = color_of(uint32_t(colors >> 32));
        if (pen.underline_color.has_value() & s.reset_underline_color) pen.underline_color.reset();
        continue;
      }
      switch (v) {
        case 0:
          pen.fg = Color::named(kForeground);
          pen.bg = Color::named(kBackground);
          pen.flags = 0;
          pen.underline_color.reset();
          break;
        case 1: pen.flags |= kBold; break;
        case 2: pen.flags |= kDim; break;
        case 3: pen.flags |= kItalic; break;
        case 4: {
          pen.flags &= uint16_t(~kAnyUnderline);
          uint16_t style = 1;
          if (i + 1 < p.count && p.sub[i + 1]) {
            style = p.value[++i];
            while (i + 1 < p.count && p.sub[i + 1]) ++i;
          }
          static constexpr uint16_t kStyles[] = {0, kUnderline, kDoubleUnderline, kUndercurl,
                                                 kDottedUnderline, kDashedUnderline};
          if (style < 6) pen.flags |= kStyles[style];
          break;
        }
        case 5: case 6: pen.flags |= kBlink; break;
        case 7: pen.flags |= kInverse; break;
        case 8: pen.flags |= kHidden; break;
        case 9: pen.flags |= kStrikeout; break;
        case 21: pen.flags = uint16_t((pen.flags & ~kAnyUnderline) | kDoubleUnderline); break;
        case 22: pen.flags &= uint16_t(~(kBold | kDim)); break;
        case 23: pen.flags &= uint16_t(~kItalic); break;
        case 24: pen.flags &= uint16_t(~kAnyUnderline); break;
        case 25: pen.flags &= uint16_t(~kBlink); break;
        case 27: pen.flags &= uint16_t(~kInverse); break;
        case 28: pen.flags &= uint16_t(~kHidden); break;
        case 29: pen.flags &= uint16_t(~kStrikeout); break;
        case 38: if (auto c = sgr_color(p, i)) pen.fg = *c; break;
        case 39: pen.fg = Color::named(kForeground); break;
        case 48: if (auto c = sgr_color(p, i)) pen.bg = *c; break;
        case 49: pen.bg = Color::named(kBackground); break;
        case 58: if (auto c = sgr_color(p, i)) pen.underline_color = *c; break;
        case 59: pen.underline_color.reset(); break;
        default:
          if (v >= 30 && v <= 37) pen.fg = Color::named(uint16_t(v - 30));
          else if (v >= 40 && v <= 47) pen.bg = Color::named(uint16_t(v - 40));
          else if (v >= 90 && v <= 97) pen.fg = Color::named(uint16_t(v - 90 + 8));
          else if (v >= 100 && v <= 107) pen.bg = Color::named(uint16_t(v - 100 + 8));
          break;
      }
      // Sub-parameters of a value not handled above are skipped.
      while (i + 1 < p.count && p.sub[i + 1]) ++i;
    }
  }

  // ---- parser callbacks ----

  void execute(uint8_t b) {
    last_char = 0;
    switch (b) {
      case 0x07: if (listener) listener->bell(); break;
      case 0x08:
        cur.wrap_pending = false;
        if (cur.x > 0) --cur.x;
        break;
      case 0x09: tab_forward(1); break;
      case 0x0a: case 0x0b: case 0x0c:
        linefeed();
        if (mode & kLineFeedNewLine) cur.x = 0;
        break;
      case 0x0d: cur.x = 0; cur.wrap_pending = false; break;
      case 0x0e: cur.gl = 1; break;
      case 0x0f: cur.gl = 0; break;
      default: break;
    }
  }

  void esc_dispatch(const Intermediates& in, char f) {
    if (in.none()) {
      switch (f) {
        case 'D': linefeed(); break;
        case 'E': linefeed(); cur.x = 0; break;
        case 'H': tabs[cur.x] = true; break;
        case 'M': reverse_index(); break;
        case '7': save_cursor(); break;
        case '8': restore_cursor(); break;
        case '=': mode |= kAppKeypad; break;
        case '>': mode &= ~uint32_t(kAppKeypad); break;
        case 'c': full_reset(); break;
        case 'n': cur.gl = 2; break;
        case 'o': cur.gl = 3; break;
        default: break;
      }
      return;
    }
    if (in.n == 1) {
      char i = in.c[0];
      if (i == '(' || i == ')' || i == '*' || i == '+') {
        size_t slot = size_t(i == '(' ? 0 : i == ')' ? 1 : i == '*' ? 2 : 3);
        if (f == '0') cur.charsets[slot] = Charset::DecSpecial;
        else if (f == 'A') cur.charsets[slot] = Charset::Uk;
        else if (f == 'B' || f == 'U') cur.charsets[slot] = Charset::Ascii;
        return;
      }
      if (i == '#' && f == '8') {  // DECALN: fill the screen with E
        Cell e;
        e.ch = U'E';
        for (size_t y = 0; y < lines(); ++y) {
          Row& r = grid->screen(y);
          Grid::clear_row(r, e);
        }
        top = 0;
        bottom = lines() - 1;
        goto_xy(0, 0);
        damage_all();
      }
    }
  }

  void full_reset() {
    size_t c = cols(), l = lines();
    main.reset(c, l, settings.scrollback_lines);
    alt.reset(c, l, 0);
    title.clear();
    if (listener) listener->reset_title();
    reset_state();
  }

  void soft_reset() {
    mode = (mode & (kAltScreen | kLineFeedNewLine)) | kDefaultModes;
    cur.protect = false;
    cur.pen = Pen{};
    cur.origin = false;
    cur.gl = 0;
    for (auto& c : cur.charsets) c = Charset::Ascii;
    top = 0;
    bottom = lines() - 1;
    saved_main = saved_alt = CursorState{};
  }

  void report_mode(uint16_t m, bool priv) {
    int state = 0;
    if (priv) {
      if (m == 12) state = cursor_style.blinking ? 1 : 2;
      else if (m == 1048) state = 2;
      else if (auto f = private_mode_flag(m)) state = (mode & *f) ? 1 : 2;
    } else if (m == 4 || m == 20) {
      state = (mode & (m == 4 ? kInsert : kLineFeedNewLine)) ? 1 : 2;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "\x1b[%s%u;%d$y", priv ? "?" : "", unsigned(m), state);
    write_back(buf);
  }

  void kitty(const Params& p, char prefix) {
    if (!settings.kitty_keyboard) return;
    auto& st = kitty_stack();
    uint8_t current = st.empty() ? 0 : st.back();
    switch (prefix) {
      case '?': {
        char buf[32];
        std::snprintf(buf, sizeof buf, "\x1b[?%uu", unsigned(current));
        write_back(buf);
        break;
      }
      case '>': {
        if (st.size() >= kKittyStackMax) st.erase(st.begin());
        st.push_back(uint8_t(p.raw(0) & 0x1f));
        break;
      }
      case '<': {
        size_t n = p.get(0, 1);
        st.resize(n >= st.size() ? 0 : st.size() - n);
        break;
      }
      case '=': {
        uint8_t flags = uint8_t(p.raw(0) & 0x1f);
        uint16_t how = p.get(1, 1);
        uint8_t next = how == 1 ? flags : how == 2 ? uint8_t(current | flags)
                                     : how == 3 ? uint8_t(current & ~flags) : current;
        if (st.empty()) st.push_back(next);
        else st.back() = next;
        break;
      }
      default: break;
    }
  }

  void csi_dispatch(const Params& p, const Intermediates& in, char f) {
    const char prefix = in.prefix;
    if (prefix == 0 && in.none()) {
      switch (f) {
        case '@': insert_chars(p.get(0, 1)); return;
        case 'A': move_up(p.get(0, 1)); return;
        case 'B': move_down(p.get(0, 1)); return;
        case 'e':  // VPR: not held by the bottom margin, but by the region in origin mode
          goto_xy(long(cur.x), long(cur.y) - (cur.origin ? long(top) : 0) + long(p.get(0, 1)));
          return;
        case 'C': case 'a': move_forward(p.get(0, 1)); return;
        case 'D': move_backward(p.get(0, 1)); return;
        case 'E': move_down(p.get(0, 1)); cur.x = 0; return;
        case 'F': move_up(p.get(0, 1)); cur.x = 0; return;
        case 'G': case '`':
          cur.x = std::min<size_t>(p.get(0, 1) - 1u, cols() - 1);
          cur.wrap_pending = false;
          return;
        case 'H': case 'f': goto_xy(long(p.get(1, 1)) - 1, long(p.get(0, 1)) - 1); return;
        case 'I': tab_forward(p.get(0, 1)); return;
        case 'J': erase_display(p.raw(0)); return;
        case 'K': erase_line(p.raw(0)); return;
        case 'L': insert_lines(p.get(0, 1)); return;
        case 'M': delete_lines(p.get(0, 1)); return;
        case 'P': delete_chars(p.get(0, 1)); return;
        case 'S': scroll_up(std::min<size_t>(p.get(0, 1), lines())); return;
        case 'T':
          if (p.count > 0 && p.raw(0) == 0) return;  // an explicit 0 scrolls nothing
          scroll_down(std::min<size_t>(p.get(0, 1), lines()));
          return;
        case 'X': erase_chars(p.get(0, 1)); return;
        case 'Z': tab_backward(p.get(0, 1)); return;
        case 'b':
          // The parser's end_sequence() then forgets the character: a second REP repeats nothing.
          if (last_char != 0) repeat(last_char, p.get(0, 1));
          return;
        case 'c':
          if (p.raw(0) == 0) write_back("\x1b[?62;22c");
          return;
        case 'd':
          goto_xy(long(cur.x), long(p.get(0, 1)) - 1);
          return;
        case 'g':
          if (p.raw(0) == 0) tabs[cur.x] = false;
          else if (p.raw(0) == 3) std::fill(tabs.begin(), tabs.end(), false);
          return;
        case 'h': case 'l':
          for (size_t i = 0; i < p.count; ++i) set_ansi_mode(p.value[i], f == 'h');
          return;
        case 'm': sgr(p); return;
        case 'n':
          if (p.raw(0) == 5) write_back("\x1b[0n");
          else if (p.raw(0) == 6) cursor_report(false);
          return;
        case 'r': {
          size_t t = p.get(0, 1), b = p.get(1, uint16_t(std::min<size_t>(lines(), 0xffff)));
          b = std::min(b, lines());
          if (t < b) {
            top = t - 1;
            bottom = b - 1;
            goto_xy(0, 0);
          }
          return;
        }
        case 's': save_cursor(); return;
        case 'u': restore_cursor(); return;
        case 't':
          window_op(p);
          return;
        default: return;
      }
    }
    if (prefix == '?' && in.none()) {
      switch (f) {
        case 'h': case 'l':
          for (size_t i = 0; i < p.count; ++i) set_private_mode(p.value[i], f == 'h');
          return;
        case 'n':
          if (p.raw(0) == 6) cursor_report(true);
          return;
        case 'u': kitty(p, '?'); return;
        case 'J': selective_erase_display(p.raw(0)); return;
        case 'K': selective_erase_line(p.raw(0)); return;
        default: return;
      }
    }
    if (prefix == 0 && in.is(' ') && (f == '@' || f == 'A')) {
      shift_columns(p.get(0, 1), f == '@');
      return;
    }
    if (prefix == 0 && in.is('"') && f == 'q') {
      cur.protect = p.raw(0) == 1;
      return;
    }
    if ((prefix == '>' || prefix == '<' || prefix == '=') && in.none() && f == 'u') {
      kitty(p, prefix);
      return;
    }
    if (prefix == '>' && in.none() && f == 'c') {
      if (p.raw(0) == 0) write_back("\x1b[>1;10;0c");
      return;
    }
    if (in.is('$') && f == 'p') {
      if (p.count > 0 && (prefix == '?' || prefix == 0)) report_mode(p.value[0], prefix == '?');
      return;
    }
    if (prefix == 0 && in.is(' ') && f == 'q') {
      uint16_t s = p.raw(0);
      CursorStyle st = settings.cursor_style;
      if (s == 1 || s == 2) st.shape = CursorShape::Block;
      else if (s == 3 || s == 4) st.shape = CursorShape::Underline;
      else if (s == 5 || s == 6) st.shape = CursorShape::Beam;
      else if (s != 0) return;
      if (s != 0) st.blinking = (s % 2) == 1;
      cursor_style = st;
      damage_row(cur.y);
      if (listener) listener->cursor_blinking_change();
      return;
    }
    if (prefix == 0 && in.is('!') && f == 'p') {
      soft_reset();
      return;
    }
  }

  void window_op(const Params& p) {
    switch (p.raw(0)) {
      case 18: {
        char buf[48];
        std::snprintf(buf, sizeof buf, "\x1b[8;%zu;%zut", lines(), cols());
        write_back(buf);
        break;
      }
      case 22:
        if (title_stack.size() >= kTitleStackMax) title_stack.erase(title_stack.begin());
        title_stack.push_back(title);
        break;
      case 23:
        if (!title_stack.empty()) {
          title = std::move(title_stack.back());
          title_stack.pop_back();
          if (listener) listener->set_title(title);
        }
        break;
      default: break;
    }
  }

  void cursor_report(bool dec) {
    size_t y = cur.y;
    if (cur.origin) y -= top;
    char buf[48];
    std::snprintf(buf, sizeof buf, "\x1b[%s%zu;%zuR", dec ? "?" : "", y + 1, cur.x + 1);
    write_back(buf);
  }

  void dcs_dispatch(const Params&, const Intermediates&, char, const std::string&) {}

  void osc_dispatch(std::string_view data, bool bell);
  void osc_palette(std::string_view rest, bool bell);
  void osc_dynamic(size_t first, std::string_view rest, bool bell);
  void osc_hyperlink(std::string_view rest);
  void osc_clipboard(std::string_view rest, bool bell);

  // ---- feeding ----

  // Held bytes are copied once and the loop never recurses, so a chunk holding many small
  // synchronized frames costs time and memory in proportion to its size.
  void feed(std::string_view bytes) {
    static constexpr std::string_view kEnd = "\x1b[?2026l";
    while (!bytes.empty()) {
      if (!sync) {
        // Apply bytes until a synchronized update starts, then hold what follows.
        size_t n = raw_process(bytes, true);
        bytes.remove_prefix(n);
        if (pause) {
          pause = false;
          sync = true;
          sync_buffer.clear();
        }
        continue;
      }
      const size_t take = std::min(kSyncBufferMax - sync_buffer.size(), bytes.size());
      // The end marker may begin in the last bytes held and finish in the new ones.
      size_t end = std::string_view::npos;
      const size_t kept = std::min(sync_buffer.size(), kEnd.size() - 1);
      if (kept > 0) {
        std::string seam = sync_buffer.substr(sync_buffer.size() - kept);
        seam.append(bytes.substr(0, std::min(take, kEnd.size() - 1)));
        size_t at = seam.find(kEnd);
        if (at != std::string::npos) end = at + kEnd.size() - kept;
      }
      if (end == std::string_view::npos) {
        size_t at = bytes.substr(0, take).find(kEnd);
        if (at != std::string_view::npos) end = at + kEnd.size();
      }
      if (end != std::string_view::npos) {
        // The update is complete: apply it at once; what follows may start another.
        sync_buffer.append(bytes.data(), end);
        bytes.remove_prefix(end);
        end_sync();
        continue;
      }
      sync_buffer.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (sync_buffer.size() >= kSyncBufferMax) end_sync();
    }
  }

  void end_sync() {
    if (!sync) return;
    std::string held;
    held.swap(sync_buffer);
    sync = false;
    raw_process(held, false);
    mode &= ~uint32_t(kSyncUpdate);
    // A small buffer is kept for the next update; a large one is released.
    held.clear();
    if (held.capacity() <= (1 << 16)) sync_buffer.swap(held);
  }

  // Runs the parser; with `stop_at_sync` it stops right after a synchronized update starts.
  size_t raw_process(std::string_view b, bool stop_at_sync) {
    const auto* begin = reinterpret_cast<const uint8_t*>(b.data());
    const auto* end = begin + b.size();
    const uint8_t* p = begin;
    while (p < end) {
      p = parser.advance(*this, p, end);
      if (pause) {
        if (stop_at_sync) break;
        pause = false;
      }
    }
    return size_t(p - begin);
  }

  // ---- resize ----

  void resize(size_t new_cols, size_t new_lines);
  void resize_alt(size_t new_cols, size_t new_lines, CursorState& c);
  static void fit_row(Row& r, size_t new_cols);

  // Rewraps the main screen and its scrollback for a new width, keeping the cursor on its text.
  void reflow(Grid& g, size_t new_cols, size_t new_lines, CursorState& c);

  // ---- selection ----

  int64_t absolute(int line) const { return int64_t(grid->pushed()) + line; }
  long grid_line(int64_t abs) const { return long(abs - int64_t(grid->pushed())); }

  bool is_separator(char32_t c) const;

  const Row& row_at(long l) const { return grid->line(l); }

  // Steps one cell left or right along the text, following wrapped lines.
  Point word_edge(Point p, bool left) const;
  Point line_start(Point p) const;
  Point line_end(Point p) const;
  std::optional<SelectionRange> selection_range() const;
  std::string selection_text() const;

  // ---- consistency ----

  std::string check() const;
};

}  // namespace term
