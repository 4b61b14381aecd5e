#pragma once
// A markdown text parsed (md4c) into a flat list of blocks, one row each: nested quotes and lists
// become an indent and a marker on the row, a table becomes one row per table row, so a long
// document is a virtual list whose rows are built only when they show.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace markdown_doc {

enum SpanFlag : std::uint8_t { kBold = 1, kItalic = 2, kCode = 4, kStrike = 8, kLink = 16, kImage = 32 };

struct Span {
  std::size_t start = 0, end = 0;
  std::uint8_t flags = 0;
  int link = -1;  // index into the inline's links
  bool operator==(const Span&) const = default;
};

struct Inline {
  std::string text;
  std::vector<Span> spans;
  std::vector<std::string> links;
  std::vector<std::string> images;  // addresses of the images in the text, in order
  bool operator==(const Inline&) const = default;
};

enum class BlockKind : std::uint8_t { Paragraph, Heading, Code, Rule, TableRow };

struct Block {
  BlockKind kind = BlockKind::Paragraph;
  unsigned level = 0;   // heading level
  unsigned indent = 0;  // list nesting
  unsigned quote = 0;   // block quote nesting
  std::string marker;   // "•", "3.", "☐", "☑" on a list item's first row
  Inline content;       // paragraphs and headings
  std::string info;     // code: the info string
  std::string code;     // code: its text
  std::vector<Inline> cells;  // table rows
  bool header = false;
  bool first_row = false;  // the table's first row (draws its top border)
  bool last_row = false;   // the table's last row (keeps the gap to the next block)
};

struct Document {
  std::vector<Block> blocks;
};

std::shared_ptr<const Document> parse(std::string_view markdown);

}  // namespace markdown_doc
