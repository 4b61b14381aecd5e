/*
 * Keeps host tokens behind one interface with three implementations: the desktop's Secret Service
 * through libsecret, a write-through cache around another store, and a plain map in memory.
 * Callers get the process-wide store from secret_store, which builds the cached Secret Service
 * store on first use unless set_secret_store filled the slot before. A lookup tells three outcomes
 * apart: a token, an empty optional when there is none, and an error when the store could not
 * answer. The libsecret calls are synchronous and block the calling thread; the cache holds its
 * mutex across them, so other callers of the same cache wait too.
 */
#include "hosts/secret_store.h"

#include <libsecret/secret.h>

#include <set>

namespace corvex::remote {
namespace {

// The schema is static because libsecret gets a pointer to it on each call. The entry with a null
// name ends the attribute list. Changing the schema name or an attribute name would keep tokens
// stored earlier from being found.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "org.corvex.desktop.HostToken",
      SECRET_SCHEMA_NONE,
      {
          {"app", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// The attributes of a token: its app and, when given, its host (libsecret is loaded on first use
// and called with attribute tables, not variable arguments).
struct Attributes {
  // The table has no free functions and borrows its keys and values, so the strings passed to the
  // constructor must outlive this object. Copying is deleted because two owners would each drop
  // the same reference.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  Attributes(const std::string& app_id, const std::string* host) {
    g_hash_table_insert(table, const_cast<char*>("app"), const_cast<char*>(app_id.c_str()));
    if (host) g_hash_table_insert(table, const_cast<char*>("host"), const_cast<char*>(host->c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

// Takes ownership of `error` and frees it, so the caller must not touch it afterwards. Null is
// accepted and gives the text without a detail, as when a store call reports failure but sets no
// error.
Error take_error(GError* error, const char* what) {
  std::string text = std::string("the secret store could not ") + what;
  if (error) {
    text += ": ";
    text += error->message;
    g_error_free(error);
  }
  return Error{text};
}

class SecretServiceStore : public SecretStore {
 public:
  Result<std::optional<std::string>> lookup(const std::string& app_id, const std::string& key) override {
    GError* error = nullptr;
    Attributes attributes(app_id, &key);
    gchar* secret = secret_password_lookupv_sync(token_schema(), attributes.table, nullptr, &error);
    // A null secret means either a failure or no such item, so the error is tested first.
    if (error) return take_error(error, "read a host token");
    if (!secret) return std::optional<std::string>();
    std::string out(secret);
    // The returned string belongs to the caller and needs libsecret's own free function; it is
    // copied into `out` before that.
    secret_password_free(secret);
    return std::optional<std::string>(std::move(out));
  }

  Result<void> store(const std::string& app_id, const std::string& key, const std::string& token) override {
    GError* error = nullptr;
    std::string label = "corvex host token (" + key + ")";
    Attributes attributes(app_id, &key);
    // An item that already has the same app and host is replaced, so a host keeps one token. The
    // label is what a keyring program shows for the item: key "k1" gives "corvex host token (k1)".
    gboolean ok = secret_password_storev_sync(token_schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                              token.c_str(), nullptr, &error);
    if (!ok || error) return take_error(error, "keep a host token");
    return {};
  }

  Result<std::vector<std::string>> keys(const std::string& app_id) override {
    GError* error = nullptr;
    // Without a host attribute the search matches every token of the app.
    Attributes attributes(app_id, nullptr);
    // SECRET_SEARCH_ALL is needed because libsecret otherwise returns a single match. The flags
    // neither load the secrets nor ask to unlock, since the attributes are enough here.
    GList* items = secret_password_searchv_sync(token_schema(), attributes.table, SECRET_SEARCH_ALL, nullptr, &error);
    if (error) return take_error(error, "list the host tokens");
    std::vector<std::string> out;
    for (GList* it = items; it; it = it->next) {
      // This returns a reference of our own, dropped below once the host string has been copied
      // out of the table.
      GHashTable* attrs = secret_retrievable_get_attributes(static_cast<SecretRetrievable*>(it->data));
      if (!attrs) continue;
      if (auto* host = static_cast<const char*>(g_hash_table_lookup(attrs, "host"))) out.emplace_back(host);
      g_hash_table_unref(attrs);
    }
    g_list_free_full(items, g_object_unref);
    return out;
  }

  Result<void> remove(const std::string& app_id, const std::string& key) override {
    GError* error = nullptr;
    Attributes attributes(app_id, &key);
    // The returned boolean is ignored: false without an error means nothing matched, so removing
    // an absent token succeeds.
    secret_password_clearv_sync(token_schema(), attributes.table, nullptr, &error);
    if (error) return take_error(error, "remove a host token");
    return {};
  }
};

// Caches tokens and key lists separately, both guarded by one mutex. Entries do not expire, so a
// change made to the inner store by other means is not seen once the answer is held. `inner` must
// not be null.
class CachedStore : public SecretStore {
 public:
  explicit CachedStore(std::shared_ptr<SecretStore> inner) : inner_(std::move(inner)) {}

  Result<std::optional<std::string>> lookup(const std::string& app_id, const std::string& key) override {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find({app_id, key});
    // A held empty optional is an answer too: a token known to be absent is not asked for again.
    if (it != tokens_.end()) return it->second;
    auto found = inner_->lookup(app_id, key);
    if (found) tokens_[{app_id, key}] = *found;  // a failure is asked again next time
    return found;
  }

  Result<void> store(const std::string& app_id, const std::string& key, const std::string& token) override {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find({app_id, key});
    if (it != tokens_.end() && it->second == token) return {};
    // The inner store goes first; if it fails, the cache keeps its old value and does not claim a
    // token that was not kept.
    if (auto stored = inner_->store(app_id, key, token); !stored) return stored;
    tokens_[{app_id, key}] = token;
    // Updates the key list if one was already fetched. Creating a list here with this one key
    // would make keys() take it for the complete list.
    if (auto listed = keys_.find(app_id); listed != keys_.end()) listed->second.insert(key);
    return {};
  }

  Result<std::vector<std::string>> keys(const std::string& app_id) override {
    std::lock_guard lock(mutex_);
    auto listed = keys_.find(app_id);
    if (listed == keys_.end()) {
      auto fetched = inner_->keys(app_id);
      if (!fetched) return fetched.error();
      // An empty result is held as well, so an app without tokens is queried once. The set gives
      // the keys sorted and without duplicates.
      listed = keys_.emplace(app_id, std::set<std::string>(fetched->begin(), fetched->end())).first;
    }
    return std::vector<std::string>(listed->second.begin(), listed->second.end());
  }

  Result<void> remove(const std::string& app_id, const std::string& key) override {
    std::lock_guard lock(mutex_);
    if (auto removed = inner_->remove(app_id, key); !removed) return removed;
    // Records the absence instead of erasing the entry, so the next lookup is answered without the
    // inner store.
    tokens_[{app_id, key}] = std::nullopt;
    if (auto listed = keys_.find(app_id); listed != keys_.end()) listed->second.erase(key);
    return {};
  }

 private:
  std::shared_ptr<SecretStore> inner_;
  std::mutex mutex_;
  // Keyed by app id and host key. No entry means not asked yet; an entry with an empty optional
  // means known to have no token.
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> tokens_;
  std::map<std::string, std::set<std::string>> keys_;
};

std::mutex& store_mutex() {
  static std::mutex m;
  return m;
}
// Must be used with store_mutex held, as the function gives out a bare reference to the slot.
std::shared_ptr<SecretStore>& store_slot() {
  static std::shared_ptr<SecretStore> slot;
  return slot;
}

}  // namespace

std::shared_ptr<SecretStore> make_secret_service_store() { return std::make_shared<SecretServiceStore>(); }

std::shared_ptr<SecretStore> make_cached_store(std::shared_ptr<SecretStore> inner) {
  return std::make_shared<CachedStore>(std::move(inner));
}

Result<std::optional<std::string>> MemorySecretStore::lookup(const std::string& app_id, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = items_.find({app_id, key});
  if (it == items_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}
Result<void> MemorySecretStore::store(const std::string& app_id, const std::string& key, const std::string& token) {
  std::lock_guard lock(mutex_);
  items_[{app_id, key}] = token;
  return {};
}
Result<std::vector<std::string>> MemorySecretStore::keys(const std::string& app_id) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // The map is ordered by app id, then key, so the keys come out sorted.
  for (const auto& [k, v] : items_)
    if (k.first == app_id) out.push_back(k.second);
  return out;
}
Result<void> MemorySecretStore::remove(const std::string& app_id, const std::string& key) {
  std::lock_guard lock(mutex_);
  items_.erase({app_id, key});
  return {};
}
// Returns a copy made under the lock, which later writes do not change.
std::map<std::pair<std::string, std::string>, std::string> MemorySecretStore::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::shared_ptr<SecretStore> secret_store() {
  std::lock_guard lock(store_mutex());
  // Building the store here makes no Secret Service call yet; the first one comes with the first
  // operation on it.
  if (!store_slot()) store_slot() = make_cached_store(make_secret_service_store());
  return store_slot();
}

// Callers that already hold the old store keep using it through their shared pointer. Passing null
// empties the slot, and the next secret_store call builds the default again with an empty cache.
void set_secret_store(std::shared_ptr<SecretStore> store) {
  std::lock_guard lock(store_mutex());
  store_slot() = std::move(store);
}

}  // namespace corvex::remote
