// The renames and the new workspace that the sidebar's prompts send; names go as typed.
#include "api/client.h"
#include "api/client_path.h"

namespace api {

using json::Value;
using path::enc;

// Shares its route with patch_group and patch_group_workspace; the key in the body tells the three
// apart, so this sends name and nothing else.
Result<void> ApiClient::patch_group_name(const std::string& id, const std::string& name) const {
  return write("PATCH", "/api/groups/" + enc(id), Value::object({{"name", name}}));
}
Result<void> ApiClient::patch_space_name(const std::string& id, const std::string& name) const {
  return write("PATCH", "/api/spaces/" + enc(id), Value::object({{"name", name}}));
}
// The branch has its own route below the space, because the body uses the same key, name, as
// patch_space_name.
Result<void> ApiClient::patch_space_branch(const std::string& id, const std::string& name) const {
  return write("PATCH", "/api/spaces/" + enc(id) + "/branch", Value::object({{"name", name}}));
}
Result<Created> ApiClient::post_workspaces(const std::string& name) const {
  return send_json_for<Created>("POST", "/api/workspaces", Value::object({{"name", name}}));
}

// Sends no body at all, where post_terminals names a folder on the same route.
Result<FreeTerminal> ApiClient::post_terminals_default() const {
  return send_json_for<FreeTerminal>("POST", "/api/terminals", std::nullopt);
}

}  // namespace api
