// The dashboard page at another interface zoom: its header's status and buttons and the browser
// button grow or shrink with it while the page is open.
#include <map>

#include "../support/hub_page.h"
#include "views/app/zoom.h"
#include "views/dashboard/page.h"

namespace {

using views::pages::dashboard::DashboardPage;

// Gives the font size of the first glyph whose centre lies in the area, or nothing if there is
// none. Sprite bounds are divided by the scale factor to match the area's units: at a factor of 2,
// a sprite at x 100 and 20 wide is tested at 55.
std::optional<float> glyph_size(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  for (const auto& s : scene.monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    const gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / g->scale_factor),
                                    gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / g->scale_factor)};
    if (area.contains(c)) return g->font_size;
  }
  return std::nullopt;
}

class DashboardZoom : public test_support::HubPageTest {
 protected:
  void TearDown() override {
    app::apply_zoom(t.app(), 100);  // the zoom is process-wide
    HubPageTest::TearDown();
  }
};

TEST_F(DashboardZoom, TheHeaderAndTheBrowserButtonFollowTheZoom) {
  auto page = open_page<DashboardPage>([](gui::Window&, gui::App& cx) { return DashboardPage::make(cx, test_support::demo_client(), "db-velocity"); });
  // Waits for the record and for the browser button, since both must be there before anything is
  // measured.
  ASSERT_TRUE(settle_until([&] { return page.read(t.app()).dashboard.has_value() && shown("dashboard-open"); }));
  auto measure = [&] {
    // A fresh draw makes the bounds and the scene belong to the zoom just applied.
    w->draw();
    std::map<std::string, float> out;
    for (const char* id : {"dashboard-status", "dashboard-refresh", "dashboard-open"}) {
      const auto b = w->bounds_of(id);
      EXPECT_TRUE(b) << id;
      if (!b) continue;
      out[std::string(id) + " height"] = b->size.height.value;
      out[std::string(id) + " text"] = glyph_size(w->scene(), *b).value_or(-1);
    }
    return out;
  };
  const auto normal = measure();
  // Both zooms are compared with the sizes at 100, not with each other: a height of 30 must come
  // to about 45, then 15, give or take a pixel.
  for (std::uint32_t percent : {150u, 50u}) {
    SCOPED_TRACE(percent);
    app::apply_zoom(t.app(), percent);
    settle();
    const auto now = measure();
    for (const auto& [what, v] : normal) EXPECT_NEAR(now.at(what), v * static_cast<float>(percent) / 100, 1.0f) << what;
  }
}

}  // namespace
