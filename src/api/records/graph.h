#pragma once
// The documents graph of a workspace: documents, folders, groups, spaces and issues, and what joins them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

// Both kinds end in a catch-all: a word the client does not know reads as Other.
enum class WorkspaceGraphNodeKind { Document, Folder, Group, Space, Issue, Other };
enum class WorkspaceGraphEdgeKind { Link, Wiki, Contains, Other };

JSON_TYPE(WorkspaceGraphNodeKind);
JSON_TYPE(WorkspaceGraphEdgeKind);

struct WorkspaceGraphNode {
  std::string id;
  WorkspaceGraphNodeKind kind = WorkspaceGraphNodeKind::Other;
  std::string label;
  std::string workspace_id;
  std::uint32_t degree = 0;
  std::optional<std::string> status;

  static corvex::Result<WorkspaceGraphNode> from_json(std::string_view text);
  bool operator==(const WorkspaceGraphNode&) const = default;
};
JSON_TYPE(WorkspaceGraphNode);

struct WorkspaceGraphEdge {
  std::string source;
  std::string target;
  WorkspaceGraphEdgeKind kind = WorkspaceGraphEdgeKind::Other;

  static corvex::Result<WorkspaceGraphEdge> from_json(std::string_view text);
  bool operator==(const WorkspaceGraphEdge&) const = default;
};
JSON_TYPE(WorkspaceGraphEdge);

struct WorkspaceGraph {
  std::vector<WorkspaceGraphNode> nodes;
  std::vector<WorkspaceGraphEdge> edges;

  static corvex::Result<WorkspaceGraph> from_json(std::string_view text);
  bool operator==(const WorkspaceGraph&) const = default;
};
JSON_TYPE(WorkspaceGraph);

}  // namespace api
