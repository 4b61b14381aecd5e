#include <gtest/gtest.h>

#include <random>

#include "state/block_editor/doc.h"

using namespace blocks;

namespace {

Doc doc(std::string_view md) {
  Doc d;
  d.set_markdown(md);
  return d;
}

// Types `text` at the end of row `index` and runs the typed shortcut, as the editor does after a change.
std::optional<Caret> type(Doc& d, std::size_t index, std::string_view text) {
  auto& c = d.row(index).content;
  c.replace_range(c.text.size(), c.text.size(), text, {});
  return d.typed_shortcut(index);
}

}  // namespace

TEST(BlockDoc, LoadsAndWrites) {
  Doc empty = doc("");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.rows()[0].kind, BlockKind::paragraph());
  EXPECT_EQ(empty.markdown(), "");
  type(empty, 0, "typed");
  EXPECT_EQ(empty.markdown(), "typed\n");

  Doc d = doc("# T\n\nSome **bold** and `code`\n\n```js\nlet *a*;\n```");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d.rows()[1].content.text, "Some bold and code");
  EXPECT_EQ(d.rows()[2].content.text, "let *a*;");
  EXPECT_EQ(d.markdown(), "# T\n\nSome **bold** and `code`\n\n```js\nlet *a*;\n```\n");
  EXPECT_NE(d.rows()[0].key, d.rows()[1].key);
}

TEST(BlockDoc, TypedShortcuts) {
  struct Case {
    Kind from;
    std::string typed;
    BlockKind want;
    std::string text;
  };
  const Case cases[] = {
      {Kind::Paragraph, "- [ ] ", BlockKind::checklist(false), ""},
      {Kind::Paragraph, "# ", BlockKind::heading(1), ""},
      {Kind::Paragraph, "### x", BlockKind::heading(3), "x"},
      {Kind::Paragraph, "#### ", BlockKind::paragraph(), "#### "},
      {Kind::Paragraph, "2. ", BlockKind::paragraph(), "2. "},
      {Kind::Paragraph, "+ ", BlockKind::paragraph(), "+ "},
      {Kind::Paragraph, "1. ", BlockKind::numbered(), ""},
      {Kind::Paragraph, "> ", BlockKind::quote(), ""},
      {Kind::Paragraph, "[] ", BlockKind::checklist(false), ""},
      {Kind::Paragraph, "```", BlockKind::code(""), ""},
      {Kind::Paragraph, "```js", BlockKind::code("js"), ""},
      {Kind::Paragraph, "- item", BlockKind::bullet(), "item"},
      {Kind::Paragraph, "----", BlockKind::paragraph(), "----"},
      {Kind::Bullet, "[ ] ", BlockKind::checklist(false), ""},
      {Kind::Heading, "# ", BlockKind::heading(2), "# "},
      {Kind::Quote, "- ", BlockKind::quote(), "- "},
  };
  for (const auto& c : cases) {
    Doc d = doc("");
    if (c.from == Kind::Bullet) d.set_kind(0, BlockKind::bullet());
    if (c.from == Kind::Heading) d.set_kind(0, BlockKind::heading(2));
    if (c.from == Kind::Quote) d.set_kind(0, BlockKind::quote());
    auto caret = type(d, 0, c.typed);
    EXPECT_EQ(d.rows()[0].kind, c.want) << c.typed;
    EXPECT_EQ(d.rows()[0].content.text, c.text) << c.typed;
    EXPECT_EQ(caret.has_value(), !(c.want == BlockKind::paragraph()) && !(c.from == Kind::Heading) &&
                                     !(c.from == Kind::Quote))
        << c.typed;
  }
  // "- " then "[ ] " reaches the checklist through the bullet rule.
  Doc d = doc("");
  type(d, 0, "- ");
  type(d, 0, "[ ] ");
  EXPECT_EQ(d.rows()[0].kind, BlockKind::checklist(false));
  // "---" makes a divider and a new paragraph below that takes the caret.
  Doc div = doc("");
  EXPECT_EQ(type(div, 0, "---"), (Caret{1, 0}));
  ASSERT_EQ(div.size(), 2u);
  EXPECT_EQ(div.rows()[0].kind, BlockKind::divider());
  EXPECT_EQ(div.rows()[1].kind, BlockKind::paragraph());
}

