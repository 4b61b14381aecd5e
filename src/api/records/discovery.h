#pragma once
// Git repositories that the hub finds under folders of its host, per workspace.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

enum class DiscoveryMode { Curated, Both, All };
JSON_TYPE(DiscoveryMode);
std::string_view wire_name(DiscoveryMode mode);

struct DiscoveryConfig {
  std::vector<std::string> roots;
  std::uint32_t depth = 0;
  DiscoveryMode mode = DiscoveryMode::Curated;
  std::vector<std::string> hidden;

  static corvex::Result<DiscoveryConfig> from_json(std::string_view text);
  static corvex::Result<DiscoveryConfig> from_value(const json::Value& value);
  bool operator==(const DiscoveryConfig&) const = default;
};
JSON_TYPE(DiscoveryConfig);

struct DiscoveryRoot {
  std::string path;
  std::optional<std::string> real_path;
  std::string status;
  std::optional<std::string> detail;
  bool truncated = false;
  std::uint32_t repositories = 0;

  // Sound roots go unmentioned; every other root gets one line in the sidebar.
  bool is_sound() const { return status == "ok" && !truncated; }
  std::string problem_text() const;

  bool operator==(const DiscoveryRoot&) const = default;
};
JSON_TYPE(DiscoveryRoot);

struct DiscoveredWorktree {
  std::string path;
  std::optional<std::string> branch;
  std::optional<std::string> space_id;
  bool operator==(const DiscoveredWorktree&) const = default;
};
JSON_TYPE(DiscoveredWorktree);

struct DiscoveredRepository {
  std::string name;
  std::string path;
  std::optional<std::string> branch;
  std::string root;
  std::optional<std::string> space_id;
  bool hidden = false;
  std::vector<DiscoveredWorktree> worktrees;
  bool operator==(const DiscoveredRepository&) const = default;
};
JSON_TYPE(DiscoveredRepository);

struct DiscoveryListing {
  DiscoveryConfig config;
  std::vector<DiscoveryRoot> roots;
  std::vector<DiscoveredRepository> repositories;

  static corvex::Result<DiscoveryListing> from_json(std::string_view text);
  bool operator==(const DiscoveryListing&) const = default;
};
JSON_TYPE(DiscoveryListing);

// The folders field of the settings page, one folder per line: each trimmed, empty lines dropped.
// None when they are the same folders, in the same order, as `current` (nothing to send).
std::optional<std::vector<std::string>> changed_discovery_roots(std::string_view field,
                                                                const std::vector<std::string>& current);

}  // namespace api
