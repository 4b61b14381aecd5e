#pragma once
// The block editor's document without drawing: rows of rich text and the row operations that
// Enter, Backspace, Tab, typed shortcuts, tables and the slash menu perform on them. The editor
// view keeps one of these and mirrors each row into a text field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/block_editor/blocks.h"
#include "state/block_editor/rich.h"

namespace blocks {

using RowKey = std::uint64_t;

struct Row {
  RowKey key = 0;  // the row's identity for focus, menus and caches
  BlockKind kind;
  std::uint8_t indent = 0;
  rich::RichText content;  // raw text without marks for code, attachment and table rows
  bool operator==(const Row&) const = default;
};

// Where the caret goes after an operation.
struct Caret {
  std::size_t row = 0;
  std::size_t offset = 0;
  bool operator==(const Caret&) const = default;
};

// The block's text as the rows hold it: raw kinds verbatim, the others read as inline markdown.
rich::RichText content_of(const Block& block);
// The list numbers a reader of the written markdown sees: the writer's rule, so screen and file agree.
std::vector<std::uint32_t> list_numbers(const std::vector<Block>& blocks);
struct Row;
std::vector<std::uint32_t> list_numbers(const std::vector<Row>& rows);

// The Replace button's label; it names what Replace acts on, so a selection of white space only
// counts as no selection for both.
std::string_view replace_label(std::string_view selected_text);

class Doc {
 public:
  // Loading replaces every row; an empty text gives one empty paragraph.
  void set_markdown(std::string_view markdown);
  std::string markdown() const;
  std::vector<Block> snapshot() const;
  // The document up to a byte offset of one row, as markdown: what the writing assistant sends
  // as context to continue from there.
  std::string markdown_before(std::size_t row, std::size_t offset) const;

  const std::vector<Row>& rows() const { return rows_; }
  // Any change of a row through this counts as a change of the rows (see revision()).
  Row& row(std::size_t index) {
    ++revision_;
    return rows_[index];
  }
  // A row's text as typed into its field: its kind, indent and place stay.
  void set_content(std::size_t index, rich::RichText content) { rows_[index].content = std::move(content); }
  // Moves on with every change of the rows' kinds, indents or order (texts alone do not count): what
  // is derived from them (list numbers, which rows are diagrams or attachments) holds while it
  // stays.
  std::uint64_t revision() const { return revision_; }
  std::size_t size() const { return rows_.size(); }
  std::optional<std::size_t> index_of(RowKey key) const;

  Row make_row(BlockKind kind, std::uint8_t indent, rich::RichText content);
  void insert_row(std::size_t index, Row row);
  void remove_row(std::size_t index);
  // An empty paragraph becomes the block; any other row gets the block inserted after it.
  std::size_t put_block(std::size_t index, BlockKind kind, rich::RichText content);
  void set_kind(std::size_t index, BlockKind kind);

  // Enter at a byte offset.
  Caret split_row(std::size_t index, std::size_t offset);
  // Backspace at offset 0; none when nothing changed.
  std::optional<Caret> backspace_at_start(std::size_t index);
  // Tab and Shift+Tab on a list row; false when the row cannot move.
  bool indent(std::size_t index, bool outdent);
  // Markdown typed at the start of a paragraph or bullet row; the caret when it changed the row.
  std::optional<Caret> typed_shortcut(std::size_t index);
  // Tab in a table row: the byte range to select, after appending a body row past the last cell.
  std::optional<std::pair<std::size_t, std::size_t>> table_tab(std::size_t index, std::size_t caret, bool backwards);
  // Leaving a table row whose text was `before` when it took focus: tidies the table's markdown,
  // or turns the row into the blocks its text now reads as. True when the rows changed.
  bool leave_table(std::size_t index, std::string_view before);
  // Puts a finished writing-assistant answer into the document: after the anchor row (Insert) or
  // over the selection, or the whole block without one (Replace). The caret ends in the last row
  // written; none when nothing changed.
  std::optional<Caret> apply_answer(std::size_t anchor, std::pair<std::size_t, std::size_t> selection,
                                    std::string_view answer, bool replace);
  // One row per block at index, index + 1, ...; the index of the last one.
  std::size_t insert_blocks_at(std::size_t index, const std::vector<Block>& list);
  // Deletes [start, end) from a row, with the blank before it when the range reaches the end.
  std::size_t delete_text(std::size_t index, std::size_t start, std::size_t end, bool trim);

 private:
  std::vector<Row> rows_;
  RowKey next_key_ = 1;
  std::uint64_t revision_ = 0;
};

}  // namespace blocks
