/*
 * Converts between markdown text and a flat list of blocks, and splits a text into styled inline
 * tokens. parse_markdown walks the lines from split_lines and asks the line readers in a fixed
 * order what each line starts. to_markdown goes the other way and uses those same readers to find
 * text that needs a backslash, so a change to a reading rule also changes what the writer escapes.
 * The table helpers work on byte offsets in a table's source, and Scanner reads the inline marks.
 * Nothing is remembered between calls.
 */
#include "state/block_editor/blocks.h"

#include <algorithm>
#include <cstdio>

#include "base/unicode_text.h"

namespace blocks {

namespace {

// substr clamps to the length of `s`, so a string shorter than the prefix just compares unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::size_t backtick_run(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == '`') ++n;
  return n;
}

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The character that ends at `end` (exclusive), decoded.
char32_t char_before(std::string_view s, std::size_t end) {
  // Zero stands for "no character", which is the case at the start of the text.
  if (end == 0) return 0;
  std::size_t k = end - 1;
  while (k > 0 && !unicode_text::is_boundary(s, k)) --k;
  return unicode_text::next(s, k);
}

// next() moves its index past the character it decodes; the distance moved is the length in bytes.
std::size_t char_len_at(std::string_view s, std::size_t i) {
  std::size_t j = i;
  unicode_text::next(s, j);
  return j - i;
}

// Joins the half-open range [from, to) with plain newlines; an empty range gives an empty string.
std::string join_lines(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

namespace {

// Unicode trimming with a quick path for the usual case of ASCII characters that are not white space at both ends.
std::string_view trim(std::string_view s) {
  if (s.empty()) return s;
  auto plain = [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != ' ' && (c < '\t' || c > '\r'); };
  if (plain(s.front()) && plain(s.back())) return s;
  return unicode_text::trim(s);
}

}  // namespace

// The four ASCII ranges around the digits and letters. The paragraph writer and the scanner both
// use this test, so a backslash the writer adds is one the scanner treats as an escape.
bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Only the field that belongs to the tag counts: two headings differ by level, but a leftover
// language in them makes no difference.
bool BlockKind::operator==(const BlockKind& o) const {
  if (tag != o.tag) return false;
  switch (tag) {
    case Kind::Heading: return level == o.level;
    case Kind::Checklist: return checked == o.checked;
    case Kind::Code: return language == o.language;
    case Kind::Attachment: return id == o.id;
    default: return true;
  }
}

// Returns views into `text`, which must outlive them. There is at least one line even for empty
// text, and a final newline yields a last empty line: "a\n" gives "a" and "".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // One carriage return is taken off, as in a "\r\n" ending; further ones before it stay in the
    // line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string_view trim_start(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t j = start;
    if (!unicode_text::is_white_space(unicode_text::next(s, j))) break;
    start = j;
  }
  return s.substr(start);
}

// Returns the level and the text. "##" alone is a level 2 heading with no text, while "#tag" is no
// heading because a space must follow the marks.
std::optional<std::pair<std::uint8_t, std::string>> parse_heading(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '#') ++n;
  if (n < 1 || n > 6) return std::nullopt;
  auto level = static_cast<std::uint8_t>(n);
  if (n == line.size()) return std::pair{level, std::string()};
  if (line[n] != ' ') return std::nullopt;
  std::string_view text = line.substr(n + 1);
  // A closing run of marks is dropped only where it stands apart from the text, so "C#" keeps its mark.
  while (true) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t k = text.size();
    while (k > 0 && text[k - 1] == '#') --k;
    // Stops when there is no closing run or when the run touches the text. "a # #" loses one mark
    // per round and ends as "a".
    if (k == text.size() || (k > 0 && text[k - 1] != ' ')) break;
    text = text.substr(0, k);
  }
  return std::pair{level, std::string(text)};
}

// A divider is three or more of the same mark with nothing between them, so "***" counts and "- -
// -" does not.
bool is_divider(std::string_view line) {
  if (line.find_first_of("-*_") == std::string_view::npos) return false;
  std::string_view t = trim(line);
  if (t.size() < 3) return false;
  char c = t[0];
  if (c != '-' && c != '*' && c != '_') return false;
  return std::all_of(t.begin(), t.end(), [c](char x) { return x == c; });
}

// Reads a bullet, checklist or numbered line into its kind, indent and text. The number itself is
// not kept; to_markdown counts anew when it writes.
std::optional<ListItem> parse_list_item(std::string_view line) {
  std::size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  // Two spaces make one level and an odd space is ignored, so three spaces give indent 1; the
  // level is capped at kMaxIndent before it is narrowed to a byte.
  auto indent = static_cast<std::uint8_t>(std::min<std::size_t>(spaces / 2, kMaxIndent));
  std::string_view rest = line.substr(spaces);
  if (starts_with(rest, "- ") || starts_with(rest, "* ") || starts_with(rest, "+ ")) {
    std::string_view rem = rest.substr(2);
    if (rem.size() > 3 && starts_with(rem, "[ ] ")) return ListItem{BlockKind::checklist(false), indent, std::string(rem.substr(4))};
    if (rem.size() > 3 && (starts_with(rem, "[x] ") || starts_with(rem, "[X] ")))
      return ListItem{BlockKind::checklist(true), indent, std::string(rem.substr(4))};
    if (rem == "[ ]") return ListItem{BlockKind::checklist(false), indent, {}};
    if (rem == "[x]") return ListItem{BlockKind::checklist(true), indent, {}};
    return ListItem{BlockKind::bullet(), indent, std::string(rem)};
  }
  if (rest.empty()) return std::nullopt;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // One to nine digits, then "." or ")", then a space: "3) x" is an item, "3.5" is not.
  if (digits >= 1 && digits <= 9 && rest.size() >= digits + 2 && (rest[digits] == '.' || rest[digits] == ')') &&
      rest[digits + 1] == ' ')
    return ListItem{BlockKind::numbered(), indent, std::string(rest.substr(digits + 2))};
  return std::nullopt;
}

