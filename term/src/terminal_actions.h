/*
 * Turns parsed control bytes, escape sequences and CSI sequences into changes of the cursor, pen,
 * modes and grids. execute(), esc_dispatch() and csi_dispatch() are the entry points; they pick an
 * operation by the final byte, prefix and intermediates, and drop what they do not know. State is
 * split between the mode bits, the cursor state, which carries pen, charsets and origin, and the
 * grid pointer, which must agree with kAltScreen. Replies to queries go through write_back() to
 * the listener.
 */
#pragma once
// What the terminal does for the parser's callbacks: controls, escape and CSI sequences, modes
// and SGR. Included by terminal_impl.h after its class, so that the parser inlines them.
#include "terminal_impl.h"

namespace term {

// Switches between the two grids for modes 47, 1047 and 1049. All three share kAltScreen and
// differ in what else they do: 47 only switches, 1047 clears the alternate screen on entry and on
// exit, and 1049 clears it on entry, saves the main cursor first and restores it on exit.
inline void TerminalImpl::set_alt_screen(bool on, uint16_t which) {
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
    // Must be saved before anything moves the cursor, since cur serves both screens.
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
    // Comes after the clearing above, because it replaces the pen along with the position.
    if (which == 1049) restore_cursor_from(saved_main);
  }
  cur.x = std::min(cur.x, cols() - 1);
  cur.y = std::min(cur.y, lines() - 1);
  // The offset and the selection refer to the grid just left, so neither may carry over.
  display_offset = 0;
  selection.reset();
  damage_all();
}

inline void TerminalImpl::restore_cursor_from(const CursorState& s) {
  cur = s;
  moved = true;
  // The screen may have shrunk since the state was saved, so the position is cut to the present
  // size.
  cur.x = std::min(cur.x, cols() - 1);
  cur.y = std::min(cur.y, lines() - 1);
}

