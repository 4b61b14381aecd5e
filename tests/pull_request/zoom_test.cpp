// The pull request page follows the interface zoom while it is open: the file tree, the toolbar,
// the tabs, the tree's rows and the diff's file headers, and the text in them.
#include <map>

#include "fixture.h"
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

}  // namespace
}  // namespace pr_test