// Returns the alt text and the id. `![a\]b](attachment:x1)` gives "a]b" and "x1": a backslash is
// dropped and the character after it is taken as it is, so an escaped bracket doesn't end the alt
// text.
std::optional<std::pair<std::string, std::string>> parse_attachment(std::string_view line) {
  if (line.find("![") == std::string_view::npos) return std::nullopt;
  std::string_view t = trim(line);
  if (!starts_with(t, "![")) return std::nullopt;
  std::string alt;
  std::size_t i = 2;
  bool closed = false;
  while (i < t.size()) {
    char c = t[i];
    if (c == '\n') return std::nullopt;
    if (c == '\\' && i + 1 < t.size()) {
      if (t[i + 1] == '\n') return std::nullopt;
      alt += t[i + 1];
      i += 2;
      continue;
    }
    if (c == ']') {
      closed = true;
      ++i;
      break;
    }
    alt += c;
    ++i;
  }
  if (!closed) return std::nullopt;
  std::string_view rem = t.substr(i);
  constexpr std::string_view open = "(attachment:";
  // The length test makes sure that the opening part and the closing parenthesis both fit before
  // the id between them is cut out.
  if (!starts_with(rem, open) || !ends_with(rem, ")") || rem.size() < open.size() + 1) return std::nullopt;
  std::string_view id = rem.substr(open.size(), rem.size() - open.size() - 1);
  if (id.empty() || id.size() > 64 || !std::all_of(id.begin(), id.end(), is_id_char)) return std::nullopt;
  return std::pair{std::move(alt), std::string(id)};
}

// Tells whether a line ends the table above it. A blank line counts too, which is how a table body
// stops at an empty line.
bool starts_block(std::string_view line) {
  std::string_view ts = trim_start(line);
  if (ts.empty() || starts_with(ts, ">") || starts_with(ts, "```")) return true;
  return parse_heading(ts) || parse_list_item(line) || is_divider(line) || parse_attachment(line);
}

