#include "state/graph/codebase_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace codebase_layout;

std::vector<ModelFile> files_of(std::initializer_list<const char*> paths) {
  std::vector<ModelFile> out;
  for (const char* p : paths) out.push_back({p, 10, false, false});
  return out;
}

CodebaseModel model_of(std::vector<ModelFile> files, std::vector<std::pair<Index, Index>> links = {}) {
  CodebaseModel m;
  m.files = std::move(files);
  m.links = std::move(links);
  m.root = build_tree(m.files);
  return m;
}

std::vector<std::string> names(const FolderNode& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children) out.push_back(c.name);
  return out;
}

TEST(CodebaseTree, FoldsChainsBelowTheRootSortsByteWiseAndCounts) {
  auto java = build_tree(files_of({"src/main/java/App.java"}));
  ASSERT_EQ(java.children.size(), 1u);
  EXPECT_EQ(java.children[0].name, "src/main/java");
  EXPECT_EQ(java.children[0].path, "src/main/java");
  EXPECT_EQ(java.name, "");

  auto files = files_of({"b/x.ts", "a/y.ts", "B/z.ts", "top.md"});
  files[0].lines = 0;  // counts as one line
  files[1].written = true;
  files[2].changed = true;
  auto root = build_tree(files);
  EXPECT_EQ(names(root), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(root.files, (std::vector<Index>{3}));
  EXPECT_EQ(root.file_count, 4u);
  EXPECT_EQ(root.line_total, 31u);
  EXPECT_EQ(root.written_count, 1u);
  EXPECT_EQ(root.changed_count, 1u);
  EXPECT_EQ(subtree_files(root), (std::vector<Index>{3, 2, 1, 0}));

  // A path inside a folded chain finds the chain; one that matches nothing gives the root.
  auto m = model_of(files_of({"src/main/java/App.java", "src/main/java/util/U.java", "lib/l.rs"}));
  EXPECT_EQ(find_path(m.root, "src/main").back()->path, "src/main/java");
  EXPECT_EQ(find_path(m.root, "src/main/java/util").back()->path, "src/main/java/util");
  EXPECT_EQ(find_path(m.root, "nope").size(), 1u);
  EXPECT_EQ(find_path(m.root, "").size(), 1u);
}

TEST(CodebaseFold, ExpandsLargestFoldersWithinTheBudget) {
  // A folder of 5 files with sub-folders stays whole (below the minimum of 6); one of 6 opens.
  auto five = model_of(files_of({"p/a/1", "p/a/2", "p/b/3", "p/b/4", "p/5", "q/6"}));
  auto g5 = fold(five.root, five.files, 48, 6);
  ASSERT_EQ(g5.size(), 2u);
  EXPECT_EQ(g5[0].id, "p");
  EXPECT_EQ(g5[0].files.size(), 5u);
  auto six = model_of(files_of({"p/a/1", "p/a/2", "p/b/3", "p/b/4", "p/5", "p/6", "q/7"}));
  auto g6 = fold(six.root, six.files, 48, 6);
  std::vector<std::string> ids;
  for (const auto& g : g6) ids.push_back(g.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"p/a", "p/b", "p/*", "q"}));
  EXPECT_TRUE(g6[2].loose);
  EXPECT_EQ(g6[2].name, "p");

  // A loose group of the root.
  auto loose = model_of(files_of({"a.ts", "d/b.ts"}));
  auto gl = fold(loose.root, loose.files, 48, 6);
  ASSERT_EQ(gl.size(), 2u);
  EXPECT_EQ(gl[1].id, "/*");
  EXPECT_EQ(gl[1].name, ".");
  auto blocks = blocks_from_groups(gl, "");
  EXPECT_EQ(blocks[1].label, ". (files)");
}

TEST(CodebaseFold, OvershootsOnlyWhileTheListIsUnderHalfTheBudget) {
  // 20 top folders; the largest has 11 sub-folders (20 - 1 + 11 = 30 > 28): kept whole, and the
  // next largest (2 sub-folders) opens instead.
  std::vector<ModelFile> files;
  for (int c = 0; c < 11; ++c)
    for (int f = 0; f < 2; ++f) files.push_back({"big/c" + std::to_string(c) + "/f" + std::to_string(f), 1, false, false});
  for (int f = 0; f < 8; ++f) files.push_back({"mid/s" + std::to_string(f % 2) + "/f" + std::to_string(f), 1, false, false});
  for (int t = 0; t < 18; ++t) files.push_back({"t" + std::to_string(10 + t) + "/f", 1, false, false});
  auto m = model_of(files);
  auto groups = fold(m.root, m.files, 28, 6);
  EXPECT_EQ(groups.size(), 21u);
  EXPECT_EQ(groups[0].id, "big");
  EXPECT_EQ(groups[1].id, "mid/s0");

  // 13 items (under 14, half of 28): a folder with 20 children opens anyway, to 32.
  files.clear();
  for (int c = 0; c < 20; ++c) files.push_back({"huge/c" + std::to_string(10 + c) + "/f", 1, false, false});
  for (int t = 0; t < 12; ++t) files.push_back({"t" + std::to_string(10 + t) + "/f", 1, false, false});
  auto m2 = model_of(files);
  EXPECT_EQ(fold(m2.root, m2.files, 28, 6).size(), 32u);

  // An opening that reaches the budget exactly is taken: 20 - 1 + 9 = 28.
  files.clear();
  for (int c = 0; c < 9; ++c) files.push_back({"big/c" + std::to_string(c) + "/f", 1, false, false});
  for (int t = 0; t < 19; ++t) files.push_back({"t" + std::to_string(10 + t) + "/f", 1, false, false});
  auto m3 = model_of(files);
  EXPECT_EQ(fold(m3.root, m3.files, 28, 6).size(), 28u);
}

