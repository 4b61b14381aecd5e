// The pull request page follows the interface zoom while it is open: the file tree, the toolbar,
// the tabs, the tree's rows and the diff's file headers, and the text in them.
#include <map>
#include <set>

#include "fixture.h"
#include "../support/ui_fixture.h"
#include "views/app/zoom.h"

namespace pr_test {
namespace {

class PrZoomTest : public PageTest {
 protected:
  void TearDown() override {
    app::apply_zoom(t.app(), 100);  // the zoom is process-wide
    PageTest::TearDown();
  }
  float glyph_height(const std::string& id) {
    w->draw();
    const auto area = w->bounds_of(id);
    EXPECT_TRUE(area) << id;
    if (!area) return 0;
    const float scale = w->window().scale_factor();
    float tallest = 0;
    for (const auto& s : w->scene().monochrome_sprites()) {
      if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
      const gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                           gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (area->contains(centre)) tallest = std::max(tallest, s.bounds.size.height / scale);
    }
    return tallest;
  }
  std::map<std::string, float> measure() {
    std::map<std::string, float> m;
    auto size = [&](const std::string& id) {
      w->draw();
      auto b = w->bounds_of(id);
      EXPECT_TRUE(b) << id;
      return b.value_or(gui::Bounds<gui::Pixels>{}).size;
    };
    m["tree width"] = size("pr-file-tree").width.value;
    m["toolbar height"] = size("pr-diff-toolbar").height.value;
    m["tree row height"] = size("pr-folder-docs").height.value;
    m["file header height"] = size("pr-header-public/login-hero.png").height.value;
    m["title text"] = glyph_height("pr-title");
    m["toolbar text"] = glyph_height("pr-diff-toolbar");
    m["tree row text"] = glyph_height("pr-folder-docs");
    return m;
  }
};

TEST_F(PrZoomTest, TheFilesTabGrowsWithTheZoomWhileOpen) {
  open();
  const auto normal = measure();
  EXPECT_FLOAT_EQ(normal.at("tree width"), 264);
  for (std::uint32_t zoom : {150u, 50u}) {
    app::apply_zoom(t.app(), zoom);
    settle();
    const float z = static_cast<float>(zoom) / 100;
    const auto zoomed = measure();
    for (const auto& [what, value] : normal) {
      EXPECT_GT(value, 0.f) << what << " at 100 %";
      const float slack = what.ends_with("text") ? 1.f : 0.01f;
      EXPECT_NEAR(zoomed.at(what), value * z, slack) << what << " at " << zoom << " %";
    }
  }
}

// In a narrow pane at 150 % the toolbar's texts stay on one line: the sums keep their width and
// the count gives way with an ellipsis.
TEST_F(PrZoomTest, TheToolbarsCountsStayOnOneLineInANarrowPane) {
  open();
  t.platform().windows.back()->resize({gui::px(860), gui::px(800)});
  std::map<std::string, gui::Size<gui::Pixels>> normal;
  const char* ids[] = {"pr-viewed-count", "pr-diff-additions", "pr-diff-deletions"};
  for (std::uint32_t zoom : {100u, 150u}) {
    app::apply_zoom(t.app(), zoom);
    settle();
    for (const char* id : ids) {
      ASSERT_TRUE(w->bounds_of(id)) << id;
      const auto size = w->bounds_of(id)->size;
      if (zoom == 100) {
        normal[id] = size;
        continue;
      }
      EXPECT_NEAR(size.height.value, normal[id].height.value * 1.5f, 0.5f) << id << ": one line";
      if (std::string(id) != "pr-viewed-count") {
        EXPECT_NEAR(size.width.value, normal[id].width.value * 1.5f, 0.5f) << id;
      }
    }
  }
  EXPECT_LT(w->bounds_of("pr-viewed-count")->size.width.value, normal["pr-viewed-count"].width.value * 1.5f) << "the pane is narrow";
}

// Where even the sums do not fit, they are cut at the toolbar's controls, never drawn under them.
TEST_F(PrZoomTest, TheSumsAreNeverDrawnUnderTheLayoutControl) {
  open();
  for (auto [width, zoom] : {std::pair{700.f, 150u}, std::pair{480.f, 100u}}) {
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    app::apply_zoom(t.app(), zoom);
    settle();
    ASSERT_TRUE(w->bounds_of("pr-layout"));
    const std::string over = views_test::text_in(w->scene(), *w->bounds_of("pr-layout"));
    EXPECT_EQ(over.find_first_of("0123456789+"), std::string::npos) << over << ": " << width << " px at " << zoom << " %";
    EXPECT_NE(over.find("Split"), std::string::npos) << over;
  }
}

// Short of room the title wraps between its words, the request's number following the last one;
// no word is cut while the line can hold it.
TEST_F(PrZoomTest, TheTitleWrapsBetweenItsWordsInANarrowWindow) {
  open();
  app::apply_zoom(t.app(), 150);
  for (float width : {420.f, 200.f}) {
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    settle();
    std::vector<std::string> lines;
    std::string text = scene_text(*w, "pr-title");
    for (std::size_t at = 0; at <= text.size();) {
      std::size_t end = std::min(text.find('\n', at), text.size());
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().ends_with("#42")) << "the number follows the last word: " << text << " at " << width << " px";
    std::string joined;
    for (const std::string& line : lines) joined += line;
    EXPECT_EQ(joined, no_spaces("Fix the login redirect #42"));
    for (const char* word : {"Fix", "the", "login", "redirect"}) {
      bool whole = false;
      for (const std::string& line : lines) whole |= line.find(word) != std::string::npos;
      EXPECT_TRUE(whole) << word << " is cut: " << text << " at " << width << " px";
    }
  }
}

// In a narrow window the commits keep their titles: a card's counts and then its sha give way,
// each drawn whole or not at all, and the summary's sums stay whole on their line.
TEST_F(PrZoomTest, ANarrowCommitListKeepsItsTitles) {
  const std::string first = "pr-commit-4c1d9e0a8b7f6e5d4c3b2a19087f6e5d4c3b2a10";
  for (const auto& [width, zoom] : {std::pair{300.f, 100u}, std::pair{420.f, 150u}, std::pair{1200.f, 100u}}) {
    SCOPED_TRACE(testing::Message() << width << " px at " << zoom << " %");
    app::apply_zoom(t.app(), zoom);
    open();
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    click("pr-tab-commits");
    ASSERT_TRUE(shown(first));
    EXPECT_TRUE(has_text(first, "Follow")) << text(first);
    EXPECT_TRUE(has_text(first, "demo")) << "the author line";
    const auto card = *w->bounds_of(first);
    const float s = w->window().scale_factor();
    for (const auto& g : w->scene().monochrome_sprites()) {
      const auto& b = g.bounds;
      if (b.origin.y + b.size.height <= card.top().value * s || b.origin.y >= card.bottom().value * s) continue;
      const auto& m = g.content_mask.bounds;
      const bool outside = b.origin.x >= m.origin.x + m.size.width || b.origin.x + b.size.width <= m.origin.x;
      const bool inside = b.origin.x >= m.origin.x - 0.5f && b.origin.x + b.size.width <= m.origin.x + m.size.width + 0.5f;
      EXPECT_TRUE(outside || inside) << "a glyph at x " << b.origin.x << " cut by a clip";
      if (!outside) {
        EXPECT_LE(b.origin.x + b.size.width, card.right().value * s + 0.5f) << "drawn past the card's edge";
      }
    }
    if (width >= 1200) {
      EXPECT_TRUE(has_text(first, "3 files")) << "with room, every fact shows";
      EXPECT_TRUE(has_text(first, "4c1d9e0"));
      const auto bar = w->bounds_of("pr-commit-bar-4c1d9e0a8b7f6e5d4c3b2a19087f6e5d4c3b2a10");
      const auto chip = w->bounds_of("pr-commit-sha-4c1d9e0a8b7f6e5d4c3b2a19087f6e5d4c3b2a10");
      ASSERT_TRUE(bar && chip);
      EXPECT_NEAR(chip->left().value - bar->right().value, 6 + 56 + 12, 0.5f) << "the bar, the file count's box, the chip";
    }
    ASSERT_TRUE(shown("pr-commits-additions"));
    EXPECT_LT(w->bounds_of("pr-commits-additions")->size.height.value, 2 * 13 * zoom / 100.f) << "the sum on one line";
    view.reset();
    settle();
  }
}

// In a narrow page the checks indicator goes onto a line of its own at the strip's right end,
// whole and clickable, instead of running past the page's edge; the tabs stay whole too.
TEST_F(PrZoomTest, TheChecksIndicatorStaysWholeInANarrowPage) {
  open();
  const float one_line = w->bounds_of("pr-tabs")->size.height.value;
  for (const auto& [width, zoom] : {std::pair{1200.f, 100u}, std::pair{560.f, 150u}, std::pair{300.f, 100u}}) {
    SCOPED_TRACE(testing::Message() << width << " px at " << zoom << " %");
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    app::apply_zoom(t.app(), zoom);
    settle();
    ASSERT_TRUE(shown("pr-checks-indicator"));
    const auto strip = *w->bounds_of("pr-tabs");
    const auto indicator = *w->bounds_of("pr-checks-indicator");
    const auto commits = *w->bounds_of("pr-tab-commits");
    EXPECT_LE(indicator.right().value, std::min(width, strip.right().value) + 0.5f);
    EXPECT_LE(commits.right().value, width + 0.5f);
    EXPECT_TRUE(has_text("pr-checks-indicator", "3")) << "its counts are drawn: " << text("pr-checks-indicator");
    EXPECT_NEAR(strip.right().value - indicator.right().value, 8 * zoom / 100.f, 0.5f) << "at the strip's right end";
    if (width >= 1200) EXPECT_FLOAT_EQ(strip.size.height.value, one_line) << "with room, one line";
    else EXPECT_GE(indicator.top().value, commits.bottom().value) << "a line below the tabs";
  }
  click("pr-checks-indicator");
  EXPECT_EQ(page().tab, pull_request::Tab::Checks) << "the narrow page's indicator takes the click";
}

// In a narrow page the diff toolbar wraps: the layout switch and the view options stay whole and
// within the page instead of running past its edge.
TEST_F(PrZoomTest, TheDiffToolbarsControlsStayInANarrowPage) {
  open();
  ASSERT_TRUE(shown("pr-diff-toolbar"));
  const float one_line = w->bounds_of("pr-diff-toolbar")->size.height.value;
  for (const auto& [width, zoom] : {std::pair{1200.f, 100u}, std::pair{560.f, 150u}, std::pair{300.f, 100u}}) {
    SCOPED_TRACE(testing::Message() << width << " px at " << zoom << " %");
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    app::apply_zoom(t.app(), zoom);
    settle();
    const auto bar = *w->bounds_of("pr-diff-toolbar");
    for (const char* id : {"pr-layout", "pr-view-options"}) {
      ASSERT_TRUE(shown(id)) << id;
      const auto b = *w->bounds_of(id);
      EXPECT_LE(b.right().value, std::min(width, bar.right().value) + 0.5f) << id;
      EXPECT_GE(b.left().value, bar.left().value - 0.5f) << id;
    }
    if (width >= 1200) {
      EXPECT_FLOAT_EQ(bar.size.height.value, one_line) << "with room, one line";
    }
  }
  click("pr-view-options");
  EXPECT_TRUE(page().view_options_menu) << "the narrow page's options button takes the click";
}

// In a narrow diff pane a file header's "Viewed" pill stays inside the header, its check whole,
// the sums and then its word giving way; it still marks the file viewed.
TEST_F(PrZoomTest, TheViewedPillStaysInANarrowFileHeader) {
  open();
  const std::string header = "pr-header-src/auth/login.ts", pill = "pr-header-viewed-src/auth/login.ts";
  for (const auto& [width, zoom] : {std::pair{300.f, 100u}, std::pair{260.f, 100u}, std::pair{560.f, 150u}}) {
    SCOPED_TRACE(testing::Message() << width << " px at " << zoom << " %");
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    app::apply_zoom(t.app(), zoom);
    settle();
    ASSERT_TRUE(shown(header) && shown(pill));
    const auto h = *w->bounds_of(header), b = *w->bounds_of(pill);
    EXPECT_LE(b.right().value, h.right().value + 0.5f);
    EXPECT_GE(b.left().value, h.left().value - 0.5f);
    EXPECT_GE(b.size.width.value, 32.f * static_cast<float>(zoom) / 100 - 0.5f) << "the check is whole";
  }
  app::apply_zoom(t.app(), 100);
  t.platform().windows.back()->resize({gui::px(300), gui::px(800)});
  settle();
  click(pill);
  ASSERT_EQ(requests("PUT").size(), 1u);
  EXPECT_EQ(json::parse(requests("PUT")[0].body).value(), json::parse(R"({"path":"src/auth/login.ts","viewed":true})").value());
}

// In a narrow page the file tree's filter chips wrap, each whole and inside the tree.
TEST_F(PrZoomTest, TheFilterChipsWrapInANarrowTree) {
  open();
  ASSERT_TRUE(shown("pr-filter-Commented"));
  const float chip = w->bounds_of("pr-filter-Commented")->size.width.value;
  t.platform().windows.back()->resize({gui::px(300), gui::px(800)});
  settle();
  const auto tree = *w->bounds_of("pr-file-tree");
  for (const char* id : {"pr-filter-All", "pr-filter-Unviewed", "pr-filter-Commented"}) {
    ASSERT_TRUE(shown(id)) << id;
    EXPECT_LE(w->bounds_of(id)->right().value, tree.right().value + 0.5f) << id;
  }
  EXPECT_FLOAT_EQ(w->bounds_of("pr-filter-Commented")->size.width.value, chip) << "whole";
  click("pr-filter-Commented");
  EXPECT_EQ(page().file_filter, pull_request::FileFilter::Commented);
}

// The loading skeleton's blocks are scaled once: at 150 % an 8 px gutter block stands 12 px high,
// as high as the code bar beside it.
TEST_F(PrZoomTest, TheLoadingSkeletonsBlocksAreScaledOnce) {
  app::apply_zoom(t.app(), 150);
  open("s-web", 42, false);
  ASSERT_TRUE(shown("pr-files-skeleton"));
  const auto area = *w->bounds_of("pr-files-skeleton");
  // The small square blocks (no wider than a 16 px block): the tree rows' 14 px icons, the diff's
  // 8 px gutter numbers and the file header's 8 px status; not the 1 px line between split halves.
  std::set<float> heights;
  for (const auto& q : w->scene().quads()) {
    if (q.bounds.size.height <= 0 || q.background.is_transparent() || !views_test::same_color(q.background.solid, theme::palette().control)) continue;
    const float cx = q.bounds.origin.x + q.bounds.size.width / 2, cy = q.bounds.origin.y + q.bounds.size.height / 2;
    if (area.contains({gui::px(cx), gui::px(cy)}) && q.bounds.size.width > 1 && q.bounds.size.width <= 16 * 1.5f + 0.5f) heights.insert(q.bounds.size.height);
  }
  EXPECT_EQ(heights, (std::set<float>{8 * 1.5f, 14 * 1.5f}));
}

}  // namespace
}  // namespace pr_test
