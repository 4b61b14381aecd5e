/*
 * Tests the tray icon from the desktop's side: the test plays both the watcher that icons register
 * with and the client that reads and clicks them, on a private session bus. A click goes out as a
 * D-Bus call and comes back as an instance message on the channel whose sender the tray was given.
 * Handlers run on event loop threads, so tests poll the receiver or wait on a condition variable.
 * The bus is shared by the suite, while a watcher lives for one test and gives up its name at the
 * end. The image tests need no bus.
 */
#include "main/tray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

#include "gui/test_platform.h"

#include "assets/assets.h"
#include "../support/private_bus.h"

namespace {

using namespace std::chrono_literals;
using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;

// A small StatusNotifierWatcher that records the items registered with it. A stalling one holds
// each registration unanswered until `release()`, as a hung desktop shell does.
class FakeWatcher {
 public:
  explicit FakeWatcher(bool host, bool stall = false)
      : connection_(sdbus::createSessionBusConnection("org.kde.StatusNotifierWatcher")) {
    object_ = sdbus::createObject(*connection_, "/StatusNotifierWatcher");
    object_->registerMethod("RegisterStatusNotifierItem")
        .onInterface("org.kde.StatusNotifierWatcher")
        .implementedAs([this, stall](const std::string& service) {
          // The caller gets its reply only when this handler returns. The wait gives up mutex_
          // while it sleeps, which lets wait_for_registration and release take the lock during a
          // stall.
          std::unique_lock lock(mutex_);
          items.push_back(service);
          changed_.notify_all();
          if (stall) changed_.wait(lock, [this] { return released_; });
        });
    object_->registerProperty("IsStatusNotifierHostRegistered")
        .onInterface("org.kde.StatusNotifierWatcher")
        .withGetter([host] { return host; });
    object_->finishRegistration();
    // Comes last, so that the method and the property are in place before the first call is
    // served.
    connection_->enterEventLoopAsync();
  }
  ~FakeWatcher() {
    // A stalled handler must be let go first, because leaving the event loop waits for the thread
    // that the handler occupies.
    release();
    connection_->leaveEventLoop();
    object_.reset();
  }
  // True once a registration came (within a few seconds).
  bool wait_for_registration() {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a registration that came earlier counts as
    // well.
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !items.empty(); });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Filled by the handler under mutex_; the tests read it without the lock, once the registration
  // has been answered.
  std::vector<std::string> items;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
};

