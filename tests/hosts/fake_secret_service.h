/*
 * Starts a throwaway D-Bus daemon and answers the Secret Service calls on it from memory, so a
 * test can see what a client stored. The bus has to be up first, since its printed address is what
 * the service connects to. Calls arrive on the connection's event loop thread and end in create()
 * or search() or go straight to the item map, while the test reads the same map through items() on
 * its own thread. One mutex therefore covers the map and the counters. Deleted items stay in the
 * map with a mark, and the readers that list items skip them.
 */
#pragma once
// A private session bus (dbus-daemon, killed with the fixture) with a small Secret Service on it:
// plain sessions, one collection behind the alias "default", items with attributes. Enough for the
// store, look-up, search and clear calls of libsecret, and never the user's keyring.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <vector>

namespace hosts_test {

class PrivateBus {
 public:
  // Blocks until the daemon has printed its address line. If the pipe, the fork or the exec fails,
  // address_ stays empty, so an empty address means there is no bus. With --nofork the daemon
  // stays the direct child, which makes pid_ the process to stop.
  PrivateBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--print-address", "--nofork", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now. Otherwise a child that failed to exec would
    // leave this loop waiting for ever instead of reading end of file.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
  }
  ~PrivateBus() {
    // pid_ is still -1 when the pipe or the fork failed, and kill(-1) would signal every process
    // this user may signal. The wait afterwards reaps the child, so no zombie is left behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Plays the service's side for one client library: sessions, aliases and locks get fixed answers,
// and only items carry state.
class FakeSecretService {
 public:
  using Secret = sdbus::Struct<sdbus::ObjectPath, std::vector<uint8_t>, std::vector<uint8_t>, std::string>;
  using Attributes = std::map<std::string, std::string>;

  // The event loop starts as the last step, so no call is handled before the service, the
  // collection and its alias are all registered.
  explicit FakeSecretService(const std::string& address)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    connection_->requestName("org.freedesktop.secrets");
    const char* svc = "org.freedesktop.Secret.Service";
    service_ = sdbus::createObject(*connection_, "/org/freedesktop/secrets");
    service_->registerMethod("OpenSession").onInterface(svc).implementedAs(
        [this](const std::string& algorithm, const sdbus::Variant&) {
          // NotSupported is the reply on which libsecret, which may propose an encrypted session
          // first, asks again for a plain one.
          if (algorithm != "plain") throw sdbus::Error("org.freedesktop.DBus.Error.NotSupported", "plain only");
          std::lock_guard lock(mutex_);
          // The path is only handed out: no object is registered under it and it is not stored.
          // GetSecrets and GetSecret put whatever session path they are given into the reply.
          sdbus::ObjectPath session("/org/freedesktop/secrets/session/s" + std::to_string(++sessions_));
          return std::tuple<sdbus::Variant, sdbus::ObjectPath>(sdbus::Variant(std::string()), session);
        });
    // The reply holds two lists, unlocked items and locked ones. Nothing here is ever locked, so
    // the second stays empty.
    service_->registerMethod("SearchItems").onInterface(svc).implementedAs([this](const Attributes& wanted) {
      return std::tuple<std::vector<sdbus::ObjectPath>, std::vector<sdbus::ObjectPath>>(search(wanted), {});
    });
    // Every path comes back as unlocked at once, and the path "/" tells the client that no prompt
    // is needed.
    service_->registerMethod("Unlock").onInterface(svc).implementedAs(
        [](const std::vector<sdbus::ObjectPath>& paths) {
          return std::tuple<std::vector<sdbus::ObjectPath>, sdbus::ObjectPath>(paths, sdbus::ObjectPath("/"));
        });
    service_->registerMethod("GetSecrets").onInterface(svc).implementedAs(
        [this](const std::vector<sdbus::ObjectPath>& paths, const sdbus::ObjectPath& session) {
          std::lock_guard lock(mutex_);
          std::map<sdbus::ObjectPath, Secret> out;
          // Unknown and deleted paths are left out of the reply without an error. Asked for i1 and
          // i2 after i2 was deleted, it returns a map with i1 alone.
          for (const auto& p : paths)
            if (auto it = items_.find(p); it != items_.end() && !it->second.deleted)
              out[p] = Secret(session, {}, it->second.secret, "text/plain");
          return out;
        });
    // The alias name is not looked at: each one leads to the same collection.
    service_->registerMethod("ReadAlias").onInterface(svc).implementedAs(
        [](const std::string&) { return sdbus::ObjectPath(kCollection); });
    service_->registerProperty("Collections").onInterface(svc).withGetter(
        [] { return std::vector<sdbus::ObjectPath>{sdbus::ObjectPath(kCollection)}; });
    service_->finishRegistration();

    // libsecret addresses the default collection by its alias path as well.
    collection_ = collection_object(kCollection);
    // Both objects work on the same items_, so an item created through one path is found through
    // the other. Item paths start with kCollection in either case.
    alias_ = collection_object("/org/freedesktop/secrets/aliases/default");
    connection_->enterEventLoopAsync();
  }

  // Ends the loop and its thread before the members are destroyed. A handler could otherwise still
  // run on a map that is already gone.
  ~FakeSecretService() { connection_->leaveEventLoop(); }

  // Every live item's attributes and secret text.
  std::vector<std::pair<Attributes, std::string>> items() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<Attributes, std::string>> out;
    // The order is that of the paths as text, not of creation: i10 comes before i2.
    for (const auto& [path, item] : items_)
      if (!item.deleted) out.emplace_back(item.attributes, std::string(item.secret.begin(), item.secret.end()));
    return out;
  }

