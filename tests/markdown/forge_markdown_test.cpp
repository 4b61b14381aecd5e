// Forge bodies (markdown with raw HTML) turned into the renderer's markdown.
#include "state/markdown/forge_markdown.h"

#include <gtest/gtest.h>

#include <string>

namespace fm = forge_markdown;

namespace {

// One row of the conversion table: `input` goes through `to_markdown` and the whole result must
// equal `want`, so spacing and line ends count too. `name` becomes part of the gtest name, so it
// must be unique in the table and hold only letters, digits and underscores.
struct Case {
  const char* name;
  std::string input;
  std::string want;
};

class ToMarkdown : public testing::TestWithParam<Case> {};

// The one-argument call gives neither an image base nor a colour scheme, so relative image paths
// come out without a prefix and a `<picture>` falls back to its `<img>`.
TEST_P(ToMarkdown, Converts) {
  const Case& c = GetParam();
  EXPECT_EQ(fm::to_markdown(c.input), c.want) << c.input;
}

// Results carry no final newline, even where the input ends in one. A list start that is not a
// number, is negative or overflows counts from 1, while "+5" is read as 5. Fences outgrow what
// they hold: "a`b" has a run of one backtick and gets two, and a details body with a
// three-backtick fence gets four. A table without a header gets an empty header row, loses rows
// whose cells are all empty and has short rows padded: `<td>c</td>` in a two-column table gives "|
// c |   |". A one-column table is unwrapped into paragraphs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToMarkdown,
    testing::Values(
        Case{"break_inside_paragraph", "<p>a<br>b</p>", "a\\\nb"},
        Case{"only_breaks", "<p><br><br></p>", ""},
        Case{"only_spaces", "<p>   </p>", ""},
        Case{"heading", "<h2>Title</h2>", "## Title"},
        Case{"empty_heading", "<h2></h2>", ""},
        Case{"ordered_start", "<ol start=\"3\"><li>a</li><li>b</li></ol>", "3. a\n4. b"},
        Case{"start_bad_x", "<ol start=\"x\"><li>a</li></ol>", "1. a"},
        Case{"start_negative", "<ol start=\"-2\"><li>a</li></ol>", "1. a"},
        Case{"start_empty", "<ol start=\"\"><li>a</li></ol>", "1. a"},
        Case{"start_plus", "<ol start=\"+5\"><li>a</li></ol>", "5. a"},
        Case{"start_overflow", "<ol start=\"99999999999999999999\"><li>a</li></ol>", "1. a"},
        Case{"empty_items", "<ul><li></li></ul>\n\n<ol><li></li></ol>", "-\n\n1."},
        Case{"nested_list", "<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n\n  - b"},
        Case{"task_checked", "<ul><li><input type=checkbox checked> done</li></ul>", "- [x] done"},
        Case{"task_open_in_paragraph", "<ul><li><p><input type=checkbox> todo</p></li></ul>", "- [ ] todo"},
        Case{"markdown_tasks", "- [x] a\n- [ ] b\n", "- [x] a\n- [ ] b"},
        Case{"escapes", "<p>a*b_c</p>", "a\\*b\\_c"},
        Case{"hash_stays", "<p>#tag</p>", "#tag"},
        Case{"code_with_backtick", "<p><code>a`b</code></p>", "``a`b``"},
        Case{"code_edge_backticks", "<p><code>`x`</code></p>", "`` `x` ``"},
        Case{"code_only_spaces", "<p>x<code>   </code></p>", "x"},
        Case{"bold_spaces_outside", "<p>x<b> bold </b>y</p>", "x **bold** y"},
        Case{"link_encoded", "<p><a href=\"x y)\">t</a></p>", "[t](x%20y%29)"},
        Case{"link_empty_label", "<p><a href=\"u\"> </a>x</p>", "x"},
        Case{"link_unsafe_scheme", "<p><a href=\"javascript:alert(1)\">click</a></p>", "click"},
        Case{"markdown_link_unsafe", "[x](file:///etc/passwd)", "x"},
        Case{"img_no_src", "<p><img alt=\"A\">x</p>", "x"},
        Case{"img_spaces_without_base", "<p><img src=\"a b).png\" alt=\"A\"></p>", "![A](a%20b%29.png)"},
        Case{"img_asset_refused", "<p><img src=\"corvex-asset:p/1/..%2f..%2fetc\">x</p>", "x"},
        Case{"picture_none_scheme", "<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png\"><img src=\"l.png\" alt=\"A\"></picture>", "![A](l.png)"},
        Case{"details_no_summary", "<details><p>body</p></details>", "```details\nDetails\nbody\n```"},
        Case{"details_summary", "<details><summary> Mo  re </summary>\n\n<p>x</p></details>", "```details\nMo re\nx\n```"},
        Case{"details_long_fence", "<details>\n\n```\ncode\n```\n\n</details>", "````details\nDetails\n```\ncode\n```\n````"},
        Case{"table_header", "<table><tr><th>h1</th><th>h2</th></tr><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
             "| h1 | h2 |\n|---|---|\n| a | b |\n| c | d |"},
        Case{"table_no_header", "<table><tr><td>a</td><td>b</td></tr><tr><td></td><td></td></tr><tr><td>c</td></tr></table>",
             "|   |   |\n|---|---|\n| a | b |\n| c |   |"},
        Case{"table_cell_break", "<table><tr><td>a<br>b</td><td>x</td></tr></table>", "|   |   |\n|---|---|\n| a b | x |"},
        Case{"gfm_table", "| a | b |\n|:--|--:|\n| 1 | 2 |\n", "| a | b |\n|---|---|\n| 1 | 2 |"},
        Case{"one_column_table", "<table><tr><td><p>one</p></td></tr><tr><td>two</td></tr></table>", "one\n\ntwo"},
        Case{"table_row_with_details",
             "<table><tr><td>one</td><td><details><summary>More</summary>body</details></td></tr></table>",
             "```details\none \xC2\xB7 More\nbody\n```"},
        Case{"blockquote", "<blockquote><p>a</p><p>b</p></blockquote>", "> a\n>\n> b"},
        Case{"fenced_code_language", "```rust\nfn main() {}\n```\n", "```rust\nfn main() {}\n```"},
        Case{"pre_text_then_code", "<pre>x<code class=\"language-go\">y</code></pre>", "```go\ny\n```"},
        Case{"coder_is_not_code", "<pre><coder class=\"language-go\">z</coder></pre>", "```\nz\n```"},
        Case{"script_filtered", "<p>a<script>alert(1)</script>b</p>", "a\\<script\\>alert(1)\\</script\\>b"},
        Case{"comment_dropped", "<p>a<!-- hidden -->b</p>", "ab"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The base goes only before relative paths: "/a.png" and "img:a b.png" keep their start, though
// the space in the latter is still encoded. Bytes outside ASCII are encoded one by one, and a bare
// "%" becomes "%25". An empty source yields an empty string, so its alt text is dropped as well.
TEST(ForgeMarkdown, ImageWithBaseEncodesRelativePathsOnly) {
  std::optional<std::string> base = "B/";
  EXPECT_EQ(fm::image_markdown(base, "dir/a b.png", "A"), "![A](B/dir/a%20b.png)");
  EXPECT_EQ(fm::image_markdown(base, "/a.png", ""), "![](/a.png)");
  EXPECT_EQ(fm::image_markdown(base, "img:a b.png", ""), "![](img:a%20b.png)");
  EXPECT_EQ(fm::image_markdown(base, "\xC3\xA9%.png", ""), "![](B/%C3%A9%25.png)");
  EXPECT_EQ(fm::image_markdown(base, "/x", ""), "![](/x)");
  EXPECT_EQ(fm::image_markdown(base, "", "alt"), "");
}

// The scheme picks the `<source>` whose media query matches, and the alt text still comes from the
// `<img>`. Of "d.png 2x, d1.png" only the first candidate is used, without its "2x".
TEST(ForgeMarkdown, PictureTakesTheSchemesSource) {
  std::string pic =
      "<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png 2x, d1.png\">"
      "<source media=\"(prefers-color-scheme: light)\" srcset=\"l.png\"><img src=\"i.png\" alt=\"Logo\"></picture>";
  EXPECT_EQ(fm::to_markdown(pic, {std::nullopt, fm::Scheme::Dark}), "![Logo](d.png)");
  EXPECT_EQ(fm::to_markdown(pic, {std::nullopt, fm::Scheme::Light}), "![Logo](l.png)");
  // `normalize` takes the scheme as a string and puts the base before the path that was picked, so
  // "l.png" becomes "corvex-asset:p7/42/l.png".
  EXPECT_EQ(fm::normalize(pic, "corvex-asset:p7/42/", "light"), "![Logo](corvex-asset:p7/42/l.png)");
  EXPECT_EQ(fm::normalize(pic, "corvex-asset:p7/42/", "dark"), "![Logo](corvex-asset:p7/42/d.png)");
}

TEST(ForgeMarkdown, SmallPieces) {
  // Breaks at either end vanish, the two in the middle become one, and the spaces around each
  // piece go.
  EXPECT_EQ(fm::tidy_breaks("\\\n a \\\n\\\n b \\\n"), "a\\\nb");
  // The bytes \xC2\xA0 fold into the same run as the tab and spaces. A run at either end shrinks
  // to one space rather than disappearing, which keeps words apart when pieces are joined.
  EXPECT_EQ(fm::collapse_whitespace(" a \t\xC2\xA0 b\n"), " a b ");
  // Text of spaces alone comes back unmarked, since "** **" would show as literal asterisks.
  EXPECT_EQ(fm::wrap_marker(" ", "**"), " ");
  // The longest backtick run inside is four, so the fence has five. Blank lines at the end are
  // cut, but the indentation of the second line stays.
  EXPECT_EQ(fm::code_fence("", "a\n  ````b\n\n"), "`````\na\n  ````b\n`````");
  EXPECT_EQ(fm::table_row_line({"a", "", "c"}), "| a |   | c |");
  EXPECT_EQ(fm::escape_text("*<>[\\]_`|~#!()"), "\\*\\<\\>\\[\\\\\\]\\_\\`\\|\\~#!()");
}

// The name uses the first word of the info string, lower-cased and freed of "{." and "}": "{.Lua}
// title" gives "snippet.lua". Words such as "txt" and "mermaid" give no name, nor does one that
// starts with a hyphen or has bytes outside ASCII. A missing info string and an empty one give the
// same answer.
TEST(ForgeMarkdown, CodeFileNames) {
  struct {
    std::optional<std::string_view> info;
    std::optional<std::string> want;
  } cases[] = {
      {std::nullopt, std::nullopt},          {"", std::nullopt},
      {"{.Lua} title", "snippet.lua"},       {"a++", "snippet.a++"},
      {"Shell script", "snippet.shell"},     {"plain text", std::nullopt},
      {"{.ruby}", "snippet.ruby"},           {"Mermaid", std::nullopt},
      {"c#", "snippet.c#"},                  {"my-lang.v2+", "snippet.my-lang.v2+"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", std::nullopt}, {"txt", std::nullopt},
      {"details", std::nullopt},             {"-x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fm::code_file_name(c.info), c.want) << c.info.value_or("(none)");
}

// The first newline is the dividing line. The summary is trimmed on both sides, but the body keeps
// its indentation, which has meaning in markdown.
TEST(ForgeMarkdown, SplitSummary) {
  EXPECT_EQ(fm::split_summary("  only  "), std::make_pair(std::string("only"), std::string()));
  EXPECT_EQ(fm::split_summary("\nrest\nmore"), std::make_pair(std::string(), std::string("rest\nmore")));
  EXPECT_EQ(fm::split_summary("  sum \n  body"), std::make_pair(std::string("sum"), std::string("  body")));
}

// Schemes are matched without regard to case, and a leading space does not hide one. Links with no
// scheme, such as paths and anchors, pass.
TEST(ForgeMarkdown, SafeLinks) {
  for (const char* ok : {"https://x", "HTTP://x", "mailto:a@b", "rel/path.md", "#top", "wiki:Plan", "doc:1", "issue:2"})
    EXPECT_TRUE(fm::is_safe_link(ok)) << ok;
  for (const char* bad : {"javascript:alert(1)", " JavaScript:x", "file:///etc", "vscode://x", "data:text/html,x"})
    EXPECT_FALSE(fm::is_safe_link(bad)) << bad;
}

// No time is measured here: a stall shows only as a test that does not end. The inputs stress
// nesting in HTML, quotes and lists, then table size, then tables and details that are left
// unclosed.
TEST(ForgeMarkdown, HostileInputsFinishQuickly) {
  std::string deep_html;
  for (int i = 0; i < 100000; ++i) deep_html += "<div><b>";
  std::string deep_quote(100000, '>');
  deep_quote += " x";
  std::string deep_list;
  // Item i is indented by 2 * i spaces, so each one nests in the item before it. The indentation
  // alone comes to about 4 million bytes.
  for (int i = 0; i < 2000; ++i) deep_list += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- x\n";
  std::string wide = "|";
  for (int i = 0; i < 2000; ++i) wide += " c |";
  wide += "\n|";
  for (int i = 0; i < 2000; ++i) wide += "---|";
  wide += "\n";
  // 200 rows of 2000 columns make 400,000 cells.
  for (int r = 0; r < 200; ++r) {
    wide += "|";
    for (int i = 0; i < 2000; ++i) wide += " v |";
    wide += "\n";
  }
  std::string broken = "<table><tr><td><details><summary><table><td><details>";
  for (int i = 0; i < 5000; ++i) broken += "<table><tr><td><details><summary>x";
  for (const std::string* input : {&deep_html, &deep_quote, &deep_list, &wide, &broken}) {
    // Finishing at all is the point: no stack overflow on deep trees, no quadratic stall.
    std::string out = fm::to_markdown(*input);
    // Escapes and padding may lengthen the text, but output that repeated a prefix for each
    // nesting level would pass this bound. The quote input has 100,002 bytes, so at most 400,008
    // may come out.
    EXPECT_LE(out.size(), input->size() * 4) << input->substr(0, 40);
  }
}

}  // namespace
