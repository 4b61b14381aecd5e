// The checks pane follows the interface zoom while it is open: the tree beside the run page, the
// headers, the log search box and the text in them.
#include <gtest/gtest.h>

#include <map>

#include "../remote/hub_process.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/checks/checks_pane.h"

namespace {

// One hub process serves the whole run and is left undeleted at exit; SetUp resets it instead.
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

class ChecksZoomTest : public ::testing::Test {
 protected:
  gui::TestApp t;
  std::optional<gui::Entity<pull_checks::ChecksPane>> pane;
  std::optional<gui::TestWindow> w;

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    pane = pull_checks::ChecksPane::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), "s-web", 39);
    auto root = kit::Root::make(t.app(), gui::AnyView(*pane));
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1400), gui::px(700)}};
    w.emplace(t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options));
    settle();
  }
  void TearDown() override {
    app::apply_zoom(t.app(), 100);  // the zoom is process-wide
    pane.reset();
    // Pane and window are released before the last run, so work that their release queues is still
    // carried out.
    w.reset();
    t.run_until_parked();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  // A missing element is recorded as a failure and measured as zero, so the remaining sizes are
  // still reported.
  gui::Bounds<gui::Pixels> bounds(const std::string& id) {
    auto b = w->bounds_of(id);
    EXPECT_TRUE(b) << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
  // Height of the tallest glyph whose centre lies inside the element, or 0 when there is none.
  // Sprites are placed in device pixels and bounds in logical ones, hence the division: at scale
  // 2, a sprite at x 100 and 20 wide has its centre at 55.
  float glyph_height(const std::string& id) {
    const auto area = bounds(id);
    const float scale = w->window().scale_factor();
    float tallest = 0;
    for (const auto& s : w->scene().monochrome_sprites()) {
      // Sprites that are not glyphs, such as icons, would distort the text height.
      if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
      const gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                           gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (area.contains(centre)) tallest = std::max(tallest, s.bounds.size.height / scale);
    }
    return tallest;
  }
  std::map<std::string, float> measure() {
    w->draw();
    std::map<std::string, float> m;
    m["tree width"] = bounds("pr-checks-tree-header").size.width.value + 1;  // beside the tree's hairline
    m["tree header height"] = bounds("pr-checks-tree-header").size.height.value;
    m["run header height"] = bounds("pr-checks-run-header").size.height.value;
    m["search width"] = bounds("pr-checks-search").size.width.value;
    m["search height"] = bounds("pr-checks-search").size.height.value;
    m["run row height"] = bounds("pr-checks-run-7101").size.height.value;
    m["tree header text"] = glyph_height("pr-checks-tree-header");
    m["run header text"] = glyph_height("pr-checks-run-header");
    m["log line text"] = glyph_height("pr-checks-line-9102-4-12");
    return m;
  }
};

TEST_F(ChecksZoomTest, ThePaneGrowsWithTheZoomWhileOpen) {
  // Without the run header the pane has not loaded, and measuring would say nothing about zoom.
  ASSERT_TRUE(w->bounds_of("pr-checks-run-header"));
  const auto normal = measure();
  EXPECT_FLOAT_EQ(normal.at("search width"), 220);
  // 50 follows 150 directly, with no return to 100 between, so sizes left over from the larger
  // zoom would show.
  for (std::uint32_t zoom : {150u, 50u}) {
    app::apply_zoom(t.app(), zoom);
    settle();
    const float z = static_cast<float>(zoom) / 100;
    const auto zoomed = measure();
    for (const auto& [what, value] : normal) {
      // A size of 0 would pass the comparison below at any zoom, so it is ruled out first.
      EXPECT_GT(value, 0.f) << what << " at 100 %";
      // Glyph heights come in whole device pixels and may be off by up to one; laid-out sizes have
      // to match closely, as 220 becoming 330 at 150 % and 110 at 50 %.
      const float slack = what.ends_with("text") ? 1.f : 0.01f;
      EXPECT_NEAR(zoomed.at(what), value * z, slack) << what << " at " << zoom << " %";
    }
  }
}

}  // namespace
