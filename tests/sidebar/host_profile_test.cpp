// This computer's profile (its name and icon as its hub gives them): a new sidebar asks for it
// at once, so that the host switcher and the host menu's first opening show it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "hosts/registry.h"
#include "hosts/registry_hub.h"
#include "remote/connection.h"
#include "view_support.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

using HostProfile = SidebarViewTest;

TEST_F(HostProfile, ANewSidebarAsksThisComputersHubForItsProfile) {
  // Other tests of this program point the registry elsewhere: this computer's hub is the fixture.
  ::setenv("CORVEX_URL", hub().url().c_str(), 1);
  corvex::remote::registry::init("corvex-sidebar-view");
  hub().control("DELETE", "/__fixture/requests");
  start();
  std::size_t asked = 0;
  const json::Value log = hub().requests();
  ASSERT_TRUE(log.is_array());
  for (const auto& e : log.as_array()) {
    const json::Value* method = e.find("method");
    const json::Value* path = e.find("path");
    if (method && path && method->as_string() == "GET" && path->as_string() == "/api/hosts") ++asked;
  }
  EXPECT_EQ(asked, 1u);
}

// How many pictures are painted with their centre inside `area` (the test window's scale is 1).
std::size_t pictures_in(const gui::Scene& scene, const gui::Bounds<gui::Pixels>& area) {
  std::size_t n = 0;
  for (const auto& s : scene.polychrome_sprites()) {
    const gui::Point<gui::Pixels> centre{gui::px(s.bounds.origin.x + s.bounds.size.width / 2),
                                         gui::px(s.bounds.origin.y + s.bounds.size.height / 2)};
    if (area.contains(centre)) ++n;
  }
  return n;
}

TEST_F(HostProfile, HostPicturesShowInTheSwitcherAndTheHostMenu) {
  // This computer's hub, asked without a token, lists itself and one host, each with a picture.
  corvex::test::HubProcess local_hub({"--data", "demo", "--no-token"});
  ASSERT_TRUE(local_hub.started());
  ::setenv("CORVEX_URL", local_hub.url().c_str(), 1);
  corvex::remote::registry::init("corvex-sidebar-view-pictures");
  const std::string png = "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAFklEQVR4nGO4IydHEmIY1TCqYfhqAACaMxgQdGu1YAAAAABJRU5ErkJggg==";
  local_hub.add_route(R"({"path": "/api/hosts", "body": [
      {"id": "fixture-hub", "name": "Studio box", "local": true, "icon": "/api/hosts/fixture-hub/icon", "urls": []},
      {"id": "h-pic", "name": "Pic box", "icon": "/api/hosts/h-pic/icon", "urls": ["http://10.0.0.7:4780"]}]})");
  local_hub.add_route(R"({"path": "/api/hosts/{id}/icon", "contentType": "image/png", "base64": ")" + png + R"("})");

  // This computer as the shown host: its switcher draws what its hub gives it.
  sidebar = sidebar::Sidebar::make(t.app(), api::ApiClient(corvex::remote::Connection::create(
                                                 corvex::remote::Host::local(local_hub.url()))),
                                   std::string("w-demo"), std::nullopt);
  for (int i = 0; i < 200 && !(corvex::remote::host_profile::current() &&
                               corvex::remote::host_profile::current()->image);
       ++i) {
    t.run_until_parked();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(corvex::remote::host_profile::current() && corvex::remote::host_profile::current()->image);
  draw();
  auto button = window->bounds_of("host-switcher");
  ASSERT_TRUE(button);
  EXPECT_EQ(pictures_in(window->scene(), *button), 1u);

  // The host menu draws this computer's and Pic box's pictures in their rows.
  const std::size_t before = window->scene().polychrome_sprites().size();
  click("host-switcher");
  draw();
  EXPECT_EQ(window->scene().polychrome_sprites().size(), before + 2);

  sidebar.reset();
  t.run_until_parked();
  ::setenv("CORVEX_URL", hub().url().c_str(), 1);
  corvex::remote::registry::init("corvex-sidebar-view");
}

}  // namespace
