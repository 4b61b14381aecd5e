/*
 * Declares how the program talks to a hub: small value types that describe a request, and a client
 * whose calls block and report trouble through Result. In the shared path a request goes out over
 * the connection, check_status refuses anything outside 2xx, and the body then becomes a record,
 * raw JSON, text or bytes. Private helpers differ in what they keep of the answer: write drops the
 * body, fetch keeps the whole answer, and stream_events hands events to a callback as they come. A
 * Result around an optional has three outcomes, so callers test the Result first and the optional
 * second.
 */
#pragma once
// The typed hub client: one blocking method per hub operation over a host's shared Connection.
// Views call it on the background executor; copies share the connection.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/failure.h"
#include "api/records/agent_context.h"
#include "api/records/agent_options.h"
#include "api/records/attachment.h"
#include "api/records/branch.h"
#include "api/records/chat.h"
#include "api/records/chat_event.h"
#include "api/records/checks.h"
#include "api/records/codebase.h"
#include "api/records/dashboard.h"
#include "api/records/diagram.h"
#include "api/records/diff.h"
#include "api/records/discovery.h"
#include "api/records/document.h"
#include "api/records/file_source.h"
#include "api/records/heavy.h"
#include "api/records/host.h"
#include "api/records/import.h"
#include "api/records/inbox.h"
#include "api/records/issue.h"
#include "api/records/issue_detail.h"
#include "api/records/issue_label.h"
#include "api/records/issue_write.h"
#include "api/records/job_log.h"
#include "api/records/library.h"
#include "api/records/listing.h"
#include "api/records/mentionable.h"
#include "api/records/optimization.h"
#include "api/records/pipeline.h"
#include "api/records/preferences.h"
#include "api/records/provider.h"
#include "api/records/pull_request.h"
#include "api/records/pull_request_set.h"
#include "api/records/pull_request_view.h"
#include "api/records/review.h"
#include "api/records/runners.h"
#include "api/records/running.h"
#include "api/records/setup.h"
#include "api/records/tab.h"
#include "api/records/terminal.h"
#include "api/records/update.h"
#include "api/records/vault.h"
#include "api/records/write_answers.h"
#include "api/records/writing_status.h"
#include "api/records/writing_stream.h"
#include "json/value.h"
#include "remote/hub_answer.h"

namespace corvex::remote {
// Declared and not included: a shared_ptr member and a reference parameter need no complete type.
// Code that calls into the connection includes remote/connection.h itself, as client.cpp does.
class Connection;
struct Host;
}  // namespace corvex::remote

namespace api {

using corvex::remote::HubAnswer;

// Encodes one path segment or query value: ASCII letters, digits and "-._~" stay, every other
// byte becomes "%XX".
std::string percent_encode(std::string_view text);

// Shell and Agent become {"kind":"shell"} and {"kind":"agent"}. Chat becomes
// {"kind":"agent","agent":{"mode":"chat"}}, and so would a new enumerator that has no case in
// new_tab_body.
enum class NewTabKind { Shell, Agent, Chat };
json::Value new_tab_body(NewTabKind kind);

// A file named by its path; its content is not carried here. `name` is passed on as given and
// plays no part in choosing the kind.
struct AttachmentRef {
  std::string path;
  std::string name;
};
// Keeps the order and any duplicates. An empty vector gives an empty array, not null.
json::Value attachment_values(const std::vector<AttachmentRef>& attachments);
// Judges by the ending alone, with ASCII case ignored, and opens no file: "shot.JPG" is an image,
// "shot.svg" is not.
bool is_image_path(std::string_view path);

enum class MoveSide { Center, Left, Right, Top, Bottom };

// Where a space goes in the sidebar's groups.
struct SpaceGroupMove {
  // Decides which of the fields below mean something, so read it before them. The makers below
  // fill the fields that fit their kind and leave the others empty.
  enum class Kind { Group, Ungroup, GroupAt, NewGroup, Workspace };
  // A default-made move is therefore the same as out().
  Kind kind = Kind::Ungroup;
  std::optional<std::string> id;  // group id (Group, GroupAt) or workspace id (Workspace)
  // A 0 does not show that a position was asked for: into("g") and at("g", 0) differ in nothing
  // but `kind`.
  std::uint32_t index = 0;        // GroupAt
  std::string name;               // NewGroup