// Splits at unescaped pipes and trims each cell; a line without such a pipe is no row. "| a | b |"
// first gives "", "a", "b", "", and the empty cells outside the outer pipes are then removed,
// leaving "a" and "b".
std::optional<std::vector<std::string>> split_row(std::string_view line) {
  std::string_view t = trim(line);
  std::vector<std::string> cells;
  std::string cell;
  bool piped = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\\' && i + 1 < t.size()) {
      // The backslash stays in the cell along with the character it protects, so the cell keeps
      // its source form.
      cell += c;
      cell += t[++i];
    } else if (c == '|') {
      piped = true;
      cells.emplace_back(trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (!piped) return std::nullopt;
  cells.emplace_back(trim(cell));
  if (starts_with(t, "|")) cells.erase(cells.begin());
  // A lone "|" has already lost its first cell here, and removing the second leaves an empty list;
  // callers check for that.
  if (ends_with(t, "|") && !ends_with(t, "\\|") && !cells.empty()) cells.pop_back();
  return cells;
}

// Colons on the left, right or both sides set the alignment. At least one dash must remain once
// they are stripped, so ":" alone is refused.
std::optional<ColumnAlign> column_align(std::string_view cell) {
  bool left = starts_with(cell, ":");
  bool right = ends_with(cell, ":");
  while (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
  while (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
  if (cell.empty() || !std::all_of(cell.begin(), cell.end(), [](char c) { return c == '-'; })) return std::nullopt;
  if (left && right) return ColumnAlign::Center;
  if (left) return ColumnAlign::Left;
  if (right) return ColumnAlign::Right;
  return ColumnAlign::None;
}

std::optional<std::vector<ColumnAlign>> parse_separator(std::string_view line) {
  auto cells = split_row(line);
  // A line without pipes is taken as one cell, so "---" can stand under the one-column header "| a
  // |".
  if (!cells) cells = std::vector<std::string>{std::string(trim(line))};
  if (cells->empty()) return std::nullopt;
  std::vector<ColumnAlign> aligns;
  for (const auto& c : *cells) {
    auto a = column_align(c);
    if (!a) return std::nullopt;
    aligns.push_back(*a);
  }
  return aligns;
}

// A table needs a header row with a pipe, directly followed by a separator with the same number of
// cells. The two character searches turn most ordinary lines away before any row is split.
bool is_table_start(const std::vector<std::string_view>& lines, std::size_t index) {
  if (index + 1 >= lines.size()) return false;
  if (lines[index].find('|') == std::string_view::npos) return false;  // no row without a pipe
  if (lines[index + 1].find('-') == std::string_view::npos) return false;
  if (starts_with(lines[index], "    ") || starts_with(lines[index + 1], "    ")) return false;
  auto head = split_row(lines[index]);
  if (!head || head->empty()) return false;
  auto sep = parse_separator(lines[index + 1]);
  return sep && sep->size() == head->size();
}

std::vector<std::string> table_row(std::string_view line) {
  if (auto cells = split_row(line)) return *cells;
  return {std::string(trim(line))};
}

// Reads a table block's source into cells, or gives nothing when its first two lines are not a
// header and separator.
std::optional<TableGrid> parse_table(std::string_view text) {
  auto lines = split_lines(text);
  if (!is_table_start(lines, 0)) return std::nullopt;
  TableGrid grid;
  // is_table_start has already parsed both lines successfully, which is what makes these two
  // dereferences valid.
  grid.header = *split_row(lines[0]);
  grid.aligns = *parse_separator(lines[1]);
  // Rows keep the number of cells they were written with; they are not padded or cut to the
  // header's width.
  for (std::size_t i = 2; i < lines.size() && !starts_block(lines[i]); ++i) grid.rows.push_back(table_row(lines[i]));
  return grid;
}

std::vector<std::string> separator_cells(const std::vector<ColumnAlign>& aligns, std::size_t columns) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < columns; ++i) {
    // Columns beyond the known alignments get a plain "---".
    ColumnAlign a = i < aligns.size() ? aligns[i] : ColumnAlign::None;
    switch (a) {
      case ColumnAlign::None: out.emplace_back("---"); break;
      case ColumnAlign::Left: out.emplace_back(":---"); break;
      case ColumnAlign::Center: out.emplace_back(":---:"); break;
      case ColumnAlign::Right: out.emplace_back("---:"); break;
    }
  }
  return out;
}

std::optional<std::size_t> table_cell_end(std::string_view table, std::size_t line, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t n = 0; n < line; ++n) {
    std::size_t nl = table.find('\n', start);
    if (nl == std::string_view::npos) return std::nullopt;
    start = nl + 1;
  }
  // find returns npos on the last line, and min turns that into the end of the text.
  std::size_t end = std::min(table.find('\n', start), table.size());
  auto blank = [&](std::size_t i) { return table[i] == ' ' || table[i] == '\t' || table[i] == '\r'; };
  std::size_t s = start, e = end;
  while (s < e && blank(s)) ++s;
  while (e > s && blank(e - 1)) --e;
  std::vector<std::size_t> pipes;
  // While set, pipes are part of a "[[target|label]]" link and don't divide cells.
  bool wiki = false;
  for (std::size_t i = s; i < e; ++i) {
    if (table[i] == '\\') ++i;
    else if (!wiki && table.compare(i, 2, "[[") == 0) wiki = true, ++i;
    else if (wiki && table.compare(i, 2, "]]") == 0) wiki = false, ++i;
    else if (!wiki && table[i] == '|') pipes.push_back(i);
  }
  // Cell k spans from the pipe before it to the pipe after it; a leading pipe opens the first.
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  std::size_t from = s;
  std::size_t p = 0;
  if (!pipes.empty() && pipes[0] == s) from = s + 1, p = 1;
  for (; p < pipes.size(); ++p) {
    cells.emplace_back(from, pipes[p]);
    from = pipes[p] + 1;
  }
  if (from < e) cells.emplace_back(from, e);
  if (column >= cells.size()) return std::nullopt;
  auto [a, b] = cells[column];
  std::size_t ta = a, tb = b;
  while (ta < tb && blank(ta)) ++ta;
  while (tb > ta && blank(tb - 1)) --tb;
  // In a cell of blanks the position is one past its first blank, leaving a space after the pipe;
  // a cell with no width gives its start.
  if (ta == tb) return a < b ? a + 1 : a;
  return tb;
}

// Finds the cell before or after the one at `cursor` and returns the byte range of its trimmed
// text. It lists the cells of the whole table in order, so a step from the last cell of a row
// lands in the next row. In "| a | b |\n|---|---|\n| c | d |", going forward from 7 gives (22,
// 23), the "c".
std::optional<std::pair<std::size_t, std::size_t>> adjacent_cell(std::string_view table, std::size_t cursor,
                                                                 bool backwards) {
  using Range = std::pair<std::size_t, std::size_t>;
  auto is_ws_at = [&](std::size_t i) {
    std::size_t j = i;
    return unicode_text::is_white_space(unicode_text::next(table, j));
  };
  std::vector<Range> cells;
  std::size_t line_start = 0;
  for (std::size_t index = 0; line_start <= table.size(); ++index) {
    std::size_t nl = table.find('\n', line_start);
    std::size_t line_end = nl == std::string_view::npos ? table.size() : nl;
    // One past the size ends the loop after the last line, while a line start equal to the size is
    // still visited as an empty line.
    std::size_t next = nl == std::string_view::npos ? table.size() + 1 : nl + 1;
    if (line_end > line_start && table[line_end - 1] == '\r') --line_end;
    if (index != 1) {
      // The span from the first to the last character that is not white space.
      std::size_t s = line_start, e = line_end;
      while (s < e && is_ws_at(s)) s += char_len_at(table, s);
      while (e > s) {
        std::size_t k = e - 1;
        while (k > s && !unicode_text::is_boundary(table, k)) --k;
        if (!is_ws_at(k)) break;
        e = k;
      }
      if (s < e) {
        std::vector<std::size_t> pipes;
        for (std::size_t i = s; i < e; ++i) {
          if (table[i] == '\\') {
            ++i;
          } else if (table[i] == '|') {
            pipes.push_back(i);
          }
        }
        auto add = [&](std::size_t a, std::size_t b) {
          std::size_t ta = a, tb = b;
          while (ta < tb && is_ws_at(ta)) ta += char_len_at(table, ta);
          if (ta == tb) {
            // A blank cell yields an empty range placed after its first white space character, or
            // at its start when the pipes touch.
            std::size_t at = a == b ? a : a + char_len_at(table, a);
            cells.emplace_back(at, at);
            return;
          }
          while (tb > ta) {
            std::size_t k = tb - 1;
            while (k > ta && !unicode_text::is_boundary(table, k)) --k;
            if (!is_ws_at(k)) break;
            tb = k;
          }
          cells.emplace_back(ta, tb);
        };
        std::size_t cell_start = s;
        std::size_t p = 0;
        if (!pipes.empty() && pipes[0] == s) {
          cell_start = s + 1;
          p = 1;
        }
        for (; p < pipes.size(); ++p) {
          add(cell_start, pipes[p]);
          cell_start = pipes[p] + 1;
        }
        if (cell_start < e) add(cell_start, e);
      }
    }
    line_start = next;
  }
  // The current cell is the last one starting at or before the cursor. A cursor in the separator
  // line therefore belongs to the last header cell, and going forward from there reaches the first
  // body cell.
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i].first <= cursor) last = i;
  if (backwards) {
    if (!last || *last == 0) return std::nullopt;
    return cells[*last - 1];
  }
  // The cursor stands before the first cell's text, so that cell is the next one.
  if (!last) {
    if (cells.empty()) return std::nullopt;
    return cells[0];
  }
  if (*last + 1 < cells.size()) return cells[*last + 1];
  return std::nullopt;
}

