#include "hosts/hosts_file.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <stop_token>
#include <thread>

#include "json/json.h"
#include "json/record.h"
#include "hosts/secret_store.h"
#include "base/state_files.h"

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

namespace {
// The file's text, the tokens of the "hosts" entries named in `in_plain` left in.
std::string text_keeping(const HostFile& file, const std::set<std::string>& in_plain) {
  HostFile copy = file;
  for (auto& h : copy.hosts)
    if (!in_plain.count(h.key())) h.token.reset();
  for (auto& h : copy.hub) h.token.reset();
  return json::to_pretty(copy);
}
}  // namespace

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

namespace {

// The keys that the "hosts" entries of a damaged file kept beside the hosts file seem to name, so
// that their tokens outlive the hosts' entries: the file may yet be mended by hand. None when no
// such file is there; nothing at all (keep every token) when it is not even JSON.
std::optional<std::set<std::string>> keys_of_damaged(const std::filesystem::path& path) {
  auto kept = state::read_file(state::sibling(path, "damaged.json"));
  if (kept.status == state::ReadStatus::Missing) return std::set<std::string>();
  if (kept.status != state::ReadStatus::Ok) return std::nullopt;
  auto value = json::parse(kept.text);
  if (!value) return std::nullopt;
  std::set<std::string> keys;
  const json::Value* hosts = value->is_object() ? value->find("hosts") : nullptr;
  if (!hosts || !hosts->is_array()) return keys;
  for (const auto& entry : hosts->as_array()) {
    const json::Value* id = nullptr;
    const json::Value* urls = nullptr;
    if (entry.is_object()) {
      id = entry.find("id");
      urls = entry.find("urls");
    } else if (entry.is_array()) {
      const auto& fields = entry.as_array();
      if (fields.size() > 0) id = &fields[0];
      if (fields.size() > 2) urls = &fields[2];
    }
    if (id && id->is_string() && !id->as_string().empty())
      keys.insert(id->as_string());
    else if (urls && urls->is_array() && !urls->as_array().empty() && urls->as_array().front().is_string())
      keys.insert(urls->as_array().front().as_string());
  }
  return keys;
}

// Drops every "token" member (and the token place of a host entry in array form) from a parsed
// file; true when anything was dropped.
bool drop_tokens(json::Value& v) {
  bool dropped = false;
  if (v.is_object()) {
    dropped = v.erase("token");
    for (auto& member : v.as_object()) dropped |= drop_tokens(member.value);
  } else if (v.is_array()) {
    for (auto& e : v.as_array()) dropped |= drop_tokens(e);
  }
  return dropped;
}

bool drop_array_form_tokens(json::Value& file) {
  bool dropped = false;
  for (const char* list : {"hosts", "hub"}) {
    json::Value* entries = file.is_object() ? file.find(list) : nullptr;
    if (!entries || !entries->is_array()) continue;
    for (auto& entry : entries->as_array()) {
      if (!entry.is_array() || entry.as_array().size() <= 3) continue;
      json::Value& token = entry.as_array()[3];  // id, name, urls, token
      if (token.is_string()) {
        token = json::Value();
        dropped = true;
      }
    }
  }
  return dropped;
}

}  // namespace

// The text of a damaged hosts file as it is kept for mending by hand: unchanged, but without the
// tokens an older file may still hold (they belong in the secret store, never in a loose copy).
std::string damaged_copy_text(const std::string& text) {
  if (auto value = json::parse(text)) {
    bool dropped = drop_array_form_tokens(*value);
    dropped |= drop_tokens(*value);
    return dropped ? json::to_pretty(*value) : text;
  }
  static const std::regex token_value(R"re(("token"\s*:\s*)"(?:[^"\\]|\\.)*")re");
  return std::regex_replace(text, token_value, "$1null");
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

namespace {
std::atomic<std::uint64_t> g_revision{0};

// What tells one version of the file from another without reading it: a replace gives it another
// inode, a write in place another time and, mostly, size.
struct DiskStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified_ns = 0;
  bool operator==(const DiskStamp&) const = default;
};

DiskStamp disk_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size,
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// Off the main thread, since a state folder may sit on a slow disk.
class DiskWatch {
 public:
  static DiskWatch& get() {
    static DiskWatch watch;
    return watch;
  }
  void watch(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    path_ = path;
    seen_ = disk_stamp(path);
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  // This process's own save: already counted.
  void saved(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    if (path == path_) seen_ = disk_stamp(path);
  }

 private:
  void run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait_for(lock, stop, std::chrono::milliseconds(500), [] { return false; });
      if (stop.stop_requested()) return;
      const std::filesystem::path path = path_;
      lock.unlock();
      const DiskStamp now = disk_stamp(path);
      lock.lock();
      if (path != path_ || now == seen_) continue;
      seen_ = now;
      g_revision.fetch_add(1, std::memory_order_release);
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::filesystem::path path_;
  DiskStamp seen_;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace

std::uint64_t HostFile::revision() { return g_revision.load(std::memory_order_acquire); }

void HostFile::watch(const std::filesystem::path& path) { DiskWatch::get().watch(path); }

Result<void> HostFile::save(const std::filesystem::path& path, const HostFile& file) {
  std::lock_guard lock(hosts_file_lock());
  // Counted on the way out, whatever happened: a reader that reads again finds what is there.
  struct Bump {
    ~Bump() { g_revision.fetch_add(1, std::memory_order_release); }
  } bump;

  // What is on disk now decides whether it may be replaced; a damaged file is kept beside it.
  auto current = state::read_file(path);
  if (current.status == state::ReadStatus::Unreadable)
    return fail("could not read " + path.string() + ", so the host list there is not replaced");
  if (current.status == state::ReadStatus::Ok && !read_hosts_text(current.text)) {
    auto kept = state::write_file_atomic(state::sibling(path, "damaged.json"), damaged_copy_text(current.text),
                                         state::FileMode::OwnerOnly);
    if (!kept) return kept;
  }

  // The tokens an older file still holds itself, by the key of their entry.
  std::map<std::string, std::string> in_file;
  if (current.status == state::ReadStatus::Ok) {
    if (auto parsed = read_hosts_text(current.text))
      for (const auto& h : parsed->hosts)
        if (h.token) in_file.emplace(h.key(), *h.token);
  }

  auto store = secret_store();
  const std::string app = hosts_file_app_id(path);
  // Every entry of "hosts" keeps its item: one without a token here may only have missed it on
  // load (a locked keyring, a prompt dismissed), and the sweep must not turn that into a loss.
  std::set<std::string> named;
  // Tokens the store cannot take yet stay where the older file had them, so that a desktop
  // without a secret store can still save everything else; no token is newly written in plain.
  std::set<std::string> in_plain;
  for (const auto& h : file.hosts) {
    named.insert(h.key());
    if (!h.token) continue;
    if (auto stored = store->store(app, h.key(), *h.token); !stored) {
      auto there = in_file.find(h.key());
      if (there == in_file.end() || there->second != *h.token) return stored;
      in_plain.insert(h.key());
      static std::once_flag told;
      std::call_once(told, [&] {
        std::fprintf(stderr, "corvex: %s; the hosts file keeps the tokens it already had until then\n",
                     stored.error().message.c_str());
      });
    }
  }

  if (auto written = state::write_file_atomic(path, text_keeping(file, in_plain), state::FileMode::OwnerOnly);
      !written)
    return written;
  DiskWatch::get().saved(path);

  // Only once the new file is in place: an item dropped before could lose a host's only token.
  if (auto damaged = keys_of_damaged(path)) {
    named.merge(*damaged);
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
