#pragma once
// One space: a folder where agents and terminals work, with its tabs and nested spaces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/creator.h"
#include "api/records/icon.h"
#include "api/records/enums.h"
#include "api/records/tab.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

// The pull or merge request of a space's branch.
struct PullRequestBadge {
  uint32_t number = 0;
  std::string url;
  std::string state;  // the hub's word, kept as it came
  bool is_draft = false;

  bool operator==(const PullRequestBadge&) const = default;
};
JSON_TYPE(PullRequestBadge);

struct GitInfo {
  std::optional<std::string> branch;
  std::string repo_name;
  bool is_root = false;
  bool linked_worktree = false;
  std::optional<PullRequestBadge> pull_request;

  bool operator==(const GitInfo&) const = default;
};
JSON_TYPE(GitInfo);

struct AgentCounts {
  uint32_t working = 0;
  uint32_t idle = 0;
  uint32_t blocked = 0;
  uint32_t done = 0;

  bool operator==(const AgentCounts&) const = default;
};
JSON_TYPE(AgentCounts);

// Present while a space is a draft the user has not kept yet.
struct DraftInfo {
  bool follows_name = false;
  std::optional<std::string> existing_space_id;

  bool operator==(const DraftInfo&) const = default;
};
JSON_TYPE(DraftInfo);

struct SpaceSummary {
  std::string id;
  SpaceKind kind = SpaceKind::Folder;
  std::string name;
  std::string path;
  std::optional<GitInfo> git;
  AgentCounts agents;
  uint32_t tab_count = 0;
  std::vector<TabSummary> tabs;
  std::optional<std::string> icon;
  bool custom_icon = false;
  std::optional<IconAppearance> appearance;
  std::vector<SpaceSummary> children;
  std::optional<Creator> created_by;
  std::optional<DraftInfo> draft;

  static corvex::Result<SpaceSummary> from_json(std::string_view text);

  // This space, then each child's own descendants in order: a depth-first pre-order walk.
  std::vector<const SpaceSummary*> descendants() const;

  // What the sidebar shows for a draft space the moment the hub has started it.
  static SpaceSummary draft_placeholder(std::string id, TabSummary tab);

  bool operator==(const SpaceSummary&) const = default;
};
JSON_TYPE(SpaceSummary);

}  // namespace api
