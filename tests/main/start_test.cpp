/*
 * Runs the start-up path inside the test process on a test platform: opening and reusing windows,
 * the task that serves instance messages, and the start callback that ties them together. Tests
 * put messages or links on a channel and call run_until_parked so that the app's tasks take them,
 * with draw_windows where a view acts only once it is drawn. Zoom and environment variables
 * outlive a single TestApp, so a test that changes the zoom sets it back to 100. A global test
 * environment provides the private state folder and the host registry before the first test.
 */
#include "main/app_start.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/root.h"
#include "main/startup_hooks.h"
#include "state/shell_prefs.h"
#include "views/app/app.h"
#include "views/app/zoom.h"
#include "../support/ui_fixture.h"

namespace {

// Windows hold the root view, which reads the host registry and the state folder: both private.
class StateFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/corvex-start-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    setenv("CORVEX_URL", "http://127.0.0.1:9", 1);
    // Comes after both setenv calls, so that the registry sees the private folder and address.
    startup::init_host_registry(state::app_id());
  }
  void TearDown() override {
    // With an error code remove_all does not throw on a file system error, so a failed clean-up
    // does not disturb the test run.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};
// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the object and deletes it.
const auto* const kStateFolder = ::testing::AddGlobalTestEnvironment(new StateFolder);

using gui::px;

// The id must name an open window, as the result of the lookup is used directly.
gui::Size<gui::Pixels> size_of(gui::App& app, gui::WindowId id) {
  return app.window(id)->platform_window().content_size();
}

TEST(OpenWindow, SizedByTheZoomInForce) {
  gui::TestApp t;
  struct Case {
    std::uint32_t zoom;
    float width, height;
  };
  // The size is 1440 by 900 scaled by the percentage: at 150, 1440 * 1.5 = 2160 and 900 * 1.5 =
  // 1350.
  for (auto [zoom, width, height] : {Case{100, 1440, 900}, Case{150, 2160, 1350}, Case{50, 720, 450}}) {
    state::zoom::set(zoom);
    auto id = app_start::open_window(t.app(), {});
    EXPECT_EQ(size_of(t.app(), id), (gui::Size<gui::Pixels>{px(width), px(height)})) << zoom;
    t.app().close_window(id);
  }
  state::zoom::set(100);
}

TEST(OpenWindow, CarriesTheProgramsNameAndALeastSizeThatFollowsTheZoom) {
  gui::TestApp t;
  auto id = app_start::open_window(t.app(), {});
  auto& pw = static_cast<gui::TestPlatformWindow&>(t.app().window(id)->platform_window());
  EXPECT_EQ(pw.title, "corvex");
  EXPECT_EQ(pw.min_size, (gui::Size<gui::Pixels>{px(560), px(400)}));
  // The least size of a window that is already open has to follow too: 560 by 400 grows to 840 by
  // 600 at 150 percent and returns to where it was at 100.
  app::apply_zoom(t.app(), 150);
  EXPECT_EQ(pw.min_size, (gui::Size<gui::Pixels>{px(840), px(600)}));
  app::apply_zoom(t.app(), 100);
  EXPECT_EQ(pw.min_size, (gui::Size<gui::Pixels>{px(560), px(400)}));
}

TEST(ShowOrOpenWindow, ActivatesTheFirstWindowOrOpensOne) {
  gui::TestApp t;
  t.app().set_quit_when_last_window_closes(false);
  launch::LaunchOptions options;
  options.workspace = "w1";
  options.space = "s1";
  app_start::show_or_open_window(t.app(), options);
  ASSERT_EQ(t.app().windows().size(), 1u);
  // The second call must reuse the window, so the count stays at one and that window becomes the
  // active one.
  app_start::show_or_open_window(t.app(), options);
  EXPECT_EQ(t.app().windows().size(), 1u);
  EXPECT_EQ(t.app().active_window(), t.app().windows().front());
}

// A window opened again after the last one closed (a second start, the tray) shows the workspace
// the program was started on, but neither goes back to its space nor reports start-up timing.
TEST(ShowOrOpenWindow, AWindowOpenedAgainKeepsOnlyTheStartsWorkspace) {
  gui::TestApp t;
  // Without this, closing the last window would ask the app to quit before the second window can
  // be opened.
  t.app().set_quit_when_last_window_closes(false);
  launch::LaunchOptions options;
  options.workspace = "w1";
  options.space = "s1";
  // Set so that its absence in the second window means it was left out there, not that it was
  // never given.
  options.started_at = std::chrono::steady_clock::now();
  app_start::show_or_open_window(t.app(), options);
  ASSERT_EQ(t.app().windows().size(), 1u);
  t.app().close_window(t.app().windows().front());
  ASSERT_TRUE(t.app().windows().empty());

  app_start::show_or_open_window(t.app(), options);
  ASSERT_EQ(t.app().windows().size(), 1u);
  auto root = app::root_view_of(t.app(), t.app().windows().front());
  ASSERT_TRUE(root);
  const app::CorvexApp& me = root->read(t.app());
  EXPECT_EQ(me.sidebar.read(t.app()).workspace_id, std::optional<std::string>("w1"));
  EXPECT_FALSE(me.sidebar.read(t.app()).pending_open);
  EXPECT_FALSE(me.started_at);
}

TEST(InstanceTask, ShowPairAndQuit) {
  gui::TestApp t;
  t.app().set_quit_when_last_window_closes(false);
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  // The task owns the receiver, which passes from the test through the lambda into instance_task.
  // The lambda is mutable because it moves the receiver out of its capture, so it can run only
  // once.
  auto task = t.app().spawn([rx = std::move(rx)](gui::AsyncApp cx) mutable {
    return app_start::instance_task(cx, std::move(rx), {}, nullptr);
  });
  tx.send(instance::Pair{"corvex://pair?k=1"});
  // The message is only queued by send; the task gets to handle it here.
  t.run_until_parked();
  // A link that arrives while no window is open has to open one to show its dialog in.
  EXPECT_EQ(t.app().windows().size(), 1u);
  // The window's root view takes the link for the add-host dialog once the window is drawn.
  t.draw_windows();
  t.run_until_parked();
  auto root = app::root_view_of(t.app(), t.app().windows().front());
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->read(t.app()).pairing_links.empty());  // taken by the add-host dialog

  tx.send(instance::Show{});
  t.run_until_parked();
  EXPECT_EQ(t.app().windows().size(), 1u);
  EXPECT_FALSE(t.platform().quit_requested);

  tx.send(instance::Quit{});
  t.run_until_parked();
  EXPECT_TRUE(t.platform().quit_requested);
  // send returns false once the receiver is destroyed, which makes it a check that the task really
  // finished.
  EXPECT_FALSE(tx.send(instance::Show{}));  // the task has ended with its receiver
}

