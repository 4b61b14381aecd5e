#pragma once
// Workspaces, the grouped spaces of one workspace, and where an item lives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/icon.h"
#include "api/records/space.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct WorkspaceSummary {
  std::string id;
  std::string name;
  uint32_t space_count = 0;
  std::optional<std::string> icon;
  std::optional<IconAppearance> appearance;

  static corvex::Result<WorkspaceSummary> from_json(std::string_view text);
  // The answer of GET /api/workspaces.
  static corvex::Result<std::vector<WorkspaceSummary>> list_from_json(std::string_view text);

  bool operator==(const WorkspaceSummary&) const = default;
};
JSON_TYPE(WorkspaceSummary);

struct GroupListing {
  std::string id;
  std::string name;
  std::optional<IconAppearance> appearance;
  std::vector<SpaceSummary> spaces;

  static corvex::Result<GroupListing> from_json(std::string_view text);

  bool operator==(const GroupListing&) const = default;
};
JSON_TYPE(GroupListing);

// The spaces of one workspace (GET /api/spaces?workspace={id}).
struct SpaceListing {
  std::vector<GroupListing> groups;
  std::vector<SpaceSummary> ungrouped;
  std::vector<std::string> order;

  static corvex::Result<SpaceListing> from_json(std::string_view text);

  bool operator==(const SpaceListing&) const = default;
};
JSON_TYPE(SpaceListing);

// The workspace that holds an item (GET /api/locate/{kind}/{id}).
struct Located {
  std::string workspace_id;

  static corvex::Result<Located> from_json(std::string_view text);

  bool operator==(const Located&) const = default;
};
JSON_TYPE(Located);

}  // namespace api
