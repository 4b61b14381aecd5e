// Lines that scroll off the screen are stored compactly; what comes back must be what left.
#include <gtest/gtest.h>

#include <random>

#include "test_util.h"

namespace term {
namespace {

using testing::line_text;

// Owns its values. The link is held by value, not as the pointer hyperlink() hands out, so a copy
// can still be compared after its row has scrolled off and been stored in another form.
struct CellCopy {
  Cell cell;
  std::u32string marks;
  std::optional<Hyperlink> link;
  std::optional<Color> underline;
};
struct RowCopy {
  std::vector<CellCopy> cells;
  bool wrapped = false;
  LineSize size = LineSize::Normal;
};

// Reads a row only through its accessors, so the same function serves rows on the screen and rows
// fetched from the history, and both sides of a comparison are taken the same way.
RowCopy copy(const Row& r) {
  RowCopy out;
  out.wrapped = r.wrapped();
  out.size = r.line_size();
  for (size_t x = 0; x < r.size(); ++x) {
    CellCopy c{r[x], std::u32string(r.zerowidth(x)), std::nullopt, r.underline_color(x)};
    if (const Hyperlink* h = r.hyperlink(x)) c.link = *h;
    out.cells.push_back(c);
  }
  return out;
}

// Equal in everything that can be seen or read; the slot of a cell's extras is the row's own.
std::string differs(const RowCopy& a, const RowCopy& b) {
  if (a.wrapped != b.wrapped) return "wrapped";
  if (a.size != b.size) return "line size";
  // Must come before the loop, which indexes both vectors by the width of the first.
  if (a.cells.size() != b.cells.size()) return "width";
  for (size_t x = 0; x < a.cells.size(); ++x) {
    const CellCopy &p = a.cells[x], &q = b.cells[x];
    std::string at = " at column " + std::to_string(x);
    // The first difference ends the comparison and names its column. An empty result means equal,
    // so a failed EXPECT_EQ against "" prints the reason by itself.
    if (p.cell.ch != q.cell.ch) return "character" + at;
    if (!(p.cell.fg == q.cell.fg) || !(p.cell.bg == q.cell.bg)) return "colour" + at;
    if (p.cell.flags != q.cell.flags) return "flags" + at;
    if (p.marks != q.marks) return "zero-width characters" + at;
    if (p.link != q.link) return "link" + at;
    if (p.underline != q.underline) return "underline colour" + at;
  }
  return "";
}

// Random screen content: text of every width, marks, colours of each kind, flags, links,
// underline colours, coloured erases, wrapped lines, double-size lines.
std::string random_content(std::mt19937& rng, size_t cols, size_t lines) {
  // The last entry is split into two literals because a hex escape swallows every hex digit after
  // it, and the letter b is one.
  static const char* kText[] = {"plain ", "\x1b#6", "\x1b#4", "\xe4\xb8\xad\xe6\x96\x87", "e\xcc\x81", "\xf0\x9f\x98\x80", "\t",
                                "\xe2\x94\x82", "x", "  ", "\x1b[3X", "\x1b[2C", ("a\xe2\x80\x8d" "b")};
  static const char* kSgr[] = {"\x1b[0m", "\x1b[1;31m", "\x1b[38;5;200m", "\x1b[48;2;1;2;3m", "\x1b[4:3m",
                               "\x1b[58;5;9m", "\x1b[7;9m", "\x1b[2;3;5m", "\x1b[44m", "\x1b[21m"};
  // Without autowrap nothing scrolls the screen; some rows are wrapped on purpose.
  std::string s = "\x1b[H\x1b[2J\x1b[?7l";
  for (size_t y = 0; y < lines; ++y) {
    s += "\x1b[" + std::to_string(y + 1) + ";1H";
    // Twice the width in letters fills row y, marks it as wrapped and runs on into the next row.
    // With y + 2 < lines there is still a row below those two, so the run cannot scroll the screen
    // while autowrap is briefly on. The cursor then goes back to the first column, and the parts
    // below overwrite the second row.
    if (y + 2 < lines && rng() % 5 == 0) s += "\x1b[?7h" + std::string(2 * cols, 'w') + "\x1b[?7l\x1b[1G";
    size_t parts = rng() % 12;
    for (size_t i = 0; i < parts; ++i) {
      switch (rng() % 6) {
        case 0: s += kSgr[rng() % std::size(kSgr)]; break;
        // Three ids times four targets give only twelve links, so the same link is often opened
        // again. The explicit id matters: without one, each opening would be a link of its own.
        case 1: s += "\x1b]8;id=" + std::to_string(rng() % 3) + ";http://h/" + std::to_string(rng() % 4) + "\x07"; break;
        case 2: s += "\x1b]8;;\x07"; break;
        case 3: s += "\x1b[K"; break;
        default: s += kText[rng() % std::size(kText)]; break;
      }
    }
  }
  // Leaves autowrap on, the pen plain and no link open, so that one round's state does not leak
  // into the scroll or into the next round's clearing.
  return s + "\x1b[?7h\x1b[0m\x1b]8;;\x07";
}

TEST(Scrollback, LinesComeBackAsTheyLeft) {
  std::mt19937 rng(7);
  const size_t cols = 23, rows = 6;
  // Enough lines to fill and compress several blocks, and to drop the oldest of them.
  Terminal t(cols, rows, Settings{.scrollback_lines = 2000});
  std::vector<RowCopy> left;
  // 700 rounds of 6 rows make 4200 lines against a limit of 2000, so the oldest 2200 are dropped
  // along the way.
  for (int round = 0; round < 700; ++round) {
    t.feed(random_content(rng, cols, rows));
    std::vector<RowCopy> screen;
    // The copies have to be taken before the scroll below, which moves all six rows into the
    // history.
    for (size_t y = 0; y < rows; ++y) screen.push_back(copy(t.line(int(y))));
    t.feed("\x1b[" + std::to_string(rows) + "S");  // the whole screen scrolls off
    left.insert(left.end(), screen.begin(), screen.end());
  }
  ASSERT_EQ(t.history_size(), 2000u);
  size_t links = 0, marks = 0, underlines = 0, wide = 0, wrapped = 0, doubled = 0;
  for (const RowCopy& r : left) {
    wrapped += r.wrapped;
    doubled += r.size != LineSize::Normal;
    for (const CellCopy& c : r.cells) {
      links += c.link.has_value();
      marks += !c.marks.empty();
      underlines += c.underline.has_value();
      wide += (c.cell.flags & kWideChar) != 0;
    }
  }
  // Guards against an empty success: if the generator stopped producing one of these, the
  // comparison below would pass without having tested it.
  ASSERT_TRUE(links && marks && underlines && wide && wrapped && doubled) << "the content covers what a cell can hold";
  // History lines count back from -1, the newest. With 4200 copies, index 2200 is line -2000 and
  // index 4199 is line -1.
  for (size_t i = left.size() - 2000; i < left.size(); ++i) {
    int line = int(i) - int(left.size());
    EXPECT_EQ(differs(copy(t.line(line)), left[i]), "") << "line " << line;
  }
  EXPECT_EQ(t.check_consistency(), "");
}

// Lines of wide characters, each case printed on a fresh screen that then scrolls off whole: the
// lines come back cell for cell, and read as they were printed.
TEST(Scrollback, WideLinesComeBackAsTheyLeft) {
  struct Case {
    const char* name;
    size_t cols;
    std::string bytes;
    size_t resize_to;  // 0: no resize before the screen scrolls off
    std::string text;  // the screen's lines, joined with '|'
  };
  const std::vector<Case> cases = {
      {"CJK", 16, "中文字符日本語のテキスト한국어", 0, "中文字符日本語の|テキスト한국어||"},
      {"emoji beyond 16 bits", 12, "😀🚀✨ ok 🧪x", 0, "😀🚀✨ ok 🧪|x||"},
      {"combining marks", 12, "e\u0301 中\u0301 a\u20dd\u0302 x", 0, "e\u0301 中\u0301 a\u20dd\u0302 x|||"},
      {"ASCII, then wide, then ASCII", 20, "plain text 中 more\r\n→ ⇒ ≠ ascii", 0, "plain text 中 more|→ ⇒ ≠ ascii||"},
      {"wide at the last column wraps", 7, "abcdef中gh", 0, "abcdef|中gh||"},
      {"wide filling the last two columns", 8, "abcdef中gh", 0, "abcdef中|gh||"},
      {"colours and a link on wide cells",
       12, "\x1b[31m中\x1b[42m文\x1b[0m字 \x1b]8;;http://w/\x07链接\x1b]8;;\x07!", 0, "中文字 链接!|||"},
      {"wide after ASCII, an emoji among them", 40, "abcde中😀文字符日本語のテキスト한", 0,
       "abcde中😀文字符日本語のテキスト한|||"},
      {"emoji beyond 16 bits among wide ones, at places across eight cells", 40, "中😀🚀文字😀符日😀本語🧪", 0,
       "中😀🚀文字😀符日😀本語🧪|||"},
      {"wide, then colours in the last cells", 12, "中文字符\x1b[41mab\x1b[0m", 0, "中文字符ab|||"},
      {"one coloured cell before wide ones", 12, "\x1b[31mx\x1b[0m中文字符", 0, "x中文字符|||"},
      {"half of a wide character overwritten", 10, "中文字\x1b[1Gx\x1b[5Gy", 0, "x 文y|||"},
      {"padding left by a wide character that moved on", 10, "abcdefgh中文", 9, "abcdefgh|中文||"},
      {"wide characters beyond the 248th column", 300, std::string(251, 'a') + "中文字 b中", 0,
       std::string(251, 'a') + "中文字 b中|||"},
  };
  size_t wide = 0, padding = 0, beyond = 0, marks = 0, links = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const size_t rows = 4;
    Terminal t(k.cols, rows, Settings{.scrollback_lines = 100});
    t.feed(k.bytes);
    // Shrinking makes the padding that printing did not. At 10 columns the letters a to h and one
    // wide character fill the row; at 9 only one column is left after h, so the wide character
    // moves down and leaves a leading spacer behind.
    if (k.resize_to) t.resize(k.resize_to, rows);
    std::vector<RowCopy> screen;
    std::string text;
    for (size_t y = 0; y < rows; ++y) {
      screen.push_back(copy(t.line(int(y))));
      text += (y ? "|" : "") + line_text(t, int(y));
      for (const CellCopy& c : screen.back().cells) {
        wide += (c.cell.flags & kWideChar) != 0;
        padding += (c.cell.flags & kLeadingWideSpacer) != 0;
        beyond += c.cell.ch > 0xffff;
        marks += !c.marks.empty();
        links += c.link.has_value();
      }
    }
    EXPECT_EQ(text, k.text);
    // Taken after the printing and the resize, so that the check below counts only the rows of the
    // scroll.
    const size_t before = t.history_size();
    t.feed("\x1b[" + std::to_string(rows) + "S");
    ASSERT_EQ(t.history_size(), before + rows);
    std::string stored;
    for (size_t y = 0; y < rows; ++y) {
      // The top row, y = 0, becomes line -4 and the bottom row becomes line -1.
      int line = int(y) - int(rows);
      EXPECT_EQ(differs(copy(t.line(line)), screen[y]), "") << "line " << line;
      stored += (y ? "|" : "") + line_text(t, line);
    }
    EXPECT_EQ(stored, text);
    EXPECT_EQ(t.check_consistency(), "");
  }
  EXPECT_TRUE(wide && padding && beyond && marks && links) << "the cases cover what a wide line can hold";
}

// Text with few repeats (random characters and colours), which the blocks store by another code
// than text that repeats itself: every line comes back as it left, in blocks read in any order.
TEST(Scrollback, LinesOfRandomTextComeBackAsTheyLeft) {
  // The generator is a plain function pointer, which the lambdas convert to because they capture
  // nothing. The random engine comes in by reference, so that each call goes on from the last and
  // the lines differ.
  struct Case {
    const char* name;
    std::string (*line)(std::mt19937&);
  };
  const Case cases[] = {
      {"printable ASCII", [](std::mt19937& rng) {
         std::string s;
         // Gives 0x21 to 0x7e, so no spaces. 100 characters fill the row exactly and leave the
         // wrap pending; the line break fed afterwards then moves down one row, not two.
         for (int x = 0; x < 100; ++x) s += char(0x21 + rng() % 94);
         return s;
       }},
      {"ASCII in random colours", [](std::mt19937& rng) {
         std::string s;
         for (int x = 0; x < 100; x += 10) {
           s += "\x1b[38;2;" + std::to_string(rng() % 256) + ";" + std::to_string(rng() % 256) + ";" +
                std::to_string(rng() % 256) + "m";
           for (int k = 0; k < 10; ++k) s += char(0x21 + rng() % 94);
         }
         return s + "\x1b[m";
       }},
      {"CJK", [](std::mt19937& rng) {
         std::string s;
         // 50 characters of two columns each fill the 100 columns, like the ASCII cases.
         for (int x = 0; x < 50; ++x) append_utf8(s, char32_t(0x4e00 + rng() % 0x5000));
         return s;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::mt19937 rng(11);
    const size_t rows = 5;
    Terminal t(100, rows, Settings{.scrollback_lines = 2000});
    std::vector<RowCopy> left;
    for (int i = 0; i < 2600; ++i) {
      t.feed(k.line(rng));
      // The text lands in the bottom row only from the fifth round on; the first four copies are
      // of a row that is still blank. They do no harm, since those entries are far older than the
      // 2000 lines compared.
      left.push_back(copy(t.line(int(rows) - 1)));
      t.feed("\r\n");
    }
    left.push_back(copy(t.line(int(rows) - 1)));  // the blank row the last line feed left
    ASSERT_EQ(t.history_size(), 2000u);
    // There are 2601 copies. The last is the blank row and the four before it are still on the
    // screen, so line -1 is copy 2601 - 1 - 4 - 1 = 2595 and line -2000 is copy 596.
    const size_t on_screen = rows - 1;  // the lines still on the screen, above the blank one
    // Far apart first, so that blocks are unpacked in turn, then every line.
    for (size_t back : {size_t(1), size_t(1000), size_t(2000), size_t(7), size_t(1500)})
      EXPECT_EQ(differs(copy(t.line(-int(back))), left[left.size() - 1 - on_screen - back]), "") << "line " << -int(back);
    // ASSERT here, so that one damaged block ends the test and does not report up to 2000 lines.
    for (size_t back = 1; back <= 2000; ++back)
      ASSERT_EQ(differs(copy(t.line(-int(back))), left[left.size() - 1 - on_screen - back]), "") << "line " << -int(back);
    EXPECT_EQ(t.check_consistency(), "");
  }
}

TEST(Scrollback, BoundedAndClearedByEraseSavedLines) {
  Terminal t(12, 2, Settings{.scrollback_lines = 5});
  for (int i = 0; i < 40; ++i) t.feed("\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n");
  EXPECT_EQ(t.history_size(), 5u);
  EXPECT_EQ(line_text(t, -5), "line 34");
  EXPECT_EQ(line_text(t, -1), "line 38");
  EXPECT_EQ(t.line(-1)[0].fg, Color::named(38 % 8));
  t.feed("\x1b[3J");
  EXPECT_EQ(t.history_size(), 0u);
  t.feed("next\r\n\r\n");
  EXPECT_EQ(line_text(t, -2), "line 39");
  EXPECT_EQ(line_text(t, -1), "next");
  EXPECT_EQ(t.check_consistency(), "");

  Terminal none(12, 2, Settings{.scrollback_lines = 0});
  none.feed("a\r\nb\r\nc");
  EXPECT_EQ(none.history_size(), 0u);
  EXPECT_EQ(line_text(none, 0), "b");
}

// What the view does with the scrollback: find text in it, follow its links, select and copy.
TEST(Scrollback, SearchLinksAndSelectionOnScrolledOffLines) {
  Terminal t(20, 3);
  t.feed("see \x1b]8;;http://a/b\x07\x1b[4mthe link\x1b[m\x1b]8;;\x07 here\r\n");
  for (int i = 0; i < 30; ++i) t.feed("filler " + std::to_string(i) + "\r\n");
  // A positive value means not found yet, as history lines are negative. It also ends the loop at
  // the first match.
  int found = 1;
  for (int l = -int(t.history_size()); l < 0 && found > 0; ++l)
    if (line_text(t, l).find("the link") != std::string::npos) found = l;
  ASSERT_LT(found, 0);
  const Row& r = t.line(found);
  ASSERT_NE(r.hyperlink(4), nullptr);
  EXPECT_EQ(r.hyperlink(4)->uri, "http://a/b");
  // Compares pointers, not contents. The link text covers columns 4 to 11.
  EXPECT_EQ(r.hyperlink(11), r.hyperlink(4)) << "one link object for the whole span";
  EXPECT_EQ(r.hyperlink(13), nullptr);
  EXPECT_TRUE(r[4].flags & kUnderline);
  t.start_selection(SelectionType::Semantic, {found, 9}, Side::Left);
  EXPECT_EQ(t.selection_text(), "link");
  t.start_selection(SelectionType::Lines, {found, 0}, Side::Left);
  t.update_selection({found + 1, 0}, Side::Left);
  EXPECT_EQ(t.selection_text(), "see the link here\nfiller 0");
  // The cursor is on the blank bottom row, so this scrolls by one and every history line's number
  // drops by one.
  t.feed("more\r\n");
  EXPECT_EQ(t.selection_text(), "see the link here\nfiller 0") << "the selection follows its lines";
}

// Rewrapping reads the stored (and compressed) lines and stores them again: narrow and back gives
// the same text and attributes.
TEST(Scrollback, ReflowKeepsScrolledOffLines) {
  std::mt19937 rng(3);
  Terminal t(40, 5, Settings{.scrollback_lines = 10000});
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    std::string text = "\x1b[3" + std::to_string(i % 8) + "m" + std::to_string(i) + ":";
    // The longest line is 5 columns of prefix and 69 characters, 8 of them wide: 82 columns. It
    // wraps at 40 and at 13 but fits in one row at 90.
    size_t n = rng() % 70;
    for (size_t k = 0; k < n; ++k) text += (k % 9 == 4) ? "\xe4\xb8\xad" : std::string(1, char('a' + k % 26));
    t.feed(text + "\x1b[m\r\n");
  }
  // Joins wrapped rows into logical lines, each with its text and one colour per character, so
  // that the result does not depend on the width.
  auto logical = [&] {
    std::vector<std::pair<std::string, std::vector<uint32_t>>> out;
    std::string cur;
    std::vector<uint32_t> colours;
    for (int l = -int(t.history_size()); l < int(t.screen_lines()); ++l) {
      const Row& r = t.line(l);
      for (size_t x = 0; x < r.size(); ++x) {
        // Spacers are no text, and a leading one exists only at widths where a wide character did
        // not fit at the end of a row.
        if (r[x].flags & (kWideCharSpacer | kLeadingWideSpacer)) continue;
        // Drops the unwritten rest of a row, whose length depends on the width. The printed text
        // holds no spaces, so nothing real is lost.
        if (r[x].ch == U' ' && r[x].fg == Color::named(kForeground)) continue;
        append_utf8(cur, r[x].ch);
        colours.push_back(r[x].fg.raw());
      }
      if (!r.wrapped()) {
        if (!cur.empty()) out.emplace_back(cur, colours);
        cur.clear();
        colours.clear();
      }
    }
    return out;
  };
  auto before = logical();
  ASSERT_EQ(before.size(), 2000u);
  t.resize(13, 5);
  EXPECT_EQ(t.check_consistency(), "");
  EXPECT_GT(t.history_size(), 2000u) << "long lines take several rows";
  EXPECT_EQ(logical(), before);
  t.resize(90, 7);
  EXPECT_EQ(t.check_consistency(), "");
  EXPECT_EQ(logical(), before);
  t.resize(40, 5);
  EXPECT_EQ(logical(), before);
}

}  // namespace
}  // namespace term
