/*
 * Turns markdown into editable rows and back, and carries out the editing operations on those
 * rows. Loading runs parse_markdown, content_of and make_row; snapshot reverses that for saving.
 * Operations that touch one row index into rows_ without a check, so unless a method tests the
 * index itself the caller must pass one below size(). Changes of kind or order pass through
 * set_kind, insert_row and remove_row, which move revision_, while an edit of text alone, as in
 * delete_text, leaves it. Inserting or removing can move the row storage, so a Row reference must
 * not be used afterwards.
 */
#include "state/block_editor/doc.h"

#include <algorithm>

#include "api/records/writing_stream.h"
#include "base/unicode_text.h"

namespace blocks {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The tidy form of a table's text: every line "| " cells joined by " | " and " |", as many cells
// as the separator has columns.
std::string tidy_table(const TableGrid& grid) {
  // The separator decides the width: a shorter row is filled with empty cells and cells past the
  // width are left out. With three columns, the cells a and b give "| a | b |  |".
  std::size_t n = grid.aligns.size();
  auto line = [n](const std::vector<std::string>& cells) {
    std::string out = "| ";
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out += " | ";
      if (i < cells.size()) out += cells[i];
    }
    return out + " |";
  };
  std::string out = line(grid.header);
  out += '\n';
  out += line(separator_cells(grid.aligns, n));
  for (const auto& row : grid.rows) {
    out += '\n';
    out += line(row);
  }
  return out;
}

}  // namespace

rich::RichText content_of(const Block& block) {
  // Raw text skips the inline reader, so an asterisk in a code block stays a character instead of
  // becoming a mark.
  if (block.kind.is_raw()) return rich::RichText(block.text);
  return rich::from_markdown(block.text);
}

namespace {
// Keeps one counter per indent level; entries that are not numbered get 0. Numbered items at
// indents 0, 1, 1, 0, 1 come out as 1, 1, 2, 2, 1.
template <class T>
std::vector<std::uint32_t> numbers_of(const std::vector<T>& list) {
  std::vector<std::uint32_t> out(list.size(), 0);
  std::vector<std::uint32_t> counters;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind.tag != Kind::Numbered) {
      // An entry of another kind, even a bullet at a deeper indent, ends the numbering at every
      // level.
      counters.clear();
      continue;
    }
    // Shrinking drops the counters of deeper levels, so a nested list starts at 1 again after its
    // parent moves on; growing adds levels at 0.
    counters.resize(static_cast<std::size_t>(list[i].indent) + 1, 0);
    out[i] = ++counters[list[i].indent];
  }
  return out;
}
}  // namespace

std::vector<std::uint32_t> list_numbers(const std::vector<Block>& list) { return numbers_of(list); }
std::vector<std::uint32_t> list_numbers(const std::vector<Row>& rows) { return numbers_of(rows); }

void Doc::set_markdown(std::string_view markdown) {
  ++revision_;
  // next_key_ is not reset, so a key held from before the load finds no row instead of a wrong
  // one.
  rows_.clear();
  auto parsed = parse_markdown(markdown);
  if (parsed.empty()) parsed.push_back(Block{});
  rows_.reserve(parsed.size());
  for (const Block& b : parsed) rows_.push_back(make_row(b.kind, b.indent, content_of(b)));
}

// set_kind leaves the indent as it was, so a row that is no longer a list may still carry one; it
// is written as 0 here.
std::vector<Block> Doc::snapshot() const {
  std::vector<Block> out;
  out.reserve(rows_.size());
  for (const Row& r : rows_)
    out.push_back(Block{r.kind.is_raw() ? r.content.text : rich::to_markdown(r.content), r.kind,
                        r.kind.is_list() ? r.indent : std::uint8_t{0}});
  return out;
}

std::string Doc::markdown() const { return to_markdown(snapshot()); }

std::string Doc::markdown_before(std::size_t row, std::size_t offset) const {
  std::vector<Block> all = snapshot();
  row = std::min(row, all.size());
  // A row index past the end keeps the whole document, and the partial row below is then skipped.
  all.resize(row);
  if (row < rows_.size()) {
    const Row& r = rows_[row];
    rich::RichText left = r.content.split_at(std::min(offset, r.content.text.size())).first;
    std::string text = r.kind.is_raw() ? left.text : rich::to_markdown(left);
    // A caret at the start of a row adds no block, so the result ends with the row above.
    if (!text.empty()) all.push_back(Block{std::move(text), r.kind, r.kind.is_list() ? r.indent : std::uint8_t{0}});
  }
  return to_markdown(all);
}

