// The general search over the root view, on the demo hub: typing a space's name finds the space
// first and its conversations after it, by their place.
#include <gmock/gmock.h>

#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "views/app/actions.h"
#include "views/palette/palette.h"

namespace {

class SpaceRank : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    views::install_bindings(t_.app());
    palette::Palette::reset_last_query();
  }
  // The ids of the rows shown, in order.
  std::vector<std::string> row_ids() {
    const palette::Palette& p = root().palette->read(t_.app());
    std::vector<std::string> ids;
    for (const auto& r : p.rows()) ids.push_back(p.entries()[r.index].item.id);
    return ids;
  }
};

TEST_F(SpaceRank, TypingASpacesNameListsTheSpaceAboveItsConversations) {
  open();
  window_->draw();
  window_->simulate_keystrokes("ctrl-k");
  settle();
  window_->draw();
  ASSERT_TRUE(root().palette.has_value());
  window_->simulate_input("api");
  settle();
  window_->draw();

  std::vector<std::string> ids = row_ids();
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "space:s-api");
  // The first row reads the space and its branch (the page under the overlay paints there too).
  EXPECT_THAT(no_spaces(scene_text(*window_, "command-0")), ::testing::StartsWith("apimain"));
  // The space's conversations are still found, by their place, below it.
  const palette::Palette& p = root().palette->read(t_.app());
  std::size_t in_api = 0;
  for (std::size_t n = 1; n < p.rows().size(); ++n) {
    const auto* open = std::get_if<palette::target::OpenConversation>(&p.entries()[p.rows()[n].index].target);
    if (open && open->conversation.space_id == "s-api") ++in_api;
  }
  EXPECT_GT(in_api, 0u);
}

}  // namespace
