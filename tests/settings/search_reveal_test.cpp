// A setting picked in the sidebar's settings search, as the user picks it: the root opens its page,
// which scrolls to the setting and lights it up for a moment.
#include "../app/root_fixture.h"
#include "../support/ui_fixture.h"
#include "views/settings/app_settings_page.h"
#include "views/settings/rows.h"
#include "views/settings/workspace_page.h"
#include "views/ui/common.h"

namespace {

class SearchReveal : public RootTest {
 protected:
  void TearDown() override {
    settings::highlight_row(std::nullopt, t_.app().now());
    RootTest::TearDown();
  }
  void draw() {
    settle();
    window_->draw();
  }
  // Types into the sidebar's settings search and clicks the hit `id`.
  void pick(const std::string& query, const std::string& id) {
    open_item(state::page::AppSettings{state::AppSettingsSection::General});
    draw();
    ASSERT_TRUE(sidebar().settings_search);
    sidebar().settings_search->read(t_.app()).focus(window_->window());
    draw();
    window_->simulate_keystrokes("ctrl-a");
    window_->simulate_input(query);
    draw();
    ASSERT_TRUE(window_->bounds_of(id)) << "no hit " << id;
    window_->simulate_click(id);
    draw();
    window_->draw();
  }
};

TEST_F(SearchReveal, AgentsAtOnceLightsUpTheCapacityCard) {
  open();
  pick("Agents at once", "settings-found-setting:agent-limit");
  ASSERT_EQ(location(), state::PageLocation(state::page::AppSettings{state::AppSettingsSection::Agents}));
  auto card = window_->bounds_of("limit-card");
  ASSERT_TRUE(card);
  EXPECT_TRUE(views_test::has_fill_in(window_->scene(), *card, ui::with_alpha(ui::pal().accent, settings::kHighlightStrength)));
  // The card is what the page scrolls to: its probe holds the card's bounds.
  std::optional<settings::Highlight> h = settings::row_highlight("Agents at once", true, t_.app().now());
  ASSERT_TRUE(h);
  EXPECT_FLOAT_EQ(h->cell->origin.y.value, card->origin.y.value);
  EXPECT_FLOAT_EQ(h->cell->size.height.value, card->size.height.value);
}

// The notifications page has two rows titled "Agent finished" (and two "Agent needs you"): the
// event switch and the alert sound. A hit on the alert sound lights the sound's row, not the event's.
TEST_F(SearchReveal, AnAlertSoundLightsItsOwnRowNotTheEventOfTheSameName) {
  open();
  t_.platform().windows.back()->resize({gui::px(1200), gui::px(2400)});  // every row on screen
  pick("sound done turn", "settings-found-setting:sound-finished");
  ASSERT_EQ(location(), state::PageLocation(state::page::AppSettings{state::AppSettingsSection::Notifications}));
  for (int i = 0; i < 2; ++i) draw();
  const gui::Hsla lit = ui::with_alpha(ui::pal().accent, settings::kHighlightStrength);
  // Whether the row holding the switch is tinted: a tint no taller than a row around the switch.
  auto row_lit = [&](const char* id) {
    auto b = window_->bounds_of(id);
    EXPECT_TRUE(b) << id;
    if (!b) return false;
    const gui::Bounds<gui::Pixels> band{{gui::px(0), gui::px(b->origin.y.value - 50)}, {gui::px(1200), gui::px(b->size.height.value + 100)}};
    return views_test::has_fill_in(window_->scene(), band, lit);
  };
  EXPECT_TRUE(row_lit("finished-on"));
  EXPECT_FALSE(row_lit("notify-finished"));
}

// The row lands in the middle of the page's scrolling column, or as near as the column's range
// lets it.
TEST_F(SearchReveal, APickedSettingIsScrolledToTheMiddleOfItsColumn) {
  const struct {
    const char* query;
    const char* hit;
    const char* row;
    state::PageLocation page;
  } cases[] = {
      {"delete", "settings-found-setting:workspace-delete", "Delete workspace", state::page::Settings{"w-demo"}},
      {"quiet", "settings-found-setting:quiet-hours", "Quiet hours",
       state::page::AppSettings{state::AppSettingsSection::Notifications}},
  };
  open();
  // Short enough that both rows start below the fold.
  t_.platform().windows.back()->resize({gui::px(1200), gui::px(420)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    pick(c.query, c.hit);
    ASSERT_EQ(location(), c.page);
    for (int i = 0; i < 3; ++i) draw();
    gui::ScrollHandle scroll = root().page.as<app::main_page::Settings>()
                                   ? root().page.as<app::main_page::Settings>()->view.read(t_.app()).scroll
                                   : root().page.as<app::main_page::AppSettings>()->view.read(t_.app()).scroll;
    std::optional<settings::Highlight> h = settings::row_highlight(c.row, true, t_.app().now());
    ASSERT_TRUE(h) << "the row is revealed";
    const gui::Bounds<gui::Pixels> view = scroll.bounds(), row = *h->cell;
    ASSERT_GT(row.size.height.value, 0);
    const float offset = scroll.offset().y.value, max = scroll.max_offset().height.value;
    EXPECT_GT(offset, 0) << "the page scrolled";
    const float row_mid = row.origin.y.value + row.size.height.value / 2, view_mid = view.origin.y.value + view.size.height.value / 2;
    if (offset < max) EXPECT_NEAR(row_mid, view_mid, 1);
    else EXPECT_GE(row_mid, view_mid) << "clamped at the end of the column";
    // A scroll by the user afterwards is left alone.
    window_->simulate_scroll("settings-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-40)));
    const float by_hand = scroll.offset().y.value;
    for (int i = 0; i < 3; ++i) draw();
    EXPECT_FLOAT_EQ(scroll.offset().y.value, by_hand);
  }
}

}  // namespace
