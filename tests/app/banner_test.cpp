// The reconnecting banner over a hub that stops and comes back.
#include <gtest/gtest.h>

#include <thread>

#include "../hub/launch.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "remote/connection.h"
#include "views/hosts/reconnecting_banner.h"

namespace {

// A parent that holds the banner and counts its events, as the root view does.
struct Holder {
  gui::Entity<reconnecting::Reconnecting> banner;
  gui::Subscription sub;
  int reconnected = 0;
  float width = 0;  // the area the banner is drawn in, as narrow as a squeezed page; 0: the window
  gui::AnyElement render(gui::Window&, gui::Context<Holder>&) {
    auto area = gui::div().relative_().h_full().child(gui::AnyView(banner));
    if (width > 0) area.w(gui::px(width));
    else area.w_full();
    return gui::AnyElement(std::move(area));
  }
};

TEST(ReconnectingAge, Texts) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  for (const Case& c : {Case{-3, "0 s"}, Case{59, "59 s"}, Case{60, "1 min"}, Case{3599, "59 min"}, Case{3600, "1 h"},
                        Case{7199, "1 h"}}) {
    EXPECT_EQ(reconnecting::age_text(c.seconds), c.text) << c.seconds;
  }
}

TEST(ReconnectingBanner, ShownWhileTheHubIsStoppedAndGoneOnceItAnswersAgain) {
  auto hub = std::make_unique<fixture_hub_launch::Hub>(std::vector<std::string>{"--no-token", "--max-seconds", "120"});
  ASSERT_TRUE(hub->ok()) << hub->error();
  std::string port = std::to_string(hub->port());
  auto connection = corvex::remote::Connection::create(corvex::remote::Host::local(hub->url()));
  ASSERT_TRUE(connection->send("GET", "/api/server", std::nullopt, std::nullopt));

  gui::TestApp t;
  gui::Entity<Holder> holder;
  auto w = t.open_window([&](gui::Window&, gui::App& cx) {
    holder = cx.new_entity<Holder>([&](gui::Context<Holder>& c) {
      auto b = c.new_entity<reconnecting::Reconnecting>(
          [&](gui::Context<reconnecting::Reconnecting>& rc) { return reconnecting::Reconnecting(connection, rc); });
      auto s = c.subscribe(b, [](Holder& me, gui::Entity<reconnecting::Reconnecting>&, const reconnecting::Reconnected&,
                                 gui::Context<Holder>&) { ++me.reconnected; });
      return Holder{b, std::move(s), 0, 0};
    });
    return gui::AnyView(holder);
  });
  auto banner = holder.read(t.app()).banner;
  auto reconnected_count = [&] { return holder.read(t.app()).reconnected; };
  w.draw();
  EXPECT_FALSE(w.bounds_of("reconnecting-pill"));
  // A healthy hub's answers show nothing: the ticks between them draw no frame.
  const uint64_t frames = w.window().frame_count();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(connection->send("GET", "/api/server", std::nullopt, std::nullopt));
    t.advance_clock(reconnecting::Reconnecting::kTick);
    t.run_until_parked();
  }
  EXPECT_EQ(w.window().frame_count(), frames);

  hub.reset();
  EXPECT_FALSE(connection->send("GET", "/api/server", std::nullopt, std::nullopt));
  t.advance_clock(reconnecting::Reconnecting::kTick);
  t.run_until_parked();
  w.draw();
  ASSERT_TRUE(banner.read(t.app()).health().stalled);
  EXPECT_TRUE(w.bounds_of("reconnecting-pill"));
  EXPECT_TRUE(w.bounds_of("reconnecting-age"));  // it answered once before
  EXPECT_EQ(reconnected_count(), 0);
  // In a page squeezed narrower than the pill, "Reconnecting…" keeps its one line, whole; the age
  // gives way.
  const float one_line = w.bounds_of("reconnecting-text")->size.height.value;
  holder.update(t.app(), [](Holder& h, gui::Context<Holder>& c) {
    h.width = 150;
    c.notify();
  });
  w.draw();
  auto pill = w.bounds_of("reconnecting-pill"), text = w.bounds_of("reconnecting-text"), age = w.bounds_of("reconnecting-age");
  ASSERT_TRUE(pill && text && age);
  EXPECT_FLOAT_EQ(text->size.height.value, one_line) << "the word broken over two lines";
  EXPECT_LE(pill->right().value, 150.5f);
  EXPECT_LE(age->right().value, pill->right().value);
  EXPECT_FLOAT_EQ(age->size.height.value, one_line);
  holder.update(t.app(), [](Holder& h, gui::Context<Holder>& c) {
    h.width = 0;
    c.notify();
  });
  w.draw();

  hub = std::make_unique<fixture_hub_launch::Hub>(std::vector<std::string>{"--no-token", "--max-seconds", "120", "--port", port});
  ASSERT_TRUE(hub->ok()) << hub->error();
  // The transport retries on its own schedule; one request that answers is enough here.
  for (int i = 0; i < 50 && !connection->send("GET", "/api/server", std::nullopt, std::nullopt); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < 3; ++i) {
    t.advance_clock(reconnecting::Reconnecting::kTick);
    t.run_until_parked();
  }
  w.draw();
  EXPECT_FALSE(w.bounds_of("reconnecting-pill"));
  EXPECT_EQ(reconnected_count(), 1);
}

}  // namespace
