/*
 * Turns markdown into a flat list of blocks by running md4c, which calls back as it meets the
 * start, the text and the end of each construct. The callbacks share one Builder, passed as the
 * user pointer: block callbacks open and push blocks, span callbacks keep stacks of style and
 * link, and the text callback appends to whatever is being filled. Nesting is kept as counters and
 * a list stack, and copied into each block as it starts. The work relies on md4c's strict pairing
 * of enter and leave calls.
 */
#include "views/markdown/doc.h"

#include <md4c.h>

#include <algorithm>
#include <optional>

#include "base/unicode_text.h"

namespace markdown_doc {
namespace {

// Nesting deeper than this draws at this depth: a hostile document of a thousand quotes keeps a
// readable width.
constexpr unsigned kMaxIndent = 12;

// One open list. The number in next is read and advanced for ordered lists; a list starting at 3
// marks its items "3.", "4." and so on.
struct ListLevel {
  bool ordered = false;
  unsigned next = 1;
};

// The state between callbacks. Text goes to code first, then to cell, then to open, so a stale one
// of these would swallow text meant for the next block.
struct Builder {
  Document doc;
  unsigned quote = 0;
  std::vector<ListLevel> lists;
  std::optional<std::string> pending_marker;  // the current item's marker, for its first row
  bool in_item = false;
  std::optional<Block> open;                  // the paragraph or heading being filled
  std::optional<Block> code;                  // the code block being filled
  std::optional<Block> row;                   // the table row being filled
  std::optional<Inline> cell;
  bool in_head = false;
  bool table_first = false;
  // The bottom 0 is plain text and is never popped, so flags.back() is valid outside any span.
  std::vector<std::uint8_t> flags{0};
  // Indexes into the links of the Inline being filled, innermost last; -1 stands for a link that
  // had nowhere to go.
  std::vector<int> link_stack;
  std::vector<std::string> pending_links;

  unsigned indent() const { return std::min<unsigned>(static_cast<unsigned>(lists.size()), kMaxIndent); }

  // Copies the current nesting into a new block and hands it the waiting list marker. The marker
  // is taken once, so a second paragraph of the same item has the indent but no marker.
  Block start_block(BlockKind kind) {
    Block b;
    b.kind = kind;
    b.indent = indent();
    // Just the copy is capped, not the counter: 20 nested quotes give 12 here, yet leaving them
    // still counts down from 20 to 0.
    b.quote = std::min(quote, kMaxIndent);
    if (pending_marker) {
      b.marker = *pending_marker;
      pending_marker.reset();
    }
    return b;
  }

  void close_open() {
    if (open) {
      doc.blocks.push_back(std::move(*open));
      open.reset();
    }
  }

  // The Inline that takes text now, or null when no block can hold it. May open a paragraph as a
  // side effect, so the pointer is good just until that block is closed.
  Inline* target() {
    if (cell) return &*cell;
    if (open) return &open->content;
    if (in_item && !code) {
      // Tight list items carry their text without a paragraph.
      open = start_block(BlockKind::Paragraph);
      return &open->content;
    }
    return nullptr;
  }