class TrayTest : public ::testing::Test {
 protected:
  // One bus daemon serves all tests of the suite, which saves starting one for each.
  static void SetUpTestSuite() { bus_ = new PrivateBus(); }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override {
    if (!bus_->ok()) GTEST_SKIP() << "no dbus-daemon";
  }
  static std::optional<instance::InstanceMessage> next(instance::InstanceReceiver& rx) {
    // Gives up after 200 rounds of 5 ms, about a second.
    for (int i = 0; i < 200; ++i) {
      if (auto m = rx.try_recv()) return m;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
  static PrivateBus* bus_;
};
PrivateBus* TrayTest::bus_ = nullptr;

TEST_F(TrayTest, ItemMenuAndClickOnTheBus) {
  FakeWatcher watcher(true);
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  auto handle = tray::start_service(tx);
  ASSERT_TRUE(handle) << handle.error().message;
  // start_service returns after the watcher has answered, so the entry is there without waiting.
  ASSERT_EQ(watcher.items.size(), 1u);
  const std::string service = watcher.items[0];

  auto client = sdbus::createSessionBusConnection();
  auto item = sdbus::createProxy(*client, service, "/StatusNotifierItem");
  const char* iface = "org.kde.StatusNotifierItem";
  EXPECT_EQ(item->getProperty("Id").onInterface(iface).get<std::string>(), "corvex-desktop");
  EXPECT_EQ(item->getProperty("Title").onInterface(iface).get<std::string>(), "corvex");
  // An empty icon name leaves the shell with the pixmaps checked below.
  EXPECT_EQ(item->getProperty("IconName").onInterface(iface).get<std::string>(), "");
  // The tooltip's fields are icon name, pixmaps, title and text, so index 2 is the title and 3 the
  // text.
  auto tooltip = item->getProperty("ToolTip").onInterface(iface).get<sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>>();
  EXPECT_EQ(std::get<2>(tooltip), "corvex");
  EXPECT_EQ(std::get<3>(tooltip), "");
  auto pixmaps = item->getProperty("IconPixmap").onInterface(iface).get<std::vector<Pixmap>>();
  ASSERT_EQ(pixmaps.size(), 6u);
  const int sizes[] = {16, 22, 24, 32, 48, 64};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(std::get<0>(pixmaps[i]), sizes[i]);
    // Four bytes for each pixel: the 16 pixel image has 16 * 16 * 4 = 1024 bytes.
    EXPECT_EQ(std::get<2>(pixmaps[i]).size(), std::size_t(sizes[i] * sizes[i] * 4));
  }
  auto menu_path = item->getProperty("Menu").onInterface(iface).get<sdbus::ObjectPath>();

  item->callMethod("Activate").onInterface(iface).withArguments(std::int32_t(0), std::int32_t(0));
  EXPECT_EQ(next(rx), instance::InstanceMessage(instance::Show{}));

  auto menu = sdbus::createProxy(*client, service, menu_path);
  std::uint32_t revision = 0;
  sdbus::Struct<std::int32_t, std::map<std::string, sdbus::Variant>, std::vector<sdbus::Variant>> layout;
  // Parent 0 is the root of the menu, depth -1 asks for the whole tree, and an empty name list
  // asks for all properties.
  menu->callMethod("GetLayout")
      .onInterface("com.canonical.dbusmenu")
      .withArguments(std::int32_t(0), std::int32_t(-1), std::vector<std::string>{})
      .storeResultsTo(revision, layout);
  auto& children = std::get<2>(layout);
  ASSERT_EQ(children.size(), 3u);
  using Child = sdbus::Struct<std::int32_t, std::map<std::string, sdbus::Variant>, std::vector<sdbus::Variant>>;
  // Each child comes wrapped in a variant that holds the same structure as the root: id,
  // properties and children.
  auto first = children[0].get<Child>();
  EXPECT_EQ(std::get<1>(first).at("label").get<std::string>(), "Open corvex");
  auto separator = children[1].get<Child>();
  EXPECT_EQ(std::get<1>(separator).at("type").get<std::string>(), "separator");
  auto quit = children[2].get<Child>();
  EXPECT_EQ(std::get<1>(quit).at("label").get<std::string>(), "Quit");

  auto click = [&](std::int32_t id) {
    menu->callMethod("Event")
        .onInterface("com.canonical.dbusmenu")
        .withArguments(id, std::string("clicked"), sdbus::Variant(std::int32_t(0)), std::uint32_t(0));
  };
  // The ids are taken from the layout, as a desktop does, so the test does not depend on their
  // numbers.
  click(std::get<0>(first));
  EXPECT_EQ(next(rx), instance::InstanceMessage(instance::Show{}));
  click(std::get<0>(quit));
  EXPECT_EQ(next(rx), instance::InstanceMessage(instance::Quit{}));

  // Once the instance task is gone, a click does nothing and fails nothing.
  { auto gone = std::move(rx); }
  // An error reply would make callMethod throw and fail the test, so the tray must answer normally
  // even though its send reaches nobody.
  item->callMethod("Activate").onInterface(iface).withArguments(std::int32_t(0), std::int32_t(0));
  handle->reset();
}

TEST_F(TrayTest, NoHostGivesItsLineAndNoHandle) {
  FakeWatcher watcher(false);
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  testing::internal::CaptureStderr();
  // Unlike start_service, which returns the error to its caller, start prints the reason itself
  // and returns no handle.
  auto handle = tray::start(tx);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(handle);
  EXPECT_EQ(err, "no tray icon: no StatusNotifierHost exists\n");
}

TEST_F(TrayTest, NoWatcherFailsToRegister) {
  // No watcher is created here, so nobody on the bus owns the watcher's name.
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  auto handle = tray::start_service(tx);
  ASSERT_FALSE(handle);
  // Only the start of the message is compared, as the rest is the bus's own wording; rfind with
  // position 0 is a prefix test.
  EXPECT_EQ(handle.error().message.rfind("failed to register to the StatusNotifierWatcher: ", 0), 0u)
      << handle.error().message;
}

// The registration waits for the desktop's watcher; a watcher that hangs must not hold the main
// thread (and with it the first window) until the bus gives up.
TEST_F(TrayTest, AStalledWatcherDoesNotHoldTheMainThread) {
  FakeWatcher watcher(true, true);
  gui::TestApp t;
  auto [tx, rx] = gui::channel<instance::InstanceMessage>();
  // Atomic because the main thread sets it while the answering thread polls it.
  // returned_while_stalled can be a plain bool, as it is read only after the join.
  std::atomic<bool> returned{false};
  bool returned_while_stalled = false;
  // The watcher answers once the main thread is seen free again (or after a while, so that a start
  // that waits does not wait for the bus's own timeout).
  std::thread answer([&] {
    if (!watcher.wait_for_registration()) return watcher.release();
    // Holds the stall until the main thread is free, but for no more than 300 rounds of 10 ms,
    // about three seconds.
    for (int i = 0; i < 300 && !returned; ++i) std::this_thread::sleep_for(10ms);
    returned_while_stalled = returned;
    watcher.release();
  });
  // The outer optional tells whether the callback ran, the inner one whether it brought a handle.
  std::optional<std::optional<tray::TrayHandle>> started;
  tray::start_in_background(t.app(), tx, [&](gui::App&, std::optional<tray::TrayHandle> h) { started = std::move(h); });
  // Has to be set before run_until_parked, because the watcher stays stalled until the other
  // thread sees it.
  returned = true;
  t.run_until_parked();
  answer.join();
  EXPECT_TRUE(returned_while_stalled) << "the main thread waited for the watcher";
  ASSERT_TRUE(started);
  ASSERT_TRUE(*started) << "the handle arrives on the main thread once the watcher answers";
  // The tray answers its click through the sender it was given.
  auto client = sdbus::createSessionBusConnection();
  auto item = sdbus::createProxy(*client, watcher.items.at(0), "/StatusNotifierItem");
  item->callMethod("Activate").onInterface("org.kde.StatusNotifierItem").withArguments(std::int32_t(0), std::int32_t(0));
  EXPECT_EQ(next(rx), instance::InstanceMessage(instance::Show{}));
}

TEST(TrayIcon, ImagesOfTheMark) {
  auto small = tray::icon_image(16);
  ASSERT_EQ(small.size(), 1024u);
  EXPECT_EQ(tray::icon_image(64).size(), 16384u);
  // A size of 0 gives four bytes, the same as a single pixel, and not an empty image.
  EXPECT_EQ(tray::icon_image(0).size(), 4u);
  // The top-left corner lies outside the mark; the middle is inside it.
  EXPECT_EQ((std::vector<std::uint8_t>(small.begin(), small.begin() + 4)), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // The byte offset of row 8, column 3: (8 * 16 + 3) * 4 = 524. The first byte of a pixel is its
  // alpha, so 255 means opaque.
  std::size_t mid = (8 * 16 + 3) * 4;
  EXPECT_EQ(small[mid], 255);

  // Alpha first, then red, green and blue with the colour undone from alpha.
  auto half = tray::icon_image(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><rect width="2" height="2" fill="#ff8000" fill-opacity="0.5"/></svg>)", 2);
  ASSERT_EQ(half.size(), 16u);
  // Half opacity gives an alpha of about 128. Red is 255 and not 128 because the colour is divided
  // by alpha again; green, 0x80 in the fill, returns to about 128 in the same way.
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_NEAR(half[1], 255, 1);
  EXPECT_NEAR(half[2], 128, 2);
  EXPECT_EQ(half[3], 0);

  // A source that cannot be parsed still yields an image of the full size, 22 * 22 * 4 = 1936
  // bytes, all transparent.
  auto broken = tray::icon_image("<svg this is not", 22);
  ASSERT_EQ(broken.size(), std::size_t(22 * 22 * 4));
  EXPECT_TRUE(std::all_of(broken.begin(), broken.end(), [](std::uint8_t b) { return b == 0; }));

  auto brand = assets::find("brand/mark.svg");
  ASSERT_TRUE(brand);
  // The tray's drawing and the bundled brand mark must match byte for byte, so a change to one has
  // to reach the other.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(brand->data()), brand->size()), tray::icon_source());
}

}  // namespace
