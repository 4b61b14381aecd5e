// Wiki links, link resolution and paths of the vault.
#include "state/markdown/vault_links.h"

#include <gtest/gtest.h>

namespace {

// Each row is an input and the exact markdown expected. The text after a bar becomes the label and
// a blank one falls back to the target, a heading after # is dropped from the target, and each
// space becomes %20, so two spaces give %20%20. An opener pairs with the first closer after it,
// which is why a second [[ stays inside the link.
TEST(Vault, WikiLinksToMarkdown) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"see [[Project Plan]]", "see [Project Plan](wiki:Project%20Plan)"},
      {"[[notes/a#Intro|the intro]]", "[the intro](wiki:notes/a)"},
      {"[[ x ]]", "[x](wiki:x)"},
      {"[[]]", "[](wiki:)"},
      {"a [[b", "a [[b"},
      {"[[a]] and [[b|B]]", "[a](wiki:a) and [B](wiki:b)"},
      {"]] then [[c]]", "]] then [c](wiki:c)"},
      {"[[a [[b]]", "[a [[b](wiki:a%20[[b)"},
      {"[[A  B]]", "[A  B](wiki:A%20%20B)"},
      {"[[x|  ]]", "[x](wiki:x)"},
  };
  // The failing input is streamed out, since all rows share this one assertion.
  for (const auto& c : cases) EXPECT_EQ(vault::wiki_links_to_markdown(c.in), c.out) << c.in;
}

TEST(Vault, ResolveLink) {
  // Order matters: notes/a.md stands before x/a.md, and that alone decides what wiki:A finds.
  std::vector<std::string> files = {"Plan.md", "projects/plan.md", "notes/a.md", "x/a.md", "My Note.md"};
  using vault::LinkDocument;
  using vault::LinkExternal;
  using vault::LinkUnresolved;
  // A plain href is resolved against the folder of `current`: ../a.md from x/y/z.md goes from x/y
  // up to x and gives x/a.md. Climbing past the root is unresolved. Plain paths must match in
  // case, wiki targets need not.
  struct {
    const char* href;
    const char* current;
    vault::LinkTarget want;
  } cases[] = {
      {"wiki:Plan", "", LinkDocument{"Plan.md"}},
      {"wiki:projects/Plan", "", LinkDocument{"projects/plan.md"}},
      {"wiki:My%20Note", "", LinkDocument{"My Note.md"}},
      {"wiki:nothing", "", LinkUnresolved{}},
      // No file of that name at the root: the first file of that base name, in list order.
      {"wiki:A", "", LinkDocument{"notes/a.md"}},
      {"wiki:other/a.MD", "", LinkDocument{"notes/a.md"}},
      {"#top", "index.md", LinkExternal{"#top"}},
      {"HTTP://x", "", LinkExternal{"HTTP://x"}},
      {"c:stuff", "", LinkExternal{"c:stuff"}},
      {"notes/a.md#part", "index.md", LinkDocument{"notes/a.md"}},
      {"../a.md", "x/y/z.md", LinkDocument{"x/a.md"}},
      {"../../../a.md", "x/y/z.md", LinkUnresolved{}},
      {"Notes/A.md", "", LinkUnresolved{}},
      {"a%2Fb.md", "", LinkUnresolved{}},
      {"/notes/a.md", "deep/er/doc.md", LinkDocument{"notes/a.md"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vault::resolve_link(c.href, c.current, files), c.want) << c.href;
  // The same path as a plain href, Notes/A.md, is unresolved in the table above.
  EXPECT_EQ(vault::resolve_link("wiki:Notes/A", "", files), vault::LinkTarget(LinkDocument{"notes/a.md"}));
}

TEST(Vault, Paths) {
  EXPECT_EQ(vault::normalize_path("a/./b//c/../d"), "a/b/d");
  EXPECT_EQ(vault::normalize_path("/x"), "x");
  EXPECT_EQ(vault::normalize_path(""), "");
  // The first .. uses up a, the second would leave the root. That gives nullopt, distinct from the
  // valid empty path.
  EXPECT_EQ(vault::normalize_path("a/../.."), std::nullopt);
  using P = std::pair<std::optional<std::string>, std::string>;
  EXPECT_EQ(vault::split_root("@alpha/notes/a.md"), (P{"alpha", "notes/a.md"}));
  EXPECT_EQ(vault::split_root("@alpha"), (P{"alpha", ""}));
  EXPECT_EQ(vault::split_root("notes/a.md"), (P{std::nullopt, "notes/a.md"}));
  EXPECT_TRUE(vault::is_markdown("README.MD"));
  EXPECT_FALSE(vault::is_markdown("notes.markdown"));
}

TEST(Vault, FolderChildren) {
  api::VaultFolder inner{"a/b", "b", {api::VaultFile{"a/b/c.md", "c.md"}}};
  api::VaultFolder a{"a", "a", {inner, api::VaultFile{"a/f.md", "f.md"}}};
  std::vector<api::VaultEntry> root = {a, api::VaultFile{"top.md", "top.md"}};
  // Compared by address: the empty path yields the caller's own list.
  EXPECT_EQ(vault::folder_children(root, ""), &root);
  ASSERT_NE(vault::folder_children(root, "a/b"), nullptr);
  EXPECT_EQ(vault::folder_children(root, "a/b")->size(), 1u);
  EXPECT_EQ(vault::folder_children(root, "a/f.md"), nullptr);
  // The path is matched as given; the double slash is not collapsed as normalize_path would.
  EXPECT_EQ(vault::folder_children(root, "a//b"), nullptr);
  // Depth first, in list order, with files only and no folder paths.
  EXPECT_EQ(vault::file_paths(root), (std::vector<std::string>{"a/b/c.md", "a/f.md", "top.md"}));
}

}  // namespace