  // The makers fill the struct by position, so a change in the order of its fields must be matched
  // in all five.
  static SpaceGroupMove into(std::string group) { return {Kind::Group, std::move(group), 0, {}}; }
  static SpaceGroupMove out() { return {Kind::Ungroup, std::nullopt, 0, {}}; }
  // The group may be none here, unlike in into(), so a position can be given without naming a
  // group.
  static SpaceGroupMove at(std::optional<std::string> group, std::uint32_t i) { return {Kind::GroupAt, std::move(group), i, {}}; }
  // The text goes into `name` and `id` stays unset, as the group has no id yet.
  static SpaceGroupMove new_group(std::string name) { return {Kind::NewGroup, std::nullopt, 0, std::move(name)}; }
  // Puts the workspace id in the field that otherwise holds a group id; only `kind` tells them
  // apart.
  static SpaceGroupMove to_workspace(std::string ws) { return {Kind::Workspace, std::move(ws), 0, {}}; }
};

// What a terminal view connects to: a share of the connection and the socket path with its query.
struct ShellTarget {
  // Owning a share keeps the connection alive for the terminal view even after the client that
  // made the target is gone.
  std::shared_ptr<corvex::remote::Connection> connection;
  std::string path;
};

// Describes the bytes as handed over, not as the hub sent them: an icon that get_image converted
// says "image/png". The bytes are binary and may contain zeros, so go by size() and not by a C
// string.
struct Image {
  std::string content_type;
  std::string bytes;
  // Compares the type and the full bytes, so two equal large images cost a pass over their
  // content.
  bool operator==(const Image&) const = default;
};

using StopCheck = std::function<bool()>;

namespace timing {
// Typed GETs write a timing line under CX_TIMING=1 for 3 s after a switch mark.
void mark_switch();
// `took` is the length of the request alone; the time since the mark is worked out inside, so call
// this as soon as the answer is in. The path may still have its query.
void log_request(std::string_view path, std::chrono::nanoseconds took);
}  // namespace timing

// Every call is const and the one member is a shared_ptr, so a client is cheap to copy into a
// background job and a call leaves nothing behind in it. Calls made at the same time meet in the
// Connection.
class ApiClient {
 public:
  // The connection must not be null: calls use it without a check.
  explicit ApiClient(std::shared_ptr<corvex::remote::Connection> connection);
  // A reference to the member; copy the pointer to hold the connection for longer than this client
  // lives.
  const std::shared_ptr<corvex::remote::Connection>& connection() const { return connection_; }

  // --- the frame ---
  template <typename T>
  Result<T> get_json(const std::string& path) const;
  // Gives an error, none or a value. None means 204 or a blank body. A 200 with the body "ok" is a
  // failure by default and none with `body_optional`, which suits calls that read the answer only
  // for extras. Without `body` no content type is sent.
  Result<std::optional<json::Value>> send_json(const std::string& method, const std::string& path,
                                               const std::optional<json::Value>& body,
                                               bool body_optional = false) const;  // a 2xx with an unreadable body is none
  template <typename T>
  Result<T> send_json_for(const std::string& method, const std::string& path,
                          const std::optional<json::Value>& body) const;
  // Takes the answer by value and gives it back on success, so a large body can be moved through
  // without a copy. 299 passes and 300 is refused, so a redirect that reaches this point counts as
  // an error.
  Result<HubAnswer> check_status(const std::string& method, const std::string& path, HubAnswer answer) const;
  // Windows icons come back as PNG, other types as the hub sent them. A failed conversion is an
  // error even though the hub answered well.
  Result<Image> get_image(const std::string& path) const;
  // The content type is lost here; use get_image where it matters.
  Result<std::string> get_bytes(const std::string& path) const;
  // Labels the body image/x-icon whatever it holds. Pass the bytes with std::move to spare a copy.
  Result<void> put_icon_bytes(const std::string& path, std::string bytes) const;

  // --- workspaces and groups ---
  Result<std::vector<WorkspaceSummary>> get_workspaces() const;
  Result<void> patch_workspace(const std::string& id, const std::string& name) const;
  // Name and position are separate requests, so when changing both the second can fail after the
  // first has taken hold. The index is unsigned: -1 would turn into 4294967295.
  Result<void> patch_workspace_index(const std::string& id, std::uint32_t index) const;
  // DELETE /api/workspaces/{id}; the hub refuses a workspace that still holds anything.
  Result<void> delete_workspace(const std::string& id) const;
  // An unset workspace and an empty string are different arguments; pass none when there is no
  // workspace to name.
  Result<Created> post_groups(const std::string& name, const std::optional<std::string>& workspace) const;
  Result<void> patch_group(const std::string& id, std::uint32_t index) const;
  Result<void> patch_group_workspace(const std::string& id, const std::string& workspace) const;
  Result<void> delete_group(const std::string& id) const;

