/*
 * Tests two secret stores: the one that talks to the Secret Service over D-Bus, here against a
 * fake service on a private bus, and the cache put in front of another store. The first test
 * checks that tokens are kept apart by app and key. The second wraps a counting in-memory store
 * and checks how many calls get past the cache.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "fake_secret_service.h"
#include "hosts/secret_store.h"

namespace {

// The Secret Service store against a fake service on a private bus.
TEST(SecretServiceStore, StoreLookUpListAndRemove) {
  hosts_test::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  // Has to be set before the store is made and used, so that it connects to the private bus and
  // not to the user's session.
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  hosts_test::FakeSecretService service(bus.address());

  auto store = corvex::remote::make_secret_service_store();
  auto missing = store->lookup("app", "a");
  ASSERT_TRUE(missing) << missing.error().message;
  // The result has two layers: the lookup succeeded, and the optional inside it is empty because
  // there is no such token.
  EXPECT_FALSE(*missing);

  auto stored = store->store("app", "a", "token-a");
  ASSERT_TRUE(stored) << stored.error().message;
  ASSERT_TRUE(store->store("app", "a", "token-a2"));  // replaces the item
  ASSERT_TRUE(store->store("app", "b", "token-b"));
  ASSERT_TRUE(store->store("other", "a", "token-other"));
  // Four writes, three items: the second write for app "app", key "a" replaced the first.
  EXPECT_EQ(service.items().size(), 3u);

  auto found = store->lookup("app", "a");
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(*found, "token-a2");

  auto keys = store->keys("app");
  ASSERT_TRUE(keys) << keys.error().message;
  // Sorted so that the check does not depend on the order in which the service lists its items.
  std::sort(keys->begin(), keys->end());
  EXPECT_EQ(*keys, (std::vector<std::string>{"a", "b"}));

  ASSERT_TRUE(store->remove("app", "a"));
  EXPECT_FALSE(*store->lookup("app", "a"));
  EXPECT_EQ(*store->lookup("other", "a"), "token-other");
}

}  // namespace

namespace {

// Counts what reaches the store behind the cache; its lookups fail while `locked`.
class CountingStore : public corvex::remote::MemorySecretStore {
 public:
  corvex::Result<std::optional<std::string>> lookup(const std::string& app, const std::string& key) override {
    // Counted before the `locked` test, so failed lookups are included in the total.
    ++lookups;
    if (locked) return corvex::fail("locked");
    return MemorySecretStore::lookup(app, key);
  }
  corvex::Result<void> store(const std::string& app, const std::string& key, const std::string& token) override {
    ++stores;
    return MemorySecretStore::store(app, key, token);
  }
  corvex::Result<std::vector<std::string>> keys(const std::string& app) override {
    ++listings;
    return MemorySecretStore::keys(app);
  }
  int lookups = 0, stores = 0, listings = 0;
  bool locked = false;
};

TEST(CachedSecretStore, AsksTheStoreBehindItOnce) {
  auto inner = std::make_shared<CountingStore>();
  // The qualified name calls the base class directly, so this setup write is not counted in
  // `stores`.
  ASSERT_TRUE(inner->MemorySecretStore::store("app", "a", "ta"));
  auto cached = corvex::remote::make_cached_store(inner);

  inner->locked = true;
  EXPECT_FALSE(cached->lookup("app", "a"));  // a failure is not remembered
  inner->locked = false;
  EXPECT_EQ(*cached->lookup("app", "a"), "ta");
  EXPECT_EQ(*cached->lookup("app", "a"), "ta");
  // A missing token is remembered too: the second lookup of "b" is answered from the cache.
  EXPECT_FALSE(*cached->lookup("app", "b"));
  EXPECT_FALSE(*cached->lookup("app", "b"));
  // One failed lookup of "a", one that succeeded and one for the missing "b". The two repeats did
  // not get through.
  EXPECT_EQ(inner->lookups, 3);

  ASSERT_TRUE(cached->store("app", "a", "ta"));  // already held
  ASSERT_TRUE(cached->store("app", "b", "tb"));
  // Writing the token already held for "a" is skipped, so only the write for "b" counts.
  EXPECT_EQ(inner->stores, 1);
  EXPECT_EQ(*cached->lookup("app", "b"), "tb");

  EXPECT_EQ(*cached->keys("app"), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(cached->remove("app", "a"));
  // The cached key list is updated by the removal, so the store behind is still listed just once.
  EXPECT_EQ(*cached->keys("app"), std::vector<std::string>{"b"});
  EXPECT_EQ(inner->listings, 1);
  EXPECT_FALSE(*cached->lookup("app", "a"));
  EXPECT_EQ(inner->items().count({"app", "a"}), 0u);
  ASSERT_TRUE(cached->store("app", "c", "tc"));
  // A store after the listing adds its key to the cached list as well.
  EXPECT_EQ(*cached->keys("app"), (std::vector<std::string>{"b", "c"}));
}

}  // namespace
