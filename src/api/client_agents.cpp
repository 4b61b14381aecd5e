// Conversations and chat, seats, agents, a conversation's context and pages, the inbox and the
// running processes.
#include "api/client.h"
#include "api/client_path.h"

namespace api {

using json::Value;
using path::enc;
using path::text_or_null;

namespace {
// The common prefix of the conversation endpoints below: id "c1" gives "/api/conversations/c1".
// The id is encoded here, so callers pass it raw and append a suffix that starts with a slash.
// Encoding it before the call would encode it twice.
std::string conversation(const std::string& id) { return "/api/conversations/" + enc(id); }
}  // namespace

// --- conversations and chat ---

Result<ChatHistory> ApiClient::get_conversation_chat(const std::string& id, std::uint64_t after) const {
  // The position goes out as plain decimal even when it is zero, so a first read asks for
  // "/chat?after=0" and does not drop the parameter.
  return get_json<ChatHistory>(conversation(id) + "/chat?after=" + std::to_string(after));
}

// Hands events to on_event while stream_events runs. The callback captures on_event by reference,
// so the caller's function must stay alive until this call returns.
Result<void> ApiClient::get_conversation_chat_events(const std::string& id, std::uint64_t after, const StopCheck& stop,
                                                     const std::function<void(ChatLiveEvent)>& on_event) const {
  // No request body goes with this GET. The 120 seconds are passed on with the caller's stop
  // check; the writing stream in client_setup.cpp uses 300.
  return stream_events("GET", conversation(id) + "/chat/events?after=" + std::to_string(after), std::nullopt,
                       std::chrono::seconds(120), stop, [&](const std::string& data) {
                         // An event that does not read is skipped; the stream goes on.
                         json::Result<ChatLiveEvent> event = json::from_text<ChatLiveEvent>(data);
                         // The event is moved out of its parse result, so the handler receives its
                         // own value and may keep it.
                         if (event) on_event(std::move(*event));
                       });
}

Result<void> ApiClient::post_conversation_chat_message(const std::string& id, const std::string& text,
                                                       const std::vector<AttachmentRef>& attachments) const {
  // Both keys are in the body whatever the arguments hold: a message without attachments still
  // carries the "attachments" key.
  return write("POST", conversation(id) + "/chat/messages",
               Value::object({{"text", text}, {"attachments", attachment_values(attachments)}}));
}
// Answers the request named by requestId. The flag becomes a word in the body: true sends "allow",
// false sends "deny".
Result<void> ApiClient::post_conversation_chat_answers(const std::string& id, const std::string& request, bool allow,
                                                       const std::optional<json::Value>& answers) const {
  Value body = Value::object({{"requestId", request}, {"behavior", allow ? "allow" : "deny"}});
  // The key is left out altogether when there are no answers, unlike the optional texts in this
  // file that go out as null. An optional that holds a JSON null counts as present and is sent.
  if (answers) body.set("answers", *answers);
  return write("POST", conversation(id) + "/chat/answers", body);
}
Result<void> ApiClient::post_conversation_chat_interrupt(const std::string& id) const {
  // std::nullopt means that the request has no body, which is not the same as sending an empty
  // JSON object.
  return write("POST", conversation(id) + "/chat/interrupt", std::nullopt);
}
Result<void> ApiClient::post_conversation_chat_agent(const std::string& id, const std::string& seat,
                                                     const std::optional<std::string>& model,
                                                     const std::optional<std::string>& effort) const {
  // Model and effort keep their keys when absent and carry null, so the body has the same three
  // keys in each case.
  return write("POST", conversation(id) + "/chat/agent",
               Value::object({{"seat", seat}, {"model", text_or_null(model)}, {"effort", text_or_null(effort)}}));
}
Result<void> ApiClient::patch_conversation_chat(const std::string& id,
                                                const std::optional<std::string>& permission_mode) const {
  // An absent mode is sent as an explicit null under "permissionMode"; leaving the key out would
  // send an empty object instead.
  return write("PATCH", conversation(id) + "/chat", Value::object({{"permissionMode", text_or_null(permission_mode)}}));
}
Result<void> ApiClient::post_conversation_mode(const std::string& id, bool chat) const {
  return write("POST", conversation(id) + "/mode", Value::object({{"mode", chat ? "chat" : "terminal"}}));
}
// Turns a 404 into success and passes other failures on, so a caller sees an error just when the
// mark could have mattered.
Result<void> ApiClient::post_conversation_seen(const std::string& id) const {
  Result<void> r = write("POST", conversation(id) + "/seen", std::nullopt);
  if (!r && r.error().is_status(404)) return {};  // a conversation that is gone needs no mark
  return r;
}
Result<void> ApiClient::post_conversation_restart(const std::string& id) const {
  return write("POST", conversation(id) + "/restart", std::nullopt);
}
Result<void> ApiClient::delete_conversation(const std::string& id) const {
  return write("DELETE", conversation(id), std::nullopt);
}

// --- seats, agent options and agents ---

Result<void> ApiClient::post_conversation_seat(const std::string& id, const std::string& seat, bool after_turn) const {
  // Shares its endpoint with post_conversation_seat_switch, but sends neither model, effort nor
  // reason. The flag chooses the time: true gives "after-turn", false gives "now".
  return write("POST", conversation(id) + "/seat",
               Value::object({{"seat", seat}, {"when", after_turn ? "after-turn" : "now"}}));
}
// The fuller form of the seat request. It has no choice of time: "when" is fixed to "now", and the
// reason is a fixed sentence sent with the change.
Result<void> ApiClient::post_conversation_seat_switch(const std::string& id, const std::string& seat,
                                                      const std::optional<std::string>& model,
                                                      const std::optional<std::string>& effort) const {
  return write("POST", conversation(id) + "/seat",
               Value::object({{"seat", seat},
                              {"model", text_or_null(model)},
                              {"effort", text_or_null(effort)},
                              {"when", "now"},
                              {"reason", "The owner changed the account, model or effort."}}));
}
Result<void> ApiClient::delete_conversation_seat_pending(const std::string& id) const {
  return write("DELETE", conversation(id) + "/seat/pending", std::nullopt);
}
Result<AgentOptionsCatalog> ApiClient::get_agent_options() const {
  return get_json<AgentOptionsCatalog>("/api/agent-options");
}
Result<std::vector<SeatAccount>> ApiClient::get_seats() const { return get_json<std::vector<SeatAccount>>("/api/seats"); }
Result<AgentResumed> ApiClient::post_agent_resume(const std::string& agent) const {
  // The answer is read into a record, so this uses send_json_for and not write: a reply without a
  // value is a failure here.
  return send_json_for<AgentResumed>("POST", "/api/agents/" + enc(agent) + "/resume", std::nullopt);
}
Result<std::vector<ShellAgent>> ApiClient::get_shell_agents() const {
  return get_json<std::vector<ShellAgent>>("/api/shell-agents");
}

// --- a conversation's context, library, pages and items ---

Result<std::optional<AgentContext>> ApiClient::get_conversation_context(const std::string& id) const {
  // The request is made for a plain AgentContext; the optional is added below, so that absence and
  // failure stay apart for the caller.
  Result<AgentContext> r = get_json<AgentContext>(conversation(id) + "/context");
  if (r) return std::optional<AgentContext>(std::move(*r));
  // A 404 becomes a success that holds an empty optional. Callers therefore check twice: first the
  // result, then whether it has a context.
  if (r.error().is_status(404)) return std::optional<AgentContext>();
  // The error is taken out and returned by itself because r has another result type and cannot be
  // returned as it is.
  return r.take_error();
}
Result<LibraryView> ApiClient::get_conversation_library(const std::string& id, const std::string& scope) const {
  Result<LibraryView> r = get_json<LibraryView>(conversation(id) + "/library?scope=" + enc(scope));
  // A 404 gives a default LibraryView as a success. Unlike get_conversation_context, this does not
  // let the caller tell a missing library from an empty one.
  if (!r && r.error().is_status(404)) return LibraryView{};
  return r;
}
Result<std::vector<ConversationPage>> ApiClient::get_conversation_pages(const std::string& id) const {
  return get_json<std::vector<ConversationPage>>(conversation(id) + "/pages");
}
Result<std::string> ApiClient::get_conversation_page(const std::string& id, const std::string& page) const {
  // The page comes back as raw bytes with no JSON reading. Its path goes in the query, encoded,
  // and not in the URL's own path.
  return get_bytes(conversation(id) + "/page?path=" + enc(page));
}
Result<Image> ApiClient::get_conversation_item_image(const std::string& id, const std::string& key) const {
  // The item's key is a query value like the page path above, and get_image does the fetching in
  // place of get_json.
  return get_image(conversation(id) + "/items/image?key=" + enc(key));
}

// --- the inbox ---

Result<std::vector<InboxEntry>> ApiClient::get_inbox() const { return get_json<std::vector<InboxEntry>>("/api/inbox"); }
Result<void> ApiClient::post_inbox_deliver(const std::string& entry) const {
  return write("POST", "/api/inbox/" + enc(entry) + "/deliver", std::nullopt);
}
// The optional message decides how much is deleted. Entry "e1" alone gives DELETE /api/inbox/e1;
// with message "m2" it gives DELETE /api/inbox/e1/messages/m2. Passing std::nullopt therefore
// addresses the whole entry.
Result<void> ApiClient::delete_inbox(const std::string& entry, const std::optional<std::string>& message) const {
  std::string p = "/api/inbox/" + enc(entry);
  if (message) p += "/messages/" + enc(*message);
  return write("DELETE", p, std::nullopt);
}

// --- running processes ---

Result<RunningListing> ApiClient::get_running(const std::optional<std::string>& workspace) const {
  // Without a workspace the query is left out entirely; an empty "workspace=" would be a different
  // request.
  return get_json<RunningListing>(workspace ? "/api/running?workspace=" + enc(*workspace) : "/api/running");
}
Result<void> ApiClient::post_running_process_stop(std::uint32_t process) const {
  // The number is written as decimal digits, which need no percent-encoding, so enc is not used
  // here or for builds.
  return write("POST", "/api/running/processes/" + std::to_string(process) + "/stop", std::nullopt);
}
Result<void> ApiClient::post_running_build_stop(std::uint32_t build) const {
  return write("POST", "/api/running/builds/" + std::to_string(build) + "/stop", std::nullopt);
}
Result<void> ApiClient::post_running_container(const std::string& container, const std::string& action) const {
  // The action is the last path segment and so picks the endpoint: container "c1" with action
  // "stop" posts to /api/running/containers/c1/stop.
  return write("POST", "/api/running/containers/" + enc(container) + "/" + action, std::nullopt);
}
Result<HeavyQueue> ApiClient::get_heavy() const { return get_json<HeavyQueue>("/api/heavy"); }
Result<void> ApiClient::post_heavy_stop(const std::string& command) const {
  // The command is one encoded path segment, so characters with a meaning in URLs do not change
  // which endpoint is reached.
  return write("POST", "/api/heavy/" + enc(command) + "/stop", std::nullopt);
}

}  // namespace api