  // --- spaces ---
  Result<SpaceListing> get_spaces(const std::string& workspace) const;
  // Answers with a Created record, so the caller takes the new space from the answer and need not
  // search the listing.
  Result<Created> post_spaces(const std::string& path, const std::optional<std::string>& workspace, bool create) const;
  Result<void> delete_space(const std::string& id) const;
  Result<Created> post_space_keep(const std::string& id) const;
  // Takes any of the five kinds of move; build it with the makers of SpaceGroupMove so that kind
  // and fields agree.
  Result<void> post_space_group(const std::string& id, const SpaceGroupMove& move) const;
  Result<void> post_space_position(const std::string& id, std::uint32_t index) const;
  Result<Created> post_space_worktrees(const std::string& id, const BranchSource& source) const;
  // The two optionals are independent: either, both or neither may be given.
  Result<DraftStarted> post_draft_spaces(const std::optional<std::string>& workspace,
                                         const std::optional<std::string>& folder) const;
  Result<Created> post_space_draft_adopt(const std::string& id) const;
  Result<void> delete_space_draft(const std::string& id) const;
  // A success may hold none, which is not an error: a failed request and an item without a
  // location are told apart by testing the Result first.
  Result<std::optional<Located>> get_locate(const std::string& kind, const std::string& id) const;

  // --- tabs ---
  Result<std::vector<TabSummary>> get_space_tabs(const std::string& space) const;
  Result<TabSummary> post_space_tab(const std::string& space, NewTabKind kind) const;
  // Takes the agent as raw JSON, for choices that NewTabKind can't express.
  Result<TabSummary> post_space_tab_agent(const std::string& space, const std::optional<json::Value>& agent) const;
  Result<TabTarget> get_tab(const std::string& tab) const;
  // The Result tells whether the tab was closed, the optional whether any JSON came with it; none
  // is still a success.
  Result<std::optional<json::Value>> delete_tab(const std::string& tab) const;
  Result<TabSummary> post_tabs_reopen(const json::Value& closed) const;
  Result<TabSummary> post_tab_pin(const std::string& tab) const;
  // Answers with a list and not the one tab, since moving a tab shifts its neighbours; take the
  // order from it and do not work it out locally.
  Result<std::vector<TabSummary>> patch_tab_position(const std::string& tab, std::uint32_t index) const;
  // Both ids are plain strings, so the compiler does not notice when they are swapped.
  Result<TabSummary> post_tab_merge(const std::string& tab, const std::string& other) const;
  // The type sets no bounds on `ratio`, so keep it sensible before the call.
  Result<TabSummary> patch_tab_layout(const std::string& tab, const std::string& split, float ratio) const;
  Result<void> post_tab_input(const std::string& tab, const std::string& text, bool submit) const;

  // --- panes of a tab ---
  Result<TabSummary> post_tab_panes(const std::string& tab, const std::string& pane, bool down, NewTabKind kind) const;
  Result<TabSummary> post_tab_pane_agent(const std::string& tab, const std::string& pane, bool down,
                                         const json::Value& agent) const;
  Result<TabSummary> post_tab_pane_file(const std::string& tab, const std::string& pane, const std::string& path,
                                        const std::optional<std::string>& conversation) const;
  Result<ClosedPane> delete_tab_pane(const std::string& tab, const std::string& pane) const;
  Result<std::vector<TabSummary>> post_tab_pane_detach(const std::string& tab, const std::string& pane) const;
  // Three ids of the same type in a row: the tab the pane is in, the pane, then the tab it goes
  // to. A mix-up compiles.
  Result<std::vector<TabSummary>> post_tab_pane_to_tab(const std::string& tab, const std::string& pane,
                                                       const std::string& target_tab) const;
  // Here the last id is a pane, not a tab as in post_tab_pane_to_tab, and `side` is relative to
  // that pane.
  Result<TabSummary> post_tab_pane_move(const std::string& tab, const std::string& pane,
                                        const std::string& target_pane, MoveSide side) const;
  Result<Created> post_tab_pane_space(const std::string& tab, const std::string& pane) const;
  Result<void> post_tab_pane_restart_agent(const std::string& tab, const std::string& pane) const;
  Result<TabSummary> post_space_files(const std::string& space, const std::string& path,
                                      const std::optional<std::string>& conversation) const;

