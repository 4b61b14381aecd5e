#pragma once
// Where the local hub's host list meets the hosts file: handing paired hosts to the hub, merging
// its list back, this computer's profile on its hub, and how each host is named in menus.

#include <optional>
#include <string>
#include <vector>

#include "api/records/host.h"
#include "json/value.h"
#include "remote/host.h"
#include "hosts/host_icons.h"
#include "result.h"

namespace api {
class ApiClient;
}

namespace corvex::remote {

class HostRegistry;

struct HubHandOver {
  ::api::HubHost local;
  std::string server_id;
  std::vector<Host> hosts;  // the hub's other entries as hosts file records
  std::vector<std::string> listed;  // ids of stored hosts the hub lists or accepted now
};

// An image as the hub sent it: "png", "jpeg", "webp", "gif" or "svg", and the bytes.
struct ProfileImage {
  std::string format;
  std::string bytes;
  bool operator==(const ProfileImage&) const = default;
};

struct HostProfile {
  std::optional<::api::IconAppearance> appearance;
  std::string id;
  std::string name;
  std::string default_name;
  std::optional<ProfileImage> image;
  bool operator==(const HostProfile&) const = default;
};

struct HostMenuEntry {
  std::string key;
  std::string label;
  std::optional<std::string> subtitle;  // "this computer", "not paired", or none
  bool current = false;
};

struct HostRemoveEntry {
  std::string key;
  std::string label;
  std::string icon = "trash";
  bool has_via = false;
};

enum class IconItemKind { Group, Space, Workspace, Host };

namespace registry {

Result<HubHandOver> hand_hosts_to_hub(const ::api::ApiClient& hub, const std::vector<Host>& stored,
                                      const std::string& hub_url);
// Hands hosts over, merges the hub's list into the file, and gives the hub's own entry.
Result<::api::HubHost> sync_hub(const HostRegistry& registry);
// The body of POST /api/hosts.
std::vector<HostMenuEntry> host_menu_entries(const std::vector<Host>& hosts, const std::string& current_key);
std::vector<HostRemoveEntry> host_remove_entries(const std::vector<Host>& hosts);
// Changes an item's icon on the hub that keeps it.
Result<void> apply_icon_change(const ::api::ApiClient& hub, IconItemKind kind, const std::string& id,
                               const IconChange& change);

}  // namespace registry

namespace host_profile {
// The background half of a refresh: sync with the local hub, then its own entry and icon.
std::optional<HostProfile> fetch(const HostRegistry& registry);
// The cache lives on the main thread.
void store(HostProfile profile);
std::optional<HostProfile> current();
// Empties the cache, as at start (a test that begins before the hub has answered).
void reset_for_tests();
std::string display_label(const Host& host);
}  // namespace host_profile

}  // namespace corvex::remote
