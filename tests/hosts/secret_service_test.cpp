#include <gtest/gtest.h>
#include <stdlib.h>

#include "fake_secret_service.h"
#include "remote/secret_store.h"

namespace {

// The Secret Service store against a fake service on a private bus.
TEST(SecretServiceStore, StoreLookUpListAndRemove) {
  hosts_test::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  hosts_test::FakeSecretService service(bus.address());

  auto store = corvex::remote::make_secret_service_store();
  auto missing = store->lookup("app", "a");
  ASSERT_TRUE(missing) << missing.error().message;
  EXPECT_FALSE(*missing);

  auto stored = store->store("app", "a", "token-a");
  ASSERT_TRUE(stored) << stored.error().message;
  ASSERT_TRUE(store->store("app", "a", "token-a2"));  // replaces the item
  ASSERT_TRUE(store->store("app", "b", "token-b"));
  ASSERT_TRUE(store->store("other", "a", "token-other"));
  EXPECT_EQ(service.items().size(), 3u);

  auto found = store->lookup("app", "a");
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(*found, "token-a2");

  auto keys = store->keys("app");
  ASSERT_TRUE(keys) << keys.error().message;
  std::sort(keys->begin(), keys->end());
  EXPECT_EQ(*keys, (std::vector<std::string>{"a", "b"}));

  ASSERT_TRUE(store->remove("app", "a"));
  EXPECT_FALSE(*store->lookup("app", "a"));
  EXPECT_EQ(*store->lookup("other", "a"), "token-other");
}

}  // namespace
