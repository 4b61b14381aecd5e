// Prose lines, word counts, outlines and wiki links of a document's markdown.
#include "state/markdown/outline.h"

#include <gtest/gtest.h>

namespace {

// Feeds short markdown strings to the line, word and outline functions and compares the results.
// Fenced code is left out of prose lines, word counts and headings alike. A fence ends only at its
// own marker, so "~~~" inside "```" closes nothing, an unclosed fence hides the rest, and four
// spaces of indent make no fence.
TEST(Outline, ProseLines) {
  auto lines = [](std::string_view t) {
    std::vector<std::string> out;
    for (auto l : markdown::prose_lines(t)) out.emplace_back(l);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(lines("a\n```rust\ncode\n```\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(lines("```\n~~~\nx\n```\nz"), (V{"z"}));
  EXPECT_EQ(lines("    ```\nx"), (V{"    ```", "x"}));
  EXPECT_EQ(lines("a\r\n```\nhidden\nrest"), (V{"a"}));
  EXPECT_EQ(lines("a\n"), (V{"a"}));
}

TEST(Outline, WordCounts) {
  struct {
    const char* text;
    std::size_t words;
  } cases[] = {{"Hello, world", 2}, {"a*b*c", 3},       {"see a://b", 1},  {"--- *** ___", 0},
               {"[Docs](docs.md)", 2}, {"don't e.g. x2 1.", 4}, {"- -- ", 0},
               {"word\n```\nnot counted here\n```\nmore", 2}};
  for (const auto& c : cases) EXPECT_EQ(markdown::word_count(c.text), c.words) << c.text;
}

TEST(Outline, Headings) {
  struct {
    const char* line;
    std::optional<document_outline::OutlineEntry> want;
  } cases[] = {
      {"## Intro ##", document_outline::OutlineEntry{"Intro", 2}},
      {"#Intro", std::nullopt},
      {"####### seven", std::nullopt},
      {"    # indented", std::nullopt},
      {"#", document_outline::OutlineEntry{"Untitled section", 1}},
      {"### **Bold** `code`", document_outline::OutlineEntry{"Bold code", 3}},
      {"# [[Target|Shown]] and [link](u)", document_outline::OutlineEntry{"Shown and link", 1}},
      {"# C#", document_outline::OutlineEntry{"C", 1}},
      {"#\tTab", document_outline::OutlineEntry{"Tab", 1}},
  };
  // Closing hashes go even with no space before them, so "# C#" gives "C".
  for (const auto& c : cases) EXPECT_EQ(document_outline::heading(c.line), c.want) << c.line;
  auto hs = document_outline::headings("# A\n```\n# not\n```\n## B");
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[1].title, "B");
}

TEST(Outline, WikiLinksResolveDocumentsBeforeFolders) {
  auto entry = [](std::string id, std::string title, api::DocumentKind kind) {
    api::DocumentEntry e;
    e.id = std::move(id);
    e.title = std::move(title);
    e.kind = kind;
    return e;
  };
  // Though folder f1 comes first, "Plan" resolves to d1, whose title matches once trimmed and with
  // case ignored.
  std::vector<api::DocumentEntry> docs = {entry("f1", "Plan", api::DocumentKind::Folder),
                                          entry("d1", "  plan ", api::DocumentKind::Document),
                                          entry("f2", "Notes", api::DocumentKind::Folder)};
  auto links = document_outline::wiki_links(
      "[[Plan]] and [[plan]]\n[[Plan#Goals]] [[Notes|n]] [[ ]] [[Nowhere]] [[Open", docs);
  using L = document_outline::OutlineLink;
  // Repeats and fragments fold into the first spelling, blank and unclosed links are dropped, and
  // an unknown name stays without an id.
  EXPECT_EQ(links, (std::vector<L>{L{"Plan", "d1"}, L{"Notes", "f2"}, L{"Nowhere", std::nullopt}}));
}

TEST(Outline, ReadingTime) {
  struct {
    std::size_t words;
    const char* want;
  } cases[] = {{0, "\xE2\x80\x94"}, {1, "1 min"}, {344, "1 min"}, {345, "2 min"}, {574, "2 min"}, {575, "3 min"}};
  // The wanted values fit words / 230 rounded to the nearest, with one minute as the least: 345 is
  // 1.5 and gives 2.
  for (const auto& c : cases) EXPECT_EQ(document_outline::reading_time(c.words), c.want) << c.words;
}

}  // namespace