// ---- Reading ----

std::optional<std::string> repaired_text(std::string_view text) {
  // Subtracting 1 as unsigned lets bytes 1 to 127 pass in one comparison: zero wraps to a huge
  // value and 128 becomes 0x7F, which is not below the limit. Text made of such bytes needs no
  // repair and skips the costly check.
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) - 1u < 0x7Fu) ++i;
  if (i == text.size()) return std::nullopt;
  std::string fixed = unicode_text::well_formed(text);
  if (fixed == text) return std::nullopt;
  return fixed;
}

// Each branch consumes one or more lines and either adds a block or extends the last one. Blank
// lines produce no block; they just end the paragraph or quote before them.
std::vector<Block> parse_markdown(std::string_view markdown) {
  std::vector<Block> out;
  if (markdown.empty()) return out;
  // The repaired text is parsed in a second call. That call goes on because well_formed then has
  // nothing left to change, and its blocks own their text, so `fixed` may go away.
  if (auto fixed = repaired_text(markdown)) return parse_markdown(*fixed);
  auto lines = split_lines(markdown);
  out.reserve(lines.size() / 2 + 1);
  // True while the previous line belonged to a paragraph or quote that the next line may continue.
  bool cont = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::string_view ts = trim_start(line);
    if (trim(line).empty()) {
      cont = false;
      continue;
    }
    if (starts_with(ts, "```")) {
      // A fence closes only on a run at least as long as the one that opened it.
      std::size_t run = backtick_run(ts);
      std::string language(trim(ts.substr(run)));
      // Without a closing line `j` runs to the end, and the rest of the document becomes the code.
      // A fence of four backticks lets lines of three pass as content.
      std::size_t j = i + 1;
      while (j < lines.size() && backtick_run(trim_start(lines[j])) < run) ++j;
      out.push_back(Block{join_lines(lines, i + 1, j), BlockKind::code(std::move(language)), 0});
      i = j;  // the closing line, when there is one, is dropped
      cont = false;
      continue;
    }
    // Tested before the paragraph branch and regardless of `cont`, so a table may follow paragraph
    // text without a blank line.
    if (is_table_start(lines, i)) {
      std::size_t j = i + 2;
      while (j < lines.size() && !starts_block(lines[j])) ++j;
      out.push_back(Block{join_lines(lines, i, j), BlockKind::table(), 0});
      // The loop's own increment then lands on `j`, the first line after the table.
      i = j - 1;
      cont = false;
      continue;
    }
    if (auto att = parse_attachment(line)) {
      out.push_back(Block{std::string(trim(line)), BlockKind::attachment(att->second), 0});
      cont = false;
      continue;
    }
    // Directly under paragraph or quote text a line of marks is taken as more text, so "a" over
    // "---" is one paragraph. write_paragraph relies on this rule.
    if (!cont && is_divider(line)) {
      out.push_back(Block{{}, BlockKind::divider(), 0});
      continue;
    }
    if (auto h = parse_heading(line)) {
      out.push_back(Block{std::move(h->second), BlockKind::heading(h->first), 0});
      cont = false;
      continue;
    }
    if (starts_with(line, ">")) {
      // One space after the mark belongs to the mark; further spaces are content.
      std::string_view content = line.size() >= 2 && line[1] == ' ' ? line.substr(2) : line.substr(1);
      // The kind is checked as well as `cont`, since a quote right below a paragraph has to start
      // its own block.
      if (cont && !out.empty() && out.back().kind.tag == Kind::Quote) {
        out.back().text += '\n';
        out.back().text += content;
      } else {
        out.push_back(Block{std::string(content), BlockKind::quote(), 0});
      }
      cont = true;
      continue;
    }
    if (auto item = parse_list_item(line)) {
      out.push_back(Block{std::move(item->text), std::move(item->kind), item->indent});
      cont = false;
      continue;
    }
    if (cont && !out.empty() && out.back().kind.tag == Kind::Paragraph) {
      out.back().text += '\n';
      out.back().text += line;
    } else {
      out.push_back(Block{std::string(line), BlockKind::paragraph(), 0});
    }
    cont = true;
  }
  return out;
}

// ---- Writing ----