TEST(CodebaseLinks, CountWeightsPerOrderedPairAndSkipStrayLinks) {
  std::vector<std::vector<Index>> members{{0, 1}, {2}, {3}};
  auto links = group_links(members, {{0, 2}, {1, 2}, {2, 0}, {0, 1}, {3, 99}, {2, 3}});
  EXPECT_EQ(links, (std::vector<GroupLink>{{0, 1, 2}, {1, 0, 1}, {1, 2, 1}}));
}

TEST(CodebasePackages, KeysAndBlocks) {
  struct Case {
    const char* path;
    const char* key;
    const char* folder;
  };
  for (const Case& c : {Case{"packages/app/src/main.ts", "packages/app", "packages"}, Case{"src/net/socket.c", "src/net", "src"},
                        Case{"lib/util.rs", "lib", ""}, Case{"README.md", "README.md", ""}}) {
    auto [key, folder] = package_key(c.path);
    EXPECT_EQ(key, c.key) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
  }
  auto blocks = package_blocks(files_of({"packages/app/src/a.ts", "lib/b.rs", "packages/app/src/c.ts"}));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].label, "app");
  EXPECT_EQ(blocks[0].folder, "packages");
  EXPECT_EQ(blocks[0].files, (std::vector<Index>{0, 2}));
}

TEST(CodebaseArchitecture, EmptyAndSingleFileBounds) {
  auto empty = architecture_layout(model_of({}), "", {});
  EXPECT_TRUE(empty.blocks.empty());
  EXPECT_EQ(empty.layers.width, 0);
  EXPECT_EQ(empty.bounds, (Rect{-110, -40, 220, 60}));

  auto one = architecture_layout(model_of(files_of({"README.md"})), "", {});
  ASSERT_EQ(one.blocks.size(), 1u);
  EXPECT_EQ(one.blocks[0].id, "README.md");
  EXPECT_EQ(one.layers.boxes[0].x, -88);
  EXPECT_EQ(one.layers.boxes[0].y, 0);
  EXPECT_EQ(one.layers.width, 176);
  EXPECT_EQ(one.layers.height, 64);
  EXPECT_EQ(one.bounds, (Rect{-198, -40, 396, 124}));
}