TEST(StartCallback, ANotificationNobodyTakesOpensTheWindow) {
  gui::TestApp t;
  t.app().set_quit_when_last_window_closes(false);
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  // The arguments are the launch options, the two ends of the channel and whether this is the
  // primary instance.
  app_start::start(t.app(), app_start::StartArgs{{}, std::move(tx), std::move(rx), false});
  ASSERT_EQ(t.app().windows().size(), 1u);
  // Closing the window leaves no view that could take the notification, so the app itself must
  // react by opening one.
  t.app().close_window(t.app().windows().front());
  t.platform().simulate_notification_action("agent-a1", std::nullopt);
  t.run_until_parked();
  EXPECT_EQ(t.app().windows().size(), 1u);
}

TEST(StartCallback, APrimaryInstanceWithoutATrayTakesASecondStartsLink) {
  // No session bus: the tray cannot start.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvex-start-test-bus", 1);
  gui::TestApp t;
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  // Must be copied before tx is moved into the arguments.
  instance::InstanceSender listener = tx;  // the single-instance socket's copy
  app_start::start(t.app(), app_start::StartArgs{{}, std::move(tx), std::move(rx), true});
  t.run_until_parked();
  ASSERT_EQ(t.app().windows().size(), 1u);
  gui::Window* w = t.app().window(t.app().windows().front());
  ASSERT_NE(w, nullptr);
  auto root = kit::root_of(*w);
  ASSERT_TRUE(root);
  // A baseline: with no dialog open now, the one counted later comes from the link.
  EXPECT_EQ(root->read(t.app()).dialog_count(), 0u);

  // A second start hands over a pairing link: the add-host dialog opens with it.
  EXPECT_TRUE(listener.send(instance::Pair{"corvex://pair?v=1&url=http%3A%2F%2F127.0.0.1%3A9&code=ABCDE12345"}));
  t.run_until_parked();
  EXPECT_EQ(root->read(t.app()).dialog_count(), 1u);
}

