/*
 * Hands this computer's paired hosts to its local hub and folds the hub's list back into the hosts
 * file, then builds the menu rows and the local profile from the result. A refresh enters through
 * fetch, which runs sync_hub, which in turn calls hand_hosts_to_hub for the network part and
 * merges under the hosts file lock. fetch returns the profile without caching it: a caller passes
 * it to store, and display_label then uses it for the local host. Failures to hand over one host,
 * its name or its icon are warnings on stderr, while a failed list request ends the sync.
 */
#include "hosts/registry_hub.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <type_traits>

#include "api/client.h"
#include "json/json.h"
#include "remote/connection.h"
#include "hosts/registry.h"
#include "remote/text.h"

namespace corvex::remote {
namespace {

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The hub client's failures as this module's errors.
template <typename T>
Result<T> plain(::api::Result<T> r) {
  // The error's message is all that crosses over; other details of the hub client's failure are
  // dropped here.
  if (!r) return fail(r.error().message);
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*r);
}

void warn(const char* what, const std::string& name, const ::api::Failure& e) {
  std::fprintf(stderr, "corvex: could not %s %s: %s\n", what, name.c_str(), e.message.c_str());
}

// Each thread has its own copy, so a profile stored on one thread is not seen by current or
// display_label on another.
thread_local std::optional<HostProfile> cached_profile;

}  // namespace

