/*
 * Answers which hosts exist and which one is shown, and applies the user's changes to the hosts
 * file. init builds one process-wide HostRegistry, and the free functions at the end forward to it
 * through get. Reads load the file afresh, while changes hold the hosts file lock from load to
 * save so that two writers do not overwrite each other. Stored hosts that the hub also covers stay
 * in the file but are hidden from the lists.
 */
#include "hosts/registry.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "api/client.h"
#include "json/json.h"
#include "json/value.h"
#include "remote/connection.h"
#include "remote/text.h"
#include "base/state_files.h"

namespace corvex::remote {
namespace {

// Empty until init fills it. References handed out by get point into this cell.
std::optional<HostRegistry>& registry_cell() {
  static std::optional<HostRegistry> cell;
  return cell;
}

// The host part of an address: after the first "://" up to the next one, up to "/", then the
// bracketed IPv6 address or the text before ":".
std::optional<std::string> url_host_part(std::string_view value) {
  auto sep = value.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  auto rest = value.substr(sep + 3);
  rest = rest.substr(0, rest.find("://"));
  rest = rest.substr(0, rest.find('/'));
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace

namespace registry {

// Returns the address to use for the local hub. Only a loopback value is used as given; a remote
// one is turned into a paired host in `file` and the default hub is returned. The caller has to
// save `file` if it changed.
std::string hub_url(const std::optional<std::string>& value, HostFile& file) {
  const std::string fallback(kDefaultHubUrl);
  if (!value) return fallback;
  std::string_view v = trim_ascii(*value);
  // Unicode white space beyond ASCII is rare in an environment value; ASCII trimming covers it.
  while (!v.empty() && v.back() == '/') v.remove_suffix(1);
  if (v.empty()) return fallback;
  std::string url(v);
  if (auto host = url_host_part(url)) {
    std::string h = ascii_lower(*host);
    if (h == "localhost" || h == "::1" || h.rfind("127.", 0) == 0) return url;
  }
  // Remembering the address makes this happen once: if the user later removes that host, the next
  // start with the same variable does not bring it back.
  if (file.migrated_url == url) return fallback;
  file.migrated_url = url;
  bool known = false;
  for (const auto& h : file.hosts)
    for (const auto& u : h.urls) known = known || u == url;
  // An address that some paired host already has adds no entry and leaves the selection alone.
  if (!known) {
    Host h;
    auto sep = url.find("://");
    if (sep == std::string::npos) {
      h.name = url;
    } else {
      std::string_view rest = std::string_view(url).substr(sep + 3);
      h.name = std::string(rest.substr(0, rest.find("://")));
    }
    h.urls = {url};
    file.hosts.push_back(std::move(h));
    file.selected = url;
  }
  return fallback;
}

bool is_hidden(const HostFile& file, const Host& host) {
  // An entry marked as taken over by the current hub stays hidden even when the hub's list no
  // longer names it.
  if (host.in_hub && file.hub_server && *host.in_hub == *file.hub_server) return true;
  // Without this, an entry made from an address alone would match any hub entry that also lacks an
  // id.
  if (host.id.empty()) return false;
  for (const auto& h : file.hub)
    if (h.id == host.id) return true;
  return false;
}

// Hub entries come first and hidden entries are skipped, so a key resolves to the entry the user
// sees. The result is a copy; changing it does not change `file`.
std::optional<Host> find_host(const HostFile& file, const std::string& key) {
  for (const auto& h : file.hub)
    if (h.key() == key) return h;
  for (const auto& h : file.hosts)
    if (!is_hidden(file, h) && h.key() == key) return h;
  return std::nullopt;
}

void merge_hub_hosts(HostFile& file, const std::string& server_id, std::vector<Host> hub_hosts,
                     const std::vector<std::string>& listed) {
  for (auto& h : file.hosts) {
    // A mark set earlier is kept, so a host taken over by one hub is not reassigned when another
    // lists it.
    if (h.in_hub) continue;
    for (const auto& id : listed)
      if (h.id == id) h.in_hub = server_id;
  }
  // The list is replaced, not merged, so hosts the hub dropped disappear. The server id has to
  // change with it, because is_hidden compares the marks against it.
  file.hub = std::move(hub_hosts);
  file.hub_server = server_id;
}

std::string device_name() {
  // A variable that is set but empty is skipped, and a blank hostname file falls through to the
  // fixed name, so the result is not empty.
  for (const char* var : {"HOSTNAME", "COMPUTERNAME"}) {
    if (const char* v = std::getenv(var); v && *v) return v;
  }
  std::ifstream in("/etc/hostname");
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::string_view name = trim_ascii(text);
    if (!name.empty()) return std::string(name);
  }
  return "corvex desktop";
}

void init(const std::string& app_id) {
  std::optional<std::string> url;
  // A value that is not valid UTF-8 is treated as if the variable were not set.
  if (const char* v = std::getenv("CORVEX_URL"); v && utf8_lossy(v) == v) url = v;
  registry_cell().emplace(HostRegistry::start(app_id, url));
  HostFile::watch(registry_cell()->hosts_path());
}

bool initialised() { return registry_cell().has_value(); }

const HostRegistry& get() {
  if (!registry_cell()) {
    std::fprintf(stderr, "the host registry is initialised in main\n");
    std::abort();
  }
  return *registry_cell();
}

}  // namespace registry

HostRegistry HostRegistry::start(const std::string& app_id, std::optional<std::string> corvex_url) {
  auto path = state::state_path(app_id + "-hosts");
  // Held from load to save, so a change by another writer in this process is not lost in between.
  std::lock_guard lock(hosts_file_lock());
  HostFile file = HostFile::load(path);
  const HostFile before = file;
  std::string url = registry::hub_url(corvex_url, file);
  // Saves only on a real change, so an ordinary start does not rewrite the file. A failed save is
  // just reported, and the registry still starts with the address worked out above.
  if (!(file == before)) {
    if (auto saved = HostFile::save(path, file); !saved)
      std::fprintf(stderr, "corvex: could not save the host list: %s\n", saved.error().message.c_str());
  }
  return HostRegistry(app_id, path, url);
}

std::vector<Host> HostRegistry::load_hosts() const {
  HostFile file = HostFile::load(hosts_path_);
  // The local host is built from the hub address, not read from the file, so the list has at least
  // one entry even when the file is missing.
  std::vector<Host> out{Host::local(hub_url_)};
  for (auto& h : file.hub) out.push_back(h);
  for (auto& h : file.hosts)
    if (!registry::is_hidden(file, h)) out.push_back(h);
  return out;
}

Host HostRegistry::selected_host() const {
  HostFile file = HostFile::load(hosts_path_);
  // A selection whose host is gone or hidden falls back to the local host; the stored key is left
  // as it is.
  if (file.selected)
    if (auto h = registry::find_host(file, *file.selected)) return *h;
  return Host::local(hub_url_);
}

// The key is not checked against the list here; selected_host copes with one that matches nothing.
Result<void> HostRegistry::select_host(const std::optional<std::string>& key) const {
  std::lock_guard lock(hosts_file_lock());
  HostFile file = HostFile::load(hosts_path_);
  if (!key || *key == "local")
    file.selected.reset();
  else
    file.selected = *key;
  return HostFile::save(hosts_path_, file);
}

Result<void> HostRegistry::remove_host(const std::string& key) const {
  std::unique_lock lock(hosts_file_lock());
  HostFile file = HostFile::load(hosts_path_);
  auto found = registry::find_host(file, key);
  // An entry with `via` belongs to the hub, so the hub must forget it first. If that fails with
  // anything but 404, the file is left untouched.
  if (found && found->via) {
    lock.unlock();  // the hub call may take seconds; other writers go on meanwhile
    auto gone = ::api::ApiClient(local_connection()).delete_host(found->id);
    // A hub that no longer knows the host has forgotten it already; refusing here would leave
    // the entry in the file for good.
    if (!gone && !gone.error().is_status(404)) return fail(gone.error().message);
    lock.lock();
    // The copy loaded earlier may be out of date after the unlocked call; saving it would undo
    // what others wrote meanwhile.
    file = HostFile::load(hosts_path_);
    std::erase_if(file.hub, [&](const Host& h) { return h.id == key; });
  } else {
    file = HostFile::load(hosts_path_);
  }
  // A forgotten host goes from both lists, so no hidden twin keeps its entry and its token.
  std::erase_if(file.hosts, [&](const Host& h) { return h.key() == key; });
  if (file.selected == key) file.selected.reset();
  return HostFile::save(hosts_path_, file);
}

// Looks only at directly paired hosts and changes the first with this key. An unknown key changes
// nothing and still counts as success if the save works.
Result<void> HostRegistry::set_host_look(const std::string& key, const FieldChange& custom_name,
                                         const FieldChange& icon) const {
  std::lock_guard lock(hosts_file_lock());
  HostFile file = HostFile::load(hosts_path_);
  // Keep matches neither test and leaves the field alone. Setting an empty string stores it, which
  // is different from clearing the field.
  auto apply = [](const FieldChange& c, std::optional<std::string>& field) {
    if (c.kind == FieldChange::Kind::Clear) field.reset();
    if (c.kind == FieldChange::Kind::Set) field = c.value;
  };
  for (auto& h : file.hosts) {
    if (h.key() == key) {
      apply(custom_name, h.custom_name);
      apply(icon, h.icon);
      break;
    }
  }
  return HostFile::save(hosts_path_, file);
}

std::shared_ptr<Connection> HostRegistry::local_connection() const { return connection(Host::local(hub_url_)); }

std::shared_ptr<Connection> HostRegistry::connection(const Host& host) const {
  ConnectionOptions options;
  // The recorder holds its own copy of the path, so it does not depend on this registry staying
  // alive.
  options.recorder = std::make_shared<HostsFileRecorder>(hosts_path_);
  return Connection::create(host, options);
}

std::filesystem::path HostRegistry::host_state_path(const Host& host) const {
  if (host.id == "local") return state::state_path(app_id_);
  std::string slug;
  size_t i = 0;
  const std::string key = host.key();
  while (i < key.size()) {
    auto b = static_cast<unsigned char>(key[i]);
    // A multi-byte character is taken as a whole and becomes one underscore, not one for each
    // byte.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    bool keep = len == 1 && (std::isalnum(b) || b == '-');
    slug += keep ? static_cast<char>(b) : '_';
    // The limit keeps `i` inside the key when its last character is cut short.
    i += std::min(len, key.size() - i);
  }
  return state::state_path(app_id_ + "-host-" + slug);
}

}  // namespace corvex::remote

namespace corvex::remote::registry {
// These forwards go through get, so calling one before init stops the program.
std::vector<Host> load_hosts() { return get().load_hosts(); }
Host selected_host() { return get().selected_host(); }
Result<void> select_host(const std::optional<std::string>& key) { return get().select_host(key); }
Result<void> remove_host(const std::string& key) { return get().remove_host(key); }
Result<void> set_host_look(const std::string& key, const FieldChange& custom_name, const FieldChange& icon) {
  return get().set_host_look(key, custom_name, icon);
}
std::shared_ptr<Connection> local_connection() { return get().local_connection(); }
std::filesystem::path host_state_path(const Host& host) { return get().host_state_path(host); }
}  // namespace corvex::remote::registry