// Maps a private mode to its bit, for both setting and reporting. Modes 12 and 1048 are absent
// because they have no bit, so their callers handle them separately.
inline std::optional<uint32_t> TerminalImpl::private_mode_flag(uint16_t m) {
  switch (m) {
    case 1: return kAppCursor;
    case 3: return kColumns132;
    case 5: return kReverseVideo;
    case 6: return kOrigin;
    case 7: return kLineWrap;
    case 25: return kShowCursor;
    case 40: return kColumnSwitch;
    case 69: return kLeftRightMargins;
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

// Cases that return have done all their work, including any mode bit. Those that break only add a
// side effect and rely on the shared code at the end to change the bit.
inline void TerminalImpl::set_private_mode(uint16_t m, bool on) {
  switch (m) {
    case 6:
      // Origin mode is held twice: cur.origin is saved and restored with the cursor, while the
      // mode bit answers queries. The cursor then goes home, as the meaning of its coordinates has
      // changed.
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
      // The resize comes first, so that the clearing and the bottom margin below use the new
      // dimensions.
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
    case 69:
      if (!on) reset_margins();
      break;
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
      // The new mode's own bit is set after the switch, so 1003 following 1000 leaves motion
      // reporting alone. Turning a mode off clears just its own bit.
      if (on) mode &= ~kMouseMode;  // the reporting modes exclude each other
      break;
    default: break;
  }
  auto f = private_mode_flag(m);
  if (!f) return;
  if (on) mode |= *f; else mode &= ~*f;
  if (m == 25) damage_row(cur.y);
}

inline void TerminalImpl::set_ansi_mode(uint16_t m, bool on) {
  // Only insert (4) and line feed/new line (20) are kept; any other number gives 0 and is ignored.
  uint32_t f = m == 4 ? uint32_t(kInsert) : m == 20 ? uint32_t(kLineFeedNewLine) : 0u;
  if (!f) return;
  if (on) mode |= f; else mode &= ~f;
}

inline void TerminalImpl::write_back(std::string_view s) {
  if (listener) listener->pty_write(s);
}

// Reads the colour that follows 38, 48 or 58 in either the colon or the semicolon form. It leaves
// i on the last value it used, so that the loop in sgr() goes on with the next attribute: in
// 38;5;208;1, i moves from 0 to 2 and the 1 is then read as bold.
inline std::optional<Color> TerminalImpl::sgr_color(const Params& p, size_t& i) {
  bool colon = i + 1 < p.count && p.sub[i + 1];
  if (i + 1 >= p.count) return std::nullopt;
  uint16_t kind = p.value[i + 1];
  if (colon) {
    // 38:5:n or 38:2:[cs]:r:g:b — the sub-parameters all follow colons.
    size_t j = i + 1, end = j;
    while (end + 1 < p.count && p.sub[end + 1]) ++end;
    // Moves past the whole group before checking it, so a malformed colour is skipped and not read
    // as attributes.
    i = end;
    if (kind == 5 && end >= j + 1) return Color::indexed(uint8_t(std::min<uint16_t>(p.value[j + 1], 255)));
    if (kind == 2) {
      size_t n = end - j;  // values after the kind
      // With four or more values the first is the colour space. 38:2::10:20:30 has n = 4 and red
      // at j + 2, while 38:2:10:20:30 has n = 3 and red at j + 1.
      size_t first = n >= 4 ? j + 2 : j + 1;
      if (n < 3) return std::nullopt;
      return Color::rgb(uint8_t(std::min<uint16_t>(p.value[first], 255)),
                        uint8_t(std::min<uint16_t>(p.value[first + 1], 255)),
                        uint8_t(std::min<uint16_t>(p.value[first + 2], 255)));
    }
    return std::nullopt;
  }
  if (kind == 5) {
    // A colour cut short ends the whole sequence. Otherwise the 5 in a bare 38;5 would be taken
    // for blink.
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
  // An unknown kind is skipped by itself, and the values after it are read as attributes.
  i += 1;
  return std::nullopt;
}

// Applies the attributes to cur.pen from left to right, so later ones win. No parameters at all
// mean a reset, the same as a single 0.
inline void TerminalImpl::sgr(const Params& p) {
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
    // Plain attributes take a table step with no switch. Values with sub-parameters, special ones
    // and those beyond the table go to the switch below.
    if (v < kSgrSteps && !kSteps[v].special && !subs) {
      const SgrStep& s = kSteps[v];
      pen.flags = uint16_t((pen.flags & ~s.clear) | s.set);
      // Both colours are changed in one operation, with the foreground in the low 32 bits and the
      // background in the high 32. The mask clears what the step replaces and leaves the rest as
      // it was.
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
        // A plain 4 means style 1, a single underline. 4:3 selects the undercurl, and 4:0 or a
        // style above 5 just leaves the underline cleared.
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
      // sgr_color() advances i even when it yields no colour, in which case the pen keeps the one
      // it had.
      case 38: if (auto c = sgr_color(p, i)) pen.fg = *c; break;
      case 39: pen.fg = Color::named(kForeground); break;
      case 48: if (auto c = sgr_color(p, i)) pen.bg = *c; break;
      case 49: pen.bg = Color::named(kBackground); break;
      case 58: if (auto c = sgr_color(p, i)) pen.underline_color = *c; break;
      case 59: pen.underline_color.reset(); break;
      default:
        // The bright ranges map to named colours 8 to 15, so 91 gives 9.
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

inline void TerminalImpl::execute(uint8_t b) {
  // Any control byte forgets the last character, so a following REP has nothing to repeat.
  last_char = 0;
  switch (b) {
    case 0x07: if (listener) listener->bell(); break;
    case 0x08: {
      // Stops at the left margin from inside it, as cursor back does.
      const size_t limit = cur.x >= left ? left : 0;
      cur.wrap_pending = false;
      moved = true;
      if (cur.x > limit) --cur.x;
      break;
    }
    case 0x09: tab_forward(1); break;
    case 0x0a: case 0x0b: case 0x0c:
      linefeed();
      if (mode & kLineFeedNewLine) carriage_return();
      break;
    case 0x0d: carriage_return(); break;
    // Shift out and shift in choose which charset slot is active. The slots themselves are filled
    // by the ESC ( ) * + sequences.
    case 0x0e: cur.gl = 1; break;
    case 0x0f: cur.gl = 0; break;
    default: break;
  }
}

inline void TerminalImpl::esc_dispatch(const Intermediates& in, char f) {
  // Sequences without intermediates come first. Below, exactly one intermediate is accepted, and
  // longer ones do nothing.
  if (in.none()) {
    switch (f) {
      case 'D': linefeed(); break;
      case 'E': linefeed(); carriage_return(); break;
      case 'H': tabs[cur.x] = true; break;
      case 'M': reverse_index(); break;
      case '6': back_index(); break;
      case '7': save_cursor(); break;
      case '9': forward_index(); break;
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
    if (i == '#' && f >= '3' && f <= '6') {
      static constexpr LineSize kSizes[] = {LineSize::DoubleTop, LineSize::DoubleBottom, LineSize::Normal,
                                            LineSize::DoubleWidth};
      // The range test on f keeps the index between 0 and 3.
      set_line_size(kSizes[f - '3']);
      return;
    }
    if (i == '#' && f == '8') {  // DECALN: fill the screen with E
      // Built from a default cell, so the pattern does not take on the pen's colours or
      // attributes.
      Cell e;
      e.ch = U'E';
      for (size_t y = 0; y < lines(); ++y) {
        Row& r = grid->screen(y);
        Grid::clear_row(r, e);
      }
      top = 0;
      bottom = lines() - 1;
      reset_margins();
      goto_xy(0, 0);
      damage_all();
    }
  }
}

inline void TerminalImpl::full_reset() {
  // The size is read before the grids are reset, and both get the same one. The alternate screen
  // is given no scrollback.
  size_t c = cols(), l = lines();
  main.reset(c, l, settings.scrollback_lines);
  alt.reset(c, l, 0);
  title.clear();
  if (listener) listener->reset_title();
  reset_state();
}

// Resets modes, pen, charsets and margins but leaves the text, the cursor's position and the tab
// stops alone. Both saved cursors go back to their initial state.
inline void TerminalImpl::soft_reset() {
  // kAltScreen has to survive because the grid pointer is not changed here, and the two must
  // agree.
  mode = (mode & (kAltScreen | kLineFeedNewLine)) | kDefaultModes;
  cur.protect = false;
  cur.pen = Pen{};
  cur.origin = false;
  cur.gl = 0;
  for (auto& c : cur.charsets) c = Charset::Ascii;
  top = 0;
  bottom = lines() - 1;
  reset_margins();
  saved_main = saved_alt = CursorState{};
}

// Answers with 1 for set, 2 for reset and 0 for a mode that is not known. A visible cursor gives
// ESC[?25;1$y. Mode 1048 is an action without a lasting state, so it is reported as reset.
inline void TerminalImpl::report_mode(uint16_t m, bool priv) {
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

// Queries and changes the keyboard flags. The last stack entry is the current one, an empty stack
// counts as 0, and pushed or set flags are cut to five bits.
inline void TerminalImpl::kitty(const Params& p, char prefix) {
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
      // A full stack drops its oldest entry, so a push always succeeds and the size stays within
      // the limit.
      if (st.size() >= kKittyStackMax) st.erase(st.begin());
      st.push_back(uint8_t(p.raw(0) & 0x1f));
      break;
    }
    case '<': {
      size_t n = p.get(0, 1);
      // Popping as many entries as there are, or more, empties the stack; the test also keeps the
      // subtraction from going below zero.
      st.resize(n >= st.size() ? 0 : st.size() - n);
      break;
    }
    case '=': {
      uint8_t flags = uint8_t(p.raw(0) & 0x1f);
      uint16_t how = p.get(1, 1);
      // With current flags 5 and new flags 3, mode 1 replaces them (3), mode 2 adds them (7) and
      // mode 3 removes them (4). Any other mode keeps 5.
      uint8_t next = how == 1 ? flags : how == 2 ? uint8_t(current | flags)
                                   : how == 3 ? uint8_t(current & ~flags) : current;
      if (st.empty()) st.push_back(next);
      else st.back() = next;
      break;
    }
    default: break;
  }
}

// Tries plain sequences first, then those with a prefix or an intermediate. The final byte alone
// is not enough to choose: u, for example, restores the cursor when plain but handles keyboard
// flags after a prefix.
inline void TerminalImpl::csi_dispatch(const Params& p, const Intermediates& in, char f) {
  const char prefix = in.prefix;
  if (prefix == 0 && in.none()) {
    switch (f) {
      case '@': insert_chars(p.get(0, 1)); return;
      case 'A': move_up(p.get(0, 1)); return;
      case 'B': move_down(p.get(0, 1)); return;
      case 'e':  // VPR: not held by the bottom margin, but by the region in origin mode
        // goto_xy() counts from the margins in origin mode, so the current position is made
        // relative before it is passed back.
        goto_xy(long(cur.x) - (cur.origin ? long(left) : 0), long(cur.y) - (cur.origin ? long(top) : 0) + long(p.get(0, 1)));
        return;
      case 'C': case 'a': move_forward(p.get(0, 1)); return;
      case 'D': move_backward(p.get(0, 1)); return;
      case 'E': move_down(p.get(0, 1)); carriage_return(); return;
      case 'F': move_up(p.get(0, 1)); carriage_return(); return;
      case 'G': case '`':
        goto_xy(long(p.get(0, 1)) - 1, long(cur.y) - (cur.origin ? long(top) : 0));
        return;
      // The sequence gives row then column, both from 1, while goto_xy() takes x then y from 0:
      // 5;10 becomes goto_xy(9, 4).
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
        goto_xy(long(cur.x) - (cur.origin ? long(left) : 0), long(p.get(0, 1)) - 1);
        return;
      case 'g':
        if (p.raw(0) == 0) tabs[cur.x] = false;
        else if (p.raw(0) == 3) std::fill(tabs.begin(), tabs.end(), false);
        return;
      case 'h': case 'l':
        // One sequence may list several modes, and they are applied in order.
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
        // A region needs at least two rows. 5;20 sets top 4 and bottom 19 and homes the cursor,
        // while 5;5 changes nothing and leaves the cursor where it is.
        if (t < b) {
          top = t - 1;
          bottom = b - 1;
          goto_xy(0, 0);
        }
        return;
      }
      case 's':
        // With DECLRMM set this is DECSLRM; without, it saves the cursor.
        if (!(mode & kLeftRightMargins)) {
          save_cursor();
        } else {
          size_t l = p.get(0, 1), r = std::min<size_t>(p.get(1, uint16_t(cols())), cols());
          // As with the scroll region, margins that do not span at least two columns are ignored
          // and the cursor stays put.
          if (l < r) {
            left = l - 1;
            right = r - 1;
            goto_xy(0, 0);
          }
        }
        return;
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
  if (prefix == 0 && in.is('\'') && (f == '}' || f == '~')) {
    if (f == '}') insert_columns(p.get(0, 1));
    else delete_columns(p.get(0, 1));
    return;
  }
  if (prefix == 0 && in.is('"') && f == 'q') {
    // Only 1 turns protection on; every other value turns it off.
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
    // Starts from the configured style, so 0 restores both its shape and its blinking. Values
    // above 6 return before anything is changed.
    CursorStyle st = settings.cursor_style;
    if (s == 1 || s == 2) st.shape = CursorShape::Block;
    else if (s == 3 || s == 4) st.shape = CursorShape::Underline;
    else if (s == 5 || s == 6) st.shape = CursorShape::Beam;
    else if (s != 0) return;
    // Odd values blink and even ones are steady: 3 is a blinking underline, 4 a steady one.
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

inline void TerminalImpl::window_op(const Params& p) {
  switch (p.raw(0)) {
    case 18: {
      char buf[48];
      // Rows come before columns, so 80 columns by 24 lines is answered as ESC[8;24;80t.
      std::snprintf(buf, sizeof buf, "\x1b[8;%zu;%zut", lines(), cols());
      write_back(buf);
      break;
    }
    case 22:
      // At the limit the oldest title is dropped, which bounds what a program can pile up by
      // saving titles.
      if (title_stack.size() >= kTitleStackMax) title_stack.erase(title_stack.begin());
      title_stack.push_back(title);
      break;
    case 23:
      // With nothing saved, the current title stays and the listener is not called.
      if (!title_stack.empty()) {
        title = std::move(title_stack.back());
        title_stack.pop_back();
        if (listener) listener->set_title(title);
      }
      break;
    default: break;
  }
}

// Reports the position counted from 1, and from the margins in origin mode: with top 4, a cursor
// on row 6 is reported as row 3.
inline void TerminalImpl::cursor_report(bool dec) {
  size_t y = cur.y, x = cur.x;
  if (cur.origin) {
    y -= top;
    // The cursor may stand left of the margin, so at most x is subtracted: x 4 with left 10 gives
    // 0 and does not wrap around.
    x -= std::min(x, left);
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[%s%zu;%zuR", dec ? "?" : "", y + 1, x + 1);
  write_back(buf);
}

}  // namespace term