TEST(BlockDoc, EnterSplitsAndLeavesLists) {
  Doc d = doc("# Heading");
  EXPECT_EQ(d.split_row(0, 4), (Caret{1, 0}));
  EXPECT_EQ(d.rows()[0].content.text, "Head");
  EXPECT_EQ(d.rows()[1].content.text, "ing");
  EXPECT_EQ(d.rows()[1].kind, BlockKind::paragraph());

  Doc list = doc("    - [x] done");
  list.split_row(0, 100);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.rows()[1].kind, BlockKind::checklist(false));
  EXPECT_EQ(list.rows()[1].indent, 2);
  for (int want : {1, 0}) {
    list.split_row(1, 0);
    EXPECT_EQ(list.rows()[1].indent, want);
    EXPECT_EQ(list.rows()[1].kind, BlockKind::checklist(false));
  }
  list.split_row(1, 0);
  EXPECT_EQ(list.rows()[1].kind, BlockKind::paragraph());
  EXPECT_EQ(list.size(), 2u);

  // Marks go with their text.
  Doc marked = doc("**ab**cd");
  marked.split_row(0, 1);
  EXPECT_EQ(marked.markdown(), "**a**\n\n**b**cd\n");
}

TEST(BlockDoc, BackspaceAtStart) {
  Doc first = doc("para");
  EXPECT_FALSE(first.backspace_at_start(0));
  Doc heading = doc("# h");
  heading.backspace_at_start(0);
  EXPECT_EQ(heading.rows()[0].kind, BlockKind::paragraph());

  Doc divider = doc("a\n\n---\n\nb");
  EXPECT_EQ(divider.backspace_at_start(2), (Caret{1, 0}));
  EXPECT_EQ(divider.markdown(), "a\n\nb\n");

  Doc merge = doc("a**b**\n\n**c**d");
  EXPECT_EQ(merge.backspace_at_start(1), (Caret{0, 2}));
  EXPECT_EQ(merge.markdown(), "a**bc**d\n");

  Doc nested = doc("- a\n  - b");
  nested.backspace_at_start(1);
  EXPECT_EQ(nested.rows()[1].indent, 0);
  nested.backspace_at_start(1);
  EXPECT_EQ(nested.rows()[1].kind, BlockKind::paragraph());

  Doc table = doc("| a |\n|---|");
  EXPECT_FALSE(table.backspace_at_start(0));
}

TEST(BlockDoc, TabIndents) {
  Doc d = doc("para\n\n- a");
  EXPECT_FALSE(d.indent(1, false));  // under a paragraph
  EXPECT_FALSE(d.indent(0, false));
  std::string md;
  for (int i = 0; i < 12; ++i) md += "- item\n";
  Doc chain = doc(md);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) chain.indent(i, false);
  }
  for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain.rows()[i].indent, std::min<std::size_t>(i, 8)) << i;
  // Never more than one level below the row above.
  Doc two = doc("- a\n- b");
  EXPECT_TRUE(two.indent(1, false));
  EXPECT_FALSE(two.indent(1, false));
  EXPECT_TRUE(two.indent(1, true));
  EXPECT_FALSE(two.indent(1, true));
  // Deep lists keep their shape through a reload.
  EXPECT_EQ(doc(chain.markdown()).markdown(), chain.markdown());
}

