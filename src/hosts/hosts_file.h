#pragma once
// The hosts file: every host this computer pairs with, the local hub's host list as last fetched,
// and which host is shown. Tokens never go into the file; they live in the secret store (a file
// from before that keeps the tokens it holds until the store can take them).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "remote/host.h"
#include "result.h"

namespace corvex::remote {

struct HostFile {
  std::vector<Host> hosts;  // paired directly, in the order they were added
  std::vector<Host> hub;    // listed by the local hub (each with "via")
  std::optional<std::string> hub_server;
  std::optional<std::string> selected;
  std::optional<std::string> migrated_url;

  // A file that is missing, unreadable or damaged reads as empty; tokens are filled in.
  static HostFile load(const std::filesystem::path& path);
  // Stores the tokens (one the store refuses fails the save, unless the file on disk already holds
  // it: it stays there), then replaces the file in one step (mode 0600), then drops the secrets of
  // hosts that are gone. A file on disk that could not be read is never replaced; one that did not
  // parse is kept beside it as "*.damaged.json" before it is replaced, and while that is there the
  // tokens of the hosts it names stay.
  static Result<void> save(const std::filesystem::path& path, const HostFile& file);
  // Moves on every save in this process, and when another program (a second one with the same
  // app id) replaces the watched file, so that readers of the list know to read it again.
  static std::uint64_t revision();
  // The file whose outside changes move the revision; a background thread looks at it twice a
  // second (only its identity, size and time: the readers read it again themselves).
  static void watch(const std::filesystem::path& path);

  bool operator==(const HostFile&) const = default;
};
JSON_TYPE(HostFile);

// Reads a whole text by the file's rules, tokens left as the text gives them.
Result<HostFile> read_hosts_text(std::string_view text);
// A hosts file that does not read is kept beside the new one as this text: the same, less tokens.
std::string damaged_copy_text(const std::string& text);
// The app id whose tokens a hosts file holds: its name without "-hosts.json".
std::string hosts_file_app_id(const std::filesystem::path& path);

namespace registry {
// Writes what a connection learned about a host (its address that answered; for an entry made
// from an address alone, the id, name, key and relay the host gave) into the first "hosts" entry
// whose key was `former_key`, moving "selected" along.
Result<HostFile> update_host(const std::filesystem::path& path, const std::string& former_key, const Host& host);
}  // namespace registry

// The connection's write-back onto a hosts file.
class HostsFileRecorder : public HostRecorder {
 public:
  explicit HostsFileRecorder(std::filesystem::path path) : path_(std::move(path)) {}
  Result<void> update_host(const std::string& previous_key, const Host& host) override;

 private:
  std::filesystem::path path_;
};

}  // namespace corvex::remote