 private:
  static constexpr const char* kCollection = "/org/freedesktop/secrets/collection/login";

  // Delete is a method of the item's own object, so erasing the entry there would destroy that
  // object in the middle of its call. This is why deletion only sets a flag.
  struct Item {
    Attributes attributes;
    std::vector<uint8_t> secret;
    bool deleted = false;
    std::unique_ptr<sdbus::IObject> object;
  };

  // Registers one set of collection handlers under the given path. The caller owns the object, and
  // the handlers use this, so it must not outlive the service.
  std::unique_ptr<sdbus::IObject> collection_object(const std::string& object_path) {
    const char* col = "org.freedesktop.Secret.Collection";
    auto object = sdbus::createObject(*connection_, object_path);
    object->registerMethod("CreateItem").onInterface(col).implementedAs(
        [this](const std::map<std::string, sdbus::Variant>& props, const Secret& secret, bool replace) {
          Attributes attrs;
          // A request without attributes creates an item with an empty map. The other properties,
          // such as a label, are ignored.
          if (auto it = props.find("org.freedesktop.Secret.Item.Attributes"); it != props.end())
            attrs = it->second.get<Attributes>();
          // Element 2 of the secret is its value. The session, the parameters and the content type
          // are dropped, and the second path "/" again means no prompt.
          return std::tuple<sdbus::ObjectPath, sdbus::ObjectPath>(create(attrs, std::get<2>(secret), replace),
                                                                 sdbus::ObjectPath("/"));
        });
    object->registerMethod("SearchItems").onInterface(col).implementedAs(
        [this](const Attributes& wanted) { return search(wanted); });
    // An empty search matches every live item, because nothing is wanted that could fail.
    object->registerProperty("Items").onInterface(col).withGetter([this] { return search({}); });
    object->registerProperty("Label").onInterface(col).withGetter([] { return std::string("Login"); });
    object->registerProperty("Locked").onInterface(col).withGetter([] { return false; });
    object->registerProperty("Created").onInterface(col).withGetter([] { return uint64_t{0}; });
    object->registerProperty("Modified").onInterface(col).withGetter([] { return uint64_t{0}; });
    object->finishRegistration();
    return object;
  }

  // An item matches when it has every wanted pair, and extra attributes do not matter. Wanting
  // {a=1} finds {a=1, b=2}, but wanting {a=1, b=2} does not find {a=1}. Takes the mutex itself.
  std::vector<sdbus::ObjectPath> search(const Attributes& wanted) {
    std::lock_guard lock(mutex_);
    std::vector<sdbus::ObjectPath> out;
    for (const auto& [path, item] : items_) {
      if (item.deleted) continue;
      bool all = true;
      for (const auto& [k, v] : wanted) {
        auto it = item.attributes.find(k);
        all = all && it != item.attributes.end() && it->second == v;
      }
      if (all) out.push_back(path);
    }
    return out;
  }

  sdbus::ObjectPath create(const Attributes& attrs, const std::vector<uint8_t>& secret, bool replace) {
    std::lock_guard lock(mutex_);
    // Replacing needs equal attribute maps, not the subset match of search(): {a=1} does not
    // replace {a=1, b=2}. The replaced item keeps its path. Without replace, a second item with
    // the same attributes is added.
    if (replace) {
      for (auto& [path, item] : items_) {
        if (!item.deleted && item.attributes == attrs) {
          item.secret = secret;
          return path;
        }
      }
    }
    // The counter never goes back. A deleted item's object is still registered under its path, so
    // that path must not be given out twice.
    sdbus::ObjectPath path(std::string(kCollection) + "/i" + std::to_string(++counter_));
    Item& item = items_[path];
    item.attributes = attrs;
    item.secret = secret;
    const char* itf = "org.freedesktop.Secret.Item";
    item.object = sdbus::createObject(*connection_, path);
    // The handlers run after create() has returned, so they hold a copy of the path and look the
    // item up again under the lock.
    item.object->registerMethod("Delete").onInterface(itf).implementedAs([this, path] {
      std::lock_guard lock(mutex_);
      items_[path].deleted = true;
      return sdbus::ObjectPath("/");
    });
    item.object->registerMethod("GetSecret").onInterface(itf).implementedAs(
        [this, path](const sdbus::ObjectPath& session) {
          std::lock_guard lock(mutex_);
          return Secret(session, {}, items_[path].secret, "text/plain");
        });
    item.object->registerProperty("Attributes").onInterface(itf).withGetter([this, path] {
      std::lock_guard lock(mutex_);
      return items_[path].attributes;
    });
    item.object->registerProperty("Label").onInterface(itf).withGetter([] { return std::string("token"); });
    item.object->registerProperty("Locked").onInterface(itf).withGetter([] { return false; });
    item.object->registerProperty("Created").onInterface(itf).withGetter([] { return uint64_t{0}; });
    item.object->registerProperty("Modified").onInterface(itf).withGetter([] { return uint64_t{0}; });
    item.object->finishRegistration();
    return path;
  }

  // Declared first and so destroyed last, since the objects below are registered on this
  // connection.
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> service_;
  std::unique_ptr<sdbus::IObject> collection_;
  std::unique_ptr<sdbus::IObject> alias_;
  std::recursive_mutex mutex_;
  std::map<sdbus::ObjectPath, Item> items_;
  int sessions_ = 0;
  int counter_ = 0;
};

}  // namespace hosts_test
