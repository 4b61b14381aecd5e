// A setting picked in the sidebar's settings search, as the user picks it: the root opens its page,
// which scrolls to the setting and lights it up for a moment.
#include "../app/root_fixture.h"
#include "../support/ui_fixture.h"
#include "views/settings/rows.h"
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

}  // namespace
