// The context toggle in the main card's corner: when it is drawn, what its tooltip says, and what a
// click on it does on a page with context and on one without.
#include "../support/scene_text.h"
#include "kit/theme.h"
#include "root_fixture.h"
#include "theme/setting.h"

namespace {

using namespace state::page;

class ContextToggle : public RootTest {
 protected:
  void open_with(const std::string& layout) {
    write_text(dir_ / "layout.json", layout);
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  }
  // The tooltip resting on the toggle, as the window paints it.
  bool tooltip_reads(const std::string& text) {
    window_->simulate_mouse_move({gui::px(5), gui::px(890)});
    t_.advance_clock(std::chrono::seconds(1));
    window_->draw();
    window_->simulate_hover("context-toggle");
    t_.advance_clock(std::chrono::seconds(2));
    t_.run_until_parked();
    window_->draw();
    return scene_text(*window_).find(no_spaces(text)) != std::string::npos;
  }
  bool open_in_layout() { return read_text(dir_ / "layout.json").find("\"context_open\": true") != std::string::npos; }
};

TEST_F(ContextToggle, ItsTooltipFollowsThePanelAndAPageWithoutContextTakesNoClick) {
  open_with(R"({"context_open": false})");
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("context-toggle")) << "home with the panel closed has no toggle";

  open_item(Issue{"i-1"});
  ASSERT_TRUE(wait_shown("context-toggle"));
  EXPECT_TRUE(tooltip_reads("Show context"));
  EXPECT_FALSE(window_->bounds_of("context-column"));
  window_->simulate_click("context-toggle");
  settle();
  ASSERT_TRUE(wait_shown("context-column"));
  EXPECT_TRUE(tooltip_reads("Hide context"));
  settle();
  EXPECT_TRUE(open_in_layout());

  // Home has nothing for the panel: the toggle stays, says so, and a click changes nothing.
  open_item(Home{});
  ASSERT_TRUE(wait_shown("context-toggle"));
  EXPECT_FALSE(window_->bounds_of("context-column"));
  EXPECT_TRUE(tooltip_reads("No context here"));
  window_->simulate_click("context-toggle");
  settle();
  EXPECT_TRUE(open_in_layout());
  open_item(Issue{"i-1"});
  EXPECT_TRUE(wait_shown("context-column")) << "the panel comes back with the page's content";
}

// A window too narrow for the panel beside the page: the toggle does not offer to hide a panel
// that is not drawn, nor toggles it unseen; a wider window brings the panel back.
TEST_F(ContextToggle, AWindowWithNoRoomForThePanelSaysSo) {
  open_with(R"({"context_open": true})");
  window_->window().platform_window().resize({gui::px(760), gui::px(800)});
  open_item(Issue{"i-1"});
  ASSERT_TRUE(wait_shown("context-toggle"));
  EXPECT_FALSE(window_->bounds_of("context-column"));
  EXPECT_TRUE(tooltip_reads("No room for context here"));
  EXPECT_FALSE(tooltip_reads("Hide context"));
  window_->simulate_click("context-toggle");
  settle();
  window_->window().platform_window().resize({gui::px(1280), gui::px(800)});
  EXPECT_TRUE(wait_shown("context-column"));
}

// The toggles' tooltips are the framework's plain ones: in the light theme they are drawn as the
// kit's own tooltips are, not as the dark box they are without a theme.
TEST_F(ContextToggle, ATogglesTooltipTakesTheLightTheme) {
  theme::ThemeSetting light;
  light.mode.kind = theme::ThemeMode::Kind::Light;
  theme::apply(light, false, t_.app());
  open_with("{}");
  ASSERT_TRUE(wait_shown("sidebar-toggle"));
  window_->simulate_hover("sidebar-toggle");
  t_.advance_clock(std::chrono::seconds(2));
  t_.run_until_parked();
  window_->draw();
  const auto tip = window_->bounds_of("tooltip");
  ASSERT_TRUE(tip);
  const float s = window_->window().scale_factor();
  std::optional<gui::Rgba> fill;
  for (const auto& q : window_->scene().quads())
    if (std::abs(q.bounds.origin.x / s - tip->origin.x.value) < 1 && std::abs(q.bounds.origin.y / s - tip->origin.y.value) < 1 &&
        std::abs(q.bounds.size.width / s - tip->size.width.value) < 1)
      fill = q.background.solid;
  const kit::Theme& kit_theme = kit::theme(t_.app());
  EXPECT_EQ(kit_theme.mode, kit::ThemeMode::Light);
  ASSERT_TRUE(fill);
  EXPECT_EQ(*fill, kit_theme.popover.to_rgba());
  EXPECT_EQ(scene_text(*window_, "tooltip"), no_spaces("Hide sidebar"));
  theme::apply(theme::ThemeSetting{{theme::ThemeMode::Kind::Dark, 0}, {}, {}}, true, t_.app());  // process-wide
}

}  // namespace