  // --- free terminals and terminal targets ---
  Result<std::vector<FreeTerminal>> get_terminals() const;
  Result<FreeTerminal> post_terminals(const std::string& folder) const;
  Result<void> delete_terminal(const std::string& id) const;
  Result<FreeTerminalSpace> post_terminal_space(const std::string& id, const std::optional<std::string>& workspace) const;
  // Returns a target and no Result, so trouble in reaching the terminal can't be reported here; it
  // shows when the target is used. Sizes are 16 bits wide: 70000 columns would arrive as 4464.
  ShellTarget pane_shell_target(const std::string& pane, std::uint16_t cols, std::uint16_t rows) const;
  // Like pane_shell_target, but addressed by conversation, for a caller that has no pane id.
  ShellTarget conversation_terminal_target(const std::string& conversation, std::uint16_t cols,
                                           std::uint16_t rows) const;

  // --- files of a pane ---
  Result<FileSource> get_pane_file_source(const std::string& pane) const;
  Result<FilePreview> get_pane_file(const std::string& pane, const std::string& scheme) const;
  // A double holds whole numbers exactly up to 9007199254740992, so a time in milliseconds such as
  // 1700000000000 loses nothing on the way.
  Result<FileSaveResult> put_pane_file(const std::string& pane, const std::string& text, double base_mtime_ms,
                                       const std::string& path, bool force) const;
  // Sends many paths in one request. Nothing in the type ties a hit to a path by position, so do
  // not pair the two lists by index.
  Result<std::vector<TerminalPathHit>> post_pane_paths(const std::string& pane, const std::vector<std::string>& paths) const;
  Result<Image> get_pane_file_raw(const std::string& pane) const;
  Result<Image> get_pane_file_asset(const std::string& pane, const std::string& path) const;
  Result<Image> get_pane_path_image(const std::string& pane, const std::string& path) const;

  // --- icons; kind is "groups", "spaces", "workspaces" or "hosts" ---
  Result<void> patch_icon(const std::string& kind, const std::string& id, const json::Value& appearance) const;
  // `kind` is plain text, so a misspelt one compiles and shows up only at run time.
  Result<void> put_icon(const std::string& kind, const std::string& id, std::string bytes) const;
  Result<void> post_icon_url(const std::string& kind, const std::string& id, const std::string& url) const;
  Result<void> delete_icon(const std::string& kind, const std::string& id) const;

  // --- codebase of a space ---
  Result<CodebaseListing> get_space_codebase_files(const std::string& space) const;
  Result<CodebaseFiles> get_space_codebase_graph_files(const std::string& space) const;
  Result<CodebaseFile> get_space_codebase_graph_file(const std::string& space, const std::string& path) const;
  // Answers with matches, while get_space_codebase_graph_files gives the whole CodebaseFiles
  // record; `limit` goes with each search.
  Result<std::vector<CodebaseFileMatch>> get_space_codebase_graph_search(const std::string& space,
                                                                         const std::string& query,
                                                                         std::uint32_t limit) const;

  // --- conversations and chat ---
  Result<ChatHistory> get_conversation_chat(const std::string& id, std::uint64_t after) const;
  // Blocks while the stream lasts; `on_event` runs on the calling thread.
  Result<void> get_conversation_chat_events(const std::string& id, std::uint64_t after, const StopCheck& stop,
                                            const std::function<void(ChatLiveEvent)>& on_event) const;
  // Success carries no reply text; what follows in the chat is read through the history or the
  // event stream.
  Result<void> post_conversation_chat_message(const std::string& id, const std::string& text,
                                              const std::vector<AttachmentRef>& attachments) const;
  // `answers` is optional beside `allow`, so a plain yes or no needs no JSON.
  Result<void> post_conversation_chat_answers(const std::string& id, const std::string& request, bool allow,
                                              const std::optional<json::Value>& answers) const;
  Result<void> post_conversation_chat_interrupt(const std::string& id) const;
  // Model and effort are each optional, so one can be given without the other.
  Result<void> post_conversation_chat_agent(const std::string& id, const std::string& seat,
                                            const std::optional<std::string>& model,
                                            const std::optional<std::string>& effort) const;
  Result<void> patch_conversation_chat(const std::string& id, const std::optional<std::string>& permission_mode) const;
  Result<void> post_conversation_mode(const std::string& id, bool chat) const;
  Result<void> post_conversation_seen(const std::string& id) const;
  Result<void> post_conversation_restart(const std::string& id) const;
  Result<void> delete_conversation(const std::string& id) const;