  // Appends text and records its style. Unstyled text gets no span, and a piece that continues the
  // previous span with the same flags and link extends it. For "a **b** c" the text is "a b c"
  // with one span, 2 to 3, bold.
  void add_text(std::string_view t) {
    if (code) {
      code->code.append(t);
      return;
    }
    Inline* in = target();
    if (!in || t.empty()) return;
    std::size_t start = in->text.size();
    in->text.append(t);
    std::uint8_t f = flags.back();
    int link = link_stack.empty() ? -1 : link_stack.back();
    if (!in->spans.empty() && in->spans.back().end == start && in->spans.back().flags == f && in->spans.back().link == link) {
      in->spans.back().end = in->text.size();
    } else if (f != 0 || link >= 0) {
      in->spans.push_back(Span{start, in->text.size(), f, link});
    }
  }
};

std::string attr_text(const MD_ATTRIBUTE& a) { return std::string(a.text, a.size); }

// Turns an entity, passed with its "&" and ";", into UTF-8. A name not listed here stays as
// written.
std::string decode_entity(std::string_view e) {
  if (e == "&amp;") return "&";
  if (e == "&lt;") return "<";
  if (e == "&gt;") return ">";
  if (e == "&quot;") return "\"";
  if (e == "&apos;") return "'";
  if (e == "&nbsp;") return "\xC2\xA0";
  if (e.size() > 3 && e[1] == '#') {
    bool hex = e[2] == 'x' || e[2] == 'X';
    // Cuts off "&#" or "&#x" and the ";": "&#x41;" has 6 characters, so 2 are taken from position
    // 3, "41", which is 65, "A".
    std::string_view digits = e.substr(hex ? 3 : 2, e.size() - (hex ? 4 : 3));
    unsigned long v = 0;
    for (char c : digits) {
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : hex && std::isxdigit(static_cast<unsigned char>(c)) ? (std::tolower(c) - 'a' + 10)
                                                                    : -1;
      if (d < 0) return std::string(e);
      v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
      // Checked after each digit, so a long number stops here before v can overflow.
      if (v > 0x10FFFF) return "\xEF\xBF\xBD";
    }
    // Zero and the surrogates are not characters that may be written in UTF-8, so they become
    // U+FFFD.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return "\xEF\xBF\xBD";
    std::string out;
    unicode_text::append(out, static_cast<char32_t>(v));
    return out;
  }
  return std::string(e);
}

int enter_block(MD_BLOCKTYPE type, void* detail, void* user) {
  auto& b = *static_cast<Builder*>(user);
  switch (type) {
    case MD_BLOCK_QUOTE:
      b.close_open();
      ++b.quote;
      break;
    case MD_BLOCK_UL:
      b.close_open();
      b.lists.push_back({false, 1});
      break;
    case MD_BLOCK_OL:
      b.close_open();
      b.lists.push_back({true, static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start});
      break;
    case MD_BLOCK_LI: {
      b.close_open();
      auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
      std::string marker = "\xE2\x80\xA2";
      // The number advances even when the task box below replaces it, so later items keep their
      // count.
      if (!b.lists.empty() && b.lists.back().ordered) marker = std::to_string(b.lists.back().next++) + ".";
      if (d->is_task) marker = (d->task_mark == ' ') ? "\xE2\x98\x90" : "\xE2\x98\x91";
      b.pending_marker = marker;
      b.in_item = true;
      break;
    }
    case MD_BLOCK_HR:
      b.close_open();
      b.doc.blocks.push_back(b.start_block(BlockKind::Rule));
      break;
    case MD_BLOCK_H:
      b.close_open();
      b.open = b.start_block(BlockKind::Heading);
      b.open->level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
      break;
    case MD_BLOCK_CODE: {
      b.close_open();
      b.code = b.start_block(BlockKind::Code);
      auto* d = static_cast<MD_BLOCK_CODE_DETAIL*>(detail);
      b.code->info = attr_text(d->info);
      break;
    }
    case MD_BLOCK_HTML:
      b.close_open();
      b.code = b.start_block(BlockKind::Code);
      b.code->info = "html";
      break;
    case MD_BLOCK_P:
      // Text in a table cell goes to the cell, so no paragraph is opened beside it.
      if (b.cell) break;
      b.close_open();
      b.open = b.start_block(BlockKind::Paragraph);
      break;
    case MD_BLOCK_TABLE:
      b.close_open();
      b.table_first = true;
      break;
    case MD_BLOCK_THEAD: b.in_head = true; break;
    case MD_BLOCK_TBODY: b.in_head = false; break;
    case MD_BLOCK_TR:
      b.row = b.start_block(BlockKind::TableRow);
      b.row->header = b.in_head;
      b.row->first_row = b.table_first;
      b.table_first = false;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      b.cell = Inline{};
      break;
    default: break;
  }
  return 0;
}

int leave_block(MD_BLOCKTYPE type, void*, void* user) {
  auto& b = *static_cast<Builder*>(user);
  switch (type) {
    case MD_BLOCK_QUOTE:
      b.close_open();
      if (b.quote) --b.quote;
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      b.close_open();
      if (!b.lists.empty()) b.lists.pop_back();
      // Leaving a nested list returns to the item around it, whose later text still needs a
      // paragraph; the inner item's end had cleared this.
      b.in_item = !b.lists.empty();
      break;
    case MD_BLOCK_LI:
      b.close_open();
      if (b.pending_marker) {  // an empty item still shows its marker
        Block empty = b.start_block(BlockKind::Paragraph);
        b.doc.blocks.push_back(std::move(empty));
      }
      b.in_item = false;
      break;
    case MD_BLOCK_H:
    case MD_BLOCK_P:
      if (!b.cell) b.close_open();
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      if (b.code) {
        // Drops one newline, the one ending the last line: "a\nb\n" becomes "a\nb", while a blank
        // last line is kept.
        if (!b.code->code.empty() && b.code->code.back() == '\n') b.code->code.pop_back();
        b.doc.blocks.push_back(std::move(*b.code));
        b.code.reset();
      }
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (b.row && b.cell) b.row->cells.push_back(std::move(*b.cell));
      b.cell.reset();
      break;
    case MD_BLOCK_TR:
      if (b.row) b.doc.blocks.push_back(std::move(*b.row));
      b.row.reset();
      break;
    case MD_BLOCK_THEAD: b.in_head = false; break;
    case MD_BLOCK_TABLE:
      // The rows are already pushed, so the last block is this table's last row; a table of a
      // header alone has one row that is both first and last.
      if (!b.doc.blocks.empty() && b.doc.blocks.back().kind == BlockKind::TableRow) b.doc.blocks.back().last_row = true;
      break;
    default: break;
  }
  return 0;
}

// Pushes the enclosing flags plus its own, so bold inside italic gives 3. An entry is pushed for
// unknown spans too, as leave_span pops one for each.
int enter_span(MD_SPANTYPE type, void* detail, void* user) {
  auto& b = *static_cast<Builder*>(user);
  std::uint8_t f = b.flags.back();
  switch (type) {
    case MD_SPAN_EM: f |= kItalic; break;
    case MD_SPAN_STRONG: f |= kBold; break;
    case MD_SPAN_CODE: f |= kCode; break;
    case MD_SPAN_DEL: f |= kStrike; break;
    case MD_SPAN_A: {
      f |= kLink;
      // The target is fetched before any link text arrives, so in a tight list item this opens the
      // paragraph that will own the address and the index into it.
      Inline* in = b.target();
      if (in) {
        in->links.push_back(attr_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
        b.link_stack.push_back(static_cast<int>(in->links.size()) - 1);
      } else {
        // Keeps the stack level with the pop in leave_span.
        b.link_stack.push_back(-1);
      }
      break;
    }
    case MD_SPAN_IMG: {
      f |= kImage;
      if (Inline* in = b.target()) in->images.push_back(attr_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src));
      break;
    }
    default: break;
  }
  b.flags.push_back(f);
  return 0;
}

int leave_span(MD_SPANTYPE type, void*, void* user) {
  auto& b = *static_cast<Builder*>(user);
  if (b.flags.size() > 1) b.flags.pop_back();
  if (type == MD_SPAN_A && !b.link_stack.empty()) b.link_stack.pop_back();
  return 0;
}

// The length of a "<br>", "<br/>" or "<br />" (any case) at the start of s, or 0.
std::size_t break_tag(std::string_view s) {
  // Setting bit 0x20 lower-cases a letter. The size test makes the first three characters
  // readable.
  if (s.size() < 4 || s[0] != '<' || (s[1] | 0x20) != 'b' || (s[2] | 0x20) != 'r') return 0;
  std::size_t i = 3;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '/') ++i;
  return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

// Adds cell text with each break tag turned into a newline. For "a<br>b" the tag is at 1 and 4
// long: "a" and a newline are added, and from becomes 5, leaving "b" for the end.
void add_cell_text(Builder& b, std::string_view s) {
  std::size_t from = 0;
  for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1)) {
    std::size_t n = break_tag(s.substr(at));
    // Another "<" is ordinary text; from stays put, so it goes out with the next piece.
    if (n == 0) continue;
    b.add_text(s.substr(from, at - from));
    b.add_text("\n");
    from = at + n;
    // The loop searches from at + 1, which is then the first character after the tag.
    at = from - 1;
  }
  b.add_text(s.substr(from));
}