TEST(CodebaseArchitecture, MutualImportsBreakTheCycleByWeight) {
  // A imports B three times, B imports A once.
  auto m = model_of(files_of({"a/1.ts", "b/1.ts"}), {{0, 1}, {0, 1}, {0, 1}, {1, 0}});
  auto arch = architecture_layout(m, "", {});
  ASSERT_EQ(arch.blocks.size(), 2u);
  EXPECT_EQ(arch.layers.layer_of, (std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(arch.cycle_links, 1u);
  EXPECT_EQ(arch.bounds.y, -44);
  EXPECT_EQ(arch.bounds.height, arch.layers.height + 64);
  ASSERT_EQ(arch.layers.bands.size(), 2u);
  EXPECT_EQ(arch.layers.bands[0].layer, 1u);
  EXPECT_EQ(arch.layers.boxes[1].y, 64 + 56);
}

TEST(CodebaseArchitecture, RowsOfSevenAndRelativeOrder) {
  std::vector<Block> blocks(9);
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].files = {i};
  auto layers = layer(blocks, {});
  EXPECT_EQ(layers.width, 1352);
  std::vector<double> xs;
  for (const auto& b : layers.boxes) xs.push_back(b.x);
  EXPECT_EQ(xs[0], -676);
  EXPECT_EQ(xs[7], -186);
  EXPECT_EQ(xs[8], 10);
  ASSERT_EQ(layers.bands.size(), 1u);
  EXPECT_EQ(layers.bands[0].height, 168);
  EXPECT_EQ(layers.bands[0].top, -12);

  // Blocks without links are base blocks, ordered by folder.
  std::vector<Block> by_folder(3);
  by_folder[0].folder = "z";
  by_folder[1].folder = "a";
  by_folder[2].folder = "m";
  auto l2 = layer(by_folder, {});
  EXPECT_LT(l2.boxes[1].x, l2.boxes[2].x);
  EXPECT_LT(l2.boxes[2].x, l2.boxes[0].x);
}

TEST(CodebaseArchitecture, AgentsOfABlockMostFilesFirst) {
  std::vector<Block> blocks(1);
  blocks[0].files = {0, 1, 2};
  AgentMap agents{{0, {4}}, {1, {2, 4}}, {2, {2}}, {7, {9}}};
  EXPECT_EQ(block_agents(blocks, agents)[0], (std::vector<Index>{4, 2}));
  // Equal counts keep the order of first appearance.
  EXPECT_EQ(block_agents(blocks, AgentMap{{0, {1}}, {1, {2}}}).at(0), (std::vector<Index>{1, 2}));
}

TEST(CodebaseForces, ClusterGridRadiiAndSeparation) {
  EXPECT_NEAR(circle_radius(1), 7.4, 1e-12);
  EXPECT_NEAR(circle_radius(100), 29, 1e-12);

  // The published Mulberry32 from seed 7: first output.
  Mulberry32 rng(7);
  EXPECT_DOUBLE_EQ(rng.next(), 0.011704753153026104);
  EXPECT_DOUBLE_EQ(rng.next(), 0.06195825757458806);

  // One group ends near the origin.
  auto one = force_layout({"k"}, {4}, {}, 400);
  EXPECT_NEAR(one[0].x, 0, 0.6);
  EXPECT_NEAR(one[0].y, 0, 0.6);

  // Two groups of one cluster keep their circles and the gap of 26 apart; the run is repeatable.
  auto two = force_layout({"k", "k"}, {1, 100}, {}, 400);
  EXPECT_GE(std::hypot(two[0].x - two[1].x, two[0].y - two[1].y), 7.4 + 29 + 26 - 1e-9);
  // Heavy links pull a package's groups onto each other; the overlap removal still keeps every
  // pair of circles clear by the gap.
  std::vector<GroupLink> tight;
  for (Index i = 0; i < 6; ++i)
    for (Index j = i + 1; j < 6; ++j) tight.push_back({i, j, 900});
  auto packed = force_layout({"k", "k", "k", "k", "k", "k"}, {100, 100, 100, 100, 100, 100}, tight, 400);
  for (std::size_t i = 0; i < packed.size(); ++i)
    for (std::size_t j = i + 1; j < packed.size(); ++j)
      EXPECT_GE(std::hypot(packed[i].x - packed[j].x, packed[i].y - packed[j].y), 29 + 29 + 26 - 0.5) << i << " " << j;
  auto again = force_layout({"k", "k"}, {1, 100}, {}, 400);
  EXPECT_EQ(two[0].x, again[0].x);
  EXPECT_EQ(two[1].y, again[1].y);

  // Groups of two clusters repel harder than those of one: alone in their clusters, two groups
  // settle where that push (K / d) meets the pull to the origin (0.03 d / 2), d = sqrt(K / 0.015).
  auto apart = force_layout({"a", "b"}, {1, 1}, {}, 400);
  EXPECT_NEAR(std::hypot(apart[0].x - apart[1].x, apart[0].y - apart[1].y), std::sqrt(2116 * 1.2 / 0.015), 2);

  // Four clusters settle in their 2 by 2 cells.
  auto four = force_layout({"a", "b", "c", "d"}, {1, 1, 1, 1}, {}, 400);
  EXPECT_LT(four[0].x, 0);
  EXPECT_LT(four[0].y, 0);
  EXPECT_GT(four[3].x, 0);
  EXPECT_GT(four[3].y, 0);
}

TEST(CodebaseDependencies, LabelsClustersAndBounds) {
  // At the root, a package held by one group shows its key's last part.
  auto m = model_of(files_of({"src/state/a.ts", "src/views/b.ts"}));
  auto deps = dependency_layout(m, "", {});
  ASSERT_EQ(deps.groups.size(), 1u);  // the chain src is one group
  auto six = model_of(files_of({"src/state/a", "src/state/b", "src/state/c", "src/views/d", "src/views/e", "src/views/f"}));
  auto d6 = dependency_layout(six, "", {});
  ASSERT_EQ(d6.groups.size(), 2u);
  EXPECT_EQ(d6.labels, (std::vector<std::string>{"state", "views"}));
  EXPECT_TRUE(d6.clusters.empty());

  // Under a focus, labels are relative and lose "src/"; a shared key makes a ringed cluster.
  auto app = model_of(files_of({"app/src/views/v.ts", "app/lib/l.ts", "app/src/main.ts", "app/src/views/w.ts",
                                "app/src/views/x.ts", "app/src/views/y.ts", "app/src/other.ts"}));
  auto da = dependency_layout(app, "app", {});
  std::vector<std::string> labels = da.labels;
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"lib", "src (files)", "views"}));
  ASSERT_EQ(da.clusters.size(), 1u);
  EXPECT_EQ(da.clusters[0].key, "app");
  for (std::size_t i = 0; i < da.nodes.size(); ++i) {
    const auto& n = da.nodes[i];
    if (da.labels[i] != "lib") {  // the ring holds the two groups of the package app
      EXPECT_LE(std::hypot(n.x - da.clusters[0].x, n.y - da.clusters[0].y) + n.radius + 18, da.clusters[0].radius + 1e-9);
    }
    EXPECT_LE(da.bounds.y, n.y - n.radius);
    EXPECT_GE(da.bounds.y + da.bounds.height, n.y + n.radius + 18 - 1e-9);
  }
  EXPECT_LE(da.bounds.y, da.clusters[0].y - da.clusters[0].radius - 18 + 1e-9);

  EXPECT_EQ(dependency_layout(model_of({}), "", {}).bounds, (Rect{0, 0, 1, 1}));
}