  // --- seats, agent options and agents ---
  Result<void> post_conversation_seat(const std::string& id, const std::string& seat, bool after_turn) const;
  Result<void> post_conversation_seat_switch(const std::string& id, const std::string& seat,
                                             const std::optional<std::string>& model,
                                             const std::optional<std::string>& effort) const;
  Result<void> delete_conversation_seat_pending(const std::string& id) const;
  Result<AgentOptionsCatalog> get_agent_options() const;
  Result<std::vector<SeatAccount>> get_seats() const;
  Result<AgentResumed> post_agent_resume(const std::string& agent) const;
  Result<std::vector<ShellAgent>> get_shell_agents() const;

  // --- a conversation's context, library, pages and items ---
  // None when the hub answers 404: it holds no context for that conversation.
  Result<std::optional<AgentContext>> get_conversation_context(const std::string& id) const;
  Result<LibraryView> get_conversation_library(const std::string& id, const std::string& scope) const;
  Result<std::vector<ConversationPage>> get_conversation_pages(const std::string& id) const;
  // Gives the page as text; get_conversation_pages gives the records that list them.
  Result<std::string> get_conversation_page(const std::string& id, const std::string& page) const;
  Result<Image> get_conversation_item_image(const std::string& id, const std::string& key) const;

  // --- the inbox ---
  Result<std::vector<InboxEntry>> get_inbox() const;
  Result<void> post_inbox_deliver(const std::string& entry) const;
  // An unset message differs from an empty one, so pass none when there is nothing to say.
  Result<void> delete_inbox(const std::string& entry, const std::optional<std::string>& message) const;

  // --- running processes ---
  Result<RunningListing> get_running(const std::optional<std::string>& workspace) const;
  Result<void> post_running_process_stop(std::uint32_t process) const;
  // Builds and processes are both plain 32-bit numbers, so a build passed to
  // post_running_process_stop would compile.
  Result<void> post_running_build_stop(std::uint32_t build) const;
  // action: "start", "stop" or "restart"
  Result<void> post_running_container(const std::string& container, const std::string& action) const;
  Result<HeavyQueue> get_heavy() const;
  Result<void> post_heavy_stop(const std::string& command) const;

  // --- setup, folders and imports ---
  Result<SetupStatus> get_setup() const;
  Result<std::vector<FolderSuggestion>> get_setup_folders() const;
  Result<SetupImports> get_setup_imports() const;
  // Two bools stand side by side at the end, sessions first and agents second; literals at the
  // call are easy to swap.
  Result<ImportResult> post_setup_imports(const std::vector<std::string>& paths, const std::optional<std::string>& workspace,
                                          bool open_sessions, bool resume_agents) const;

  // --- discovered repositories ---
  Result<DiscoveryListing> get_discovery(const std::string& workspace, bool fresh) const;
  // The change goes out as raw JSON, but the answer is the typed configuration, as with
  // post_discovery_hide, so one handler can take both.
  Result<DiscoveryConfig> put_discovery(const std::string& workspace, const json::Value& change) const;
  // Serves both directions through `hidden`, so there is no separate call to show a repository
  // again.
  Result<DiscoveryConfig> post_discovery_hide(const std::string& workspace, const std::string& path, bool hidden) const;
  Result<Created> post_discovery_open(const std::string& workspace, const std::string& path) const;

  // --- updates and the server ---
  Result<UpdateStatus> get_updates() const;
  Result<UpdateStatus> post_updates_install(const std::string& version) const;
  // Success says nothing about when the server is back; a caller has to find that out with later
  // requests.
  Result<void> post_server_restart() const;
  // Raw JSON and not a record, so the caller looks up fields itself and must cope with one that is
  // absent.
  Result<json::Value> get_server() const;