namespace registry {

// Works on the `stored` snapshot and writes no file. An error can come back after some hosts were
// already posted, when the second list request fails; the next run then finds those in the hub's
// list and skips them.
Result<HubHandOver> hand_hosts_to_hub(const ::api::ApiClient& hub, const std::vector<Host>& stored,
                                      const std::string& hub_url) {
  auto reading = plain(hub.get_hosts());
  if (!reading) return reading.error();
  auto local = std::find_if(reading->begin(), reading->end(), [](const auto& e) { return e.local; });
  if (local == reading->end()) return fail("the hub did not list this server");
  HubHandOver out;
  out.local = *local;
  out.server_id = local->id;

  std::vector<std::string> hub_ids;
  for (const auto& e : *reading)
    if (!e.local) hub_ids.push_back(e.id);
  for (const auto& h : stored)
    if (contains(hub_ids, h.id)) out.listed.push_back(h.id);

  bool selected_any = false;
  for (const auto& h : stored) {
    // Posts a host that has a token and an id, is not marked in_hub and is missing from the hub's
    // list. With stored a (token, already listed), b (token, new) and c (no token), just b is
    // posted, and `listed` becomes a, b if the hub accepts it.
    if (!h.token || h.id.empty() || h.in_hub || contains(hub_ids, h.id)) continue;
    selected_any = true;
    if (auto handed = hub.post_hosts(h); !handed) {
      warn("hand", h.name + " to the local server's hub", handed.error());
      continue;
    }
    // The host counts as listed once the post succeeds; a name or icon that fails afterwards does
    // not take it out again.
    out.listed.push_back(h.id);
    if (h.custom_name && !h.custom_name->empty()) {
      if (auto named = hub.patch_host(h.id, *h.custom_name); !named) warn("keep the name of", h.name, named.error());
    }
    if (h.icon) {
      if (auto icon = icon_from_text(*h.icon)) {
        if (auto put = hub.put_host_icon(h.id, std::move(icon->bytes)); !put)
          warn("keep the icon of", h.name, put.error());
      }
    }
  }
  // The first reading predates the posts, so the list is read again after any attempt, even a
  // failed one. Without this, hosts accepted above would be absent from `out.hosts`.
  if (selected_any) {
    reading = plain(hub.get_hosts());
    if (!reading) return reading.error();
  }

  for (const auto& e : *reading) {
    if (e.local) continue;
    Host h = Host::from_hub_host(e, hub_url);
    if (e.icon) {
      auto stored_it = std::find_if(stored.begin(), stored.end(), [&](const Host& s) { return s.id == e.id; });
      // An unchanged icon address means the stored text is reused and the image is not downloaded
      // on every sync. When the download or conversion fails, icon and icon_url are both left as
      // from_hub_host made them.
      if (stored_it != stored.end() && stored_it->icon_url == e.icon && stored_it->icon) {
        h.icon = stored_it->icon;
        h.icon_url = e.icon;
      } else if (auto image = hub.get_image(*e.icon)) {  // an icon file comes back as PNG
        if (auto text = icon_to_text(image->bytes)) {
          h.icon = std::move(*text);
          h.icon_url = e.icon;
        }
      }
    }
    out.hosts.push_back(std::move(h));
  }
  return out;
}

Result<::api::HubHost> sync_hub(const HostRegistry& registry) {
  // The network exchange runs before the lock is taken, so a slow hub does not block other users
  // of the hosts file.
  auto handed = hand_hosts_to_hub(::api::ApiClient(registry.local_connection()), HostFile::load(registry.hosts_path()).hosts, registry.hub_url());
  if (!handed) return handed.error();
  std::lock_guard lock(hosts_file_lock());
  // Loaded afresh under the lock, because the file may have changed during the exchange; merging
  // into the earlier snapshot would overwrite such a change.
  HostFile loaded = HostFile::load(registry.hosts_path());
  HostFile merged = loaded;
  merge_hub_hosts(merged, handed->server_id, handed->hosts, handed->listed);
  // An unchanged list is not written back.
  if (!(merged == loaded)) {
    // The hub did answer: its own entry is still good when this computer could not keep its list.
    if (auto saved = HostFile::save(registry.hosts_path(), merged); !saved)
      std::fprintf(stderr, "corvex: could not keep the local server's host list: %s\n", saved.error().message.c_str());
  }
  return handed->local;
}

std::vector<HostMenuEntry> host_menu_entries(const std::vector<Host>& hosts, const std::string& current_key) {
  std::vector<HostMenuEntry> out;
  for (const auto& h : hosts) {
    HostMenuEntry e;
    e.key = h.key();
    e.label = host_profile::display_label(h);
    // The local test comes first, so this computer is never shown as "not paired" although it may
    // have no token. A host with either a token or a `via` gets no subtitle.
    if (h.id == "local")
      e.subtitle = "this computer";
    else if (!h.token && !h.via)
      e.subtitle = "not paired";
    e.current = e.key == current_key;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<HostRemoveEntry> host_remove_entries(const std::vector<Host>& hosts) {
  std::vector<HostRemoveEntry> out;
  for (const auto& h : hosts) {
    // This computer gets no entry, so it cannot be picked for removal from this list.
    if (h.id == "local") continue;
    HostRemoveEntry e;
    e.key = h.key();
    e.label = host_profile::display_label(h);
    e.has_via = h.via.has_value();
    out.push_back(std::move(e));
  }
  return out;
}

Result<void> apply_icon_change(const ::api::ApiClient& hub, IconItemKind kind, const std::string& id,
                               const IconChange& change) {
  // The path word the hub's icon calls take; any kind other than the first three falls through to
  // "hosts".
  const char* word = kind == IconItemKind::Group       ? "groups"
                     : kind == IconItemKind::Space     ? "spaces"
                     : kind == IconItemKind::Workspace ? "workspaces"
                                                       : "hosts";
  if (const auto* set = std::get_if<icon_change::Set>(&change)) return plain(hub.patch_icon(word, id, set->value));
  if (const auto* up = std::get_if<icon_change::Upload>(&change)) return plain(hub.put_icon(word, id, up->bytes));
  if (const auto* url = std::get_if<icon_change::FromUrl>(&change)) return plain(hub.post_icon_url(word, id, url->url));
  // Reached when the change is none of the three alternatives above: the icon is deleted.
  return plain(hub.delete_icon(word, id));
}

}  // namespace registry

namespace host_profile {

// Gives nothing when the sync fails. A failed icon download still gives a profile, with `image`
// empty.
std::optional<HostProfile> fetch(const HostRegistry& registry) {
  auto entry = registry::sync_hub(registry);
  if (!entry) {
    std::fprintf(stderr, "corvex: the local server's hub did not answer: %s\n", entry.error().message.c_str());
    return std::nullopt;
  }
  HostProfile p;
  p.appearance = entry->appearance;
  p.id = entry->id;
  p.name = entry->name;
  p.default_name = entry->default_name ? *entry->default_name : entry->name;
  if (entry->icon) {
    if (auto image = ::api::ApiClient(registry.local_connection()).get_image(*entry->icon)) {
      const std::string& t = image->content_type;
      // Maps the content type by exact match, so "image/jpeg" gives "jpeg", and any other text,
      // including one with parameters after the type, ends as "png".
      std::string format = t == "image/gif"       ? "gif"
                           : t == "image/jpeg"    ? "jpeg"
                           : t == "image/webp"    ? "webp"
                           : t == "image/svg+xml" ? "svg"
                                                  : "png";
      p.image = ProfileImage{format, std::move(image->bytes)};
    }
  }
  return p;
}

void store(HostProfile profile) { cached_profile = std::move(profile); }

std::optional<HostProfile> current() { return cached_profile; }

void reset_for_tests() { cached_profile.reset(); }

std::string display_label(const Host& host) {
  // Before a profile is stored on this thread, the local host falls back to its name from the
  // record. For other hosts an empty custom name counts as none.
  if (host.id == "local") return cached_profile ? cached_profile->name : host.name;
  if (host.custom_name && !host.custom_name->empty()) return *host.custom_name;
  return host.name;
}

}  // namespace host_profile
}  // namespace corvex::remote
