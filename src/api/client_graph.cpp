/*
 * Fetches a workspace's graph through the client's get_json, as a free function outside ApiClient.
 */
#include "api/client_graph.h"

#include "api/client_path.h"

namespace api {

Result<WorkspaceGraph> get_graph(const ApiClient& client, const std::string& workspace) {
  return client.get_json<WorkspaceGraph>("/api/graph?workspace=" + path::enc(workspace));
}

}  // namespace api
