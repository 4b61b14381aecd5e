#pragma once
// The host registry: which hosts exist, which one is shown, and where this computer's hub is.
// It holds only the app id, the hosts file path and the hub URL; every question reads the hosts
// file afresh and every change is written back at once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/host.h"
#include "hosts/hosts_file.h"
#include "result.h"

namespace corvex::remote {

class Connection;

inline constexpr std::string_view kDefaultHubUrl = "http://127.0.0.1:4780";

// A change of one optional field: keep it, clear it, or set it.
struct FieldChange {
  enum class Kind { Keep, Clear, Set } kind = Kind::Keep;
  std::string value;
  static FieldChange keep() { return {}; }
  static FieldChange clear() { return {Kind::Clear, {}}; }
  static FieldChange set(std::string v) { return {Kind::Set, std::move(v)}; }
};

class HostRegistry {
 public:
  HostRegistry(std::string app_id, std::filesystem::path hosts_path, std::string hub_url)
      : app_id_(std::move(app_id)), hosts_path_(std::move(hosts_path)), hub_url_(std::move(hub_url)) {}

  // Reads the file, applies `corvex_url` (CORVEX_URL) and saves when that changed the file.
  static HostRegistry start(const std::string& app_id, std::optional<std::string> corvex_url);

  const std::string& app_id() const { return app_id_; }
  const std::filesystem::path& hosts_path() const { return hosts_path_; }
  const std::string& hub_url() const { return hub_url_; }

  // The local host, then the hub's hosts, then the visible paired hosts.
  std::vector<Host> load_hosts() const;
  Host selected_host() const;
  // None and "local" clear the selection.
  Result<void> select_host(const std::optional<std::string>& key) const;
  Result<void> remove_host(const std::string& key) const;
  Result<void> set_host_look(const std::string& key, const FieldChange& custom_name, const FieldChange& icon) const;
  std::shared_ptr<Connection> local_connection() const;
  // A connection to `host` that writes what it learns back into the hosts file.
  std::shared_ptr<Connection> connection(const Host& host) const;
  std::filesystem::path host_state_path(const Host& host) const;

 private:
  std::string app_id_;
  std::filesystem::path hosts_path_;
  std::string hub_url_;
};

namespace registry {

// Builds the process-wide registry; called once by the program's entry.
void init(const std::string& app_id);
// The process-wide registry; stops the program when asked before `init`.
const HostRegistry& get();
// Whether `init` ran.
bool initialised();

// The hub URL from CORVEX_URL; a remote address becomes, once, a selected paired host in `file`.
std::string hub_url(const std::optional<std::string>& value, HostFile& file);
// True when an entry of "hosts" is hidden behind the hub's list.
bool is_hidden(const HostFile& file, const Host& host);
std::optional<Host> find_host(const HostFile& file, const std::string& key);
// Marks the listed stored hosts as taken over by `server_id` and replaces the hub's list.
void merge_hub_hosts(HostFile& file, const std::string& server_id, std::vector<Host> hub_hosts,
                     const std::vector<std::string>& listed);
std::string device_name();

}  // namespace registry
}  // namespace corvex::remote

namespace corvex::remote::registry {
// The process-wide registry's operations, for callers that do not hold it.
std::vector<Host> load_hosts();
Host selected_host();
Result<void> select_host(const std::optional<std::string>& key);
Result<void> remove_host(const std::string& key);
Result<void> set_host_look(const std::string& key, const FieldChange& custom_name, const FieldChange& icon);
std::shared_ptr<Connection> local_connection();
std::filesystem::path host_state_path(const Host& host);
}  // namespace corvex::remote::registry