TEST(BlockDoc, Tables) {
  Doc d = doc("| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |");
  std::size_t len = d.rows()[0].content.text.size();
  auto sel = d.table_tab(0, len, false);
  EXPECT_EQ(d.rows()[0].content.text.substr(len), "\n|  |  |  |");
  EXPECT_EQ(sel, (std::pair<std::size_t, std::size_t>{len + 3, len + 3}));
  EXPECT_FALSE(d.table_tab(0, 2, true));

  // Leaving a table tidies its cells; leaving it unchanged keeps it byte for byte.
  Doc t = doc("a|b\n-|:-:\n1");
  std::string before = t.rows()[0].content.text;
  EXPECT_FALSE(t.leave_table(0, before));
  EXPECT_EQ(t.rows()[0].content.text, before);
  EXPECT_TRUE(t.leave_table(0, "something else"));
  EXPECT_EQ(t.rows()[0].content.text, "| a | b |\n| --- | :---: |\n| 1 |  |");

  // A table edited into other text becomes the rows it reads as.
  Doc gone = doc("| a |\n|---|");
  gone.row(0).content = rich::RichText("para **x**\n\n- item");
  EXPECT_TRUE(gone.leave_table(0, "| a |\n|---|"));
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone.rows()[0].content, rich::from_markdown("para **x**"));
  EXPECT_EQ(gone.rows()[1].kind, BlockKind::bullet());
}

TEST(BlockDoc, PutBlockAndDeleteText) {
  Doc d = doc("");
  EXPECT_EQ(d.put_block(0, BlockKind::divider(), {}), 0u);
  Doc full = doc("text");
  EXPECT_EQ(full.put_block(0, BlockKind::divider(), {}), 1u);
  EXPECT_EQ(full.size(), 2u);

  Doc del = doc("Intro /h2");
  EXPECT_EQ(del.delete_text(0, 6, 9, true), 5u);
  EXPECT_EQ(del.rows()[0].content.text, "Intro");
  Doc mid = doc("a /x b");
  EXPECT_EQ(mid.delete_text(0, 2, 4, true), 2u);
  EXPECT_EQ(mid.rows()[0].content.text, "a  b");
}

TEST(BlockDoc, NumbersFollowTheWrittenForm) {
  auto blocks = parse_markdown("1. a\n2. b\n- c\n3. d\n  1. e");
  EXPECT_EQ(list_numbers(blocks), (std::vector<std::uint32_t>{1, 2, 0, 1, 1}));
}

TEST(BlockDoc, ReloadIsStable) {
  // Random documents over markdown's characters: what the editor writes, it reads back to the same text.
  std::mt19937 rng(11);
  const char* pieces[] = {"# ", "- ", "1. ", "> ", "```", "---", "|", "-|-", "[[a|b]]", "[x](y)", "**", "*", "_",
                          "`", "~~", "\\", "a", "b c", "\n", "\n\n", "  ", "#", "![a](attachment:i)", "https://x.y",
                          "[ ] ", "[x]", ":", "2)", "&"};
  for (int round = 0; round < 5000; ++round) {
    std::string md;
    for (int k = rng() % 14; k > 0; --k) md += pieces[rng() % std::size(pieces)];
    std::string once = doc(md).markdown();
    ASSERT_EQ(doc(once).markdown(), once) << "from: " << md;
  }
}

TEST(BlockDoc, SecondSaveKeepsMarksWhereTheyAre) {
  // Emphasis mixed with wiki links across a line break or a blank: the first save used to leave
  // emphasis on blanks between links that the next save dropped, so every save moved markers.
  const char* inputs[] = {
      "***b[[||\n_b**]]",
      "***a[[b _a**]]",
      "***a*[[*a*\tb]]**",
      "~~]*a*[[*a* b~~]]",
      "___c_[[*a* *]]__",
  };
  for (const char* md : inputs) {
    std::string once = doc(md).markdown();
    EXPECT_EQ(doc(once).markdown(), once) << "from: " << md;
    EXPECT_EQ(doc(once).rows()[0].content.text, doc(md).rows()[0].content.text) << "from: " << md;
  }
  EXPECT_EQ(doc("***a[[b _a**]]").markdown(), "***a[[b _a**|b]]*** [[b _a**|**a**]]\n");
}

