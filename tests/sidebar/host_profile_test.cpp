// This computer's profile (its name and icon as its hub gives them): a new sidebar asks for it
// at once, so that the host switcher and the host menu's first opening show it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/registry.h"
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

}  // namespace
