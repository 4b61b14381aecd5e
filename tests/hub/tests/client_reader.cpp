/*
 * Parses the body with the program's reader and gives either its error, with the counts left at
 * zero, or the sizes, adding kinds read as Other from nodes and edges alike.
 */
#include "client_reader.h"

#include "api/records/graph.h"

namespace hubtest {

ReadGraph read_graph_as_the_program(const std::string& body) {
  ReadGraph out;
  auto g = api::WorkspaceGraph::from_json(body);
  if (!g) {
    out.error = g.error().message;
    return out;
  }
  out.nodes = g->nodes.size();
  out.edges = g->edges.size();
  for (const auto& n : g->nodes) out.unknown_kinds += n.kind == api::WorkspaceGraphNodeKind::Other ? 1 : 0;
  for (const auto& e : g->edges) out.unknown_kinds += e.kind == api::WorkspaceGraphEdgeKind::Other ? 1 : 0;
  return out;
}

}  // namespace hubtest