std::optional<std::size_t> Doc::index_of(RowKey key) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == key) return i;
  return std::nullopt;
}

// Hands out a new key on every call, but the row joins the document only through insert_row.
// Dropping the spans keeps the rule that raw rows carry no marks.
Row Doc::make_row(BlockKind kind, std::uint8_t indent, rich::RichText content) {
  if (kind.is_raw()) content.spans.clear();
  return Row{next_key_++, std::move(kind), indent, std::move(content)};
}

// An index past the end appends.
void Doc::insert_row(std::size_t index, Row row) {
  ++revision_;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(index, rows_.size())), std::move(row));
}

void Doc::remove_row(std::size_t index) {
  // Counts as a change even when the index is out of range and nothing is erased.
  ++revision_;
  if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Returns the index where the block ended up. A reused paragraph keeps its key, so whatever refers
// to the row by key still finds it.
std::size_t Doc::put_block(std::size_t index, BlockKind kind, rich::RichText content) {
  ++revision_;
  Row& r = rows_[index];
  if (r.kind.tag == Kind::Paragraph && r.content.text.empty()) {
    if (kind.is_raw()) content.spans.clear();
    r.kind = std::move(kind);
    r.indent = 0;
    r.content = std::move(content);
    return index;
  }
  insert_row(index + 1, make_row(std::move(kind), 0, std::move(content)));
  return index + 1;
}

void Doc::set_kind(std::size_t index, BlockKind kind) {
  ++revision_;
  Row& r = rows_[index];
  // The text stays, but marks must go, since snapshot writes a raw row's text without them.
  if (kind.is_raw()) r.content.spans.clear();
  r.kind = std::move(kind);
}

Caret Doc::split_row(std::size_t index, std::size_t offset) {
  ++revision_;
  Row& r = rows_[index];
  // Enter in an empty list item steps outwards instead of adding a row: from indent 2, two presses
  // reach indent 0 and a third makes it a paragraph.
  if (r.kind.is_list() && r.content.text.empty()) {
    if (r.indent > 0) {
      --r.indent;
    } else {
      set_kind(index, BlockKind::paragraph());
    }
    return {index, 0};
  }
  auto [left, right] = r.content.split_at(std::min(offset, r.content.text.size()));
  r.content = std::move(left);
  // Only lists continue their kind; the part after the caret in a heading or quote becomes a
  // paragraph. A checklist item is followed by one built with false, whatever the state of the row
  // being split.
  BlockKind kind = BlockKind::paragraph();
  std::uint8_t indent = 0;
  if (r.kind.is_list()) {
    kind = r.kind.tag == Kind::Checklist ? BlockKind::checklist(false) : r.kind;
    indent = r.indent;
  }
  insert_row(index + 1, make_row(std::move(kind), indent, std::move(right)));
  return {index + 1, 0};
}

std::optional<Caret> Doc::backspace_at_start(std::size_t index) {
  ++revision_;
  Row& r = rows_[index];
  switch (r.kind.tag) {
    case Kind::Paragraph: {
      if (index == 0) return std::nullopt;
      // A divider has no text to join, so it is removed and this row moves up into its index.
      if (rows_[index - 1].kind.tag == Kind::Divider) {
        remove_row(index - 1);
        return Caret{index - 1, 0};
      }
      Row& above = rows_[index - 1];
      // Measured before the texts are joined: "ab" followed by "cd" puts the caret at offset 2.
      std::size_t seam = above.content.text.size();
      // A raw row takes over the text only, which keeps marks out of it.
      if (above.kind.is_raw()) {
        above.content.text += r.content.text;
      } else {
        above.content.append(r.content);
      }
      remove_row(index);
      return Caret{index - 1, seam};
    }
    case Kind::Bullet:
    case Kind::Numbered:
    case Kind::Checklist:
      if (r.indent > 0) {
        --r.indent;
      } else {
        set_kind(index, BlockKind::paragraph());
      }
      return Caret{index, 0};
    case Kind::Table:
      // A table with text is left alone, as its markup would otherwise turn into paragraph text.
      if (!r.content.text.empty()) return std::nullopt;
      set_kind(index, BlockKind::paragraph());
      return Caret{index, 0};
    default:
      set_kind(index, BlockKind::paragraph());
      return Caret{index, 0};
  }
}

bool Doc::indent(std::size_t index, bool outdent) {
  ++revision_;
  Row& r = rows_[index];
  if (!r.kind.is_list()) return false;
  if (outdent) {
    if (r.indent == 0) return false;
    --r.indent;
    return true;
  }
  if (index == 0) return false;
  const Row& above = rows_[index - 1];
  // The reader gives at most eight levels; deeper lists would change shape on reload.
  if (!above.kind.is_list() || r.indent > above.indent || r.indent >= kMaxIndent) return false;
  ++r.indent;
  return true;
}

std::optional<Caret> Doc::typed_shortcut(std::size_t index) {
  Row& r = rows_[index];
  const std::string& t = r.content.text;
  struct Rule {
    Kind from;
    std::string_view prefix;
    BlockKind to;
  };
  // The first match wins, so "- [ ] " must stand before "- ", which would also match it. The
  // bullet entries catch a box typed after "- " has already made the row a bullet.
  static const Rule rules[] = {
      {Kind::Paragraph, "### ", BlockKind::heading(3)},   {Kind::Paragraph, "## ", BlockKind::heading(2)},
      {Kind::Paragraph, "# ", BlockKind::heading(1)},     {Kind::Paragraph, "- [ ] ", BlockKind::checklist(false)},
      {Kind::Paragraph, "[] ", BlockKind::checklist(false)}, {Kind::Paragraph, "[ ] ", BlockKind::checklist(false)},
      {Kind::Paragraph, "- ", BlockKind::bullet()},       {Kind::Paragraph, "* ", BlockKind::bullet()},
      {Kind::Paragraph, "1. ", BlockKind::numbered()},    {Kind::Paragraph, "> ", BlockKind::quote()},
      {Kind::Bullet, "[] ", BlockKind::checklist(false)}, {Kind::Bullet, "[ ] ", BlockKind::checklist(false)},
  };
  if (r.kind.tag == Kind::Paragraph && starts_with(t, "```")) {
    // t refers to the row's own text, so the language is copied out before the content is cleared.
    // "```cpp" gives the language "cpp".
    std::string language(unicode_text::trim(std::string_view(t).substr(3)));
    r.content = rich::RichText();
    set_kind(index, BlockKind::code(std::move(language)));
    return Caret{index, 0};
  }
  if (r.kind.tag == Kind::Paragraph && t == "---") {
    r.content = rich::RichText();
    set_kind(index, BlockKind::divider());
    // The divider takes no typing, so a paragraph is added below to hold the caret.
    insert_row(index + 1, make_row(BlockKind::paragraph(), 0, {}));
    return Caret{index + 1, 0};
  }
  for (const Rule& rule : rules) {
    if (r.kind.tag != rule.from || !starts_with(t, rule.prefix)) continue;
    r.content.replace_range(0, rule.prefix.size(), "", {});
    set_kind(index, rule.to);
    return Caret{index, 0};
  }
  return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> Doc::table_tab(std::size_t index, std::size_t caret, bool backwards) {
  Row& r = rows_[index];
  // The row is extended only when there is no cell further on, the direction is forwards and the
  // text still parses as a table.
  if (auto cell = adjacent_cell(r.content.text, caret, backwards)) return cell;
  if (backwards) return std::nullopt;
  auto grid = parse_table(r.content.text);
  if (!grid) return std::nullopt;
  std::size_t old_len = r.content.text.size();
  // For two columns this appends "\n|  |  |".
  std::string row = "\n|";
  for (std::size_t i = 0; i < grid->aligns.size(); ++i) row += "  |";
  r.content.replace_range(old_len, old_len, row, {});
  // old_len is now the offset of the added line feed, so the search starts at the end of the old
  // text and moves on into the new row.
  return adjacent_cell(r.content.text, old_len, false);
}

bool Doc::leave_table(std::size_t index, std::string_view before) {
  Row& r = rows_[index];
  // An unchanged text is not tidied, so merely passing through a table does not rewrite it.
  if (r.kind.tag != Kind::Table || r.content.text == before) return false;
  auto parsed = parse_markdown(r.content.text);
  for (Block& b : parsed) {
    if (b.kind.tag != Kind::Table) continue;
    if (auto grid = parse_table(b.text)) b.text = tidy_table(*grid);
  }
  // Still a single table: the text is replaced in place, and the row keeps its key and index.
  if (parsed.size() == 1 && parsed[0].kind.tag == Kind::Table) {
    if (parsed[0].text == r.content.text) return false;
    r.content = rich::RichText(parsed[0].text);
    return true;
  }
  // A table whose text was emptied becomes an empty paragraph, so its place is not lost.
  if (parsed.empty()) parsed.push_back(Block{});
  // r is invalid from here on; the new rows are built from parsed alone and get new keys.
  remove_row(index);
  for (std::size_t i = 0; i < parsed.size(); ++i)
    insert_row(index + i, make_row(parsed[i].kind, parsed[i].indent, content_of(parsed[i])));
  return true;
}

std::string_view replace_label(std::string_view selected_text) {
  return api::writing_selection_counts(selected_text) ? "Replace selection" : "Replace block";
}

// Three blocks at index 4 take rows 4 to 6 and the result is 6. An empty list returns index
// itself, so callers check for that first. The index must not exceed size(), or the clamping in
// insert_row would make the result wrong.
std::size_t Doc::insert_blocks_at(std::size_t index, const std::vector<Block>& list) {
  for (std::size_t k = 0; k < list.size(); ++k)
    insert_row(index + k, make_row(list[k].kind, list[k].indent, content_of(list[k])));
  return list.empty() ? index : index + list.size() - 1;
}

std::optional<Caret> Doc::apply_answer(std::size_t anchor, std::pair<std::size_t, std::size_t> selection,
                                       std::string_view answer, bool replace) {
  std::string_view text = unicode_text::trim(answer);
  if (text.empty() || anchor >= rows_.size()) return std::nullopt;
  const Row& row = rows_[anchor];
  std::size_t n = row.content.text.size();
  // Looks the row up when called, so it stays correct after rows were inserted or removed.
  auto focus_end = [this](std::size_t r) { return Caret{r, rows_[r].content.text.size()}; };
  bool after = false;
  std::size_t s = 0, e = 0;
  if (n > 0) {
    if (!replace) {
      after = true;
    } else {
      auto [a, b] = selection;
      // A reversed range or one reaching past the text yields an empty view instead of an invalid
      // substr.
      std::string_view chosen =
          a < b && b <= n ? std::string_view(row.content.text).substr(a, b - a) : std::string_view();
      if (a < b && api::writing_selection_counts(chosen)) {
        s = std::min(a, n);
        e = std::min(b, n);
      } else {
        e = n;  // no selection that counts: the whole block, as the button says
      }
    }
  } else {
    // On an empty row, Insert fills a paragraph directly but leaves any other kind in place and
    // goes below it.
    after = !replace && row.kind.tag != Kind::Paragraph;
  }
  auto parsed = parse_markdown(text);
  if (after) {
    if (parsed.empty()) return std::nullopt;
    return focus_end(insert_blocks_at(anchor + 1, parsed));
  }
  Row& r = rows_[anchor];
  // Code and table rows take the answer as literal text, so they are never split into blocks.
  if (r.kind.tag == Kind::Code || r.kind.tag == Kind::Table || parsed.empty()) {
    r.content.replace_range(s, e, text, {});
    return focus_end(anchor);
  }
  // A lone paragraph is merged into the row, which keeps its kind and key: a word replaced in a
  // heading leaves a heading. The caret goes to the end of the row, past any text after the
  // replaced range.
  if (parsed.size() == 1 && parsed[0].kind.tag == Kind::Paragraph && parsed[0].indent == 0) {
    rich::RichText piece = rich::from_markdown(parsed[0].text);
    rich::RichText out = r.content.split_at(s).first;
    out.append(piece);
    out.append(r.content.split_at(e).second);
    r.content = std::move(out);
    return focus_end(anchor);
  }
  // Several blocks split the row around the range. In "ab cd ef" with 3 to 5 selected, before is
  // "ab ", rest is "cd ef" and tail is " ef".
  auto [before, rest] = r.content.split_at(s);
  rich::RichText tail = rest.split_at(e - s).second;
  // Copied now, because remove_row may destroy the row before the tail needs them.
  BlockKind kind = r.kind;
  std::uint8_t indent = r.indent;
  std::size_t at = anchor;
  if (!unicode_text::trim(before.text).empty()) {
    r.content = std::move(before);
    at = anchor + 1;
  } else {
    remove_row(anchor);
  }
  std::size_t last = insert_blocks_at(at, parsed);
  // The tail continues as a row of the original kind below the answer, while the caret stays at
  // the end of the answer.
  if (!unicode_text::trim(tail.text).empty()) insert_row(last + 1, make_row(std::move(kind), indent, std::move(tail)));
  return focus_end(last);
}

std::size_t Doc::delete_text(std::size_t index, std::size_t start, std::size_t end, bool trim) {
  Row& r = rows_[index];
  end = std::min(end, r.content.text.size());
  start = std::min(start, end);
  // Deleting 4 to 7 from "one two" also takes the blank at 3, leaves "one" and returns 3. At most
  // one blank is removed.
  if (trim && start > 0 && end >= r.content.text.size() && r.content.text[start - 1] == ' ') --start;
  r.content.replace_range(start, end, "", {});
  return start;
}

}  // namespace blocks
