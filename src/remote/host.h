#pragma once
// The host records that the transport reads: a host of the hosts file, and what a hub says about
// itself at GET /api/server. The hosts file itself and the registry belong to the hosts module.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/icon.h"
#include "json/fwd.h"
#include "json/value.h"
#include "result.h"

namespace api {
struct HubHost;
}

namespace corvex::remote {

struct Host {
  std::string id;  // "local" for this computer's hub; empty for an entry made from an address alone
  std::string name;
  std::vector<std::string> urls;
  std::optional<std::string> token;  // never written to the hosts file
  std::optional<std::string> public_key;
  std::optional<std::string> relay_url;
  std::optional<std::string> last_url;
  std::optional<std::string> custom_name;
  std::optional<std::string> icon;
  std::optional<std::string> via;
  std::optional<std::string> icon_url;
  std::optional<::api::IconAppearance> appearance;
  std::optional<std::string> in_hub;

  // This computer's hub at `hub_url`: id "local", name "This computer"; never stored in the file.
  static Host local(const std::string& hub_url);
  // A host that the local hub at `hub_url` lists and lends its address.
  static Host from_hub_host(const ::api::HubHost& entry, const std::string& hub_url);

  // Its id when not empty, else its first URL, else "".
  std::string key() const;
  // "{via}/h/{id}" (trailing slashes of via removed, id percent-encoded) when via is set.
  std::optional<std::string> via_url() const;
  // lastUrl first, then each URL not already listed.
  std::vector<std::string> candidate_urls() const;

  bool operator==(const Host&) const = default;
};

struct RelayInfo {
  std::string url;
  bool operator==(const RelayInfo&) const = default;
};

struct ServerInfo {
  std::string id;
  std::string name;
  std::optional<std::string> public_key;
  std::optional<RelayInfo> relay;
  bool operator==(const ServerInfo&) const = default;
};

// Keys in the hosts file's order; an optional key without a value is left out. The token reads
// like the rest: the hosts module clears it in what it writes, since tokens live in the secret store.
JSON_TYPE(Host);
JSON_TYPE(RelayInfo);
JSON_TYPE(ServerInfo);

// Reads a hub's answer to GET /api/server; unknown keys are skipped.
Result<ServerInfo> read_server_info(std::string_view json);

// Where a connection reports what it learned about its host. The hosts module implements it on the
// hosts file; tests record the calls.
class HostRecorder {
 public:
  virtual ~HostRecorder() = default;
  // Replaces the stored entry whose key was `previous_key` with `host`.
  virtual Result<void> update_host(const std::string& previous_key, const Host& host) = 0;
};

// Every read-change-write of the hosts file in this process holds this lock, so that two writers
// (a connection learning an address, the registry adding a host) cannot lose each other's change.
// Connections hold it while they call HostRecorder::update_host; it is recursive so that the
// recorder may take it too.
std::recursive_mutex& hosts_file_lock();

}  // namespace corvex::remote