TEST(CodebaseDependencies, LabelsOfHigherPriorityWinOverlaps) {
  std::vector<NodeCircle> circles{{0, 0, 10}, {5, 0, 10}, {200, 0, 10}};
  EXPECT_EQ(place_labels(circles, {40, 40, 40}, {1, 2, 1}, 1, 14), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(place_labels(circles, {40, 40, 40}, {1, 1, 1}, 1, 14), (std::vector<bool>{true, false, true}));
  // Boxes that only touch do not overlap.
  EXPECT_EQ(place_labels({{0, 0, 10}, {44, 0, 10}}, {40, 40}, {1, 1}, 1, 14), (std::vector<bool>{true, true}));
}

TEST(CodebaseTreemap, FramesHeadersAndSquarifiedRows) {
  // Two files of 10 and 0 lines in 100 by 11: a column of about 90.9 and the rest.
  auto files = files_of({"big.rs", "small.rs"});
  files[1].lines = 0;
  auto root = build_tree(files);
  std::vector<TreemapTile> tiles;
  treemap(root, {0, 0, 100, 11}, 0, std::nullopt, files, tiles);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_FALSE(tiles[0].header);
  EXPECT_EQ(tiles[1].name, "big.rs");
  EXPECT_NEAR(tiles[1].width, 1000.0 / 11, 1e-9);
  EXPECT_EQ(tiles[1].height, 11);
  EXPECT_NEAR(tiles[2].x, 1000.0 / 11, 1e-9);
  EXPECT_NEAR(tiles[2].width, 100.0 / 11, 1e-9);
  EXPECT_EQ(tiles[2].parent, 0u);
  EXPECT_EQ(tiles[2].depth, 1u);

  // Equal values sort by name.
  auto ab = files_of({"b.rs", "a.rs"});
  std::vector<TreemapTile> t2;
  treemap(build_tree(ab), {0, 0, 50, 50}, 0, std::nullopt, ab, t2);
  EXPECT_EQ(t2[1].name, "a.rs");

  // A folder at depth 1: 41 × 31 has a header (content 37 × 11), 40 × 31 and 41 × 30 have none
  // (38 × 29, 39 × 28); 5 × 4 is not opened. The focus folder itself (depth 0) never has one.
  auto one = files_of({"d/only.rs"});
  auto tree = build_tree(one);
  struct Case {
    double w, h;
    bool header;
    double cw, ch;
  };
  for (const Case& c : {Case{41, 31, true, 37, 11}, Case{40, 31, false, 38, 29}, Case{41, 30, false, 39, 28}, Case{6, 4, false, 4, 2}}) {
    std::vector<TreemapTile> t;
    treemap(tree.children[0], {0, 0, c.w, c.h}, 1, std::nullopt, one, t);
    ASSERT_EQ(t.size(), 2u) << c.w;
    EXPECT_EQ(t[0].header, c.header);
    EXPECT_NEAR(t[1].width, c.cw, 1e-9);
    EXPECT_NEAR(t[1].height, c.ch, 1e-9);
  }
  std::vector<TreemapTile> tiny;
  treemap(tree.children[0], {0, 0, 5, 4}, 1, std::nullopt, one, tiny);
  EXPECT_EQ(tiny.size(), 1u);
  std::vector<TreemapTile> top;
  treemap(tree.children[0], {0, 0, 200, 200}, 0, std::nullopt, one, top);
  ASSERT_FALSE(top.empty());
  EXPECT_FALSE(top[0].header);
}

}  // namespace