namespace {

// A backslash before the first character of a paragraph line that the reader would otherwise take
// as the start of another block, so that text typed on its own line stays text.
void write_paragraph(std::string& out, std::string_view text) {
  // Blank lines at the ends would be dropped on reading, and blank ones inside end the paragraph:
  // write them as the reader will take them.
  auto blank = [](std::string_view l) { return trim(l).empty(); };
  auto all = split_lines(text);
  std::size_t first = 0, last = all.size();
  while (first < last && blank(all[first])) ++first;
  while (last > first && blank(all[last - 1])) --last;
  if (first == last) return;
  // The lines are views into `text`, so pointer differences give the offsets of the first and last
  // lines that hold something.
  std::size_t begin = static_cast<std::size_t>(all[first].data() - text.data());
  std::size_t finish = static_cast<std::size_t>(all[last - 1].data() - text.data()) + all[last - 1].size();
  if (finish < text.size() && text[finish] == '\r') ++finish;
  text = text.substr(begin, finish - begin);
  auto lines = split_lines(text);
  for (auto& l : lines)
    while (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  // Set when a line and the one below it would read as a table. The header line is left alone, and
  // breaking the separator under it is enough to keep both as text.
  bool spoil_separator = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    // Carriage returns at a line's end are not written (see to_markdown): judge the line without them.
    std::string_view line = lines[i];
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A separator that is also a list item ("- |") gets the list item's escape below, which spoils
    // it as a separator too; escaping only its pipes would leave a list item.
    if (spoil_separator && parse_list_item(line)) spoil_separator = false;
    if (spoil_separator) {
      // The line under a would-be table header: escaped so that it is neither separator nor header.
      spoil_separator = false;
      // "|---|" is written as "\|---\|"; a separator without pipes, such as "---", gets one
      // backslash before its first mark.
      bool piped = split_row(line).has_value();
      std::size_t first = line.size() - trim_start(line).size();
      for (std::size_t k = 0; k < line.size(); ++k) {
        // An existing escape is copied as a pair, so a pipe that already has its backslash doesn't
        // get a second one.
        if (line[k] == '\\' && k + 1 < line.size()) {
          out += line[k];
          out += line[++k];
          continue;
        }
        if (piped ? line[k] == '|' : k == first) out += '\\';
        out += line[k];
      }
      continue;
    }
    if (is_table_start(lines, i)) spoil_separator = true;
    std::string_view ts = trim_start(line);
    std::size_t lead = line.size() - ts.size();
    bool takes = false;
    std::size_t at = lead;  // where the backslash goes
    // The reader takes a divider only where no paragraph is open, so "---" needs its backslash
    // just on a first line.
    bool first_line = i == 0 || blank(lines[i - 1]);
    if (ts.empty()) {
      // One empty line for a run of blank ones: the reader makes the next line a new block.
      if (i > 0 && blank(lines[i - 1])) out.pop_back();
      continue;
    } else if (starts_with(ts, "```") || starts_with(line, ">") || parse_attachment(line) || (first_line && is_divider(line)) ||
               parse_heading(line)) {
      takes = true;
    } else if (auto item = parse_list_item(line)) {
      takes = true;
      if (item->kind.tag == Kind::Numbered) {
        // A backslash before a digit is not an escape, so it goes behind the digits: "1. x"
        // becomes "1\. x".
        at = lead;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
      }
    }
    // The backslash stays in the block's text when it is read back. The escaped line no longer
    // starts a block, so writing it again adds nothing.
    if (takes && at < line.size() && is_ascii_punctuation(line[at])) {
      out += line.substr(0, at);
      out += '\\';
      out += line.substr(at);
    } else {
      out += line;
    }
  }
}

void write_heading_text(std::string& out, std::string_view text) {
  // Trailing spaces are dropped by the reader; a trailing run of "#" it would take as closing marks
  // is escaped.
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t end = text.size();
  std::size_t k = end;
  while (k > 0 && text[k - 1] == '#') --k;
  // "Title ##" becomes "Title \##", which the reader keeps because its marks no longer follow a
  // space; "C#" needs nothing.
  if (k < end && (k == 0 || text[k - 1] == ' ')) {
    out += text.substr(0, k);
    out += '\\';
    out += text.substr(k);
  } else {
    out += text;
  }
}

// The fence must be longer than the backtick runs that begin the code's lines, or one of them
// would close it: code with a line of three gets a fence of four. Runs further inside a line don't
// count, as the reader looks only at the start.
std::size_t fence_length(std::string_view code) {
  std::size_t longest = 0;
  for (auto line : split_lines(code)) longest = std::max(longest, backtick_run(trim_start(line)));
  return std::max<std::size_t>(3, longest + 1);
}

}  // namespace

