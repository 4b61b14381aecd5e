/*
 * Pins how markdown is read into blocks and written back, through tables of literal inputs and
 * expected results. parse_markdown must give exact blocks, to_markdown a normal form, and a second
 * pass through both must change nothing. The later tests cover the table helpers, which work on
 * byte offsets and raw cell text, the inline tokenizer, and small label and link helpers. The
 * tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "state/block_editor/blocks.h"
#include "state/block_editor/image.h"

using namespace blocks;

namespace {

Block para(std::string t) { return {std::move(t), BlockKind::paragraph(), 0}; }
Block bullet(std::string t, std::uint8_t indent = 0) { return {std::move(t), BlockKind::bullet(), indent}; }
Block numbered(std::string t, std::uint8_t indent = 0) { return {std::move(t), BlockKind::numbered(), indent}; }

}  // namespace

TEST(BlocksRead, LinesBecomeBlocks) {
  struct Case {
    std::string md;
    std::vector<Block> want;
  };
  // The cases sit on the edges of the reading rules. Dashes right under text stay in that
  // paragraph; a blank line before them makes a divider. Two spaces are one indent level, and 17
  // round down to 8. A list number may have nine digits but not ten. An unclosed code fence runs
  // to the end of the input. A table takes in a line without pipes below it, but ends at a blank
  // line or a list item.
  const Case cases[] = {
      {"", {}},
      {"a\nb", {para("a\nb")}},
      {"a\r\n\r\nb", {para("a"), para("b")}},
      {"a\n---", {para("a\n---")}},
      {"---", {{"", BlockKind::divider(), 0}}},
      {"a\n\n---", {para("a"), {"", BlockKind::divider(), 0}}},
      {"- - -", {bullet("- -")}},
      {"#x", {para("#x")}},
      {"####### x", {para("####### x")}},
      {"#", {{"", BlockKind::heading(1), 0}}},
      {"## Title ##", {{"Title", BlockKind::heading(2), 0}}},
      {"## Learn C#", {{"Learn C#", BlockKind::heading(2), 0}}},
      {"#  two", {{" two", BlockKind::heading(1), 0}}},
      {"  - a", {bullet("a", 1)}},
      {std::string(17, ' ') + "- deep", {bullet("deep", 8)}},
      {"- [X] done", {{"done", BlockKind::checklist(true), 0}}},
      {"- [X]", {bullet("[X]")}},
      {"- [x]", {{"", BlockKind::checklist(true), 0}}},
      {"* [ ] todo", {{"todo", BlockKind::checklist(false), 0}}},
      {"123456789. n", {numbered("n")}},
      {"1234567890. n", {para("1234567890. n")}},
      {"1.", {para("1.")}},
      {"2) x", {numbered("x")}},
      {"> a\n> \n> c", {{"a\n\nc", BlockKind::quote(), 0}}},
      {">a\n>", {{"a\n", BlockKind::quote(), 0}}},
      {"```js\nlet a;\n```", {{"let a;", BlockKind::code("js"), 0}}},
      {"```\none\ntwo", {{"one\ntwo", BlockKind::code(""), 0}}},
      {"````md\n```\ninner\n```\n````", {{"```\ninner\n```", BlockKind::code("md"), 0}}},
      {"![a \\] b](attachment:img-1_x)", {{"![a \\] b](attachment:img-1_x)", BlockKind::attachment("img-1_x"), 0}}},
      {"![a](attachment:" + std::string(65, 'x') + ")", {para("![a](attachment:" + std::string(65, 'x') + ")")}},
      {"![a](attachment:x.y)", {para("![a](attachment:x.y)")}},
      {"![a](attachment:x) more", {para("![a](attachment:x) more")}},
      {"| a | b |\n|:--|--:|\n| 1 | 2 |\nplain\n\nafter",
       {{"| a | b |\n|:--|--:|\n| 1 | 2 |\nplain", BlockKind::table(), 0}, para("after")}},
      {"a | b\n--- | ---\nx | y\n- item", {{"a | b\n--- | ---\nx | y", BlockKind::table(), 0}, bullet("item")}},
      {"| a | b |\n|---|", {para("| a | b |\n|---|")}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_markdown(c.md), c.want) << c.md;
}

TEST(BlocksWrite, NormalForm) {
  // Reading then writing gives the normal form; writing that again changes nothing.
  struct Case {
    std::string md, want;
  };
  // Bullets are rewritten with a dash and numbers count from 1, so 3 and 7 become 1 and 2. A
  // nested bullet does not restart the count around it. Two kinds of list at the top level get a
  // blank line between them, but at indent 1 they stay together.
  const Case cases[] = {
      {"", ""},
      {"a\nb", "a\nb\n"},
      {"a\n\n\n\nb", "a\n\nb\n"},
      {"* a\n+ b", "- a\n- b\n"},
      {"3. a\n7. b", "1. a\n2. b\n"},
      {"1. a\n  - b\n1. c", "1. a\n  - b\n1. c\n"},
      {"- a\n1. b", "- a\n\n1. b\n"},
      {"  - a\n  1. b", "  - a\n  1. b\n"},
      {"> a\n> \n> c", "> a\n>\n> c\n"},
      {"```js\nlet a;\n```", "```js\nlet a;\n```\n"},
      {"```\nx", "```\nx\n```\n"},
      {"# a\npara\n---\n- [x] done", "# a\n\npara\n---\n\n- [x] done\n"},
      {"| a |\n|---|\n| 1 |", "| a |\n|---|\n| 1 |\n"},
      {"![x](attachment:a1)", "![x](attachment:a1)\n"},
  };
  for (const auto& c : cases) {
    std::string once = to_markdown(parse_markdown(c.md));
    EXPECT_EQ(once, c.want) << c.md;
    EXPECT_EQ(to_markdown(parse_markdown(once)), once) << c.md;
  }
  // A lone empty paragraph writes as nothing, the same as a document without blocks.
  EXPECT_EQ(to_markdown({para("")}), "");
}

TEST(BlocksWrite, TextThatLooksLikeMarkupSurvivesReload) {
  // Texts the editor can hold but the reader would take as other blocks are escaped.
  const std::vector<Block> docs[] = {
      {{"Learn C #", BlockKind::heading(2), 0}},
      {{"#", BlockKind::heading(1), 0}},
      {para("line\n2. not a list\n> not a quote\n# not a heading\n- not a bullet")},
      {para("---")},
      {para("a|b\n-|-")},
      {para("|*\n- |")},
      {{"```\nnested fence\n````", BlockKind::code("md"), 0}},
  };
  // Block count, kind and rewritten markdown are compared, but not the text read back, so this
  // loop does not show whether added escapes stay in the text.
  for (const auto& doc : docs) {
    std::string md = to_markdown(doc);
    auto back = parse_markdown(md);
    ASSERT_EQ(back.size(), 1u) << md;
    EXPECT_EQ(back[0].kind, doc[0].kind) << md;
    EXPECT_EQ(to_markdown(back), md);
  }
  // The fence must be longer than the backtick run inside: three in the text need four around it,
  // or the inner line would close the block.
  EXPECT_EQ(to_markdown({{"```\nx", BlockKind::code(""), 0}}), "````\n```\nx\n````\n");
}

TEST(BlocksTable, GridAndCells) {
  auto grid = parse_table("| h1 | h\\|2 |\n|:--|--:|\n| 1 | 2 |\nplain");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->header, (std::vector<std::string>{"h1", "h\\|2"}));
  EXPECT_EQ(grid->aligns, (std::vector<ColumnAlign>{ColumnAlign::Left, ColumnAlign::Right}));
  // Rows are not padded to the header: the line without pipes gives one cell under two columns.
  EXPECT_EQ(grid->rows, (std::vector<std::vector<std::string>>{{"1", "2"}, {"plain"}}));
  EXPECT_FALSE(parse_table("just text"));

  EXPECT_EQ(split_row("a|b"), split_row("| a | b |"));
  EXPECT_FALSE(split_row("no pipes"));
  EXPECT_EQ(column_align(":-:"), ColumnAlign::Center);
  EXPECT_EQ(column_align("---"), ColumnAlign::None);
  // No value means the text is no separator cell at all, unlike ColumnAlign::None, which is a
  // valid cell that sets no side.
  EXPECT_FALSE(column_align(":"));
  EXPECT_FALSE(column_align("-x-"));
  EXPECT_EQ(separator_cells({ColumnAlign::Center}, 3), (std::vector<std::string>{":---:", "---", "---"}));
}

TEST(BlocksTable, TabMovesBetweenCells) {
  const std::string t = "| Column 1 | Column 2 | Column 3 |\n|---|---|---|\n|  |  |  |";
  using R = std::optional<std::pair<std::size_t, std::size_t>>;
  std::size_t c2 = t.find("Column 2"), c3 = t.find("Column 3");
  // Offsets are bytes into the table text, and the result is the range of the neighbour's text
  // without its padding. Offset 3 is inside Column 1, so the answer is the 8 bytes of Column 2.
  EXPECT_EQ(adjacent_cell(t, 3, false), (R{{c2, c2 + 8}}));
  std::size_t row = t.rfind('\n') + 1;
  EXPECT_EQ(adjacent_cell(t, c3 + 2, false), (R{{row + 2, row + 2}}));  // between the two spaces
  EXPECT_EQ(adjacent_cell(t, t.size(), false), R{});
  EXPECT_EQ(adjacent_cell(t, 3, true), R{});
  EXPECT_EQ(adjacent_cell(t, c3, true), (R{{c2, c2 + 8}}));
  EXPECT_EQ(adjacent_cell(t, 0, false), (R{{2, 10}}));
}

TEST(BlocksInline, Tokens) {
  auto content = [](std::string_view text) {
    std::vector<std::pair<std::string, InlineStyle>> out;
    // Drops the markers and joins neighbours of equal style, so the expectations below do not
    // depend on where the tokenizer cuts a run of text.
    for (const auto& t : inline_tokens(text))
      if (t.syntax) continue;
      else if (!out.empty() && out.back().second == t.style) out.back().first += text.substr(t.start, t.end - t.start);
      else out.emplace_back(std::string(text.substr(t.start, t.end - t.start)), t.style);
    return out;
  };
  InlineStyle plain, bold, italic, code, link_u;
  bold.bold = true;
  italic.italic = true;
  code.code = true;
  link_u.link = "u";

  auto toks = inline_tokens("a **b** [c](u)");
  // The tokens cover all 14 bytes without a gap, markers included. The opening asterisks have the
  // plain style but the closing ones are bold, while both link markers are plain.
  ASSERT_EQ(toks.size(), 8u);
  EXPECT_EQ(toks[0], (InlineToken{plain, 0, 2, false}));
  EXPECT_EQ(toks[1], (InlineToken{plain, 2, 4, true}));
  EXPECT_EQ(toks[2], (InlineToken{bold, 4, 5, false}));
  EXPECT_EQ(toks[3], (InlineToken{bold, 5, 7, true}));
  EXPECT_EQ(toks[4], (InlineToken{plain, 7, 8, false}));
  EXPECT_EQ(toks[5], (InlineToken{plain, 8, 9, true}));
  EXPECT_EQ(toks[6], (InlineToken{link_u, 9, 10, false}));
  EXPECT_EQ(toks[7], (InlineToken{plain, 10, 14, true}));

  using C = std::vector<std::pair<std::string, InlineStyle>>;
  EXPECT_EQ(content("`a*b`"), (C{{"a*b", code}}));
  InlineStyle wiki;
  wiki.link = "wiki:Page";
  EXPECT_EQ(content("[[Page#Part|see]]"), (C{{"see", wiki}}));
  EXPECT_EQ(content("snake_case_name"), (C{{"snake_case_name", plain}}));
  EXPECT_EQ(content("_it_"), (C{{"it", italic}}));
  EXPECT_EQ(content("2 * 3 * 4"), (C{{"2 * 3 * 4", plain}}));
  InlineStyle url;
  url.link = "https://x.org/a";
  EXPECT_EQ(content("see https://x.org/a."), (C{{"see ", plain}, {"https://x.org/a", url}, {".", plain}}));
  EXPECT_EQ(content("\\*not\\*"), (C{{"*not*", plain}}));
}

TEST(BlocksHelpers, MermaidAndSizes) {
  EXPECT_TRUE(block_editor::is_mermaid(BlockKind::code(" MerMaid ")));
  EXPECT_FALSE(block_editor::is_mermaid(BlockKind::code("mermaids")));
  EXPECT_FALSE(block_editor::is_mermaid(BlockKind::paragraph()));
  // Units step by 1000 and labels keep three significant digits, so 1536 bytes are 1.536 KB and
  // show as 1.54 KB. The unit is chosen before rounding: 999999 is below a million and gives 1000
  // KB, not 1 MB.
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {999, "999 B"}, {1000, "1 KB"}, {1536, "1.54 KB"}, {10240, "10.2 KB"}, {999999, "1000 KB"},
      {1500000, "1.5 MB"}, {5'000'000'000'000'000ull, "5000 TB"}};
  for (auto [n, want] : sizes) EXPECT_EQ(block_editor::size_label(n), want) << n;
}

TEST(BlocksHelpers, ImageSizeCaption) {
  // The literal is split because a hex escape takes in all hex digits that follow it, so a joined
  // 40 would become part of the escape. The two bytes are the UTF-8 multiplication sign.
  EXPECT_EQ(dimension_text(64, 40), "64\xC3\x97" "40");
}

TEST(BlocksHelpers, LinksFromDrawnTables) {
  const std::pair<const char*, const char*> opened[] = {
      {"wiki:Meeting%20notes", "wiki:Meeting notes"},
      {"https://x.org/a%20b", "https://x.org/a%20b"},
      {"wiki:", "wiki:"},
      {"wik", "wik"},
  };
  // Percent escapes are decoded only after the wiki prefix; a web address, a bare prefix and a
  // text shorter than the prefix come back unchanged.
  for (auto [in, want] : opened) EXPECT_EQ(opened_link(in), want) << in;

  // A wiki link with a label stays in its cell; its target keeps no backslash.
  std::string text = "| doc | who |\n| --- | --- |\n| [[Meeting notes#Top|the notes]] | Ada |\n| [[Plan]] | Lin |";
  std::string preview = table_preview_text(text);
  EXPECT_NE(preview.find("[the notes](wiki:Meeting%20notes)"), std::string::npos) << preview;
  EXPECT_NE(preview.find("[Plan](wiki:Plan)"), std::string::npos) << preview;
  auto grid = parse_table(preview);
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->rows.size(), 2u);
  // Two cells show that the pipe inside the wiki link did not become a column border.
  EXPECT_EQ(grid->rows[0].size(), 2u);
  EXPECT_EQ(grid->rows[0][0], "[the notes](wiki:Meeting%20notes)");
}
