// Fold state: the toggle, the saved form, the legacy group keys and row images.
#include <gtest/gtest.h>

#include "json/json.h"
#include "tree_support.h"
#include "views/sidebar/tree_folds.h"

using namespace sidebar;
using namespace tree_test;

namespace {

// Checks pure key mapping and JSON text first, then fold behaviour on a live Sidebar. The fixture
// tests call start() before with_sidebar, and change or read the sidebar's folded set, tab_pins
// and pictures inside that callback. Restoring and then taking a snapshot covers the round trip
// between saved and live state.
TEST(FoldKeys, LegacyProjectKeysBecomeGroupKeys) {
  // Only the exact prefix "project." is rewritten, even with nothing after it; "projects.g1" and a
  // bare "project" lack it and pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"project.g1", "group.g1"}, {"project.", "group."}, {"projects.g1", "projects.g1"},
      {"project", "project"},     {"space.s1", "space.s1"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(group_id_from_project(in), out) << in;
}

TEST(FoldKeys, SnapshotWithoutPinsWritesNoPinsAndReadsBackEmpty) {
  FoldState state;
  state.collapsed = {"group.a", "space.b"};
  std::string text = json::to_text(state);
  EXPECT_NE(text.find(R"("collapsed":["group.a","space.b"])"), std::string::npos) << text;
  EXPECT_EQ(text.find("tab_pins"), std::string::npos) << text;
  // Keys absent from the saved text must read as empty collections, not fail the parse.
  auto back = json::from_text<FoldState>(R"({"collapsed":["space.b"]})");
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->tab_pins.empty());
  EXPECT_TRUE(back->open_folders.empty());
}

class TreeFolds : public TreeTest {};

TEST_F(TreeFolds, ToggleFlipsTheKeyDropsItsPinsAndReportsEachChange) {
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.tab_pins["space.b"] = {TabPin{"b", "t1"}};
    s.tab_pins["space.c"] = {TabPin{"c", "t2"}};
    fold_row(s, "space.b", cx);
    EXPECT_TRUE(s.folded.count("space.b"));
    EXPECT_FALSE(s.tab_pins.count("space.b"));
    fold_row(s, "space.b", cx);
    EXPECT_FALSE(s.folded.count("space.b"));
    // Folding a third key must leave the pins of space.c, which is never toggled, in place.
    fold_row(s, "space.a", cx);
    EXPECT_TRUE(s.tab_pins.count("space.c"));
  });
  t.run_until_parked();
  std::size_t folds = 0;
  // Unfolding reports too: fold b, unfold b, fold a gives three events.
  for (const auto& e : events) folds += std::holds_alternative<FoldsChanged>(e);
  EXPECT_EQ(folds, 3u);
}

TEST_F(TreeFolds, RestoreMapsLegacyKeysAndSnapshotSortsBothSets) {
  start();
  FoldState stored;
  // Both lists are stored out of order, so the snapshot has to sort them; the legacy key becomes
  // "group.g-product" and lands before "space.z".
  stored.collapsed = {"space.z", "project.g-product"};
  stored.open_folders = {"tab.t2", "tab.t1"};
  stored.tab_pins["group.g-product"] = {TabPin{"s-web", "t-web-2"}};
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    restore_folds(s, stored, cx);
    EXPECT_TRUE(is_folded(s, "group.g-product"));
    FoldState snap = fold_snapshot(s);
    EXPECT_EQ(snap.collapsed, (std::vector<std::string>{"group.g-product", "space.z"}));
    EXPECT_EQ(snap.open_folders, (std::vector<std::string>{"tab.t1", "tab.t2"}));
    EXPECT_EQ(snap.tab_pins, stored.tab_pins);
    // Restoring nothing clears the earlier folds and pins instead of keeping them.
    restore_folds(s, std::nullopt, cx);
    EXPECT_EQ(fold_snapshot(s), FoldState{});
  });
}

TEST_F(TreeFolds, RowImageFallsBackToTheNearestSpaceAbove) {
  start();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // s-web-fix is a child of s-web in the demo listing.
    EXPECT_EQ(row_image(s, "s-web-fix"), nullptr);
    s.pictures["s-web"] = Picture{"ref", api::Image{"image/png", "png"}};
    const api::Image* image = row_image(s, "s-web-fix");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bytes, "png");
    // A space's own picture wins over the one inherited from its parent.
    s.pictures["s-web-fix"] = Picture{"own", api::Image{"image/png", "own"}};
    EXPECT_EQ(row_image(s, "s-web-fix")->bytes, "own");
  });
}

}  // namespace
