// Screen-by-screen comparison with libvterm, an independent terminal core, on sequences both support.

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "test_util.h"

namespace term {
namespace {

struct VTermDeleter {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

// A colour reduced to what both cores can express: default, palette index or RGB.
std::string ours(Color c, bool fg) {
  switch (c.kind()) {
    case Color::Kind::Named:
      if (c.named_index() < 16) return "i" + std::to_string(c.named_index());
      if (c.named_index() == (fg ? kForeground : kBackground)) return "default";
      return "named" + std::to_string(c.named_index());
    case Color::Kind::Indexed: return "i" + std::to_string(c.index());
    case Color::Kind::Rgb: {
      Rgb v = c.rgb_value();
      return "rgb" + std::to_string(v.r) + "," + std::to_string(v.g) + "," + std::to_string(v.b);
    }
  }
  return "?";
}

std::string theirs(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&c)) return "i" + std::to_string(c.indexed.idx);
  return "rgb" + std::to_string(c.rgb.red) + "," + std::to_string(c.rgb.green) + "," +
         std::to_string(c.rgb.blue);
}

std::string describe_ours(const Row& r, size_t x) {
  const Cell& c = r[x];
  std::ostringstream s;
  std::string text;
  if (c.ch != U' ' && c.ch != 0) append_utf8(text, c.ch);
  for (char32_t z : r.zerowidth(x)) append_utf8(text, z);
  // Erased cells take only the background in xterm (and here); libvterm gives them the whole pen.
  if (text.empty()) return "'' bg=" + ours(c.bg, false);
  int ul = (c.flags & kUnderline) ? 1 : (c.flags & kDoubleUnderline) ? 2 : (c.flags & kUndercurl) ? 3 : 0;
  s << "'" << text << "' w" << ((c.flags & kWideChar) ? 2 : 1) << " b" << !!(c.flags & kBold) << " u" << ul
    << " i" << !!(c.flags & kItalic) << " k" << !!(c.flags & kBlink) << " r" << !!(c.flags & kInverse)
    << " s" << !!(c.flags & kStrikeout) << " bg=" << ours(c.bg, false);
  s << " fg=" << ours(c.fg, true);
  return s.str();
}

std::string describe_theirs(const VTermScreenCell& c) {
  std::ostringstream s;
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
    if (i == 0 && c.chars[0] == U' ') continue;
    append_utf8(text, char32_t(c.chars[i]));
  }
  if (text.empty()) return "'' bg=" + theirs(c.bg, false);
  s << "'" << text << "' w" << int(c.width) << " b" << c.attrs.bold << " u" << c.attrs.underline << " i"
    << c.attrs.italic << " k" << c.attrs.blink << " r" << c.attrs.reverse << " s" << c.attrs.strike
    << " bg=" << theirs(c.bg, false);
  s << " fg=" << theirs(c.fg, true);
  return s.str();
}

