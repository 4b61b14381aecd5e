#pragma once
// The terminal's state and its screen (printing, motion, editing), private to the library. The hot
// paths are defined in the class; the parser's actions, modes and SGR (terminal_actions.h), OSC
// handling (osc.cpp), resize with reflow (resize.cpp) and selection (selection.cpp) have their own files.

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

// Columns a character takes: 0 (combining and format characters), 1 or 2. The widths of the
// basic plane and the next (where the emoji are) are cached as they are first asked for (width + 1,
// 0 = not yet known); terminals on other threads share the cache.
int char_width_lookup(char32_t c);
inline constexpr char32_t kWidthCached = 0x20000;
inline std::atomic<int8_t> width_cache[kWidthCached];
inline int char_width(char32_t c) {
  if (c < 0x300) return c >= 0x7f && c < 0xa0 ? 0 : 1;
  if (c < kWidthCached) {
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
  size_t left = 0, right = 0;  // left and right margins, inclusive (the whole width unless DECLRMM set them)
  std::vector<bool> tabs;
  CursorStyle cursor_style;
  std::vector<uint8_t> kitty_main, kitty_alt;
  std::string title;
  std::vector<std::string> title_stack;
  std::array<std::optional<Rgb>, kColorCount> colors{};
  char32_t last_char = 0;
  // The cursor was moved since the last character printed: a combining mark then joins the
  // character under the cursor, as xterm's, not the one before it.
  bool moved = false;
  // Without autowrap the last character printed may sit on the cursor's cell (the last column
  // written again) rather than before it: a combining mark then joins that one.
  bool printed_at_cursor = false;
  // Where the last character printed starts when it is a wide one: without autowrap a wide
  // character that does not fit takes its place.
  size_t wide_x = 0;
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
    reset_margins();
    reset_tabs();
    cursor_style = settings.cursor_style;
    kitty_main.clear();
    kitty_alt.clear();
    title_stack.clear();
    colors.fill(std::nullopt);
    last_char = 0;
    moved = false;
    printed_at_cursor = false;
    display_offset = 0;
    selection.reset();
    dirty.assign(lines(), 0);
    full_damage = true;
  }

  void reset_margins() {
    left = 0;
    right = cols() - 1;
  }
  bool narrow_margins() const { return left != 0 || right + 1 != cols(); }
  // The last column of a double-size line.
  size_t half_last() const { return std::max<size_t>(cols() / 2, 1) - 1; }
  // The last column printing reaches on the cursor's line: the right margin from inside it, else
  // the screen's edge; a double-size line holds half as many.
  size_t print_edge(const Row& r) const {
    size_t e = cur.x <= right ? right : cols() - 1;
    if (r.size_ != LineSize::Normal) e = std::min(e, half_last());
    return e;
  }
  // A cursor moved onto a double-size line stays in its half.
  void clamp_to_line() {
    if (grid->screen(cur.y).size_ != LineSize::Normal) cur.x = std::min(cur.x, half_last());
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
    Cell* c = r.cells_.raw();  // only cells that are halves of a wide character, never blanks
    if (!(c[x].flags & (kWideChar | kWideCharSpacer))) return;
    size_t first = (c[x].flags & kWideChar) ? x : (x > 0 ? x - 1 : x);
    for (size_t i = first; i < first + 2 && i < r.cells_.size(); ++i) {
      c[i].ch = U' ';
      c[i].flags &= uint16_t(~(kWideChar | kWideCharSpacer));
    }
  }

  CellExtra& extra_for(Row& r, size_t x) {
    Cell& c = r.cells_.raw()[x];
    r.cells_.wrote(x + 1);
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
    cur.x = left;
    moved = false;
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
    Cell tmpl = pen_cell(U' ');
    while (n > 0) {
      if (cur.wrap_pending) {
        cur.wrap_pending = false;
        if (mode & kLineWrap) wrap_line();
      }
      Row& r = row();
      const size_t w = print_edge(r) + 1;
      size_t x = std::min(cur.x, w - 1);
      size_t k = std::min(n, w - x);
      Cell* c = r.cells_.raw() + x;
      break_wide(r, x);
      break_wide(r, x + k - 1);
      store_ascii(c, s, k, tmpl);
      r.cells_.wrote(x + k);
      damage_row(cur.y);
      last_char = char32_t(s[k - 1]);
      s += k;
      n -= k;
      x += k;
      if (x >= w) {
        cur.x = w - 1;
        if (mode & kLineWrap) {
          cur.wrap_pending = true;
        } else {
          printed_at_cursor = true;
          if (n > 0) {
            // Without autowrap every further character lands on the last column.
            c[k - 1].ch = char32_t(s[n - 1]);
            last_char = char32_t(s[n - 1]);
            n = 0;
          }
        }
      } else {
        cur.x = x;
        printed_at_cursor = false;
      }
    }
    moved = false;
  }

  void print(char32_t c) {
    if (cur.charsets[cur.gl] == Charset::DecSpecial) c = dec_special(c);
    else if (cur.charsets[cur.gl] == Charset::Uk && c == U'#') c = U'\u00a3';
    int width = char_width(c);
    if (width <= 0) {
      if (width == 0) attach_zerowidth(c);
      return;
    }
    if (cur.wrap_pending) {
      cur.wrap_pending = false;
      if (mode & kLineWrap) wrap_line();
    }
    size_t w = print_edge(row()) + 1;
    cur.x = std::min(cur.x, w - 1);
    if (width == 2 && cur.x + 1 >= w) {
      if (w < 2) return;  // cannot show a wide character at all
      if (mode & kLineWrap) {
        // The last column keeps its character, as xterm does; the wide one goes to the next row.
        wrap_line();
        w = print_edge(row()) + 1;
        if (cur.x + 1 >= w) return;
      } else if (last_char != 0 && char_width(last_char) == 2) {
        // Without autowrap, right after a wide character (no control between), it takes that
        // one's place, as xterm's does; after anything else it is dropped.
        cur.x = std::min(wide_x, w - 2);
      } else {
        return;
      }
    }
    Row& r = row();
    if (mode & kInsert) insert_blank_at(r, cur.x, size_t(width), w - 1);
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
    moved = false;
    if (width == 2) wide_x = cur.x;
    size_t nx = cur.x + size_t(width);
    printed_at_cursor = false;
    if (nx >= w) {
      cur.x = w - 1;
      if (mode & kLineWrap) cur.wrap_pending = true;
      else printed_at_cursor = true;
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
    struct Reader {
      const char32_t *s, *end;
      [[gnu::always_inline]] bool operator()(char32_t& c, int& width) {
        if (s == end) return false;
        c = *s++;
        width = char_width(c);
        return true;
      }
      // The next character when it is wide by the cache (taken), else false (nothing taken).
      [[gnu::always_inline]] bool wide(char32_t& c) {
        if (s == end || *s >= kWidthCached || width_cache[*s].load(std::memory_order_relaxed) != 3) return false;
        c = *s++;
        return true;
      }
    };
    print_run(Reader{s, s + n});
  }

  // UTF-8 text from p on, decoded and printed in one pass, up to a control, a C1 control or a
  // sequence that is incomplete or invalid; gives where it stopped, or nullptr when the charset,
  // insert mode or the pen want the careful way (print_text's).
  const uint8_t* print_utf8(const uint8_t* p, const uint8_t* end) {
    if (!plain_printing()) return nullptr;
    struct Reader {
      const uint8_t *p, *end;
      [[gnu::always_inline]] bool operator()(char32_t& c, int& width) {
        if (p == end) return false;
        const uint32_t b = *p;
        if (b - 0x20 < 0x5f) [[likely]] {
          c = b;
          ++p;
          width = 1;
          return true;
        }
        // Three bytes (most text beyond Latin: CJK, box drawing, arrows) checked in one word, their
        // character always in the width cache's range.
        if (end - p >= 4) {
          uint32_t w;
          std::memcpy(&w, p, 4);
          if ((w & 0xc0c0f0) == 0x8080e0) {
            const uint32_t v = (w & 0x0f) << 12 | (w >> 2 & 0xfc0) | (w >> 16 & 0x3f);
            const int8_t k = width_cache[v].load(std::memory_order_relaxed);
            // One or two columns by the cache: never a surrogate's answer, so only an overlong
            // form is left to refuse.
            if (k > 1 && v >= 0x800) {
              width = k - 1;
            } else {
              if (v < 0x800 || (v & 0xf800) == 0xd800) return false;
              width = k != 0 ? k - 1 : char_width_lookup(v);
            }
            c = v;
            p += 3;
            return true;
          }
          // Two bytes (accented Latin, Greek, Cyrillic) from the same word; below U+00A0 (C1
          // controls and the overlong forms C0 and C1 make) the run ends.
          if ((w & 0xc0e0) == 0x80c0) {
            const uint32_t v = (w & 0x1f) << 6 | (w >> 8 & 0x3f);
            if (v < 0xa0) return false;
            width = v < 0x300 ? 1 : char_width(v);
            c = v;
            p += 2;
            return true;
          }
          // Four bytes (emoji), likewise.
          if ((w & 0xc0c0c0f8) == 0x808080f0) {
            const uint32_t v = (w & 0x07) << 18 | (w << 4 & 0x3f000) | (w >> 10 & 0xfc0) | (w >> 24 & 0x3f);
            if (v < 0x10000 || v > 0x10ffff) return false;
            width = char_width(v);
            c = v;
            p += 4;
            return true;
          }
        }
        const uint8_t* q = decode_utf8(p, end, c);
        if (q == nullptr || c < 0xa0) return false;
        p = q;
        width = char_width(c);
        return true;
      }
      // The next character when it is three bytes and wide by the cache (taken), else false
      // (nothing taken). No wide character is below U+0800 or a surrogate, so the cache's answer
      // is also the check that the sequence is valid.
      [[gnu::always_inline]] bool wide(char32_t& c) {
        if (end - p < 4) return false;
        uint32_t w;
        std::memcpy(&w, p, 4);
        if ((w & 0xc0c0f0) != 0x8080e0) return false;
        const uint32_t v = (w & 0x0f) << 12 | (w >> 2 & 0xfc0) | (w >> 16 & 0x3f);
        if (width_cache[v].load(std::memory_order_relaxed) != 3) return false;
        c = v;
        p += 3;
        return true;
      }
    };
    return print_run(Reader{p, end}).p;
  }

  bool plain_printing() const {
    return cur.charsets[cur.gl] == Charset::Ascii && !(mode & kInsert) && !cur.pen.has_extra();
  }

  // Prints the characters that `next(c, width)` gives until it returns false: the common case (plain
  // charset, no insert mode, no underline colour or link on the pen) without a call per character.
  // `next` is taken and given back by value, so that its position can stay in a register rather
  // than being stored and loaded again for every character.
  template <class Next>
  Next print_run(Next next) {
    // The cursor lives in locals while cells are written (a store to the damage bytes could
    // otherwise alias it, and every character would reload it), as a pointer to its cell. A cell
    // is written as its two machine words, made once for the pen; few values stay live, so that
    // they all fit in registers.
    const CellWords pen = words_of(pen_cell(0));
    constexpr uint64_t kLeadBit = uint64_t(kWideChar) << 32, kSpacerBit = uint64_t(kWideCharSpacer) << 32;
    auto put = [](Cell* to, uint64_t lo, uint64_t hi) {
      std::memcpy(static_cast<void*>(to), &lo, 8);
      std::memcpy(reinterpret_cast<char*>(to) + 8, &hi, 8);
    };
    // A wide character's spacer is the same whole cell every time: one store from a vector register.
#if defined(__SSE2__)
    const __m128i spacer = _mm_set_epi64x(int64_t(pen.hi | kSpacerBit), int64_t(pen.lo | U' '));
    auto put_spacer = [&](Cell* to) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), spacer); };
