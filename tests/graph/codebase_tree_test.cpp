/*
 * Checks how a flat list of file paths becomes a folder tree: an index is built from the paths,
 * then walked into display rows with the help of a set of open folders. The index already holds
 * subfolders and files in display order, so the expected rows depend on the same name ordering
 * that the comparison test pins down. Collecting the parent folders of some paths is checked on
 * its own.
 */
#include "state/graph/codebase_tree.h"

#include <gtest/gtest.h>

namespace {

using namespace codebase_tree;

TEST(CodebaseTree, IndexesFoldersAndWalksTheOpenOnes) {
  auto index = build({"a/b/c.rs", "a/d.rs", "top.md", "/x"});
  EXPECT_EQ(index.at("").folders, (std::vector<std::string>{"a"}));
  EXPECT_EQ(index.at("").files, (std::vector<std::string>{"top.md", "/x"}));  // "/x" sits in the root
  EXPECT_EQ(index.at("a").folders, (std::vector<std::string>{"a/b"}));
  EXPECT_EQ(index.at("a").files, (std::vector<std::string>{"a/d.rs"}));
  EXPECT_EQ(index.at("a/b").files, (std::vector<std::string>{"a/b/c.rs"}));
  EXPECT_FALSE(index.at("").registered);
  EXPECT_TRUE(index.at("a/b").registered);

  std::vector<TreeRow> out;
  rows(index, {"a"}, "", 0, out);
  // Folders come before files at each level, and a/b is closed, so a/b/c.rs gets no row.
  EXPECT_EQ(out, (std::vector<TreeRow>{{"a", "a", 0, true, true},
                                       {"a/b", "b", 1, true, false},
                                       {"a/d.rs", "d.rs", 1, false, false},
                                       {"top.md", "top.md", 0, false, false},
                                       {"/x", "x", 0, false, false}}));
  out.clear();
  rows(index, {}, "", 0, out);
  EXPECT_EQ(out.size(), 3u);
  out.clear();
  rows({}, {}, "", 0, out);
  EXPECT_TRUE(out.empty());
}

TEST(CodebaseTree, NamesIgnoreCaseFirstThenTheExactTextDecides) {
  auto index = build({"d/README.md", "d/index.ts", "d/Main.java", "e/foo", "e/Foo"});
  // Plain byte order would put Main.java and README.md ahead of index.ts.
  EXPECT_EQ(index.at("d").files, (std::vector<std::string>{"d/index.ts", "d/Main.java", "d/README.md"}));
  EXPECT_EQ(index.at("e").files, (std::vector<std::string>{"e/Foo", "e/foo"}));
  EXPECT_EQ(compare_names("x/Ärger", "y/ärger"), std::strong_ordering::less);
  EXPECT_EQ(compare_names("x/a", "y/a"), std::strong_ordering::equal);  // the folders above do not count
}

TEST(CodebaseTree, FoldersAboveEveryPath) {
  EXPECT_EQ(folders_above({"a/b/c.rs"}), (std::unordered_set<std::string>{"a/b", "a"}));
  // top and /x add nothing: the root is not reported as a folder above them.
  EXPECT_EQ(folders_above({"a/b/c.rs", "a/d.rs", "top", "/x"}), (std::unordered_set<std::string>{"a/b", "a"}));
}

}  // namespace
