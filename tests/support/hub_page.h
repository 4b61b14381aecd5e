#pragma once
// A page in a test window as a user meets it, alone or on the fixture hub's demo data: one hub per
// test program (reset before each test), the page under the kit's root in a window of its own, the
// page's requests to the window, and what the hub received. The page tests of many areas share it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "test_files.h"
#include "views/app/events.h"

namespace test_support {

// The program's one fixture hub on the demo data. It takes requests without a token, so a client
// of it stands for this computer's own hub.
corvex::test::HubProcess& demo_hub();
std::shared_ptr<corvex::remote::Connection> demo_connection();
api::ApiClient demo_client();

// One request the hub received; `path` is its target without the query.
struct HubRequest {
  std::string method;
  std::string target;
  std::string path;
  std::string body;
  // The body read as JSON (null when it is not JSON).
  json::Value json() const;
};
// Every request since the last reset, in order; or those of one method to one path.
std::vector<HubRequest> hub_requests();
std::vector<HubRequest> hub_requests(std::string_view method, std::string_view path);
// How many requests "METHOD target" (the whole target, query included) the hub received.
std::size_t hub_count(std::string_view method, std::string_view target);

// A page in a window of its own: the state folder and TMPDIR are a folder of the test's; the kit,
// the program's assets, the dark theme and a 100 % zoom are in place.
class PageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Closes the window and lets what it started end.
  void TearDown() override;

  // Opens a window of `size` whose view `make` builds, and draws it once (nothing settles yet).
  void open_window(const std::function<gui::AnyView(gui::Window&, gui::App&)>& make, float width = 1200, float height = 1600);
  // Makes the page with `make`, shows it under the kit's root and keeps its page requests in `seen`.
  template <class P>
  gui::Entity<P> open_page(const std::function<gui::Entity<P>(gui::Window&, gui::App&)>& make, float width = 1200,
                           float height = 1600) {
    gui::Entity<P> page;
    open_window(
        [&](gui::Window& win, gui::App& cx) {
          page = make(win, cx);
          listen(cx, page.id());
          root = kit::Root::make(cx, gui::AnyView(page));
          return gui::AnyView(*root);
        },
        width, height);
    return page;
  }

  // Runs the app's work to rest a few times over, letting background threads answer, then draws.
  void settle(int rounds = 8);
  // Moves the test clock on and settles.
  void wait(int ms);
  // Settles until `done` holds (at most `rounds` short rounds); true when it did.
  bool settle_until(const std::function<bool()>& done, int rounds = 400);

  bool shown(std::string_view id);
  // The text drawn inside element `id` (the whole window when empty), spaces left out.
  std::string text(std::string_view id = {});
  void click(std::string_view id);
  // Focuses the field, replaces its text and presses `then` (nothing when empty).
  void type_into(std::string_view field, std::string_view text, std::string_view then = "enter");
  // The kit root's notifications, newest last.
  std::vector<std::string> notifications();

  template <class R>
  std::vector<R> seen_of() const {
    std::vector<R> out;
    for (const auto& r : seen)
      if (const auto* x = std::get_if<R>(&r)) out.push_back(*x);
    return out;
  }

  gui::TestApp t;
  TempFolder dir{"hub-page"};
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<app::PageRequest> seen;

 private:
  void listen(gui::App& cx, gui::EntityId page);
  gui::Subscription page_sub_;
};

// The same over the demo hub, which is up and reset before each test.
class HubPageTest : public PageWindowTest {
 protected:
  void SetUp() override;
  // An answer of the hub that takes precedence over the demo data.
  static void route(const std::string& json) { demo_hub().add_route(json); }
};

}  // namespace test_support