TEST(BlockDoc, BrokenBytesBecomeReplacementCharacters) {
  // Text from a file or the hub may hold NUL or bytes that are not UTF-8: each becomes U+FFFD on
  // load and every valid character stays.
  const std::string rep = "\xEF\xBF\xBD";
  struct Case {
    std::string md;
    std::string text;
  };
  const Case cases[] = {
      {std::string("a\0b", 3), "a" + rep + "b"},
      {"caf\xC3\xA9 \xFF\xFE", "caf\xC3\xA9 " + rep + rep},
      {"x\xE2\x82", "x" + rep + rep},  // one for each broken byte
      {"**b\xC3**", "b" + rep},
  };
  for (const Case& c : cases) {
    Doc d = doc(c.md);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d.rows()[0].content.text, c.text);
    EXPECT_EQ(doc(d.markdown()).markdown(), d.markdown());
  }
  Doc code = doc(std::string("```\n\xC0\0\n```", 10));
  EXPECT_EQ(code.rows()[0].content.text, rep + rep);
  EXPECT_EQ(rich::from_markdown("\xF0\x9F").text, rep + rep);
}

TEST(BlockDoc, ContextBeforeTheCaret) {
  Doc d = doc("# Title\n\nFirst **bold** part and more\n\n- later");
  EXPECT_EQ(d.markdown_before(1, 10), "# Title\n\nFirst **bold**\n");
  EXPECT_EQ(d.markdown_before(0, 0), "");
  EXPECT_EQ(d.markdown_before(2, 100), d.markdown());
}

TEST(BlockDoc, WritingAnswers) {
  using Sel = std::pair<std::size_t, std::size_t>;
  // Insert goes after the row; an empty paragraph is replaced.
  Doc d = doc("para");
  EXPECT_EQ(d.apply_answer(0, {0, 0}, " - a\n- b ", false), (Caret{2, 1}));
  EXPECT_EQ(d.markdown(), "para\n\n- a\n- b\n");
  Doc empty = doc("");
  empty.apply_answer(0, {0, 0}, "**new**", false);
  EXPECT_EQ(empty.markdown(), "**new**\n");
  EXPECT_FALSE(empty.apply_answer(0, {0, 0}, "  \n ", false));

  // Replace: the selection, inline marks kept; or the whole block without a selection.
  Doc sel = doc("one two three");
  sel.apply_answer(0, Sel{4, 7}, "*2*", true);
  EXPECT_EQ(sel.markdown(), "one *2* three\n");
  Doc whole = doc("one two three");
  whole.apply_answer(0, Sel{3, 3}, "all new", true);
  EXPECT_EQ(whole.markdown(), "all new\n");

  // A selection of only spaces is no selection: the label and the range agree on the whole block.
  EXPECT_EQ(replace_label("   "), "Replace block");
  EXPECT_EQ(replace_label(" two "), "Replace selection");
  Doc spaces = doc("one  two");
  spaces.apply_answer(0, Sel{3, 5}, "fresh", true);
  EXPECT_EQ(spaces.markdown(), "fresh\n");

  // Several blocks split the row around the range; code rows take the text as it is.
  Doc split = doc("- before mid after");
  EXPECT_EQ(split.apply_answer(0, Sel{7, 10}, "# H\n\nbody", true), (Caret{2, 4}));
  EXPECT_EQ(split.markdown(), "- before \n\n# H\n\nbody\n\n-  after\n");
  Doc code = doc("```\nx = 1\n```");
  code.apply_answer(0, Sel{0, 5}, "**y** = 2", true);
  EXPECT_EQ(code.rows()[0].content.text, "**y** = 2");
}
