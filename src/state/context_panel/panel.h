#pragma once
// What the context panel follows and the plain logic it draws from: the focused pane's record,
// the file tree of written and listed files, the ranking of files against a filter, and the
// wording of pull requests. No drawing here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/records/enums.h"
#include "api/records/conversation.h"
#include "api/records/pane.h"
#include "api/records/progress.h"
#include "api/records/pull_request.h"
#include "api/records/space.h"
#include "api/records/tab.h"

namespace context_panel {

// The focused pane as the panels see it.
struct PaneContext {
  std::string heading;
  std::string space_name;
  std::string space_id;
  std::string space_path;
  std::vector<std::string> written_paths;
  std::vector<api::ConversationStep> steps;
  std::vector<std::string> summary;
  std::vector<api::PullRequestBadge> pull_requests;
  std::string row_space_name;
  std::string row_space_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> tool;
  std::optional<std::string> branch;
  std::optional<std::string> waiting_command;
  std::optional<std::uint32_t> waiting_position;
  std::int64_t waiting_since = 0;
  std::optional<api::WaitingKind> waiting_kind;  // none: the conversation waits for nothing
  std::optional<std::string> last_action;
  std::optional<std::string> last_command;
  std::optional<std::string> seat;
  bool ended = false;
  bool space_is_draft = false;
  api::SpaceKind space_kind = api::SpaceKind::Folder;
  api::SpaceKind row_space_kind = api::SpaceKind::Folder;
  std::optional<api::AgentActivity> activity;
  bool operator==(const PaneContext&) const = default;
};

struct Crumb {
  std::string id;
  std::string name;
};

// Conversation id to its pull requests with their state as the pull-request feed knows it.
using ConversationPullRequests = std::unordered_map<std::string, std::vector<api::PullRequestBadge>>;
// Each conversation's pull requests matched by address against the feed (`groups` null while it
// has not loaded: the state stays empty, unknown); conversations without any are left out, a later
// conversation with the same id replaces an earlier one.
ConversationPullRequests conversation_pull_requests(const std::vector<api::ConversationSummary>& conversations,
                                                    const std::vector<api::PullRequestGroup>* groups);

// What the lookup reads of a workbench.
struct FocusInput {
  const std::optional<std::string>* active_tab = nullptr;
  const std::optional<std::string>* focused_pane = nullptr;
  const std::optional<std::string>* remembered_pane = nullptr;
  const std::vector<api::TabSummary>* tabs = nullptr;
  const std::vector<api::ConversationSummary>* conversations = nullptr;
  const api::SpaceSummary* space = nullptr;
  const std::vector<Crumb>* space_path = nullptr;
  const ConversationPullRequests* pull_requests = nullptr;  // none: no conversation has any
};

const api::PaneSummary* find_pane_without_file(const std::vector<api::TabSummary>& tabs, std::string_view id);
const api::PaneSummary* find_writer_pane(const std::vector<api::TabSummary>& tabs,
                                         const std::vector<api::ConversationSummary>& conversations, std::string_view path);
// None without an active tab with panes and a focused pane in it. A focused file pane gives way to
// the agent pane that wrote the file (the remembered pane first), else to the remembered pane.
std::optional<PaneContext> focused_pane_context(const FocusInput& in);

// The agent changed: exactly one has a conversation, or both have different ones.
bool agent_changed(const std::optional<PaneContext>& before, const std::optional<PaneContext>& after);
// The Codebase tab is offered: the pane's space is a real folder on the host.
bool codebase_offered(const PaneContext& pane);

// ---- file trees

struct TreeRow {
  std::string path;  // inside the tree, "/" between parts
  std::string name;
  std::uint32_t depth = 0;
  bool is_folder = false;
  bool open = false;
  std::size_t index = 0;  // files: the position in the list the tree was built from
  bool operator==(const TreeRow&) const = default;
};

// Folders first, then files, each by name (byte order); children of folders not open are left out.
// A folder tree built once from a list of paths; its visible rows are walked on every draw.
class FileTree {
 public:
  FileTree();
  explicit FileTree(const std::vector<std::string>& paths);
  ~FileTree();
  FileTree(FileTree&&) noexcept;
  FileTree& operator=(FileTree&&) noexcept;
  // Folders first, then files, each by name; only the children of open folders.
  std::vector<TreeRow> rows(const std::set<std::string>& open) const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
};

std::vector<TreeRow> tree_rows_with_folded(const std::vector<std::string>& paths, const std::set<std::string>& folded);

// The paths the fuzzy matcher accepts for `filter`, best first, equal scores in byte order, at most `max`.
std::vector<std::string> best_file_matches(const std::vector<std::string>& paths, std::string_view filter, std::size_t max);
// The root without its trailing slashes, "/", the relative path.
std::string full_path(std::string_view root, std::string_view relative);

// ---- pull requests of the details

// "PR", "PRs", "MR", "MRs", "PR/MR", "PRs/MRs", or "Update(s)" in studio mode.
std::string pull_request_label(const std::vector<api::PullRequestBadge>& list, bool studio);

}  // namespace context_panel