int text(MD_TEXTTYPE type, const MD_CHAR* t, MD_SIZE size, void* user) {
  auto& b = *static_cast<Builder*>(user);
  std::string_view s(t, size);
  switch (type) {
    case MD_TEXT_NULLCHAR: b.add_text("\xEF\xBF\xBD"); break;
    case MD_TEXT_BR: b.add_text(b.code ? "\n" : "\n"); break;
    // A line end in the source is a space in running text but stays a line end in code.
    case MD_TEXT_SOFTBR: b.add_text(b.code ? "\n" : " "); break;
    case MD_TEXT_ENTITY: b.add_text(decode_entity(s)); break;
    case MD_TEXT_NORMAL:
      // A table row is one line of markdown, so a cell breaks its lines with "<br>" (front-matter
      // values of several lines are written so); the cell shows them one under another.
      if (b.cell && !b.code) {
        add_cell_text(b, s);
        break;
      }
      b.add_text(s);
      break;
    default: b.add_text(s); break;
  }
  return 0;
}

}  // namespace

std::shared_ptr<const Document> parse(std::string_view markdown) {
  Builder b;
  MD_PARSER parser{};
  parser.abi_version = 0;
  // With inline HTML off, a "<br>" arrives as normal text, which is what lets add_cell_text find
  // it.
  parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTMLSPANS;
  parser.enter_block = enter_block;
  parser.leave_block = leave_block;
  parser.enter_span = enter_span;
  parser.leave_span = leave_span;
  parser.text = text;
  // md4c reads past its buffer on some text with NUL bytes or broken UTF-8 (found by fuzzing).
  const std::string safe = unicode_text::well_formed(markdown);
  md_parse(safe.data(), static_cast<MD_SIZE>(safe.size()), &parser, &b);
  // Picks up blocks still unfinished when the parser returns.
  b.close_open();
  if (b.code) b.doc.blocks.push_back(std::move(*b.code));
  return std::make_shared<const Document>(std::move(b.doc));
}

}  // namespace markdown_doc