// Writes the blocks in order, choosing the gap before each from the previous block that was
// actually written. Skipped paragraphs leave both `prev_block` and the list numbering untouched.
std::string to_markdown(const std::vector<Block>& list) {
  std::string out;
  // Entry n is the last number given at indent n in the current run of numbered items.
  std::vector<std::uint32_t> counters;
  const Block* prev_block = nullptr;
  for (std::size_t b = 0; b < list.size(); ++b) {
    const Block& block = list[b];
    std::string paragraph;
    if (block.kind.tag == Kind::Paragraph) {
      // A paragraph with nothing to show is no block to the reader: leave it out, with its blank line.
      write_paragraph(paragraph, block.text);
      if (paragraph.empty()) continue;
    }
    if (block.kind.tag != Kind::Numbered) {
      counters.clear();
    } else {
      // Shrinking forgets the deeper levels and growing adds zeros. Numbered items at indents 0,
      // 0, 1, 0 come out as 1, 2, 1, 3, and a sublist opened later starts at 1 again.
      counters.resize(static_cast<std::size_t>(block.indent) + 1, 0);
      ++counters[block.indent];
    }
    std::string indent(static_cast<std::size_t>(block.indent) * 2, ' ');
    // Headings and list items are one line in markdown: a line break in their text becomes a space.
    std::string one_line;
    if (block.kind.tag == Kind::Heading || block.kind.is_list()) {
      one_line = block.text;
      for (char& c : one_line)
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::string item;
    if (block.kind.tag == Kind::Bullet) item = indent + "- " + one_line;
    if (block.kind.tag == Kind::Numbered) item = indent + std::to_string(counters[block.indent]) + ". " + one_line;
    if (block.kind.tag == Kind::Checklist) item = indent + (block.kind.checked ? "- [x] " : "- [ ] ") + one_line;
    if (prev_block) {
      const Block& prev = *prev_block;
      // List items follow each other without a blank line, except where a numbered and an
      // unnumbered item meet and both are at the top level.
      bool tight = prev.kind.is_list() && block.kind.is_list() &&
                   (prev.indent > 0 || block.indent > 0 ||
                    (prev.kind.tag == Kind::Numbered) == (block.kind.tag == Kind::Numbered));
      // Two item lines that would read as a table header and its separator ("- |" over "- ")
      // are kept apart by a blank line.
      if (tight) {
        // What matters is the last line written so far, since it would be the header above the new
        // item.
        std::size_t nl = out.rfind('\n');
        std::string_view last = std::string_view(out).substr(nl == std::string::npos ? 0 : nl + 1);
        std::vector<std::string_view> pair{last, item};
        if (is_table_start(pair, 0)) tight = false;
      }
      out += tight ? "\n" : "\n\n";
    }
    prev_block = &block;
    switch (block.kind.tag) {
      case Kind::Paragraph: out += paragraph; break;
      case Kind::Attachment:
      case Kind::Table: out += block.text; break;
      case Kind::Heading:
        out.append(block.kind.level, '#');
        out += ' ';
        write_heading_text(out, one_line);
        break;
      case Kind::Bullet:
      case Kind::Numbered:
      case Kind::Checklist: out += item; break;
      case Kind::Quote: {
        std::size_t start = 0;
        while (true) {
          std::size_t nl = block.text.find('\n', start);
          std::string_view piece = std::string_view(block.text).substr(
              start, nl == std::string::npos ? std::string::npos : nl - start);
          if (start > 0) out += '\n';
          while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);  // not read back
          // A bare mark keeps an empty line inside the quote; a truly blank line would end it and
          // split the block in two.
          if (piece.empty()) {
            out += '>';
          } else {
            out += "> ";
            out += piece;
          }
          if (nl == std::string::npos) break;
          start = nl + 1;
        }
        break;
      }
      case Kind::Code: {
        std::string fence(fence_length(block.text), '`');
        // A language that begins with a backtick would lengthen the fence: a space keeps them apart.
        std::string_view space = block.kind.language.starts_with('`') ? " " : "";
        out += fence;
        out += space;
        out += block.kind.language + "\n" + block.text + "\n" + fence;
        break;
      }
      case Kind::Divider: out += "---"; break;
    }
  }
  if (!out.empty()) out += '\n';
  // Carriage returns at a line's end are not read back: write none there.
  if (out.find('\r') != std::string::npos) {
    std::string clean;
    clean.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\r') {
        // Looks past the whole run of carriage returns: before a newline or at the end the run is
        // dropped, while elsewhere in a line it is kept.
        std::size_t j = i;
        while (j < out.size() && out[j] == '\r') ++j;
        if (j == out.size() || out[j] == '\n') {
          i = j - 1;
          continue;
        }
      }
      clean += out[i];
    }
    out = std::move(clean);
  }
  return out;
}

// ---- Inline scanner ----

namespace {

// Cuts a text into tokens of byte ranges, marking those that are markup as syntax. The tokens come
// in text order and together cover the scanned range, so the source can be rebuilt from them.
// Links and wiki links call scan again for their label, while code spans are taken as they are.
class Scanner {
 public:
  Scanner(std::string_view text, std::vector<InlineToken>& out) : t_(text), out_(out) {}