  // --- the writing assistant ---
  Result<WritingStatus> get_writing() const;
  // Blocks like the chat event stream, so run it off the interface thread. What the callbacks
  // capture by reference has to live until the call returns.
  Result<void> post_writing_generate(const WritingRequest& request, const StopCheck& stop,
                                     const std::function<void(WritingEvent)>& on_event) const;

  // --- preferences: one key per patch, answered with the whole record ---
  Result<Preferences> get_preferences() const;
  Result<Preferences> patch_preferences_tab_naming(TabNaming naming) const;
  Result<Preferences> patch_preferences_storage_dir(const std::optional<std::string>& folder) const;
  // None and 0 are different arguments; do not use 0 to mean that no limit was chosen.
  Result<Preferences> patch_preferences_agent_limit(std::optional<std::uint32_t> limit) const;
  Result<Preferences> patch_preferences_agent_default(const std::optional<std::string>& tool) const;
  // Not optional, unlike the default agent above: this call has no way to pass none.
  Result<Preferences> patch_preferences_agent_launcher(const std::string& launcher) const;
  Result<Preferences> patch_preferences_agent_memory(bool on) const;
  Result<Preferences> patch_preferences_agent_rtk(const std::string& tool, bool on) const;
  Result<Preferences> patch_preferences_agent_caveman(const std::optional<std::string>& level) const;
  Result<Preferences> patch_preferences_agent_stop_jobs(bool on) const;
  Result<Preferences> patch_preferences_agent_corvex_first(bool on) const;

  // --- providers, agent memory, optimisations and capacity ---
  Result<std::vector<ProviderStatus>> get_providers() const;
  // Answers with a terminal, not with the outcome of the sign-in, so success here does not mean
  // the provider is signed in.
  Result<FreeTerminal> post_provider_sign_in(const std::string& tool) const;
  Result<AgentMemoryStatus> get_agent_memory() const;
  Result<AgentOptimizationsStatus> get_agent_optimizations() const;
  Result<MachineCapacity> get_machine_capacity() const;

  // --- hosts of the local hub, pairing offers ---
  Result<std::vector<HubHost>> get_hosts() const;
  // Takes a whole Host record, where patch_host can change no more than the name.
  Result<void> post_hosts(const corvex::remote::Host& host) const;
  Result<void> patch_host(const std::string& id, const std::string& name) const;
  Result<void> delete_host(const std::string& id) const;
  Result<void> put_host_icon(const std::string& id, std::string bytes) const;
  Result<void> delete_host_icon(const std::string& id) const;
  // HostConnectionReport, HubHost and PairingOffer are all aliases of json::Value in api_deps.h,
  // so the compiler can't tell them apart and fields are looked up by name.
  Result<HostConnectionReport> post_host_test(const std::string& id) const;
  Result<HubHost> post_hosts_pair(const json::Value& body) const;
  Result<PairingOffer> post_pairing_offers() const;
  Result<void> delete_pairing_offer(const std::string& code) const;

  // --- issues ---
  Result<std::vector<IssueEntry>> get_issues(const std::string& workspace) const;
  Result<IssueDetail> get_issue(const std::string& id) const;
  Result<IssueEntry> patch_issue(const std::string& id, const IssuePatch& patch) const;
  // Place and status travel in one request, and either may be left unset.
  Result<IssueEntry> post_issue_move(const std::string& id, const std::optional<std::string>& before,
                                     std::optional<IssueStatus> status) const;
  Result<StartedIssue> post_issue_start(const std::string& id, const std::string& space, const std::string& branch,
                                        const std::optional<json::Value>& agent) const;
  Result<void> post_issue_review(const std::string& id) const;
  // POST /api/issues: a new issue; the answer is the issue as the hub made it.
  Result<IssueEntry> post_issues(const NewIssue& issue) const;
  // The new comment is not returned, so a view that shows comments has to fetch them again.
  Result<void> post_issue_comments(const std::string& id, const std::string& content) const;
  Result<std::vector<IssueSearchHit>> get_issues_search(const std::string& workspace, const std::string& query) const;
  Result<std::vector<IssueLabel>> get_issue_labels(const std::string& workspace) const;

