// Seeded random mixes of markdown and HTML pieces through the conversion and the front-matter
// reader: every input gives an answer (the fuzz target explores further under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "state/markdown/outline.h"
#include "state/markdown/forge_markdown.h"
#include "state/markdown/front_matter.h"

namespace {

// Joins 1 to 60 random pieces into a text and runs it through conversion, front matter, word count
// and headings. The converted text is searched for a script link, then converted again and
// searched once more; the other calls only have to return, so their results are discarded.
TEST(RandomInput, ConversionAndFrontMatterAlwaysAnswer) {
  const char* pieces[] = {"<details>", "</details>", "<summary>", "</summary>", "<table>", "<tr>", "<td>", "</td>",
                          "<th>", "<picture>", "<source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png\">",
                          "<img src=\"a b.png\" alt=\"x\">", "<ol start=\"+9\">", "<li>", "<input checked>", "<br>",
                          "<pre><code class=\"language-go\">", "</code></pre>", "```", "~~~", "\n", "\n\n", "- ",
                          "1. ", "> ", "| a | b |\n|---|---|\n", "**", "*", "_", "`", "[[", "]]", "[x](y)",
                          "---\n", "key: value\n", "  - item\n", "desc: |\n", "\t", "\xC2\xA0", "\xFF", "#", "é",
                          "<a href=\"javascript:x\">", "</a>", "<!--", "-->", "<script>", "&amp;", "&#0;"};
  // The fixed seed gives the same number sequence on each run; a failing check prints its text.
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), len(1, 60);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    std::size_t n = len(rng);
    for (std::size_t i = 0; i < n; ++i) text += pieces[pick(rng)];
    forge_markdown::Options o;
    if (round % 2) o.base = "corvex-asset:p/1/";
    // The base alternates by twos and the scheme by threes, so six rounds cover each pairing.
    o.scheme = static_cast<forge_markdown::Scheme>(round % 3);
    std::string md = forge_markdown::to_markdown(text, o);
    // No joining of the pieces can contain this string, so a match comes from the conversion.
    EXPECT_EQ(md.find("](javascript:"), std::string::npos) << text;
    EXPECT_EQ(forge_markdown::to_markdown(md).find("](javascript:"), std::string::npos) << text;
    if (auto s = markdown_frontmatter::split(text)) (void)markdown_frontmatter::table(s->entries);
    (void)markdown::word_count(text);
    (void)document_outline::headings(text);
  }
}

}  // namespace
