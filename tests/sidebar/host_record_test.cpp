// The header draws the host from the registry's record, which follows the hosts file: a rename
// saved there shows in the sidebar at once, not after a restart.
#include <gtest/gtest.h>

#include "hosts/hosts_file.h"
#include "hosts/registry.h"
#include "hosts/registry_hub.h"
#include "view_support.h"
#include "views/sidebar/feeds.h"
#include "views/sidebar/lookups.h"

using namespace sidebar;
using namespace sidebar_view_test;
using namespace std::chrono_literals;
namespace remote = corvex::remote;

namespace {

class HostRecord : public SidebarViewTest {
 protected:
  void TearDown() override {
    SidebarViewTest::TearDown();
    remote::HostFile file = remote::HostFile::load(remote::registry::get().hosts_path());
    std::erase_if(file.hosts, [](const remote::Host& h) { return h.id == hub().server_id(); });
    (void)remote::HostFile::save(remote::registry::get().hosts_path(), file);
  }
};

TEST_F(HostRecord, ARenameSavedInTheRegistryShowsInTheHeaderAtOnce) {
  // The sidebar's host is a paired host of the hosts file.
  remote::HostFile file = remote::HostFile::load(remote::registry::get().hosts_path());
  remote::Host paired;
  paired.id = hub().server_id();
  paired.name = "Studio";
  paired.urls = {hub().url()};
  file.hosts.push_back(paired);
  ASSERT_TRUE(remote::HostFile::save(remote::registry::get().hosts_path(), file));
  start();
  EXPECT_EQ(remote::host_profile::display_label(shown_host(read())), "Studio");

  ASSERT_TRUE(remote::registry::set_host_look(paired.key(), remote::FieldChange::set("Lab box"), remote::FieldChange::keep()));
  t.advance_clock(kFeedTick);
  t.run_until_parked();
  EXPECT_EQ(remote::host_profile::display_label(shown_host(read())), "Lab box");
  EXPECT_EQ(shown_host(read()).id, hub().server_id());

  // A connection the registry does not list keeps its own record.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.hosts.clear(); });
  EXPECT_EQ(shown_host(read()).name, "Studio");
}

}  // namespace
