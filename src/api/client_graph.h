#pragma once
// The documents graph of a workspace, kept out of client.h so that the records it reads are
// included only where the graph is shown.
#include <string>

#include "api/client.h"
#include "api/records/graph.h"

namespace api {

// GET /api/graph?workspace={id}, the id percent-encoded.
Result<WorkspaceGraph> get_graph(const ApiClient& client, const std::string& workspace);

}  // namespace api
