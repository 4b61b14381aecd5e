// The settings pages' calls.
#include "api/client.h"
#include "api/client_path.h"

namespace api {

Result<void> ApiClient::delete_workspace(const std::string& id) const {
  return write("DELETE", "/api/workspaces/" + path::enc(id), std::nullopt);
}

}  // namespace api