TEST(StartCallback, ALinkOnTheCommandLineOpensTheAddHostDialogOnTheFirstWindow) {
  gui::TestApp t;
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  // The entry hands the command line's link over before the platform starts.
  ASSERT_TRUE(pending_links::sender().send("corvex://pair?v=1&url=http%3A%2F%2F127.0.0.1%3A9&code=ABCDE12345"));
  // The link was queued before any window existed, so the first window has to pick it up by
  // itself.
  app_start::start(t.app(), app_start::StartArgs{{}, std::move(tx), std::move(rx), false});
  t.run_until_parked();
  t.draw_windows();  // the first frame
  t.run_until_parked();
  ASSERT_EQ(t.app().windows().size(), 1u);
  gui::Window* w = t.app().window(t.app().windows().front());
  ASSERT_NE(w, nullptr);
  auto root = kit::root_of(*w);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->read(t.app()).dialog_count(), 1u);
  auto app_root = app::root_view_of(t.app(), w->id());
  ASSERT_TRUE(app_root);
  EXPECT_TRUE(app_root->read(t.app()).pairing_links.empty());
}

TEST(StartCallback, CxDriverStartsTheDriverOnTheFirstWindow) {
  const auto script = std::filesystem::temp_directory_path() / ("corvex-start-driver-" + std::to_string(getpid()));
  // The temporary stream is closed at the end of the statement, so the script is complete on disk
  // before start opens it.
  std::ofstream(script) << "resize 700 500\n";
  setenv("CX_DRIVER", script.c_str(), 1);
  gui::TestApp t;
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  app_start::start(t.app(), app_start::StartArgs{{}, std::move(tx), std::move(rx), false});
  // start has taken the path by the time it returns. Unsetting the variable now keeps later tests
  // from starting a driver.
  unsetenv("CX_DRIVER");
  ASSERT_EQ(t.app().windows().size(), 1u);
  const gui::WindowId first = t.app().windows().front();
  // The script is read on a thread of its own; its lines reach the window on the main thread.
  for (int i = 0; i < 200 && size_of(t.app(), first).width != px(700); ++i) {
    // Each round gives the reading thread 5 ms and then runs the main thread's tasks. After 200
    // rounds, about a second, the loop gives up and the check below reports the size.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    t.run_until_parked();
  }
  EXPECT_EQ(size_of(t.app(), first), (gui::Size<gui::Pixels>{px(700), px(500)}));
  std::filesystem::remove(script);
}

TEST(DesktopQuery, OnlyAPlainFalseTurnsAnimationsOff) {
  // True means that animations are off. Surrounding blanks are allowed, but quotes, a capital
  // letter or an empty answer leave animations on.
  EXPECT_TRUE(app_start::animations_off_answer("false\n"));
  EXPECT_TRUE(app_start::animations_off_answer("  false  "));
  for (const char* other : {"true\n", "'false'\n", "False\n", ""}) EXPECT_FALSE(app_start::animations_off_answer(other)) << other;
}

}  // namespace

// Two second starts, each with a link, stack two add-host dialogs; Escape closes the top one and
// the one under it takes the typing again in its field.
TEST(StartCallback, AfterTheSecondLinksDialogTheFirstOnesFieldTakesTheTyping) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvex-start-test-bus", 1);
  gui::TestApp t;
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  instance::InstanceSender listener = tx;
  app_start::start(t.app(), app_start::StartArgs{{}, std::move(tx), std::move(rx), true});
  t.run_until_parked();
  t.draw_windows();
  gui::TestWindow w(t, t.app().windows().front());
  auto root = kit::root_of(w.window());
  ASSERT_TRUE(root);
  // Draws first and then reads the text painted inside the field, so the checks see what a user
  // would see. No field on screen gives an empty string.
  auto field = [&] {
    w.draw();
    auto b = w.bounds_of("prompt-input");
    return b ? views_test::text_in(w.scene(), *b) : std::string();
  };
  // The codes differ so that the dialog left after Escape can be told apart by its text.
  for (const char* code : {"ABCDE12345", "FGHJK67890"}) {
    EXPECT_TRUE(listener.send(instance::Pair{std::string("corvex://pair?v=1&url=http%3A%2F%2F127.0.0.1%3A9&code=") + code}));
    t.run_until_parked();
    w.draw();
  }
  ASSERT_EQ(root->read(t.app()).dialog_count(), 2u);
  w.simulate_keystrokes("escape");
  ASSERT_EQ(root->read(t.app()).dialog_count(), 1u);
  // The first link's code shows that Escape closed the second dialog and not the one beneath it.
  ASSERT_NE(field().find("ABCDE12345"), std::string::npos);
  // Neither link contains a capital Q, so finding one in the field proves that the keyboard focus
  // came back to it.
  w.simulate_input("Q");
  EXPECT_NE(field().find('Q'), std::string::npos) << field();
}
