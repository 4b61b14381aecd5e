// Path prompts, notifications and appearance through the platform: the test platform's own
// recording, and the SDL platform forwarding to the desktop services on a private bus.
#include "dbus_fixture.h"
#include "gui/dbus/desktop_services.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/test_platform.h"

namespace {

using namespace gui;
using namespace dbus_test;

// Prompts queue up and are answered oldest first; the callbacks wait until the loop runs. The
// notification half checks the same delay for actions and closings.
TEST(TestPlatformServices, PromptsAndNotificationsAreAnsweredOnTheMainThread) {
  TestApp t;
  auto& p = t.platform();
  std::vector<PathPromptResult> answers;
  p.prompt_for_paths(PathPromptOptions::open_files("Attach"), [&](PathPromptResult r) { answers.push_back(std::move(r)); });
  p.prompt_for_paths(PathPromptOptions::save_file("Export", "a.md"), [&](PathPromptResult r) { answers.push_back(std::move(r)); });
  ASSERT_EQ(p.path_prompts.size(), 2u);
  EXPECT_TRUE(p.path_prompts[0].multiple);
  EXPECT_EQ(p.path_prompts[1].suggested_name, "a.md");

  ASSERT_TRUE(p.answer_path_prompt(std::vector<std::filesystem::path>{"/tmp/x", "/tmp/y"}));
  ASSERT_TRUE(p.answer_path_prompt(std::vector<std::filesystem::path>{}));  // cancelled
  // Both prompts are used up by now, so a third answer finds none and reports false.
  EXPECT_FALSE(p.answer_path_prompt(std::vector<std::filesystem::path>{}));
  EXPECT_TRUE(answers.empty()) << "answers come later, never inside the call";
  t.run_until_parked();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].value().size(), 2u);
  // A cancel is a successful result with no paths. An error is kept for a chooser that could not
  // be asked, as in the missing-bus test below.
  EXPECT_TRUE(answers[1].value().empty());

  std::vector<std::string> events;
  p.set_notification_handlers({[&](const std::string& id, std::optional<std::string> action) {
                                 // A click on the notification itself carries no action id and is
                                 // logged as "body", which is how "n2:body" comes about.
                                 events.push_back(id + ":" + action.value_or("body"));
                               },
                               [&](const std::string& id, NotificationCloseReason) { events.push_back(id + ":closed"); }});
  p.show_notification("n1", {"Agent needs you", "Allow?", {{"allow", "Approve"}}});
  p.withdraw_notification("n1");
  // Withdrawing is recorded in a list of its own and leaves the shown entry in place, so both can
  // be checked afterwards.
  EXPECT_EQ(p.shown_notifications.at(0).content.actions.at(0).id, "allow");
  EXPECT_EQ(p.withdrawn_notifications, std::vector<std::string>{"n1"});
  p.simulate_notification_action("n1", "allow");
  // "n2" and "n3" were never shown: the test platform passes the id on without looking it up.
  p.simulate_notification_action("n2");
  p.simulate_notification_closed("n3", NotificationCloseReason::Dismissed);
  t.run_until_parked();
  EXPECT_EQ(events, (std::vector<std::string>{"n1:allow", "n2:body", "n3:closed"}));
}

TEST(TestPlatformServices, AppearanceChangesReachTheApp) {
  TestApp t;
  [[maybe_unused]] auto w = t.open_window([](Window&, App&) { return AnyView(); });
  int changes = 0;
  auto sub = t.app().observe_appearance([&](App&) { ++changes; });
  // One change must reach the observer exactly once, and the app must report the new value after
  // the loop has run.
  t.platform().simulate_appearance_change(Appearance::Light);
  t.run_until_parked();
  EXPECT_EQ(t.app().appearance(), Appearance::Light);
  EXPECT_EQ(changes, 1);
}

constexpr const char* kNotifications = "org.freedesktop.Notifications";

// Just enough of a notification server: numbers notifications, records summaries, emits actions.
struct NotificationServer {
  std::unique_ptr<sdbus::IConnection> conn = service_connection({kNotifications});
  std::unique_ptr<sdbus::IObject> obj = sdbus::createObject(*conn, "/org/freedesktop/Notifications");
  std::mutex m;
  std::vector<std::string> summaries;

