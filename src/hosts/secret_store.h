#pragma once
// Where host tokens are kept: one secret per host, found by the app id and the host's key. The
// program uses the desktop's Secret Service; tests put an in-memory store in its place.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

namespace corvex::remote {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual Result<std::optional<std::string>> lookup(const std::string& app_id, const std::string& key) = 0;
  virtual Result<void> store(const std::string& app_id, const std::string& key, const std::string& token) = 0;
  // The keys of every item of this app id.
  virtual Result<std::vector<std::string>> keys(const std::string& app_id) = 0;
  virtual Result<void> remove(const std::string& app_id, const std::string& key) = 0;
};

// The desktop's Secret Service over the session bus (libsecret), default collection.
std::shared_ptr<SecretStore> make_secret_service_store();

class MemorySecretStore : public SecretStore {
 public:
  Result<std::optional<std::string>> lookup(const std::string& app_id, const std::string& key) override;
  Result<void> store(const std::string& app_id, const std::string& key, const std::string& token) override;
  Result<std::vector<std::string>> keys(const std::string& app_id) override;
  Result<void> remove(const std::string& app_id, const std::string& key) override;

  std::map<std::pair<std::string, std::string>, std::string> items() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

// Remembers what `inner` answered, so that the hosts file's many loads and saves (one per render
// of the host list) do not each wait on the session bus, and a dismissed unlock prompt is not
// raised again. Writes go through to `inner`; a write of the token already held is skipped.
std::shared_ptr<SecretStore> make_cached_store(std::shared_ptr<SecretStore> inner);

// The process-wide store: the Secret Service (cached) unless a test has put another in its place.
std::shared_ptr<SecretStore> secret_store();
void set_secret_store(std::shared_ptr<SecretStore> store);

}  // namespace corvex::remote
