// The canvas shown on the agents page follows the pushes: each push's cards are made off the main
// thread, the canvas shows the cards it had until the new ones are swapped in, and of two pushes in
// a row only the newer reaches it.
#include "fixture.h"
#include "views/canvas/agent_canvas.h"

namespace {

using namespace listing_test;

std::vector<std::string> card_keys(Bench& b) {
  std::vector<std::string> keys;
  for (const canvas::CanvasCard& c : b.state().canvas->read(b.t.app()).items()) keys.push_back(c.key);
  return keys;
}

TEST(AgentsCanvasFeed, APushShowsOnceBuiltAndTheNewestPushWins) {
  Bench b(ListingKind::Agents, std::nullopt, true, std::nullopt, true);
  b.push(demo_feeds());
  b.click("agents-view-canvas");
  EXPECT_TRUE(b.shown("canvas-card-space:s-web"));
  EXPECT_TRUE(b.shown("canvas-card-space:s-api"));
  EXPECT_FALSE(b.shown("canvas-card-space:s-docs"));
  const auto before = card_keys(b);
  EXPECT_EQ(b.state().canvas->read(b.t.app()).conversations().size(), 4u);

  Feeds next = demo_feeds();
  next.spaces.push_back(space("s-docs", "docs"));
  next.conversations.pop_back();
  b.page->update(b.t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) { p.set_feeds(std::move(next), c); });
  // Not built yet: the canvas keeps what it showed.
  EXPECT_EQ(card_keys(b), before);
  EXPECT_EQ(b.state().canvas->read(b.t.app()).conversations().size(), 4u);
  b.redraw();
  EXPECT_TRUE(b.shown("canvas-card-space:s-docs"));
  EXPECT_EQ(b.state().canvas->read(b.t.app()).conversations().size(), 3u);

  Feeds first = demo_feeds(), second = demo_feeds();
  first.spaces.push_back(space("s-first", "first"));
  second.spaces.push_back(space("s-second", "second"));
  b.page->update(b.t.app(), [&](ListingPage& p, gui::Context<ListingPage>& c) {
    p.set_feeds(std::move(first), c);
    p.set_feeds(std::move(second), c);
  });
  b.redraw();
  EXPECT_TRUE(b.shown("canvas-card-space:s-second"));
  EXPECT_FALSE(b.shown("canvas-card-space:s-first"));
  EXPECT_FALSE(b.shown("canvas-card-space:s-docs"));
}

}  // namespace
