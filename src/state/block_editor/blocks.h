#pragma once
// A document as an ordered list of blocks, and its markdown form: a line-based reader for the
// practical subset the editor knows, and a writer of one normal form. Also the table helpers the
// table rows need and the inline scanner the rich-text model reads block texts with.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace blocks {

// Tag numbers are shared with the editor rows, the slash actions and the renderer.
enum class Kind : std::uint8_t {
  Paragraph = 0,
  Heading = 1,
  Bullet = 2,
  Numbered = 3,
  Checklist = 4,
  Quote = 5,
  Code = 6,
  Divider = 7,
  Attachment = 8,
  Table = 9,
};

// A kind with its payload; only the payload of `tag` has meaning.
struct BlockKind {
  Kind tag = Kind::Paragraph;
  std::uint8_t level = 0;  // Heading: 1 to 6
  bool checked = false;    // Checklist
  std::string language;    // Code: the trimmed fence information
  std::string id;          // Attachment

  static BlockKind paragraph() { return {}; }
  static BlockKind heading(std::uint8_t level) { return {Kind::Heading, level, false, {}, {}}; }
  static BlockKind bullet() { return {Kind::Bullet, 0, false, {}, {}}; }
  static BlockKind numbered() { return {Kind::Numbered, 0, false, {}, {}}; }
  static BlockKind checklist(bool checked) { return {Kind::Checklist, 0, checked, {}, {}}; }
  static BlockKind quote() { return {Kind::Quote, 0, false, {}, {}}; }
  static BlockKind code(std::string language) { return {Kind::Code, 0, false, std::move(language), {}}; }
  static BlockKind divider() { return {Kind::Divider, 0, false, {}, {}}; }
  static BlockKind attachment(std::string id) { return {Kind::Attachment, 0, false, {}, std::move(id)}; }
  static BlockKind table() { return {Kind::Table, 0, false, {}, {}}; }

  bool is_list() const { return tag == Kind::Bullet || tag == Kind::Numbered || tag == Kind::Checklist; }
  // Code, attachment and table texts are raw: no inline marks.
  bool is_raw() const { return tag == Kind::Code || tag == Kind::Attachment || tag == Kind::Table; }
  bool operator==(const BlockKind& o) const;
};

struct Block {
  std::string text;  // inline markdown source; raw text for code, attachments and tables
  BlockKind kind;
  std::uint8_t indent = 0;  // list nesting; 0 for blocks that are not list items
  bool operator==(const Block&) const = default;
};

// The deepest list level the reader gives, and the editor's limit too.
inline constexpr std::uint8_t kMaxIndent = 8;

enum class ColumnAlign : std::uint8_t { None = 0, Left = 1, Center = 2, Right = 3 };

struct TableGrid {
  std::vector<std::string> header;
  std::vector<ColumnAlign> aligns;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const TableGrid&) const = default;
};

struct InlineStyle {
  std::optional<std::string> link;  // a URL, or "wiki:" and a page name
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool strike = false;
  bool operator==(const InlineStyle&) const = default;
};

struct InlineToken {
  InlineStyle style;
  std::size_t start = 0;
  std::size_t end = 0;
  bool syntax = false;  // covers marker characters rather than content
  bool operator==(const InlineToken&) const = default;
};

struct ListItem {
  BlockKind kind;
  std::uint8_t indent = 0;
  std::string text;
  bool operator==(const ListItem&) const = default;
};

// The text with every broken UTF-8 byte and every NUL replaced by U+FFFD; none when it has neither.
// Both readers below take text through it, so a row never holds a byte that no field can show.
std::optional<std::string> repaired_text(std::string_view text);

std::vector<Block> parse_markdown(std::string_view markdown);
std::string to_markdown(const std::vector<Block>& blocks);

bool starts_block(std::string_view line);
std::optional<std::pair<std::uint8_t, std::string>> parse_heading(std::string_view line);
bool is_divider(std::string_view line);
std::optional<ListItem> parse_list_item(std::string_view line);
// (alternative text, id)
std::optional<std::pair<std::string, std::string>> parse_attachment(std::string_view line);
std::optional<std::vector<std::string>> split_row(std::string_view line);
std::optional<ColumnAlign> column_align(std::string_view cell);
std::optional<std::vector<ColumnAlign>> parse_separator(std::string_view line);
bool is_table_start(const std::vector<std::string_view>& lines, std::size_t index);
std::optional<TableGrid> parse_table(std::string_view text);
std::vector<std::string> table_row(std::string_view line);
std::vector<std::string> separator_cells(const std::vector<ColumnAlign>& aligns, std::size_t columns);
// Where a caret put into cell `column` of line `line` of a table's source goes: the end of the
// cell's text (after its first blank when it is empty). A "|" inside a wiki link splits no cell,
// as in the drawn table. None when the line or the cell is not there.
std::optional<std::size_t> table_cell_end(std::string_view table, std::size_t line, std::size_t column);
// The byte range of the next (or previous) cell from the cursor.
std::optional<std::pair<std::size_t, std::size_t>> adjacent_cell(std::string_view table, std::size_t cursor,
                                                                 bool backwards);
std::vector<InlineToken> inline_tokens(std::string_view text);

// Lines split at line feeds, one carriage return at a line's end dropped.
std::vector<std::string_view> split_lines(std::string_view text);
std::string_view trim_start(std::string_view s);
bool is_ascii_punctuation(char c);

}  // namespace blocks

namespace block_editor {

bool is_mermaid(const blocks::BlockKind& kind);
std::string size_label(std::uint64_t bytes);

}  // namespace block_editor
