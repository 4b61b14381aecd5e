// Workspaces, groups, spaces, tabs, panes, free terminals, pane files, icons and the codebase.
#include <cmath>

#include "api/client.h"
#include "api/client_path.h"

namespace api {

namespace path {
// JSON has no way to write NaN or infinity, so those become null, while a value such as 0.5 stays
// a number. The layout ratio and the base time of a file save both pass through here.
json::Value finite_or_null(double d) { return std::isfinite(d) ? json::Value(d) : json::Value(nullptr); }
// Keeps the order and any duplicates of the items; an empty vector gives an empty array, not null.
json::Value text_array(const std::vector<std::string>& items) {
  json::Value list = json::Value::array();
  for (const std::string& s : items) list.push(s);
  return list;
}
}  // namespace path

using json::Value;
using path::enc;
using path::text_or_null;

// --- workspaces and groups ---

Result<std::vector<WorkspaceSummary>> ApiClient::get_workspaces() const {
  return get_json<std::vector<WorkspaceSummary>>("/api/workspaces");
}
// Goes to the same route as patch_workspace_index. Each sends only its own key, so a rename
// carries no position and a reorder carries no name.
Result<void> ApiClient::patch_workspace(const std::string& id, const std::string& name) const {
  return write("PATCH", "/api/workspaces/" + enc(id), Value::object({{"name", name}}));
}
Result<void> ApiClient::patch_workspace_index(const std::string& id, std::uint32_t index) const {
  return write("PATCH", "/api/workspaces/" + enc(id), Value::object({{"index", index}}));
}
// The group is created with an empty spaceIds list. Spaces are put into it by separate calls to
// post_space_group, which can also name a new group directly.
Result<Created> ApiClient::post_groups(const std::string& name, const std::optional<std::string>& workspace) const {
  return send_json_for<Created>(
      "POST", "/api/groups",
      Value::object({{"name", name}, {"spaceIds", Value::array()}, {"workspaceId", text_or_null(workspace)}}));
}
// Despite the general name this sends only the position; the name and the workspace of a group
// each have their own method on the same route.
Result<void> ApiClient::patch_group(const std::string& id, std::uint32_t index) const {
  return write("PATCH", "/api/groups/" + enc(id), Value::object({{"index", index}}));
}
Result<void> ApiClient::patch_group_workspace(const std::string& id, const std::string& workspace) const {
  return write("PATCH", "/api/groups/" + enc(id), Value::object({{"workspaceId", workspace}}));
}
Result<void> ApiClient::delete_group(const std::string& id) const {
  return write("DELETE", "/api/groups/" + enc(id), std::nullopt);
}

// --- spaces ---

Result<SpaceListing> ApiClient::get_spaces(const std::string& workspace) const {
  return get_json<SpaceListing>("/api/spaces?workspace=" + enc(workspace));
}
// The create flag is sent whether true or false, so the hub gets an explicit choice. This client
// does not look at the folder itself.
Result<Created> ApiClient::post_spaces(const std::string& folder, const std::optional<std::string>& workspace,
                                       bool create) const {
  return send_json_for<Created>(
      "POST", "/api/spaces",
      Value::object({{"path", folder}, {"workspaceId", text_or_null(workspace)}, {"create", create}}));
}
Result<void> ApiClient::delete_space(const std::string& id) const {
  return write("DELETE", "/api/spaces/" + enc(id), std::nullopt);
}
Result<Created> ApiClient::post_space_keep(const std::string& id) const {
  return send_json_for<Created>("POST", "/api/spaces/" + enc(id) + "/keep", std::nullopt);
}
// One route serves five kinds of move, and the set of keys in the body is what tells them apart.
// The fields of the move that its kind does not use are not sent.
Result<void> ApiClient::post_space_group(const std::string& id, const SpaceGroupMove& move) const {
  Value body;
  // The body is filled only inside the cases, so a new kind needs a case of its own here; without
  // one the default Value would go out.
  switch (move.kind) {
    case SpaceGroupMove::Kind::Group:
    // Group and Ungroup build the same body, so the id alone makes the difference: it must be set
    // for the first and absent for the second.
    case SpaceGroupMove::Kind::Ungroup: body = Value::object({{"groupId", text_or_null(move.id)}}); break;
    case SpaceGroupMove::Kind::GroupAt:
      // Adds the index to the group id, so the place within the group travels in the same request
      // as the move.
      body = Value::object({{"groupId", text_or_null(move.id)}, {"index", move.index}});
      break;
    case SpaceGroupMove::Kind::NewGroup: body = Value::object({{"groupName", move.name}}); break;
    // An absent id becomes an empty string here and not null, unlike groupId above, so this kind
    // expects its id to be set.
    case SpaceGroupMove::Kind::Workspace: body = Value::object({{"workspaceId", move.id.value_or("")}}); break;
  }
  return write("POST", "/api/spaces/" + enc(id) + "/group", body);
}
Result<void> ApiClient::post_space_position(const std::string& id, std::uint32_t index) const {
  return write("POST", "/api/spaces/" + enc(id) + "/position", Value::object({{"index", index}}));
}
// The source turns itself into JSON and is nested under one key, so this method need not know
// which kinds of branch source there are.
Result<Created> ApiClient::post_space_worktrees(const std::string& id, const BranchSource& source) const {
  return send_json_for<Created>("POST", "/api/spaces/" + enc(id) + "/worktrees",
                                Value::object({{"source", source.to_value()}}));
}
// Both keys are in the body even when their values are absent, so neither choice is silently
// dropped.
Result<DraftStarted> ApiClient::post_draft_spaces(const std::optional<std::string>& workspace,
                                                  const std::optional<std::string>& folder) const {
  return send_json_for<DraftStarted>(
      "POST", "/api/draft-spaces",
      Value::object({{"workspaceId", text_or_null(workspace)}, {"folder", text_or_null(folder)}}));
}
// The answer is read as a Created, so callers should take the id to work with from there. Its
// counterpart delete_space_draft returns only success or failure.
Result<Created> ApiClient::post_space_draft_adopt(const std::string& id) const {
  return send_json_for<Created>("POST", "/api/spaces/" + enc(id) + "/draft/adopt", std::nullopt);
}
Result<void> ApiClient::delete_space_draft(const std::string& id) const {
  return write("DELETE", "/api/spaces/" + enc(id) + "/draft", std::nullopt);
}
// The kind is itself a segment of the path and selects what is looked up; only the id goes through
// enc.
Result<std::optional<Located>> ApiClient::get_locate(const std::string& kind, const std::string& id) const {
  Result<Located> r = get_json<Located>("/api/locate/" + kind + "/" + enc(id));
  if (r) return std::optional<Located>(std::move(*r));
  // Not being found is an ordinary answer to a lookup: a 404 becomes an empty optional, while
  // other failures remain errors.
  if (r.error().is_status(404)) return std::optional<Located>();
  return r.take_error();
}

// --- tabs ---

Result<std::vector<TabSummary>> ApiClient::get_space_tabs(const std::string& space) const {
  return get_json<std::vector<TabSummary>>("/api/spaces/" + enc(space) + "/tabs");
}
// The body depends only on the kind and comes from new_tab_body, which post_tab_panes uses as
// well, so the two stay in step.
Result<TabSummary> ApiClient::post_space_tab(const std::string& space, NewTabKind kind) const {
  return send_json_for<TabSummary>("POST", "/api/spaces/" + enc(space) + "/tabs", new_tab_body(kind));
}
// Posts to the same route as post_space_tab but writes the kind itself, since it has an agent to
// add. Without one the key is left out and the body is just {"kind":"agent"}.
Result<TabSummary> ApiClient::post_space_tab_agent(const std::string& space,
                                                   const std::optional<json::Value>& agent) const {
  Value body = Value::object({{"kind", "agent"}});
  if (agent) body.set("agent", *agent);
  return send_json_for<TabSummary>("POST", "/api/spaces/" + enc(space) + "/tabs", body);
}
Result<TabTarget> ApiClient::get_tab(const std::string& tab) const {
  return get_json<TabTarget>("/api/tabs/" + enc(tab));
}
// An error means that the close failed. A success with an empty optional means that the tab is
// closed but there is nothing to hand to post_tabs_reopen.
Result<std::optional<json::Value>> ApiClient::delete_tab(const std::string& tab) const {
  // Closed is closed: an answer that cannot be read only costs the reopen record.
  return send_json("DELETE", "/api/tabs/" + enc(tab), std::nullopt, true);
}
// The value that delete_tab returned goes back as the entire body, without being read here.
// Callers should keep it unchanged, and have nothing to send when the close gave no record.
Result<TabSummary> ApiClient::post_tabs_reopen(const json::Value& closed) const {
  return send_json_for<TabSummary>("POST", "/api/tabs/reopen", closed);
}
Result<TabSummary> ApiClient::post_tab_pin(const std::string& tab) const {
  return send_json_for<TabSummary>("POST", "/api/tabs/" + enc(tab) + "/pin", std::nullopt);
}
// Answers with a list of tabs instead of the moved one, so a caller should update from the whole
// list.
Result<std::vector<TabSummary>> ApiClient::patch_tab_position(const std::string& tab, std::uint32_t index) const {
  return send_json_for<std::vector<TabSummary>>("PATCH", "/api/tabs/" + enc(tab) + "/position",
                                                Value::object({{"index", index}}));
}
// The two tabs are not interchangeable: the first is in the path and the second in the body as
// tabId, so swapping them makes a different request.
Result<TabSummary> ApiClient::post_tab_merge(const std::string& tab, const std::string& other) const {
  return send_json_for<TabSummary>("POST", "/api/tabs/" + enc(tab) + "/merge", Value::object({{"tabId", other}}));
}
// The float is widened to a double before it is sent, which keeps its exact value but shows its
// rounding: 0.5 stays 0.5, while 0.3 goes out as about 0.300000012. A ratio that is not finite
// becomes null.
Result<TabSummary> ApiClient::patch_tab_layout(const std::string& tab, const std::string& split, float ratio) const {
  return send_json_for<TabSummary>(
      "PATCH", "/api/tabs/" + enc(tab) + "/layout",
      Value::object({{"splitId", split}, {"ratio", path::finite_or_null(static_cast<double>(ratio))}}));
}
// The text is sent as typed, and submit says separately whether to enter it. No line ending is
// added here, so a caller should set the flag rather than append one.
Result<void> ApiClient::post_tab_input(const std::string& tab, const std::string& text, bool submit) const {
  return write("POST", "/api/tabs/" + enc(tab) + "/input", Value::object({{"text", text}, {"submit", submit}}));
}

// --- panes of a tab ---

namespace {
// Gives the word the hub reads for a split: true is "down", false is "right".
const char* direction(bool down) { return down ? "down" : "right"; }
// These words are part of the request format, so renaming an enumerator must not change them.
const char* side_word(MoveSide side) {
  switch (side) {
    case MoveSide::Center: return "center";
    case MoveSide::Left: return "left";
    case MoveSide::Right: return "right";
    case MoveSide::Top: return "top";
    case MoveSide::Bottom: return "bottom";
  }
  // Reached only by a value outside the named sides, such as one cast from a number; the function
  // still has to return a word, and it falls back to "center".
  return "center";
}
}  // namespace

// Starts from the body that opens a tab and adds where the pane goes: the existing pane to split
// and the direction. The two keys must be set after new_tab_body, since that call produces the
// whole object.
Result<TabSummary> ApiClient::post_tab_panes(const std::string& tab, const std::string& pane, bool down,
                                             NewTabKind kind) const {
  Value body = new_tab_body(kind);
  body.set("paneId", pane);
  body.set("direction", direction(down));
  return send_json_for<TabSummary>("POST", "/api/tabs/" + enc(tab) + "/panes", body);
}
// The agent is required here, unlike in post_space_tab_agent, so its key is always present. It
// shares the route with post_tab_panes but writes the full body itself.
Result<TabSummary> ApiClient::post_tab_pane_agent(const std::string& tab, const std::string& pane, bool down,
                                                  const json::Value& agent) const {
  return send_json_for<TabSummary>(
      "POST", "/api/tabs/" + enc(tab) + "/panes",
      Value::object({{"kind", "agent"}, {"agent", agent}, {"paneId", pane}, {"direction", direction(down)}}));
}
// Splits to the right in all cases; there is no direction to choose, as there is for the other two
// methods on this route. The conversationId key is sent even without a conversation.
Result<TabSummary> ApiClient::post_tab_pane_file(const std::string& tab, const std::string& pane,
                                                 const std::string& file, const std::optional<std::string>& conversation) const {
  return send_json_for<TabSummary>("POST", "/api/tabs/" + enc(tab) + "/panes",
                                   Value::object({{"paneId", pane},
                                                  {"direction", "right"},
                                                  {"kind", "file"},
                                                  {"path", file},
                                                  {"conversationId", text_or_null(conversation)}}));
}
Result<ClosedPane> ApiClient::delete_tab_pane(const std::string& tab, const std::string& pane) const {
  // The pane is gone whatever the body: an empty 204 or an answer in words is a close without the
  // tab, not a failure.
  Result<std::optional<json::Value>> answer =
      send_json("DELETE", "/api/tabs/" + enc(tab) + "/panes/" + enc(pane), std::nullopt, true);
  // Three results are unpacked in turn: the request itself, then whether there was a readable
  // body, then whether it fits ClosedPane. The double dereference further down depends on the
  // first two checks.
  if (!answer) return answer.take_error();
  // A default ClosedPane stands for a close that came without a tab, so callers must be ready for
  // one.
  if (!answer->has_value()) return ClosedPane{};
  // Only an absent value counts as the bare close; JSON that does not fit ClosedPane is returned
  // as a failure.
  json::Result<ClosedPane> closed = json::from_value<ClosedPane>(**answer);
  if (!closed) return detail::json_failure(closed.error().message);
  return std::move(*closed);
}
// Returns a list of tabs, as post_tab_pane_to_tab does, where a move inside one tab returns a
// single summary.
Result<std::vector<TabSummary>> ApiClient::post_tab_pane_detach(const std::string& tab, const std::string& pane) const {
  return send_json_for<std::vector<TabSummary>>("POST", "/api/tabs/" + enc(tab) + "/panes/" + enc(pane) + "/detach",
                                                std::nullopt);
}
// The path names the tab and pane being moved and the body names the destination, so the first
// argument must be the tab that holds the pane now.
Result<std::vector<TabSummary>> ApiClient::post_tab_pane_to_tab(const std::string& tab, const std::string& pane,
                                                                const std::string& target_tab) const {
  return send_json_for<std::vector<TabSummary>>("POST", "/api/tabs/" + enc(tab) + "/panes/" + enc(pane) + "/to-tab",
                                                Value::object({{"tabId", target_tab}}));
}
// The target pane is given by its id alone; the only tab in the request is the one in the path.
Result<TabSummary> ApiClient::post_tab_pane_move(const std::string& tab, const std::string& pane,
                                                 const std::string& target_pane, MoveSide side) const {
  return send_json_for<TabSummary>("POST", "/api/tabs/" + enc(tab) + "/panes/" + enc(pane) + "/move",
                                   Value::object({{"targetPaneId", target_pane}, {"side", side_word(side)}}));
}
Result<Created> ApiClient::post_tab_pane_space(const std::string& tab, const std::string& pane) const {
  return send_json_for<Created>("POST", "/api/tabs/" + enc(tab) + "/panes/" + enc(pane) + "/space", std::nullopt);
}
Result<void> ApiClient::post_tab_pane_restart_agent(const std::string& tab, const std::string& pane) const {
  return write("POST", "/api/tabs/" + enc(tab) + "/panes/" + enc(pane) + "/restart-agent", std::nullopt);
}
// Sends the same file and conversation as post_tab_pane_file, but to a space, so no pane or
// direction is needed.
Result<TabSummary> ApiClient::post_space_files(const std::string& space, const std::string& file,
                                               const std::optional<std::string>& conversation) const {
  return send_json_for<TabSummary>("POST", "/api/spaces/" + enc(space) + "/files",
                                   Value::object({{"path", file}, {"conversationId", text_or_null(conversation)}}));
}

// --- free terminals and terminal targets ---

Result<std::vector<FreeTerminal>> ApiClient::get_terminals() const {
  return get_json<std::vector<FreeTerminal>>("/api/terminals");
}
// The folder key is sent even when the text is empty. To leave the choice out altogether, use
// post_terminals_default, which has no body.
Result<FreeTerminal> ApiClient::post_terminals(const std::string& folder) const {
  return send_json_for<FreeTerminal>("POST", "/api/terminals", Value::object({{"folder", folder}}));
}
Result<void> ApiClient::delete_terminal(const std::string& id) const {
  return write("DELETE", "/api/terminals/" + enc(id), std::nullopt);
}
Result<FreeTerminalSpace> ApiClient::post_terminal_space(const std::string& id,
                                                         const std::optional<std::string>& workspace) const {
  return send_json_for<FreeTerminalSpace>("POST", "/api/terminals/" + enc(id) + "/space",
                                          Value::object({{"workspaceId", text_or_null(workspace)}}));
}
// Sends nothing: it only pairs the connection with the path, and whoever takes the target opens
// the shell. The starting size is part of the path, so 80 columns and 24 rows end it with
// ?cols=80&rows=24.
ShellTarget ApiClient::pane_shell_target(const std::string& pane, std::uint16_t cols, std::uint16_t rows) const {
  return {connection_, "/api/panes/" + enc(pane) + "/shell?cols=" + std::to_string(cols) +
                           "&rows=" + std::to_string(rows)};
}
// The counterpart of pane_shell_target, with the same size parameters but addressed by
// conversation instead of pane.
ShellTarget ApiClient::conversation_terminal_target(const std::string& conversation, std::uint16_t cols,
                                                    std::uint16_t rows) const {
  return {connection_, "/api/conversations/" + enc(conversation) + "/terminal?cols=" + std::to_string(cols) +
                           "&rows=" + std::to_string(rows)};
}

// --- files of a pane ---

Result<FileSource> ApiClient::get_pane_file_source(const std::string& pane) const {
  return get_json<FileSource>("/api/panes/" + enc(pane) + "/file/source");
}
Result<FilePreview> ApiClient::get_pane_file(const std::string& pane, const std::string& scheme) const {
  return get_json<FilePreview>("/api/panes/" + enc(pane) + "/file?scheme=" + scheme);
}
// No comparison is made on this side: the base time and the force flag travel with the text, and
// the FileSaveResult tells how it went. Callers must therefore read the result and not take a
// successful call alone as a finished save.
Result<FileSaveResult> ApiClient::put_pane_file(const std::string& pane, const std::string& text, double base_mtime_ms,
                                                const std::string& file, bool force) const {
  return send_json_for<FileSaveResult>("PUT", "/api/panes/" + enc(pane) + "/file",
                                       Value::object({{"text", text},
                                                      {"path", file},
                                                      {"baseMtimeMs", path::finite_or_null(base_mtime_ms)},
                                                      {"force", force}}));
}
// All paths go in a single request; an empty vector still makes the call, with an empty array.
Result<std::vector<TerminalPathHit>> ApiClient::post_pane_paths(const std::string& pane,
                                                                const std::vector<std::string>& paths) const {
  return send_json_for<std::vector<TerminalPathHit>>("POST", "/api/panes/" + enc(pane) + "/paths",
                                                     Value::object({{"paths", path::text_array(paths)}}));
}
Result<Image> ApiClient::get_pane_file_raw(const std::string& pane) const {
  return get_image("/api/panes/" + enc(pane) + "/file/raw");
}
// Takes a file besides the pane, where get_pane_file_raw needs the pane alone. The file is a query
// parameter, so its slashes do not become part of the route.
Result<Image> ApiClient::get_pane_file_asset(const std::string& pane, const std::string& file) const {
  return get_image("/api/panes/" + enc(pane) + "/file/asset?path=" + enc(file));
}
// Takes the same arguments as get_pane_file_asset but uses a route outside the pane's file, so the
// two cannot stand in for each other.
Result<Image> ApiClient::get_pane_path_image(const std::string& pane, const std::string& file) const {
  return get_image("/api/panes/" + enc(pane) + "/path-image?path=" + enc(file));
}

// --- icons ---

Result<void> ApiClient::patch_icon(const std::string& kind, const std::string& id, const json::Value& appearance) const {
  // The appearance is the whole body and is not wrapped in a key. The kind forms part of the
  // route, so "spaces" would give /api/spaces/, the id and /icon.
  return write("PATCH", "/api/" + kind + "/" + enc(id) + "/icon", appearance);
}
// Sends the image itself, so it goes through put_icon_bytes and not the JSON helpers. The bytes
// are moved on, which spares a copy of the image.
Result<void> ApiClient::put_icon(const std::string& kind, const std::string& id, std::string bytes) const {
  return put_icon_bytes("/api/" + kind + "/" + enc(id) + "/icon", std::move(bytes));
}
// Only the address is sent; this client does not fetch the image.
Result<void> ApiClient::post_icon_url(const std::string& kind, const std::string& id, const std::string& url) const {
  return write("POST", "/api/" + kind + "/" + enc(id) + "/icon/url", Value::object({{"url", url}}));
}
Result<void> ApiClient::delete_icon(const std::string& kind, const std::string& id) const {
  return write("DELETE", "/api/" + kind + "/" + enc(id) + "/icon", std::nullopt);
}

// --- codebase of a space ---

Result<CodebaseListing> ApiClient::get_space_codebase_files(const std::string& space) const {
  // Reads from codebase, while the three methods below read from codebase-graph; the routes and
  // the answer types differ, so the listings are not interchangeable.
  return get_json<CodebaseListing>("/api/spaces/" + enc(space) + "/codebase/files");
}
Result<CodebaseFiles> ApiClient::get_space_codebase_graph_files(const std::string& space) const {
  return get_json<CodebaseFiles>("/api/spaces/" + enc(space) + "/codebase-graph/files");
}
Result<CodebaseFile> ApiClient::get_space_codebase_graph_file(const std::string& space, const std::string& file) const {
  return get_json<CodebaseFile>("/api/spaces/" + enc(space) + "/codebase-graph/file?path=" + enc(file));
}
// The limit is sent even when it is 0, as &limit=0, and no default is put in its place here. An
// empty query is likewise sent as it is.
Result<std::vector<CodebaseFileMatch>> ApiClient::get_space_codebase_graph_search(const std::string& space,
                                                                                  const std::string& query,
                                                                                  std::uint32_t limit) const {
  return get_json<std::vector<CodebaseFileMatch>>("/api/spaces/" + enc(space) + "/codebase-graph/search?q=" +
                                                  enc(query) + "&limit=" + std::to_string(limit));
}

}  // namespace api