  // `style` is this call's own copy, which emphasis changes as marks open and close. A mark opened
  // inside a link label therefore ends with the label. `links` is false there, so links don't
  // nest.
  void scan(std::size_t i, std::size_t end, InlineStyle style, bool links) {
    while (i < end) {
      char c = t_[i];
      // A backslash before punctuation makes it ordinary text.
      if (c == '\\' && i + 1 < end && is_ascii_punctuation(t_[i + 1])) {
        emit(style, i, i + 1, true);
        emit(style, i + 1, i + 2, false);
        prev_ = static_cast<unsigned char>(t_[i + 1]);
        i += 2;
        continue;
      }
      if (c == '`') {
        // The next backtick closes the span, and backslashes inside it have no effect. Without one
        // before `end`, the backtick falls through to plain text.
        std::size_t close = t_.find('`', i + 1);
        if (close != std::string_view::npos && close < end) {
          InlineStyle code = style;
          code.code = true;
          emit(style, i, i + 1, true);
          emit(code, i + 1, close, false);
          emit(style, close, close + 1, true);
          if (close > i + 1) prev_ = char_before(t_, close);
          i = close + 1;
          continue;
        }
      }
      // The wiki form is tried first, since its "[[" also begins like an ordinary link; each
      // reader returns nothing when its closing part is missing.
      if (links && c == '[') {
        if (auto next = wiki(i, end, style)) {
          i = *next;
          continue;
        }
        if (auto next = link(i, end, style)) {
          i = *next;
          continue;
        }
      }
      if (auto next = emphasis(i, end, style)) {
        i = *next;
        continue;
      }
      // A bare address runs to white space, ")" or ">", and punctuation that ends a sentence is
      // handed back to the text.
      if (links && c == 'h' && (starts_with(t_.substr(i), "http://") || starts_with(t_.substr(i), "https://"))) {
        std::size_t j = i;
        while (j < end) {
          std::size_t k = j;
          char32_t ch = unicode_text::next(t_, k);
          if (unicode_text::is_white_space(ch) || ch == ')' || ch == '>') break;
          j = k;
        }
        while (j > i && (t_[j - 1] == '.' || t_[j - 1] == ',' || t_[j - 1] == ':' || t_[j - 1] == ';')) --j;
        InlineStyle linked = style;
        linked.link = std::string(t_.substr(i, j - i));
        emit(linked, i, j, false);
        prev_ = char_before(t_, j);
        i = j;
        continue;
      }
      // The first character is taken even if it is a stop character that no branch above accepted,
      // so the scan moves on. Stop characters are ASCII, so stepping by bytes can't halt inside a
      // multi-byte character.
      std::size_t j = i + char_len_at(t_, i);
      while (j < end && !is_stop(t_[j])) ++j;
      j = std::min(j, end);
      emit(style, i, j, false);
      prev_ = char_before(t_, j);
      i = j;
    }
  }

 private:
  // Must contain the first character of each construct that scan looks for, or plain text would
  // run over it; "h" is there for bare addresses.
  static bool is_stop(char c) {
    return c == '[' || c == '_' || c == '`' || c == 'h' || c == '~' || c == '*' || c == '\\';
  }

  void emit(const InlineStyle& style, std::size_t a, std::size_t b, bool syntax) {
    if (a >= b) return;
    // Neighbouring plain pieces of the same style become one token, so a stop character that meant
    // nothing leaves no seam. Syntax tokens stay separate, and empty ranges were already dropped.
    if (!syntax && !out_.empty() && !out_.back().syntax && out_.back().end == a && out_.back().style == style) {
      out_.back().end = b;
      return;
    }
    out_.push_back(InlineToken{style, a, b, syntax});
  }

  // The first occurrence of `needle` in [from, end) outside backslash escapes.
  std::size_t find_unescaped(std::string_view needle, std::size_t from, std::size_t end) const {
    // The needle has to fit entirely before `end`, so a match reaching past a label's end is not
    // taken.
    for (std::size_t p = t_.find(needle, from); p != std::string_view::npos && p + needle.size() <= end;
         p = t_.find(needle, p + 1)) {
      // Escaped when an odd run of backslashes stands before it.
      std::size_t run = 0;
      while (p - run > from && t_[p - run - 1] == '\\') ++run;
      if (run % 2 == 0) return p;
    }
    return std::string_view::npos;
  }

