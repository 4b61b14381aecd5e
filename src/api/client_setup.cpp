// Setup and imports, discovery, updates and the server, the writing assistant, preferences,
// providers and capacity, the local hub's hosts and pairing offers.
#include "api/client.h"
#include "api/client_path.h"
#include "remote/host.h"

namespace api {

using json::Value;
using path::enc;
using path::text_or_null;

// --- setup, folders and imports ---

Result<SetupStatus> ApiClient::get_setup() const { return get_json<SetupStatus>("/api/setup"); }
Result<std::vector<FolderSuggestion>> ApiClient::get_setup_folders() const {
  return get_json<std::vector<FolderSuggestion>>("/api/setup/folders");
}
Result<SetupImports> ApiClient::get_setup_imports() const { return get_json<SetupImports>("/api/setup/imports"); }
// Sends the chosen paths with both options in one request. The flags go out as JSON booleans even
// when false, and an absent workspace goes out as null, so the body has the same four keys each
// time.
Result<ImportResult> ApiClient::post_setup_imports(const std::vector<std::string>& paths,
                                                   const std::optional<std::string>& workspace, bool open_sessions,
                                                   bool resume_agents) const {
  return send_json_for<ImportResult>("POST", "/api/setup/imports",
                                     Value::object({{"paths", path::text_array(paths)},
                                                    {"workspaceId", text_or_null(workspace)},
                                                    {"openSessions", open_sessions},
                                                    {"resumeAgents", resume_agents}}));
}

// --- discovered repositories ---

Result<DiscoveryListing> ApiClient::get_discovery(const std::string& workspace, bool fresh) const {
  // The "fresh" parameter appears for true alone; false leaves it out and does not send 0.
  // Workspace "w1" with fresh set gives "/api/discovery?workspace=w1&fresh=1".
  return get_json<DiscoveryListing>("/api/discovery?workspace=" + enc(workspace) + (fresh ? "&fresh=1" : ""));
}
// The caller builds the change and it is sent as given. The reply is a DiscoveryConfig, not the
// listing that get_discovery reads from the same path.
Result<DiscoveryConfig> ApiClient::put_discovery(const std::string& workspace, const json::Value& change) const {
  return send_json_for<DiscoveryConfig>("PUT", "/api/discovery?workspace=" + enc(workspace), change);
}
// Hides or shows a repository, depending on the flag. The workspace stays in the query as in the
// other discovery calls, while the repository goes in the body under "path".
Result<DiscoveryConfig> ApiClient::post_discovery_hide(const std::string& workspace, const std::string& repo,
                                                       bool hidden) const {
  return send_json_for<DiscoveryConfig>("POST", "/api/discovery/hide?workspace=" + enc(workspace),
                                        Value::object({{"path", repo}, {"hidden", hidden}}));
}
// Passes the repository in the body as "path" and reads the reply as a Created record.
Result<Created> ApiClient::post_discovery_open(const std::string& workspace, const std::string& repo) const {
  return send_json_for<Created>("POST", "/api/discovery/open?workspace=" + enc(workspace),
                                Value::object({{"path", repo}}));
}

// --- updates and the server ---

Result<UpdateStatus> ApiClient::get_updates() const { return get_json<UpdateStatus>("/api/updates"); }
// Answers with the same UpdateStatus record as get_updates, so a caller can replace its status
// with the reply.
Result<UpdateStatus> ApiClient::post_updates_install(const std::string& version) const {
  return send_json_for<UpdateStatus>("POST", "/api/updates/install", Value::object({{"version", version}}));
}
// Sends an empty JSON object as the body, not std::nullopt, which would send no body.
Result<void> ApiClient::post_server_restart() const { return write("POST", "/api/server/restart", Value::object()); }
// Asks for a plain json::Value, so the reply is not bound to a record and callers look up the
// fields themselves.
Result<json::Value> ApiClient::get_server() const { return get_json<json::Value>("/api/server"); }

// --- the writing assistant ---

Result<WritingStatus> ApiClient::get_writing() const { return get_json<WritingStatus>("/api/writing"); }

// Streams the reply to a POST, with the request already serialized to text as the body. As with
// the chat events, on_event is captured by reference and must outlive the call.
Result<void> ApiClient::post_writing_generate(const WritingRequest& request, const StopCheck& stop,
                                              const std::function<void(WritingEvent)>& on_event) const {
  return stream_events("POST", "/api/writing/generate", request.serialize(), std::chrono::seconds(300), stop,
                       [&](const std::string& data) {
                         // Text that does not parse as a WritingEvent is dropped without ending
                         // the stream or reporting a failure.
                         json::Result<WritingEvent> event = json::from_text<WritingEvent>(data);
                         if (event) on_event(std::move(*event));
                       });
}

// --- preferences ---

namespace {
// Builds an object whose single key is the text key points to: one_key("agentMemory", true) gives
// {"agentMemory":true}. Plain strings and booleans convert to Value at the call.
Value one_key(const char* key, Value value) { return Value::object({{key, std::move(value)}}); }
}  // namespace

Result<Preferences> ApiClient::get_preferences() const { return get_json<Preferences>("/api/preferences"); }

// The shared request of the preference setters: a PATCH with one top-level key, answered by a
// Preferences record. The macro takes one argument, and commas inside braces alone would split it,
// so a body must keep its commas within parentheses, as the one_key calls do. It is undefined
// again after the last setter.
#define CX_PREFERENCE(body) send_json_for<Preferences>("PATCH", "/api/preferences", body)

Result<Preferences> ApiClient::patch_preferences_tab_naming(TabNaming naming) const {
  // The enum is turned into its JSON form by json::to_value, which keeps its spelling on the wire
  // out of this file.
  return CX_PREFERENCE(one_key("tabNaming", json::to_value(naming)));
}
Result<Preferences> ApiClient::patch_preferences_storage_dir(const std::optional<std::string>& folder) const {
  // An absent folder is sent as null and not left out; an empty object would name no preference to
  // change.
  return CX_PREFERENCE(one_key("storageDir", text_or_null(folder)));
}
Result<Preferences> ApiClient::patch_preferences_agent_limit(std::optional<std::uint32_t> limit) const {
  // Absent and zero are different requests: std::nullopt sends null, while a limit of 0 sends the
  // number 0.
  return CX_PREFERENCE(one_key("agentLimit", limit ? Value(*limit) : Value(nullptr)));
}
Result<Preferences> ApiClient::patch_preferences_agent_default(const std::optional<std::string>& tool) const {
  return CX_PREFERENCE(one_key("agentDefault", text_or_null(tool)));
}
Result<Preferences> ApiClient::patch_preferences_agent_launcher(const std::string& launcher) const {
  return CX_PREFERENCE(one_key("agentLauncher", launcher));
}
Result<Preferences> ApiClient::patch_preferences_agent_memory(bool on) const {
  return CX_PREFERENCE(one_key("agentMemory", on));
}
Result<Preferences> ApiClient::patch_preferences_agent_rtk(const std::string& tool, bool on) const {
  // The tool's name is itself a key, so the value is nested: tool "x" switched on gives
  // {"agentRtk":{"x":true}}. The request names that one tool and no others.
  return CX_PREFERENCE(one_key("agentRtk", Value::object({{tool, on}})));
}
Result<Preferences> ApiClient::patch_preferences_agent_caveman(const std::optional<std::string>& level) const {
  // The level is a text and not a flag; no level is sent as null.
  return CX_PREFERENCE(one_key("agentCaveman", text_or_null(level)));
}
Result<Preferences> ApiClient::patch_preferences_agent_stop_jobs(bool on) const {
  return CX_PREFERENCE(one_key("agentStopJobs", on));
}
Result<Preferences> ApiClient::patch_preferences_agent_corvex_first(bool on) const {
  return CX_PREFERENCE(one_key("agentCorvexFirst", on));
}

#undef CX_PREFERENCE

// --- providers, agent memory, optimisations and capacity ---

Result<std::vector<ProviderStatus>> ApiClient::get_providers() const {
  return get_json<std::vector<ProviderStatus>>("/api/providers");
}
Result<FreeTerminal> ApiClient::post_provider_sign_in(const std::string& tool) const {
  // The sign-in answers with a FreeTerminal record, so a reply without a value is a failure here.
  return send_json_for<FreeTerminal>("POST", "/api/providers/" + enc(tool) + "/sign-in", std::nullopt);
}
Result<AgentMemoryStatus> ApiClient::get_agent_memory() const { return get_json<AgentMemoryStatus>("/api/agent-memory"); }
Result<AgentOptimizationsStatus> ApiClient::get_agent_optimizations() const {
  return get_json<AgentOptimizationsStatus>("/api/agent-optimizations");
}
Result<MachineCapacity> ApiClient::get_machine_capacity() const {
  return get_json<MachineCapacity>("/api/machine/capacity");
}

// --- hosts of the local hub ---

Result<std::vector<HubHost>> ApiClient::get_hosts() const { return get_json<std::vector<HubHost>>("/api/hosts"); }
// Sends the host's fields under the hub's own key names, such as publicKey for public_key. The
// token, public key and relay address are optional and go out as null when absent, so their keys
// are always there.
Result<void> ApiClient::post_hosts(const corvex::remote::Host& host) const {
  return write("POST", "/api/hosts",
               Value::object({{"id", host.id},
                              {"name", host.name},
                              {"urls", path::text_array(host.urls)},
                              {"token", text_or_null(host.token)},
                              {"publicKey", text_or_null(host.public_key)},
                              {"relayUrl", text_or_null(host.relay_url)}}));
}
Result<void> ApiClient::patch_host(const std::string& id, const std::string& name) const {
  // The body carries the name alone; the id in the path says which host it is for.
  return write("PATCH", "/api/hosts/" + enc(id), Value::object({{"name", name}}));
}
Result<void> ApiClient::delete_host(const std::string& id) const {
  return write("DELETE", "/api/hosts/" + enc(id), std::nullopt);
}
// Takes the bytes by value and moves them on, so a caller that moves its buffer in avoids a copy
// of the image.
Result<void> ApiClient::put_host_icon(const std::string& id, std::string bytes) const {
  return put_icon_bytes("/api/hosts/" + enc(id) + "/icon", std::move(bytes));
}
Result<void> ApiClient::delete_host_icon(const std::string& id) const {
  return write("DELETE", "/api/hosts/" + enc(id) + "/icon", std::nullopt);
}
Result<HostConnectionReport> ApiClient::post_host_test(const std::string& id) const {
  // A POST without a body whose reply is the report. A result that holds a value means that the
  // report was read; what it says about the connection is inside it.
  return send_json_for<HostConnectionReport>("POST", "/api/hosts/" + enc(id) + "/test", std::nullopt);
}
// The body comes ready from the caller, and the reply is read as a HubHost, the same record that
// get_hosts lists.
Result<HubHost> ApiClient::post_hosts_pair(const json::Value& body) const {
  return send_json_for<HubHost>("POST", "/api/hosts/pair", body);
}

// --- pairing offers ---

Result<PairingOffer> ApiClient::post_pairing_offers() const {
  // Sends an empty object as the body, like the server restart, and needs a reply that reads as a
  // PairingOffer.
  return send_json_for<PairingOffer>("POST", "/api/pairing-offers", Value::object());
}
Result<void> ApiClient::delete_pairing_offer(const std::string& code) const {
  // The offer is addressed by its code, encoded as one path segment.
  return write("DELETE", "/api/pairing-offers/" + enc(code), std::nullopt);
}

}  // namespace api
