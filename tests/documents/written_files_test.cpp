// The written-files list and the highlight runs: paths against a worktree root, folders of the
// rest with the home abbreviated and case-folded order, and colour tokens as byte runs.
#include <gtest/gtest.h>

#include "state/documents/written_files.h"

namespace {

using written_files::collect;
using written_files::relative_to;

TEST(WrittenFiles, RelativeToTheRoot) {
  struct Case {
    const char* root;
    const char* path;
    std::optional<std::string> want;
  };
  // The root has to match whole path components: "/home/u/repository/x" begins with the same
  // characters as the root yet yields nullopt. The root itself yields nullopt too, with or without
  // a trailing slash, since no relative part remains. Backslashes come back as "/", and a root of
  // only slashes counts as no root, like "".
  const Case cases[] = {
      {"/home/u/repo", "/home/u/repo/src/main.rs", "src/main.rs"},
      {"/home/u/repo", "/home/u/repo", std::nullopt},
      {"/home/u/repo", "/home/u/repository/x", std::nullopt},
      {"/home/u/repo", "/home/u/repo/", std::nullopt},
      {"/home/u/repo/", "/home/u/repo//a/b/", "a/b"},
      {"C:\\w\\repo", "C:\\w\\repo\\src\\x.c", "src/x.c"},
      {"///", "/etc/x", std::nullopt},
      {"", "/etc/x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(relative_to(c.root, c.path), c.want) << c.root << " " << c.path;
}

TEST(WrittenFiles, InsideKeepsOrderOutsideGroupsByFolder) {
  // "/r/a.txt/" repeats "/r/a.txt" once its trailing slash is ignored, and the empty path is
  // dropped, so nine inputs leave two inside and four outside.
  auto w = collect({"/r/b.txt", "/tmp/y.log", "/r/a.txt", "/tmp/x.log", "/tmp\\x.log", "/r/a.txt/", "notes", "/x", ""},
                   "/r", std::nullopt);
  // ASSERT rather than EXPECT, so a wrong size ends the test before the indexing below runs past
  // the end.
  ASSERT_EQ(w.inside.size(), 2u);
  EXPECT_EQ(w.inside[0].label, "b.txt");
  EXPECT_EQ(w.inside[1].label, "a.txt");
  ASSERT_EQ(w.outside.size(), 3u);
  EXPECT_EQ(w.outside[0].label, "");  // bare names
  EXPECT_EQ(w.outside[0].files[0].label, "notes");
  EXPECT_EQ(w.outside[1].label, "/");
  EXPECT_EQ(w.outside[1].files[0].label, "x");
  EXPECT_EQ(w.outside[2].label, "/tmp");
  ASSERT_EQ(w.outside[2].files.size(), 2u);  // the backslash twin counts once, the first path wins
  // Files within a folder are sorted, unlike the inside list: y.log came first in the input.
  EXPECT_EQ(w.outside[2].files[0].label, "x.log");
  EXPECT_EQ(w.outside[2].files[0].path, "/tmp/x.log");
  EXPECT_EQ(w.outside[2].files[1].label, "y.log");

  // Only the label is abbreviated; dir keeps the real path.
  auto home = collect({"/tmp/x.log"}, std::nullopt, "/tmp");
  ASSERT_EQ(home.outside.size(), 1u);
  EXPECT_EQ(home.outside[0].label, "~");
  EXPECT_EQ(home.outside[0].dir, "/tmp");

  auto slash_root = collect({"/a/b"}, "//", std::nullopt);
  EXPECT_TRUE(slash_root.inside.empty());
  EXPECT_EQ(slash_root.outside.size(), 1u);
}

TEST(WrittenFiles, FoldersSortCaseFoldedAndStable) {
  auto labels = [](const written_files::WrittenFiles& w) {
    std::vector<std::string> out;
    for (const auto& f : w.outside) out.push_back(f.label);
    return out;
  };
  EXPECT_EQ(labels(collect({"b/1", "A/1", "a/1"}, std::nullopt, std::nullopt)), (std::vector<std::string>{"A", "a", "b"}));
  // "a" and "A" fold to the same key, so input order decides between them.
  EXPECT_EQ(labels(collect({"b/1", "a/1", "A/1"}, std::nullopt, std::nullopt)), (std::vector<std::string>{"a", "A", "b"}));
  // Folding must reach beyond ASCII: by raw bytes C3 89 would sort before C3 A9 and put the last
  // label ahead of the third. The literal is split before "a" because a hex escape would otherwise
  // take that letter as another digit.
  EXPECT_EQ(labels(collect({"ab/1", "a/1", "\xC3\x89t\xC3\xA9/1", "\xC3\xA9" "a/1"}, std::nullopt, std::nullopt)),
            (std::vector<std::string>{"a", "ab", "\xC3\xA9" "a", "\xC3\x89t\xC3\xA9"}));
}

TEST(HighlightRuns, TabsColoursAndUnmergedRuns) {
  using highlight::ColorRun;
  auto one = highlight::tokens_to_runs({{"\tx", "#A1b2C3"}}, 0x111111);
  EXPECT_EQ(one.text, "    x");
  // A run is {start, end, colour} in bytes of the expanded text, end exclusive.
  EXPECT_EQ(one.runs, (std::vector<ColorRun>{{0, 5, 0xA1B2C3}}));
  // Each tab becomes four spaces whatever its column: 1 + 8 + 1 + 4 = 14 bytes, then four more to
  // 18.
  auto tabs = highlight::tokens_to_runs({{"a\t\tb\t", "#000001"}, {"\t", "#000002"}}, 0);
  EXPECT_EQ(tabs.text, "a        b        ");
  EXPECT_EQ(tabs.runs, (std::vector<ColorRun>{{0, 14, 1}, {14, 18, 2}}));

  // Malformed colours fall back to the default passed as second argument.
  for (const char* bad : {"A1B2C3", "#A1B2C", "#A1B2C3D", "#A1B2CG", "#-12345", ""})
    EXPECT_EQ(highlight::tokens_to_runs({{"x", bad}}, 0x111111).runs[0].color, 0x111111u) << bad;
  // A plus sign is accepted in a digit's place; the default is 0 here, so 0x12345 can only come
  // from parsing.
  EXPECT_EQ(highlight::tokens_to_runs({{"x", "#+12345"}}, 0).runs[0].color, 0x12345u);

  // An empty token adds no run, and equal-coloured neighbours stay separate.
  auto two = highlight::tokens_to_runs({{"a", "#ffffff"}, {"", "#000000"}, {"b", "#ffffff"}}, 0);
  EXPECT_EQ(two.text, "ab");
  EXPECT_EQ(two.runs, (std::vector<ColorRun>{{0, 1, 0xFFFFFF}, {1, 2, 0xFFFFFF}}));
}

}  // namespace