  // Reads "[[target|label]]" and returns the offset behind it. "[[Page#Part|text]]" links "text"
  // to "wiki:Page"; without a pipe the whole inner part, "Page#Part", is the label.
  std::optional<std::size_t> wiki(std::size_t i, std::size_t end, const InlineStyle& style) {
    if (!starts_with(t_.substr(i, end - i), "[[")) return std::nullopt;
    std::size_t close = find_unescaped("]]", i + 2, end);
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t inner = i + 2;
    std::size_t pipe = find_unescaped("|", inner, close);
    std::string_view target = t_.substr(inner, (pipe == std::string_view::npos ? close : pipe) - inner);
    if (auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    target = trim(target);
    std::size_t ls = pipe == std::string_view::npos ? inner : pipe + 1;
    std::string_view label = trim(t_.substr(ls, close - ls));
    // A label of white space trims to nothing, so its offset is taken from `ls` instead of from
    // the empty view.
    std::size_t label_start = label.empty() ? ls : static_cast<std::size_t>(label.data() - t_.data());
    std::size_t label_end = label_start + label.size();
    InlineStyle linked = style;
    linked.link = "wiki:" + std::string(target);
    // White space around the label is kept as text outside the link, so that no typed space is lost.
    emit(style, i, ls, true);
    emit(style, ls, label_start, false);
    scan(label_start, label_end, linked, false);
    emit(style, label_end, close, false);
    emit(style, close, close + 2, true);
    return close + 2;
  }

  // Reads "[label](target)": "[" and "](target)" become syntax, and the label between them is
  // scanned for emphasis.
  std::optional<std::size_t> link(std::size_t i, std::size_t end, const InlineStyle& style) {
    std::size_t mid = find_unescaped("](", i + 1, end);
    if (mid == std::string_view::npos) return std::nullopt;
    // The first closing parenthesis ends the target, so a target can't contain one.
    std::size_t close = t_.find(')', mid + 2);
    if (close == std::string_view::npos || close >= end) return std::nullopt;
    InlineStyle linked = style;
    linked.link = std::string(t_.substr(mid + 2, close - mid - 2));
    emit(style, i, i + 1, true);
    scan(i + 1, mid, linked, false);
    emit(style, mid, close + 1, true);
    return close + 1;
  }

  // Handles one mark at `i`: it closes a style that is on, or opens one if the conditions below
  // hold. Returns the offset behind the mark, or nothing when the characters are ordinary text.
  std::optional<std::size_t> emphasis(std::size_t i, std::size_t end, InlineStyle& style) {
    struct Marker {
      std::string_view text;
      bool InlineStyle::*flag;
    };
    static constexpr Marker markers[] = {{"**", &InlineStyle::bold},
                                         {"__", &InlineStyle::bold},
                                         {"~~", &InlineStyle::strike},
                                         {"*", &InlineStyle::italic},
                                         {"_", &InlineStyle::italic}};
    std::string_view here = t_.substr(i, end - i);
    if (here[0] == '*') return asterisks(i, end, style);
    for (const auto& m : markers) {
      // Two-character marks stand before single ones in the table, so "__" is not read as two "_".
      if (!starts_with(here, m.text)) continue;
      bool on = style.*m.flag;
      if (!on) {
        std::size_t after = i + m.text.size();
        if (after >= end || t_[after] == ' ') continue;
        // A mark opens only if the same mark comes again before `end`; otherwise it stays visible
        // as text.
        std::size_t again = t_.find(m.text, after);
        if (again == std::string_view::npos || again + m.text.size() > end) continue;
        // An underscore after a letter or digit doesn't open italics, which keeps names such as
        // snake_case_name whole.
        if (m.text == "_" && prev_ != 0 && unicode_text::is_alphanumeric(prev_)) continue;
      }
      emit(style, i, i + m.text.size(), true);
      style.*m.flag = !on;
      return i + m.text.size();
    }
    return std::nullopt;
  }

  // A run of asterisks is read as a whole: first it closes what is open (both marks take three),
  // then what remains opens bold, italic or both. Read marker by marker, "****" between a closing
  // bold-and-italic and a reopening italic would close bold and open it again.
  std::optional<std::size_t> asterisks(std::size_t i, std::size_t end, InlineStyle& style) {
    std::size_t run = 0;
    while (i + run < end && t_[i + run] == '*') ++run;
    std::size_t used = 0;
    bool close_bold = false, close_italic = false;
    // With both styles open, three asterisks close both, two close the bold and one closes the
    // italic.
    if (style.bold && style.italic) {
      if (run >= 3) {
        close_bold = close_italic = true;
      } else if (run == 2) {
        close_bold = true;
      } else {
        close_italic = true;
      }
    } else if (style.bold) {
      close_bold = run >= 2;
    } else if (style.italic) {
      // An even run leaves italic open, so in "*a **b** c*" the inner pair opens bold within the
      // italic text.
      close_italic = run % 2 == 1;
    }
    if (close_bold) {
      emit(style, i + used, i + used + 2, true);
      style.bold = false;
      used += 2;
    }
    if (close_italic) {
      emit(style, i + used, i + used + 1, true);
      style.italic = false;
      used += 1;
    }
    std::size_t after = i + run;
    bool spaced = after >= end || t_[after] == ' ';
    auto later = [&](std::string_view m) {
      std::size_t at = t_.find(m, after);
      return at != std::string_view::npos && at + m.size() <= end;
    };
    std::size_t rest = run - used;
    bool open_bold = !spaced && !style.bold && rest >= 2 && later("**");
    // What is left opens italic if it is one asterisk or at least three, or if it is two that
    // can't open bold. "***a***" opens both styles at once and later closes both.
    bool open_italic = !spaced && !style.italic && (rest == 1 || rest >= 3 || (rest == 2 && !open_bold)) && later("*");
    std::size_t opening = (open_bold ? 2 : 0) + (open_italic ? 1 : 0);
    // Nothing to close or open, as in "2 * 3": the run is plain text.
    if (used == 0 && opening == 0) {
      emit(style, i, i + run, false);
      prev_ = '*';
      return i + run;
    }
    // Asterisks needed by neither side are text between the closing and opening marks: "*****a***"
    // shows two of them before the styled "a".
    if (rest > opening) {
      emit(style, i + used, i + run - opening, false);
      prev_ = '*';
    }
    // The opening marks are the last ones of the run, next to the text they style.
    std::size_t at = i + run - opening;
    if (open_bold) {
      emit(style, at, at + 2, true);
      style.bold = true;
      at += 2;
    }
    if (open_italic) {
      emit(style, at, at + 1, true);
      style.italic = true;
    }
    return i + run;
  }

  std::string_view t_;
  std::vector<InlineToken>& out_;
  // The last visible character, which decides whether an underscore stands inside a word. Marks
  // consumed as syntax leave it unchanged, and zero means that nothing came before.
  char32_t prev_ = 0;
};

}  // namespace

// The offsets refer to `text` as passed in, so a caller has to use them with that same text; link
// targets are copies.
std::vector<InlineToken> inline_tokens(std::string_view text) {
  std::vector<InlineToken> out;
  out.reserve(8);
  Scanner(text, out).scan(0, text.size(), InlineStyle{}, true);
  return out;
}

}  // namespace blocks

namespace block_editor {

// True for a code block whose language is "mermaid" in any ASCII case, with white space around it
// ignored. Extra words after it fail the length test.
bool is_mermaid(const blocks::BlockKind& kind) {
  if (kind.tag != blocks::Kind::Code) return false;
  std::string_view lang = unicode_text::trim(kind.language);
  if (lang.size() != 7) return false;
  constexpr std::string_view word = "mermaid";
  for (std::size_t i = 0; i < 7; ++i) {
    char c = lang[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

std::string size_label(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // The index stops at the last unit, so larger sizes are shown as a growing number of TB.
  while (value >= 1000.0 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  int decimals = value >= 100.0 ? 0 : value >= 10.0 ? 1 : 2;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  // Zeros are stripped only behind a decimal point; without this test "100" would shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s + " " + units[unit];
}

}  // namespace block_editor