  // --- documents and attachments ---
  Result<std::vector<DocumentEntry>> get_documents(const std::string& workspace) const;
  Result<DocumentDetail> get_document(const std::string& id) const;
  // Folders and documents are made by the same call, told apart by `folder`, which sits between
  // the parent and the title.
  Result<DocumentDetail> post_documents(const std::string& workspace, const std::optional<std::string>& parent,
                                        bool folder, const std::string& title,
                                        const std::optional<std::string>& before) const;
  // The three fields are optional on their own. An empty string or an empty vector is a set value
  // and not the same as none.
  Result<DocumentDetail> patch_document(const std::string& id, const std::optional<std::string>& title,
                                        const std::optional<std::string>& content,
                                        const std::optional<std::vector<DocumentLink>>& links) const;
  Result<void> delete_document(const std::string& id) const;
  // Parent and sibling are both optional strings, so swapping them compiles.
  Result<void> post_document_move(const std::string& id, const std::optional<std::string>& parent,
                                  const std::optional<std::string>& before) const;
  Result<DocumentBacklinks> get_document_backlinks(const std::string& id) const;
  Result<std::vector<DocumentAttachment>> get_document_attachments(const std::string& id) const;
  // Passes a path as text, where put_attachment takes the content itself and so needs it in
  // memory.
  Result<DocumentAttachment> post_document_attachments(const std::string& id, const std::string& file_path) const;
  Result<std::string> put_attachment(const std::string& name, std::string bytes) const;
  // The bytes are not returned; the result tells only whether the download to `target` worked.
  Result<void> download_attachment(const std::string& hub_path, const std::string& target) const;

  // --- the vault ---
  Result<std::vector<VaultEntry>> get_vault_tree(const std::optional<std::string>& workspace) const;
  // None inside a success is separate from a failed request, so a view can tell no document from
  // no answer.
  Result<std::optional<VaultDocument>> get_vault_document(const std::optional<std::string>& workspace,
                                                          const std::string& path) const;
  Result<Image> get_vault_raw(const std::optional<std::string>& workspace, const std::string& path) const;

  // --- dashboards ---
  Result<std::vector<Dashboard>> get_dashboards(const std::string& workspace) const;
  Result<Dashboard> get_dashboard(const std::string& id) const;
  Result<Dashboard> post_dashboards(const std::string& conversation, const std::string& path) const;
  Result<void> delete_dashboard(const std::string& id) const;
  Result<Dashboard> post_dashboard_refresh(const std::string& id) const;
  // Returns the page as text, while get_dashboard returns the record.
  Result<std::string> get_dashboard_page(const std::string& id) const;

  // --- mentions and rendering ---
  Result<std::vector<Mentionable>> get_mentionables() const;
  Result<HighlightedCode> post_highlight(const std::string& code, const std::string& file_name,
                                         const std::string& scheme) const;
  Result<RenderedDiagram> post_diagrams_svg(const std::string& source, const json::Value& palette) const;

  // --- pull requests ---
  Result<std::vector<PullRequestGroup>> get_pull_requests(const std::optional<std::string>& workspace) const;
  // Has the same answer type as get_pull_requests, so it can replace a held list directly. The
  // refresh of a single space below answers with a type of its own.
  Result<std::vector<PullRequestGroup>> post_pull_requests_refresh(const std::optional<std::string>& workspace) const;
  Result<RefreshedPullRequests> post_space_pull_requests_refresh(const std::string& space) const;
  Result<PullRequestSet> get_pull_requests_set(const std::string& issue) const;
  // A pull request is named by space and number together, here and in the calls below; the number
  // alone is not enough.
  Result<PullRequestView> get_space_pull_request(const std::string& space, std::uint32_t number) const;
  Result<PullRequestFileList> get_space_pull_request_files(const std::string& space, std::uint32_t number,
                                                           const std::optional<std::string>& commit) const;
  // scheme: "dark" or "light"
  Result<PullRequestDiffLines> get_space_pull_request_lines(const std::string& space, std::uint32_t number,
                                                            const std::string& path, const std::string& scheme,
                                                            const std::optional<std::string>& commit) const;
  // Sets the mark for one path and can also take it back, by passing false.
  Result<void> put_space_pull_request(const std::string& space, std::uint32_t number, const std::string& path,
                                      bool viewed) const;
  Result<std::vector<PullRequestCommitEntry>> get_space_pull_request_commits(const std::string& space,
                                                                             std::uint32_t number) const;
  Result<std::vector<PullRequestThread>> get_space_pull_request_threads(const std::string& space,
                                                                        std::uint32_t number) const;
  Result<ChecksView> get_space_pull_request_checks(const std::string& space, std::uint32_t number) const;
  // A job id is 64 bits wide, unlike the pull request number: 4294967296 would no longer fit in 32
  // bits. Do not narrow it on the way here.
  Result<CheckJobLog> get_space_pull_request_check_job_log(const std::string& space, std::uint32_t number,
                                                           std::uint64_t job) const;
  // Re-runs the failed checks of one workflow run.
  Result<void> post_space_pull_request(const std::string& space, std::uint32_t number, std::uint64_t run) const;