// Feeds both cores and returns the differences, empty when the screens and cursors agree.
std::string compare(std::string_view bytes, int cols, int rows) {
  Terminal t(size_t(cols), size_t(rows), Settings{.scrollback_lines = 100});
  t.feed(bytes);
  std::unique_ptr<VTerm, VTermDeleter> vt(vterm_new(rows, cols));
  vterm_set_utf8(vt.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt.get(), bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen);

  std::string diffs;
  for (int y = 0; y < rows; ++y) {
    const Row& r = t.line(y);
    for (int x = 0; x < cols; ++x) {
      if (r[size_t(x)].flags & kWideCharSpacer) continue;
      VTermScreenCell c;
      vterm_screen_get_cell(screen, VTermPos{y, x}, &c);
      std::string a = describe_ours(r, size_t(x)), b = describe_theirs(c);
      if (a != b) diffs += "(" + std::to_string(y) + "," + std::to_string(x) + ") ours " + a + " / libvterm " + b + "\n";
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &pos);
  Point cur = t.cursor();
  if (cur.line != pos.row || int(cur.column) != pos.col)
    diffs += "cursor ours " + std::to_string(cur.line) + "," + std::to_string(cur.column) + " / libvterm " +
             std::to_string(pos.row) + "," + std::to_string(pos.col) + "\n";
  return diffs;
}

struct Case {
  const char* name;
  std::string bytes;
  int cols = 20, rows = 6;
};

const Case kCases[] = {
    {"plain text and line ends", "hello\r\nworld\r\n\r\nthree"},
    {"autowrap", "abcdefghijklmnopqrstuvwxyz0123456789"},
    {"exact fill leaves the wrap pending", "abcdefghijklmnopqrst\r\nx"},
    {"scrolling off the top", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9"},
    {"linefeed without carriage return", "ab\ncd\nef"},
    {"backspace and carriage return", "abcdef\b\bX\rY"},
    {"cursor position", "\x1b[3;5Hx\x1b[1;1Hy\x1b[99;99Hz"},
    {"relative motion", "\x1b[3;10H\x1b[2Aa\x1b[3Bb\x1b[4Cc\x1b[6Dd\x1b[Ee\x1b[2Ff"},
    {"column and line absolute", "\x1b[5Gx\x1b[3dy\x1b[`z"},
    {"erase below and above", "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\x1b[2;5H\x1b[J\x1b[1;1H\x1b[1;3H\x1b[1J"},
    {"erase display", "abc\r\ndef\x1b[2J"},
    {"erase line variants", "0123456789\x1b[1;5H\x1b[K\r\n0123456789\x1b[2;5H\x1b[1K\r\n0123456789\x1b[2K"},
    {"erase characters", "0123456789\x1b[1;3H\x1b[4X"},
    {"insert and delete characters", "0123456789\x1b[1;3H\x1b[2@\r\n0123456789\x1b[2;3H\x1b[3P"},
    {"insert and delete lines", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;1H\x1b[2L\x1b[5;1H\x1b[M"},
    {"scroll region", "\x1b[2;4r\x1b[4;1Ha\nb\nc\nd\x1b[2;1H\x1bMz"},
    {"scroll up and down", "1\r\n2\r\n3\r\n4\x1b[2S\x1b[1T"},
    {"scroll region keeps outside rows", "top\x1b[6;1Hbottom\x1b[2;5r\x1b[5;1H\n\n\nx"},
    {"bold italic underline reverse strike",
     "\x1b[1ma\x1b[3mb\x1b[4mc\x1b[7md\x1b[9me\x1b[0mf\x1b[1;4;7mg\x1b[22;24;27mh"},
    {"underline styles", "\x1b[4:2ma\x1b[4:3mb\x1b[21mc\x1b[24md"},
    {"blink", "\x1b[5ma\x1b[25mb"},
    {"basic colours", "\x1b[31ma\x1b[42mb\x1b[93mc\x1b[104md\x1b[39;49me"},
    {"256 colours", "\x1b[38;5;196ma\x1b[48;5;21mb\x1b[38;5;255mc"},
    {"true colour", "\x1b[38;2;10;20;30ma\x1b[48;2;200;100;50mb"},
    {"colon colour forms", "\x1b[38:5:100ma\x1b[38:2:1:2:3mb"},
    {"background colour erase", "\x1b[44m\x1b[2J\x1b[1;1Hx\x1b[K"},
    {"tabs", "a\tb\tc\r\n\x1b[5G\x1bH\r\t|\x1b[3g\r\n\tx"},
    {"back tab", "\x1b[1;18H\x1b[Zx\x1b[2Zy"},
    {"dec special graphics", "\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(Bq"},
    {"shift out to g1", "\x1b)0a\x0eqx\x0fq"},
    {"wide characters", "a\xe4\xb8\xad\xe6\x96\x87" "b\xf0\x9f\x98\x80" "c"},
    {"wide character wraps at the margin", "0123456789012345678\xe4\xb8\xad"},
    {"combining characters", "e\xcc\x81 a\xcc\x88\xcc\xa3"},
    {"save and restore cursor", "\x1b[2;3H\x1b" "7\x1b[5;5Hx\x1b" "8y"},
    {"insert mode", "0123456789\x1b[1;3H\x1b[4hab\x1b[4lc"},
    {"autowrap off", "\x1b[?7l0123456789012345678901234\x1b[?7h"},
    {"origin mode", "\x1b[2;4r\x1b[?6h\x1b[1;1Hx\x1b[9;1Hy\x1b[?6l"},
    {"alternate screen 1049", "main\x1b[?1049halt\x1b[2;2Hz\x1b[?1049lback"},
    {"reverse index at top", "a\r\nb\x1b[1;1H\x1bMc"},
    {"index and next line", "a\x1b" "Db\x1b" "Ec"},
    {"screen alignment", "\x1b#8\x1b[2;2Hx"},
    {"invalid utf-8", "a\xff" "b\xc3(c\xe2\x82" "d"},
    {"repeat", "a\x1b[3bX"},
    {"delete before a wide pair", "ab\xe4\xb8\xad" "cd\x1b[1;2H\x1b[P"},
    {"narrow screen", "abcdefghij", 3, 3},
    {"hard reset", "junk\x1b[31m\x1b" "cx"},
    {"cursor next line below a region", "\x1b[2;3r\x1b[4;1H\x1b[5Ex"},
    {"full screen colour redraw",
     "\x1b[H\x1b[2J\x1b[1;1H\x1b[44;37m title \x1b[0m\x1b[3;5H\x1b[1;32mok\x1b[0m\x1b[6;1H\x1b[7mstatus\x1b[0;45m\x1b[K\x1b[0m"},
};

class VTermCompare : public ::testing::TestWithParam<Case> {};

TEST_P(VTermCompare, SameScreen) {
  const Case& c = GetParam();
  EXPECT_EQ(compare(c.bytes, c.cols, c.rows), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, VTermCompare, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Random programs over the shared subset of both cores: text, line ends, tabs, cursor addressing and
// motion, SGR with 256 and true colours, erasing, inserting and deleting, scroll regions, scrolling
// and index. Where libvterm departs from xterm the program steers around it (see the comments).
TEST(VTermCompareRandom, SameScreens) {
  std::mt19937 rng(99);
  auto num = [&](int max) { return std::to_string(1 + rng() % unsigned(max)); };
  for (int round = 0; round < 2000; ++round) {
    int cols = 5 + int(rng() % 20), rows = 2 + int(rng() % 8);
    std::vector<std::string> ops;
    bool region = false;
    for (int i = 0; i < 60; ++i) {
      std::string bytes;
      switch (rng() % 24) {
        // A pending wrap survives a tab and an index in libvterm; every cursor motion ends it in xterm.
        case 16: bytes += "\x1b[D\x1b[C\t"; break;
        case 17: bytes += "\x1b[" + std::to_string("134795"[rng() % 6] - '0') + "m"; break;
        case 18: bytes += "\x1b[38;5;" + std::to_string(rng() % 256) + ";48;2;1;" + std::to_string(rng() % 256) + ";3m"; break;
        case 19: bytes += "\x1b[" + std::to_string(rng() % 2 ? 22 : 24) + "m"; break;
        case 20: bytes += "\x1b[" + std::to_string(rng() % 3) + "g\x1bH"; break;
        case 21: bytes += "\x1b[?25" + std::string(rng() % 2 ? "l" : "h"); break;
        case 22: bytes += "\x1b[D\x1b[C\x1b" + std::string(1, "DEM"[rng() % 3]); break;
        case 23: bytes += "\x1b[" + num(cols + 2) + "G\x1b[" + num(rows + 2) + "d"; break;
        case 0: bytes += "\r\n"; break;
        case 1: bytes += "\x1b[" + num(rows + 2) + ";" + num(cols + 2) + "H"; break;
        // Erasing ends a pending wrap in xterm (and here), not in libvterm: a move first settles it.
        case 2: bytes += "\x1b[D\x1b[C\x1b[" + std::to_string(rng() % 3) + "K"; break;
        case 3: bytes += "\x1b[D\x1b[C\x1b[" + std::to_string(rng() % 3) + "J"; break;
        // libvterm ignores inserting and deleting characters on rows outside a scroll region, and
        // keeps a pending wrap across them where xterm drops it: the moves in front settle that.
        case 4: bytes += region ? "\x1b[r" : "\x1b[D\x1b[C\x1b[" + num(4) + "@"; region = false; break;
        case 5: bytes += region ? "\x1b[r" : "\x1b[D\x1b[C\x1b[" + num(4) + "P"; region = false; break;
        // Inserting and deleting lines moves the cursor to the margin in xterm, not in libvterm.
        case 6: bytes += "\r\x1b[" + num(3) + "L"; break;
        case 7: bytes += "\r\x1b[" + num(3) + "M"; break;
        case 8: bytes += "\x1b[" + std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) + "m"; break;
        case 9: bytes += "\x1b[0m"; break;
        case 10: {  // a valid region: top above bottom
          int top = 1 + int(rng() % unsigned(rows - 1));
          int bottom = top + 1 + int(rng() % unsigned(rows - top));
          bytes += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
          region = true;
          break;
        }
        case 11: bytes += "\x1b[" + num(3) + (rng() % 2 ? "S" : "T"); break;
        case 12: bytes += "\x1b[D\x1b[C\x1b[" + num(4) + "X"; break;
        case 13: {  // libvterm lets cursor up and down leave a scroll region; xterm stops at its margins
          char f = "ABCD"[rng() % 4];
          if (region && (f == 'A' || f == 'B')) f = 'C';
          bytes += "\x1b[" + num(5) + f;
          break;
        }
        default: {
          size_t n = 1 + rng() % 12;
          for (size_t k = 0; k < n; ++k) bytes += char('a' + rng() % 26);
          break;
        }
      }
      ops.push_back(bytes);
    }
    std::string all;
    for (const std::string& op : ops) all += op;
    if (compare(all, cols, rows).empty()) continue;
    // On a difference, report the shortest prefix that shows it.
    std::string prefix;
    for (const std::string& op : ops) {
      prefix += op;
      std::string d = compare(prefix, cols, rows);
      ASSERT_EQ(d, "") << "round " << round << " " << cols << "x" << rows << " after "
                       << ::testing::PrintToString(prefix);
    }
  }
}

// The same bytes split at every position give the same screen as in one piece.
TEST(VTermCompareSplit, ChunkBoundariesDoNotMatter) {
  for (const Case& c : kCases) {
    Terminal whole(size_t(c.cols), size_t(c.rows));
    whole.feed(c.bytes);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      Terminal split(size_t(c.cols), size_t(c.rows));
      split.feed(std::string_view(c.bytes).substr(0, cut));
      split.feed(std::string_view(c.bytes).substr(cut));
      ASSERT_EQ(testing::screen_text(split), testing::screen_text(whole)) << c.name << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace term
