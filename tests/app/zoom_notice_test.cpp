// The zoom keys as the user presses them: one notice card that follows the steps.
#include "root_fixture.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "state/keymap.h"
#include "views/app/actions.h"
#include "views/app/commands_host.h"
#include "views/hosts/reconnecting_banner.h"

namespace {

class ZoomInRoot : public RootTest {
 protected:
  void TearDown() override {
    RootTest::TearDown();
    // The zoom is process-wide.
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
  void run(const std::string& id) {
    window_->dispatch_action(corvex::RunCommand(id));
    settle();
    window_->draw();
  }
  std::vector<gui::SharedString> shown() { return kit::root_of(window_->window())->read(t_.app()).notifications(); }
};

TEST_F(ZoomInRoot, StepsUpdateOneNoticeThatOutlivesTheEarlierStepsTimers) {
  open();
  ASSERT_TRUE(kit::push_notification(window_->window(), t_.app(), "Saved"));
  for (int i = 0; i < 5; ++i) run("view.zoom-in");
  // Another notice keeps its own card; the five steps share one, showing the last.
  EXPECT_EQ(shown(), (std::vector<gui::SharedString>{"Saved", "Zoom 150%"}));
  EXPECT_TRUE(window_->bounds_of("notifications"));
  // A step restarts the card's time: the first step's timer must not take the later text away.
  t_.advance_clock(std::chrono::milliseconds(3000));
  run("view.zoom-out");
  t_.advance_clock(std::chrono::milliseconds(3000));
  window_->draw();
  EXPECT_EQ(shown(), std::vector<gui::SharedString>{"Zoom 140%"});
  t_.advance_clock(std::chrono::milliseconds(1500));
  window_->draw();
  EXPECT_TRUE(shown().empty());
}

// The zoom's card shares the bottom-right corner with the notice cards: it stands above them.
TEST_F(ZoomInRoot, TheNoticeStandsAboveTheNoticeCards) {
  open();
  for (int i = 0; i < 200 && sidebar().conversations.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_FALSE(sidebar().conversations.empty());
  const std::string agent = sidebar().conversations.front().id;
  root().notice_stack->update(t_.app(), [&](notices::NoticeStack& s, gui::Context<notices::NoticeStack>& c) {
    s.sync({}, {{agent, 1, false}}, c);
  });
  for (int i = 0; i < 20; ++i) {
    t_.advance_clock(std::chrono::milliseconds(50));
    settle();
    window_->draw();
  }
  auto cards = window_->bounds_of("notice-stack");
  ASSERT_TRUE(cards && cards->size.height.value > 0);
  run("view.zoom-in");
  window_->draw();
  auto list = window_->bounds_of("notifications");
  cards = window_->bounds_of("notice-stack");
  ASSERT_TRUE(list && cards);
  EXPECT_LE(list->bottom().value, cards->top().value) << "the zoom's card over the notice cards";
}

// With no notice cards showing, the zoom's card must still leave the reconnecting banner readable
// where a narrow window brings the banner under the card's column; in a wide window the banner
// lies left of it and the card keeps its corner.
TEST_F(ZoomInRoot, TheNoticeStandsClearOfTheReconnectingBanner) {
  // A hub that never answers: the banner shows.
  connection_ = corvex::remote::Connection::create(corvex::remote::Host::local("http://127.0.0.1:1"));
  open();
  for (int i = 0; i < 200 && !window_->bounds_of("reconnecting-pill"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t_.advance_clock(reconnecting::Reconnecting::kTick);
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of("reconnecting-pill"));
  auto card_bottom = [&](int width) {
    window_->window().platform_window().resize({gui::px(static_cast<float>(width)), gui::px(800)});
    run("view.zoom-in");
    window_->draw();
    window_->draw();
    auto list = window_->bounds_of("notifications");
    EXPECT_TRUE(list);
    return list ? list->bottom().value : 0.f;
  };
  EXPECT_NEAR(card_bottom(1280), 800 - 16 * 1.1f, 0.5f);
  const float narrow = card_bottom(560);
  const auto pill = window_->bounds_of("reconnecting-pill");
  ASSERT_TRUE(pill);
  EXPECT_LE(narrow, pill->top().value) << "the zoom's card over the reconnecting banner";
}

}  // namespace
