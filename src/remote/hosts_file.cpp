#include "remote/hosts_file.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "json/json.h"
#include "json/record.h"
#include "remote/secret_store.h"
#include "state/state_files.h"

namespace corvex::remote {

JSON_TYPE(HostFile) {
  static const auto r = json::Record<HostFile>("HostFile")
                            .defaulted("hosts", &HostFile::hosts)
                            .defaulted("hub", &HostFile::hub)
                            .omit_empty()
                            .optional_default("hubServer", &HostFile::hub_server)
                            .optional_default("selected", &HostFile::selected)
                            .write_null()
                            .optional_default("migratedUrl", &HostFile::migrated_url)
                            .write_null();
  return r;
}

std::string hosts_file_text(const HostFile& file) {
  HostFile copy = file;
  for (auto& h : copy.hosts) h.token.reset();
  for (auto& h : copy.hub) h.token.reset();
  return json::to_pretty(copy);
}

Result<HostFile> read_hosts_text(std::string_view text) {
  auto r = json::from_text<HostFile>(text);
  if (!r) return fail(r.error().message);
  return std::move(*r);
}

std::string hosts_file_app_id(const std::filesystem::path& path) {
  std::string stem = path.stem().string();
  constexpr std::string_view suffix = "-hosts";
  if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
    stem.erase(stem.size() - suffix.size());
  return stem;
}

HostFile HostFile::load(const std::filesystem::path& path) {
  std::lock_guard lock(hosts_file_lock());
  auto read = state::read_file(path);
  if (read.status != state::ReadStatus::Ok) return {};
  auto parsed = read_hosts_text(read.text);
  if (!parsed) return {};
  HostFile file = std::move(*parsed);
  auto store = secret_store();
  const std::string app = hosts_file_app_id(path);
  for (auto& h : file.hosts) {
    if (h.token) continue;  // a file from before tokens moved to the store
    if (auto found = store->lookup(app, h.key()); found && *found) h.token = std::move(**found);
  }
  return file;
}

Result<void> HostFile::save(const std::filesystem::path& path, const HostFile& file) {
  std::lock_guard lock(hosts_file_lock());

  // What is on disk now decides whether it may be replaced and whether stale secrets may go.
  bool sweep = true;
  auto current = state::read_file(path);
  if (current.status == state::ReadStatus::Unreadable)
    return fail("could not read " + path.string() + ", so the host list there is not replaced");
  if (current.status == state::ReadStatus::Ok && !read_hosts_text(current.text)) {
    auto kept = state::write_file_atomic(state::sibling(path, "damaged.json"), current.text,
                                         state::FileMode::OwnerOnly);
    if (!kept) return kept;
    sweep = false;  // the damaged file may name hosts whose tokens are still wanted
  }

  auto store = secret_store();
  const std::string app = hosts_file_app_id(path);
  // Every entry of "hosts" keeps its item: one without a token here may only have missed it on
  // load (a locked keyring, a prompt dismissed), and the sweep must not turn that into a loss.
  std::set<std::string> named;
  for (const auto& h : file.hosts) {
    named.insert(h.key());
    if (!h.token) continue;
    if (auto stored = store->store(app, h.key(), *h.token); !stored) return stored;
  }

  if (auto written = state::write_file_atomic(path, hosts_file_text(file), state::FileMode::OwnerOnly); !written)
    return written;

  // Only once the new file is in place: an item dropped before could lose a host's only token.
  if (sweep) {
    if (auto keys = store->keys(app)) {
      for (const auto& k : *keys) {
        if (named.count(k)) continue;
        if (auto removed = store->remove(app, k); !removed)
          std::fprintf(stderr, "corvex: %s\n", removed.error().message.c_str());
      }
    }
  }
  return {};
}

namespace registry {
Result<HostFile> update_host(const std::filesystem::path& path, const std::string& former_key, const Host& host) {
  std::lock_guard lock(hosts_file_lock());
  HostFile file = HostFile::load(path);
  if (file.selected && *file.selected == former_key) file.selected = host.key();
  for (auto& h : file.hosts) {
    if (h.key() != former_key) continue;
    // Only what a connection learns is taken over: the rest of its copy dates from when it was
    // made and would undo a rename, a new token or a hand-over to the local hub written since.
    if (h.id.empty()) {
      h.id = host.id;
      h.name = host.name;
      h.public_key = host.public_key;
      h.relay_url = host.relay_url;
    }
    h.last_url = host.last_url;
    break;
  }
  if (auto saved = HostFile::save(path, file); !saved) return saved.error();
  return file;
}
}  // namespace registry

Result<void> HostsFileRecorder::update_host(const std::string& previous_key, const Host& host) {
  auto r = registry::update_host(path_, previous_key, host);
  if (!r) return r.error();
  return {};
}

}  // namespace corvex::remote