#else
    auto put_spacer = [&](Cell* to) { put(to, pen.lo | U' ', pen.hi | kSpacerBit); };
#endif
    Row* r = &row();
    Cell* last = r->cells_.raw() + print_edge(*r);
    // A wrap that is due is the cursor's cell one past the last: the next character tests only
    // that before its cell is written. A wrap held over from before while autowrap is off ends
    // with the first character printed (`printed`, or `held` cleared where none is).
    const bool wrap = mode & kLineWrap;
    bool held = cur.wrap_pending && !wrap;
    Cell* at = cur.wrap_pending && wrap ? last + 1 : std::min(r->cells_.raw() + cur.x, last);
    char32_t printed = 0;
    // By value: std::min's reference would keep the cursor's cell in memory.
    auto x_of = [&] { return size_t((at > last ? last : at) - r->cells_.raw()); };
    auto pending = [&] { return (at > last && wrap) || (held && !printed); };
    // The cells written on a row end at the cursor's cell (at it when the row is full).
    auto wrote = [&] { r->cells_.wrote(std::min(x_of() + 1, r->cells_.size())); };
    // Inlined at both of its uses: called, it would take the addresses of the cursor's cell and the
    // row, and those would live in memory for the whole loop.
    auto next_row = [&]() __attribute__((always_inline)) {
      cur.x = x_of();
      wrote();
      damage_row(cur.y);
      wrap_line();
      r = &row();
      at = r->cells_.raw() + cur.x;
      last = r->cells_.raw() + print_edge(*r);
    };
    char32_t c;
    int width;
    while (next(c, width)) {
      if (width <= 0) {
        if (width == 0) {
          cur.x = x_of();
          cur.wrap_pending = pending();
          if (printed) {
            moved = false;
            printed_at_cursor = at > last;
          }
          attach_zerowidth(c);
        }
        continue;
      }
      if (at > last && wrap) next_row();
      if (width == 1) {
        if (at > last) at = last;  // without autowrap the last column is written again
        if (at->flags & (kWideChar | kWideCharSpacer)) break_wide(*r, x_of());
        put(at, pen.lo | c, pen.hi);
        ++at;
      } else {
        if (at >= last) {
          held = false;
          if (last == r->cells_.raw()) continue;  // no room for a wide character at all
          if (wrap) {
            next_row();
          } else {
            // Without autowrap, right after a wide character (no control between) it takes that
            // one's place, as xterm's does; after anything else it is dropped.
            const char32_t before = printed ? printed : last_char;
            if (before == 0 || char_width(before) != 2) continue;
            at = printed ? at - 2 : r->cells_.raw() + std::min(wide_x, size_t(last - r->cells_.raw()) - 1);
          }
          if (at >= last) continue;
        }
        if ((at[0].flags | at[1].flags) & (kWideChar | kWideCharSpacer)) {
          break_wide(*r, x_of());
          break_wide(*r, x_of() + 1);
        }
        put(at, pen.lo | c, pen.hi | kLeadBit);
        put_spacer(at + 1);
        at += 2;
        // More wide characters (CJK comes in runs), a pair of cells a step while the row has room.
        while (at < last && !((at[0].flags | at[1].flags) & (kWideChar | kWideCharSpacer)) && next.wide(c)) {
          put(at, pen.lo | c, pen.hi | kLeadBit);
          put_spacer(at + 1);
          at += 2;
        }
      }
      printed = c;
    }
    cur.x = x_of();
    wrote();
    cur.wrap_pending = pending();
    damage_row(cur.y);
    if (printed) {
      last_char = printed;
      moved = false;
      printed_at_cursor = at > last;
      if (!wrap && char_width(printed) == 2) wide_x = size_t(at - r->cells_.raw()) - 2;
    }
    return next;
  }

  // A combining mark joins the character printed last, or after a motion the one under the
  // cursor; onto a blank cell it is dropped, as xterm draws none there.
  void attach_zerowidth(char32_t c) {
    size_t x = cur.x;
    if (!cur.wrap_pending && !moved && !printed_at_cursor) {
      if (x == 0) return;
      --x;
    }
    Row& r = row();
    const Cell* cells = r.cells_.raw();
    if ((cells[x].flags & kWideCharSpacer) && x > 0) --x;
    if (moved && cells[x].ch == U' ' && !(cells[x].flags & kWideChar) &&
        (cells[x].extra == 0 || r.extras_[cells[x].extra - 1].zerowidth.empty()))
      return;
    CellExtra& e = extra_for(r, x);
    if (e.zerowidth.size() < kMaxZeroWidth) e.zerowidth.push_back(c);
    damage_row(cur.y);
  }

  // ---- motion and scrolling ----

  void scroll_up(size_t n) {
    if (n == 0) return;
    if (grid == &main && top == 0 && bottom == lines() - 1 && !narrow_margins()) {
      n = std::min(n, lines());
      Cell b = blank();
      for (size_t i = 0; i < n; ++i) {
        grid->push_line(b);
        if (display_offset > 0) display_offset = std::min(display_offset + 1, grid->history());
      }
    } else {
      scroll_rect(top, bottom, n, true);
    }
    damage_all();
  }

  void scroll_down(size_t n) {
    if (n == 0) return;
    scroll_rect(top, bottom, n, false);
    damage_all();
  }

  // Lines t..b move up (or down) by n between the left and right margins; blanks fill in. With the
  // margins at the edges whole rows turn, and keep their line size.
  void scroll_rect(size_t t, size_t b, size_t n, bool up) {
    Cell bl = blank();
    if (!narrow_margins()) {
      if (up) grid->rotate_up(t, b, n, bl);
      else grid->rotate_down(t, b, n, bl);
      return;
    }
    n = std::min(n, b - t + 1);
    for (size_t y = t; y <= b; ++y) cut_at_margins(grid->screen(y));
    if (up) {
      for (size_t y = t; y + n <= b; ++y) copy_span(grid->screen(y), grid->screen(y + n));
      for (size_t y = b + 1 - n; y <= b; ++y) fill_cells(grid->screen(y).cells_.data() + left, right - left + 1, bl);
    } else {
      for (size_t y = b; y >= t + n; --y) copy_span(grid->screen(y), grid->screen(y - n));
      for (size_t y = t; y < t + n; ++y) fill_cells(grid->screen(y).cells_.data() + left, right - left + 1, bl);
    }
  }
  // A wide character across a margin loses both halves before the cells between the margins move.
  void cut_at_margins(Row& r) {
    if (r.cells_[left].flags & kWideCharSpacer) break_wide(r, left);
    if (r.cells_[right].flags & kWideChar) break_wide(r, right);
  }
  // The cells between the margins, with what they carry, from one row to another.
  void copy_span(Row& to, const Row& from) {
    for (size_t x = left; x <= right; ++x) {
      Cell c = from.cells_[x];
      const uint16_t e = c.extra;
      c.extra = 0;
      to.cells_[x] = c;
      if (e != 0 && e <= from.extras_.size() && !from.extras_[e - 1].empty()) extra_for(to, x) = from.extras_[e - 1];
    }
  }

  void linefeed() {
    cur.wrap_pending = false;
    moved = true;
    if (cur.y == bottom) {
      scroll_up(1);
    } else if (cur.y + 1 < lines()) {
      ++cur.y;
      clamp_to_line();
    }
  }

  void reverse_index() {
    cur.wrap_pending = false;
    moved = true;
    if (cur.y == top) {
      scroll_down(1);
    } else if (cur.y > 0) {
      --cur.y;
      clamp_to_line();
    }
  }

  // CR: to the left margin, or from left of it to the first column.
  void carriage_return() {
    cur.x = cur.x >= left ? left : 0;
    cur.wrap_pending = false;
    moved = true;
  }

  void goto_xy(long x, long y) {
    long y0 = 0, y1 = long(lines()) - 1, x0 = 0, x1 = long(cols()) - 1;
    if (cur.origin) {
      y += long(top);
      y0 = long(top);
      y1 = long(bottom);
      x += long(left);
      x0 = long(left);
      x1 = long(right);
    }
    cur.x = size_t(std::clamp<long>(x, x0, x1));
    cur.y = size_t(std::clamp<long>(y, y0, y1));
    cur.wrap_pending = false;
    moved = true;
    clamp_to_line();
  }

  void move_up(size_t n) {
    size_t limit = cur.y >= top ? top : 0;
    cur.y = cur.y >= limit + n ? cur.y - n : limit;
    cur.wrap_pending = false;
    moved = true;
    clamp_to_line();
  }
  void move_down(size_t n) {
    size_t limit = cur.y <= bottom ? bottom : lines() - 1;
    cur.y = std::min(cur.y + n, limit);
    cur.wrap_pending = false;
    moved = true;
    clamp_to_line();
  }
  void move_forward(size_t n) {
    cur.x = std::min(cur.x + n, cur.x <= right ? right : cols() - 1);
    cur.wrap_pending = false;
    moved = true;
    clamp_to_line();
  }
  void move_backward(size_t n) {
    const size_t limit = cur.x >= left ? left : 0;
    cur.x = cur.x >= limit + n ? cur.x - n : limit;
    cur.wrap_pending = false;
    moved = true;
  }

  void tab_forward(size_t n) {
    moved = true;
    size_t limit = cur.x <= right ? right : cols() - 1;
    if (grid->screen(cur.y).size_ != LineSize::Normal) limit = std::min(limit, half_last());
    while (n-- > 0 && cur.x < limit) {
      do ++cur.x;
      while (cur.x < limit && !tabs[cur.x]);
    }
  }
  void tab_backward(size_t n) {
    cur.wrap_pending = false;
    moved = true;
    const size_t limit = cur.x >= left ? left : 0;
    while (n-- > 0 && cur.x > limit) {
      do --cur.x;
      while (cur.x > limit && !tabs[cur.x]);
    }
  }

  // ---- editing ----

  // Blanks at x, the cells up to `edge` (inclusive) moving right; what passes it is lost.
  void insert_blank_at(Row& r, size_t x, size_t n, size_t edge) {
    size_t w = edge + 1;
    n = std::min(n, w - x);
    if (r.cells_[x].flags & kWideCharSpacer) break_wide(r, x);
    if (w < r.cells_.size() && (r.cells_[w - 1].flags & kWideChar)) break_wide(r, w - 1);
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

  // ICH and DCH act between the cursor and the right margin; outside the margins, not at all.
  void insert_chars(size_t n) {
    Row& r = row();
    cur.wrap_pending = false;
    if (cur.x < left || cur.x > right) return;
    insert_blank_at(r, cur.x, n, right);
    damage_row(cur.y);
  }

  void delete_chars(size_t n) {
    Row& r = row();
    size_t w = right + 1, x = cur.x;
    cur.wrap_pending = false;
    if (x < left || x > right) return;
    n = std::min(n, w - x);
    if (w < r.cells_.size() && (r.cells_[w - 1].flags & kWideChar)) break_wide(r, w - 1);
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
    if (!detail::RowCells::default_blank(b)) {
      fill_cells(r.cells_.data() + from, to - from, b);
      return;
    }
    // Default blanks: the cells past those in use already are.
    const size_t used = r.cells_.used();
    if (from < used) fill_cells(r.cells_.raw() + from, std::min(to, used) - from, b);
    if (to >= used) r.cells_.set_used(std::min(from, used));
  }

  // SL (left) and SR (right): every line of the scroll region moves n columns, blanks fill in.
  void shift_columns(size_t n, bool left) {
    if (narrow_margins()) return shift_between_margins(n, left);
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

  void shift_between_margins(size_t n, bool to_left) { shift_span(left, right, n, to_left); }

  // Columns from..to (inclusive) of every line of the scroll region move n columns left or right,
  // blanks filling in; a wide character cut by either edge, or by where the cells part, is broken.
  void shift_span(size_t from, size_t to, size_t n, bool to_left) {
    const size_t span = to - from + 1;
    n = std::min(n, span);
    if (n == 0) return;
    Cell b = blank();
    for (size_t y = top; y <= bottom && y < lines(); ++y) {
      Row& r = grid->screen(y);
      if (r.cells_[from].flags & kWideCharSpacer) break_wide(r, from);
      if (to + 1 < r.cells_.size() && (r.cells_[to].flags & kWideChar)) break_wide(r, to);
      const size_t cut = to_left ? from + n : to + 1 - n;
      if (cut <= to && (r.cells_[cut].flags & kWideCharSpacer)) break_wide(r, cut);
      Cell* c = r.cells_.data() + from;
      if (to_left) {
        std::memmove(static_cast<void*>(c), c + n, (span - n) * sizeof(Cell));
        fill_cells(c + span - n, n, b);
      } else {
        std::memmove(static_cast<void*>(c + n), c, (span - n) * sizeof(Cell));
        fill_cells(c, n, b);
      }
    }
    damage_all();
  }

  bool cursor_in_region() const { return cur.y >= top && cur.y <= bottom && cur.x >= left && cur.x <= right; }

  // DECIC and DECDC: columns inserted or deleted at the cursor's, between it and the right margin,
  // on every line of the scroll region; with the cursor outside the margins, nothing.
  void insert_columns(size_t n) {
    cur.wrap_pending = false;
    if (cursor_in_region()) shift_span(cur.x, right, n, false);
  }
  void delete_columns(size_t n) {
    cur.wrap_pending = false;
    if (cursor_in_region()) shift_span(cur.x, right, n, true);
  }

  // DECBI and DECFI: the cursor one column back (forward); at the margin the region's columns
  // move the other way instead and a blank column comes in at the margin.
  void back_index() {
    if (cur.x == left) {
      cur.wrap_pending = false;
      moved = true;
      if (cur.y >= top && cur.y <= bottom) shift_span(left, right, 1, false);
    } else {
      move_backward(1);
    }
  }
  void forward_index() {
    if (cur.x == right) {
      cur.wrap_pending = false;
      moved = true;
      if (cur.y >= top && cur.y <= bottom) shift_span(left, right, 1, true);
    } else {
      move_forward(1);
    }
  }

  void erase_chars(size_t n) {
    cur.wrap_pending = false;
    Row& r = row();
    erase_cells(r, cur.x, std::min(cols(), cur.x + n));
    damage_row(cur.y);
  }

  // IL and DL act on the lines below the cursor between the margins, and only from inside them.
  void insert_lines(size_t n) {
    if (cur.y < top || cur.y > bottom || cur.x < left || cur.x > right) return;
    scroll_rect(cur.y, bottom, n, false);
    cur.x = left;
    cur.wrap_pending = false;
    moved = true;
    damage_all();
  }
  void delete_lines(size_t n) {
    if (cur.y < top || cur.y > bottom || cur.x < left || cur.x > right) return;
    scroll_rect(cur.y, bottom, n, true);
    cur.x = left;
    cur.wrap_pending = false;
    moved = true;
    damage_all();
  }

  // DECDWL, DECDHL, DECSWL: the cursor's line changes size. A double one shows only its left half;
  // the cells past it are kept, hidden, and come back with DECSWL.
  void set_line_size(LineSize s) {
    Row& r = row();
    r.size_ = s;
    if (s != LineSize::Normal) {
      cur.x = std::min(cur.x, half_last());
      cur.wrap_pending = false;
    }
    damage_row(cur.y);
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
    moved = true;  // a combining mark now goes to the cell under the cursor, as xterm's
    Row& r = row();
    switch (how) {
      case 0: erase_cells(r, cur.x, cols()); r.wrapped_ = false; break;
      case 1: erase_cells(r, 0, cur.x + 1); break;
      case 2: {
        const LineSize size = r.size_;  // erasing the line keeps its size
        Grid::clear_row(r, blank());
        r.size_ = size;
        break;
      }
      default: return;
    }
    damage_row(cur.y);
  }

  void erase_display(uint16_t how) {
    if (how <= 2) {
      cur.wrap_pending = false;
      moved = true;  // as erase_line
    }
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

  void set_alt_screen(bool on, uint16_t which);
  void restore_cursor_from(const CursorState& s);

  void save_cursor() { (grid == &alt ? saved_alt : saved_main) = cur; }
  void restore_cursor() { restore_cursor_from(grid == &alt ? saved_alt : saved_main); }

  std::optional<uint32_t> private_mode_flag(uint16_t m);
  void set_private_mode(uint16_t m, bool on);
  void set_ansi_mode(uint16_t m, bool on);
  void write_back(std::string_view s);

  // ---- SGR ----

  // Colour after 38/48/58 at params[i]; advances i past what it used.
  std::optional<Color> sgr_color(const Params& p, size_t& i);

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

  void sgr(const Params& p);

  // ---- parser callbacks ----

  void execute(uint8_t b);
  void esc_dispatch(const Intermediates& in, char f);
  void full_reset();
  void soft_reset();
  void report_mode(uint16_t m, bool priv);
  void kitty(const Params& p, char prefix);
  void csi_dispatch(const Params& p, const Intermediates& in, char f);
  void window_op(const Params& p);
  void cursor_report(bool dec);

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

// The parser's actions, defined after the class and inline as the class's own are.
#include "terminal_actions.h"