  // --- branches and remotes ---
  Result<BranchListing> get_space_branches(const std::string& space) const;
  // Takes the same BranchSource as post_space_worktrees, but answers with success alone, since no
  // new space comes out of it.
  Result<void> post_space_branch_switch(const std::string& space, const BranchSource& source) const;
  Result<void> post_space_remote_fetch(const std::string& space, const std::string& remote) const;

  // --- the pipeline ---
  Result<PipelineView> get_pipeline(const std::string& workspace) const;
  // The issues go as one list with a single version for the batch.
  Result<void> post_pipeline_batches(const std::string& workspace, const std::vector<std::string>& issues,
                                     const std::string& version) const;

  // --- runners ---
  Result<RunnersOverview> get_runners() const;
  // The runner is described in raw JSON, so the compiler does not check its fields.
  Result<AddedRunner> post_runners(const json::Value& runner) const;
  // action: "start", "stop", "restart" or "take-over"
  Result<void> post_runner(const std::string& host, const std::string& name, const std::string& action) const;
  // Host and name together pick the runner, as in post_runner; both are strings, host first.
  Result<void> delete_runner(const std::string& host, const std::string& name,
                             const std::optional<std::string>& github) const;
  Result<void> post_runners_hosts(const std::optional<std::string>& ssh, const std::optional<std::string>& run_as) const;
  Result<void> delete_runners_host(const std::string& host) const;
  Result<void> put_runners_manager(bool manager) const;

  // --- names of groups, spaces and branches, and new workspaces (the sidebar's prompts) ---
  Result<void> patch_group_name(const std::string& id, const std::string& name) const;
  Result<void> patch_space_name(const std::string& id, const std::string& name) const;
  // Separate from patch_space_name: a space's name and its branch are changed by different calls,
  // and one can succeed without the other.
  Result<void> patch_space_branch(const std::string& id, const std::string& name) const;
  Result<Created> post_workspaces(const std::string& name) const;
  // A free terminal where the hub chooses the folder (no body).
  Result<FreeTerminal> post_terminals_default() const;

 private:
  // Goes through send_json with `body_optional` set and drops the value, so a 200 with the body
  // "ok" is a success. Transport errors and refusals still come through.
  Result<void> write(const std::string& method, const std::string& path, const std::optional<json::Value>& body) const;
  // Sends no body, writes no timing line and keeps the content type, which get_image needs.
  Result<HubAnswer> fetch(const std::string& method, const std::string& path) const;
  // `check`, when given, may refuse a success body from its start (see remote's AnswerCheck).
  Result<std::string> get_timed(const std::string& path, const corvex::remote::AnswerCheck* check = nullptr) const;
  // Returns when the stream ends or fails. `on_data` runs during the call, and `idle` is handed to
  // the connection. An empty `stop` means the stream is not stopped from this side.
  Result<void> stream_events(const std::string& method, const std::string& path, const std::optional<std::string>& body,
                             std::chrono::milliseconds idle, const StopCheck& stop,
                             const std::function<void(const std::string&)>& on_data) const;
  // Only builds the error, such as "POST /api/x answered nothing", and leaves it to the caller to
  // return it. It serves calls that need a value where send_json gave none.
  Failure nothing(const std::string& method, const std::string& path) const;

  // Shared with copies of the client and with shell targets, so the connection lives until the
  // last holder lets go.
  std::shared_ptr<corvex::remote::Connection> connection_;
};

namespace detail {
// Wraps a message in the same kind of failure that read_value gives for bad JSON, so callers meet
// one kind of error for an answer that can't be read.
Failure json_failure(const std::string& message);
// Has no special case for blank text: an empty string is a failure here. That is why send_json
// sorts out empty bodies before calling it.
Result<json::Value> read_value(const std::string& text);
}  // namespace detail

}  // namespace api

#include "api/client_impl.h"