  NotificationServer() {
    obj->registerMethod("GetCapabilities").onInterface(kNotifications).implementedAs([] {
      return std::vector<std::string>{"actions", "body"};
    });
    obj->registerMethod("Notify").onInterface(kNotifications).implementedAs(
        [this](const std::string&, uint32_t replaces, const std::string&, const std::string& summary, const std::string&,
               const std::vector<std::string>&, const std::map<std::string, sdbus::Variant>&, int32_t) {
          std::lock_guard lock(m);
          summaries.push_back(summary);
          // Ids come from the number of Notify calls: the first gets 1. A replacement keeps its id
          // but is counted too, so after 1 and a replacement of 1 the next new one gets 3.
          return replaces != 0 ? replaces : uint32_t(summaries.size());
        });
    obj->registerMethod("CloseNotification").onInterface(kNotifications).implementedAs([](uint32_t) {});
    obj->registerSignal("ActionInvoked").onInterface(kNotifications).withParameters<uint32_t, std::string>();
    obj->registerSignal("NotificationClosed").onInterface(kNotifications).withParameters<uint32_t, uint32_t>();
    // sdbus-c++ exports the object at this call, so the methods and signals have to be registered
    // before it.
    obj->finishRegistration();
  }
};

// Builds an offscreen platform whose desktop services talk to the given bus. A bus that cannot be
// reached becomes a null pointer, not a failure of `create`, which lets the missing-bus test get a
// platform at all. The address is captured by value because the factory outlives this function's
// parameter.
Result<std::unique_ptr<SdlPlatform>> sdl_platform_on(std::string bus_address) {
  auto o = sdl_driver_options("offscreen");
  o.app_id = "gui-test";
  o.desktop_services = [bus_address](std::shared_ptr<Dispatcher> d, std::string app) {
    auto bus = dbus::Bus::at_address(bus_address);
    return std::make_unique<dbus::DesktopServices>(bus.ok() ? bus.value() : nullptr, std::move(d), std::move(app),
                                                   dbus::AppearanceProbe{}, dbus::PathPromptFallback{});
  };
  return SdlPlatform::create(std::move(o));
}

TEST(SdlPlatformServices, NotificationsGoToTheDesktopAndActionsComeBack) {
  ASSERT_FALSE(private_bus().address().empty()) << "dbus-daemon did not start";
  NotificationServer server;
  auto p = sdl_platform_on(private_bus().address());
  if (!p) GTEST_SKIP() << p.error().message;
  auto& platform = *p.value();
  std::vector<std::string> actions;
  platform.set_notification_handlers({[&](const std::string& id, std::optional<std::string> action) {
                                        actions.push_back(id + ":" + action.value_or("body"));
                                      },
                                      {}});
  platform.show_notification("app:c1", {"Agent needs you", "Allow edit?", {{"allow", "Approve"}}});
  // Both waits below share this deadline, so time spent waiting for Notify is taken from the time
  // left for the click.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  auto shown = [&] {
    std::lock_guard lock(server.m);
    return !server.summaries.empty();
  };
  while (!shown() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(shown());
  EXPECT_EQ(server.summaries[0], "Agent needs you");

  // The server may answer Notify before the client has taken in the id it was given, so the click
  // is sent again until it comes back; a busy machine can stretch that gap.
  auto next_click = std::chrono::steady_clock::now();
  while (actions.empty() && std::chrono::steady_clock::now() < deadline) {
    if (std::chrono::steady_clock::now() >= next_click) {
      // Id 1 is what the server gave to its first notification, the one shown above.
      server.obj->emitSignal("ActionInvoked").onInterface(kNotifications).withArguments(uint32_t{1}, std::string("allow"));
      next_click = std::chrono::steady_clock::now() + 250ms;
    }
    // Runs the platform's pending work on this thread; without it the click would not get from the
    // bus to the handler.
    platform.run_until_idle();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(actions.empty());
  // Looks at the first entry and not at the count, since a repeated click may arrive more than
  // once. The id has a colon of its own: "app:c1" + ":" + "allow".
  EXPECT_EQ(actions.front(), "app:c1:allow");
}

TEST(SdlPlatformServices, AMissingSessionBusDegradesQuietly) {
  auto p = sdl_platform_on("unix:path=/nonexistent/test-bus");
  if (!p) GTEST_SKIP() << p.error().message;
  auto& platform = *p.value();
  // These calls have no server to reach and must simply return; the appearance falls back to
  // Light.
  platform.show_notification("n", {"Nobody", "listens", {}});
  platform.withdraw_notification("n");
  platform.set_notification_handlers({});
  EXPECT_EQ(platform.appearance(), Appearance::Light);
  // The outer optional tells whether the callback ran, the inner result what it said. A prompt
  // that cannot be shown must still be answered, or its caller would wait for good.
  std::optional<PathPromptResult> answer;
  platform.prompt_for_paths(PathPromptOptions::open_file(), [&](PathPromptResult r) { answer = std::move(r); });
  platform.run_until_idle();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok()) << "no chooser to ask is an error, not a cancel";
}

}  // namespace
