// The settings page's own pixel sizes follow the interface zoom: the theme cards' miniatures and
// the shortcuts search field, also when the zoom changes while the page is open.
#include <algorithm>

#include "app_settings_fixture.h"
#include "views/app/zoom.h"

namespace views_app_settings_test {
namespace {

using S = state::AppSettingsSection;

class ZoomedSettings : public PageTest {
 protected:
  void TearDown() override {
    PageTest::TearDown();
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
  // The heights of the painted boxes inside element `id`, smallest first.
  std::vector<float> box_heights_in(std::string_view id) {
    std::vector<float> out;
    auto area = w->bounds_of(id);
    if (!area) return out;
    const float scale = w->window().scale_factor();
    for (const auto& q : w->scene().quads()) {
      gui::Point<gui::Pixels> c{gui::px((q.bounds.origin.x + q.bounds.size.width / 2) / scale),
                                gui::px((q.bounds.origin.y + q.bounds.size.height / 2) / scale)};
      if (area->contains(c)) out.push_back(q.bounds.size.height / scale);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ZoomedSettings, ThemeMiniaturesAndTheShortcutsSearchFollowTheZoom) {
  struct Case {
    S section;
    std::string id;
  };
  const std::vector<Case> cases = {
      {S::Appearance, "theme-card-dark"},
      {S::Appearance, "theme-card-system"},
      {S::Shortcuts, "shortcuts-search"},
  };
  open(S::General);
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    show(c.section);
    const auto at_100 = box_heights_in(c.id);
    app::apply_zoom(t.app(), 150);
    settle(4);
    const auto at_150 = box_heights_in(c.id);
    app::apply_zoom(t.app(), 100);
    settle(4);
    ASSERT_FALSE(at_100.empty());
    ASSERT_EQ(at_150.size(), at_100.size());
    // Every box of the card, down to the miniature's 4 px bars and 3 px dot, is half as high again;
    // the 1 px borders a box spans stay 1 px.
    for (std::size_t i = 0; i < at_100.size(); ++i) EXPECT_NEAR(at_150[i], at_100[i] * 1.5f, 1.01f) << "box " << i;
  }
}

}  // namespace
}  // namespace views_app_settings_test
