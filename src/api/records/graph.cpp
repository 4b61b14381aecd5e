/*
 * Reads the graph of a workspace's documents from JSON: a list of nodes and a list of edges that
 * name their two ends by string. The tables nest, so reading a WorkspaceGraph also goes through
 * the node, edge and kind tables, and a fault in one node fails the whole graph.
 */
#include "api/records/graph.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(WorkspaceGraphNodeKind) {
  using K = WorkspaceGraphNodeKind;
  // `auto` without a reference makes the static own its table, whatever `other` returns; a
  // reference could outlive the temporary it is called on.
  static const auto e = json::Enum<K>("WorkspaceGraphNodeKind", {{"document", K::Document},
                                                                 {"folder", K::Folder},
                                                                 {"group", K::Group},
                                                                 {"space", K::Space},
                                                                 {"issue", K::Issue}})
                            .other(K::Other);
  return e;
}

JSON_TYPE(WorkspaceGraphEdgeKind) {
  using K = WorkspaceGraphEdgeKind;
  // The catch-all covers unknown words, not a missing member: an edge of kind "mentions" reads as
  // Other, while an edge without "kind" fails, since the record requires it.
  static const auto e =
      json::Enum<K>("WorkspaceGraphEdgeKind", {{"link", K::Link}, {"wiki", K::Wiki}, {"contains", K::Contains}})
          .other(K::Other);
  return e;
}

// "status" is the one member a node may lack; it then stays empty, which callers must tell apart
// from a status that is an empty string.
JSON_TYPE(WorkspaceGraphNode) {
  static const auto r = json::Record<WorkspaceGraphNode>("WorkspaceGraphNode")
                            .required("id", &WorkspaceGraphNode::id)
                            .required("kind", &WorkspaceGraphNode::kind)
                            .required("label", &WorkspaceGraphNode::label)
                            .required("workspaceId", &WorkspaceGraphNode::workspace_id)
                            .required("degree", &WorkspaceGraphNode::degree)
                            .optional_default("status", &WorkspaceGraphNode::status);
  return r;
}

JSON_TYPE(WorkspaceGraphEdge) {
  static const auto r = json::Record<WorkspaceGraphEdge>("WorkspaceGraphEdge")
                            .required("source", &WorkspaceGraphEdge::source)
                            .required("target", &WorkspaceGraphEdge::target)
                            .required("kind", &WorkspaceGraphEdge::kind);
  return r;
}

// Both lists are required, so a graph without edges has to send an empty list. The ends of the
// edges are not matched against the nodes here.
JSON_TYPE(WorkspaceGraph) {
  static const auto r = json::Record<WorkspaceGraph>("WorkspaceGraph")
                            .required("nodes", &WorkspaceGraph::nodes)
                            .required("edges", &WorkspaceGraph::edges);
  return r;
}

corvex::Result<WorkspaceGraphNode> WorkspaceGraphNode::from_json(std::string_view text) {
  return records::read_text<WorkspaceGraphNode>(text);
}
corvex::Result<WorkspaceGraphEdge> WorkspaceGraphEdge::from_json(std::string_view text) {
  return records::read_text<WorkspaceGraphEdge>(text);
}
corvex::Result<WorkspaceGraph> WorkspaceGraph::from_json(std::string_view text) {
  return records::read_text<WorkspaceGraph>(text);
}

}  // namespace api
