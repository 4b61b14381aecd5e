/*
 * Picks the pane the context panel describes and copies its space and conversation into one flat
 * record. When a file pane has the focus, the lookup goes from the file's path to the
 * conversations that wrote it and back to a pane. Pull request badges are prepared beforehand in a
 * map by conversation id, which that lookup then reads. The second half is independent of panes:
 * it builds folder trees from path lists, flattens them into rows, ranks files against a filter
 * and words the pull request label.
 */
#include "state/context_panel/panel.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

#include "state/forge_wording.h"
#include "state/fuzzy.h"

namespace context_panel {

// The result points into `tabs` and lasts only as long as that list is unchanged. A pane that
// shows a file gives null even when its id matches.
const api::PaneSummary* find_pane_without_file(const std::vector<api::TabSummary>& tabs, std::string_view id) {
  for (const auto& t : tabs)
    for (const auto& p : t.panes)
      if (p.id == id && !p.file) return &p;
  return nullptr;
}

namespace {

const api::ConversationSummary* conversation(const std::vector<api::ConversationSummary>& list, std::string_view id) {
  for (const auto& c : list)
    if (c.id == id) return &c;
  return nullptr;
}

// A null conversation counts as having written nothing, so lookups can be passed in directly.
// Paths are compared as exact text.
bool wrote(const api::ConversationSummary* c, std::string_view path) {
  return c && std::find(c->written_paths.begin(), c->written_paths.end(), path) != c->written_paths.end();
}

}  // namespace

// With several writers the first in tab order, then pane order, wins; a conversation shown in no
// pane is never found.
const api::PaneSummary* find_writer_pane(const std::vector<api::TabSummary>& tabs,
                                         const std::vector<api::ConversationSummary>& conversations, std::string_view path) {
  for (const auto& t : tabs)
    for (const auto& p : t.panes)
      if (p.conversation_id && wrote(conversation(conversations, *p.conversation_id), path)) return &p;
  return nullptr;
}

ConversationPullRequests conversation_pull_requests(const std::vector<api::ConversationSummary>& conversations,
                                                    const std::vector<api::PullRequestGroup>* groups) {
  // Holds pointers into `groups`, used only during this call. An address listed in two groups
  // takes its state from the later one.
  std::unordered_map<std::string, const api::PullRequestSummary*> by_url;
  if (groups)
    for (const auto& g : *groups)
      for (const auto& pr : g.pull_requests) by_url.insert_or_assign(pr.url, &pr);
  ConversationPullRequests out;
  out.reserve(conversations.size());
  for (const auto& c : conversations) {
    if (c.pull_requests.empty()) continue;
    std::vector<api::PullRequestBadge> badges;
    badges.reserve(c.pull_requests.size());
    for (const auto& opened : c.pull_requests) {
      api::PullRequestBadge b{opened.number, opened.url, "", false};
      if (auto it = by_url.find(opened.url); it != by_url.end()) {
        switch (it->second->status) {
          case api::PullRequestStatus::Merged: b.state = "MERGED"; break;
          case api::PullRequestStatus::Closed: b.state = "CLOSED"; break;
          // A draft is spread over two fields: it counts as open, and the flag sets it apart.
          case api::PullRequestStatus::Draft: b.state = "OPEN"; b.is_draft = true; break;
          case api::PullRequestStatus::Open: b.state = "OPEN"; break;
        }
      }
      badges.push_back(std::move(b));
    }
    out.insert_or_assign(c.id, std::move(badges));
  }
  return out;
}

// The pointers for the active tab, focused pane, tabs, conversations and space must be set; those
// for the remembered pane, space path and pull requests may be null.
std::optional<PaneContext> focused_pane_context(const FocusInput& in) {
  if (!*in.active_tab || !*in.focused_pane) return std::nullopt;
  const api::TabSummary* tab = nullptr;
  for (const auto& t : *in.tabs)
    if (t.id == **in.active_tab) {
      tab = &t;
      break;
    }
  if (!tab || tab->panes.empty()) return std::nullopt;
  const api::PaneSummary* focused = nullptr;
  // Only the active tab is searched, so a focused id that belongs to another tab yields no
  // context.
  for (const auto& p : tab->panes)
    if (p.id == **in.focused_pane) focused = &p;
  if (!focused) return std::nullopt;
  const api::PaneSummary* chosen = focused;
  if (focused->file) {
    const std::string& path = focused->file->path;
    const api::PaneSummary* remembered =
        in.remembered_pane && *in.remembered_pane ? find_pane_without_file(*in.tabs, **in.remembered_pane) : nullptr;
    // The remembered pane is tried first because several conversations may have written the same
    // file. If panes A and B both did and B is remembered, B is chosen although the search below
    // would return A. When no branch applies, the file pane itself stays chosen.
    if (remembered && remembered->conversation_id && wrote(conversation(*in.conversations, *remembered->conversation_id), path)) {
      chosen = remembered;
    } else if (const auto* writer = find_writer_pane(*in.tabs, *in.conversations, path)) {
      chosen = writer;
    } else if (remembered) {
      chosen = remembered;
    }
  }
  // Null also when the id is not in the list; the record then still carries the id but none of the
  // conversation's details.
  const api::ConversationSummary* c = chosen->conversation_id ? conversation(*in.conversations, *chosen->conversation_id) : nullptr;
  const api::SpaceSummary& space = *in.space;
  PaneContext out;
  out.heading = chosen->title ? *chosen->title : chosen->name ? *chosen->name : chosen->label;
  out.space_name = space.name;
  out.space_id = space.id;
  out.space_path = space.path;
  out.conversation_id = chosen->conversation_id;
  out.tool = chosen->tool;
  out.activity = chosen->activity;
  if (space.git) out.branch = space.git->branch;
  out.space_is_draft = space.draft.has_value();
  out.space_kind = space.kind;
  // A worktree's row stands for the first crumb of its path: with crumbs "app" and "fix" the row
  // reads "app", while space_name keeps the worktree's own name.
  if (space.kind == api::SpaceKind::Worktree && in.space_path && !in.space_path->empty()) {
    out.row_space_name = in.space_path->front().name;
    out.row_space_id = in.space_path->front().id;
    out.row_space_kind = api::SpaceKind::Folder;
  } else {
    out.row_space_name = space.name;
    out.row_space_id = space.id;
    out.row_space_kind = space.kind;
  }
  if (c) {
    out.written_paths = c->written_paths;
    out.steps = c->steps;
    if (!c->summary_paragraphs.empty()) {
      out.summary = c->summary_paragraphs;
    } else if (c->summary) {
      out.summary = {*c->summary};
    }
    if (in.pull_requests && !in.pull_requests->empty())
      if (auto it = in.pull_requests->find(c->id); it != in.pull_requests->end()) out.pull_requests = it->second;
    if (c->waiting) {
      out.waiting_kind = c->waiting->kind;
      out.waiting_position = c->waiting->position;
      // The kind and position of a wait are copied regardless, but its command and start only for
      // an idle agent; otherwise they stay unset and 0.
      if (chosen->activity == api::AgentActivity::Idle) {
        out.waiting_command = c->waiting->command;
        out.waiting_since = c->waiting->since;
      }
    }
    out.last_action = c->last_action;
    out.last_command = c->last_command;
    if (!c->seat.empty()) out.seat = c->seat;
    out.ended = c->ended.has_value();
  }
  return out;
}

bool agent_changed(const std::optional<PaneContext>& before, const std::optional<PaneContext>& after) {
  std::optional<std::string> a = before ? before->conversation_id : std::nullopt;
  std::optional<std::string> b = after ? after->conversation_id : std::nullopt;
  // Two missing ids compare equal, so going from no pane to a pane without a conversation is no
  // change.
  return a != b;
}

bool codebase_offered(const PaneContext& pane) { return !pane.space_is_draft && !pane.space_path.empty(); }

// ---- file trees

struct FileTree::Node {
  // The map keeps folders unique and in byte order, which is why only the files need sorting.
  std::map<std::string, Node> folders;
  std::vector<std::pair<std::string, std::size_t>> files;  // name, index; sorted once built
};

namespace {

using Node = FileTree::Node;

// Each folder's row comes right before its contents. For "a/b.txt" and "c.txt" with "a" open the
// rows are a (depth 0), b.txt (1), c.txt (0). A closed folder is not entered, so open folders
// beneath it stay hidden.
void walk(const Node& node, const std::string& prefix, std::uint32_t depth, const std::function<bool(const std::string&)>& open,
          std::vector<TreeRow>& out) {
  for (const auto& [name, child] : node.folders) {
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    bool is_open = open(path);
    out.push_back(TreeRow{path, name, depth, true, is_open, 0});
    if (is_open) walk(child, path, depth + 1, open, out);
  }
  for (const auto& [name, index] : node.files) out.push_back(TreeRow{prefix.empty() ? name : prefix + "/" + name, name, depth, false, false, index});
}

void sort_files(Node& n) {
  // Stable, so a path listed twice keeps both rows in input order, each with its own index.
  std::stable_sort(n.files.begin(), n.files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, child] : n.folders) sort_files(child);
}

Node build(const std::vector<std::string>& paths) {
  Node root;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Node* n = &root;
    std::string_view rest = paths[i];
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // Each round cuts off one folder name. "/src//ui/a.cpp" gives src, then ui, and leaves a.cpp
    // as the file; the empty part between doubled slashes is skipped. A path ending in a slash
    // adds folders but no file.
    for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
      if (slash > 0) n = &n->folders[std::string(rest.substr(0, slash))];
      rest.remove_prefix(slash + 1);
    }
    if (!rest.empty()) n->files.emplace_back(std::string(rest), i);
  }
  sort_files(root);
  return root;
}

std::vector<TreeRow> rows_of(const std::vector<std::string>& paths, const std::function<bool(const std::string&)>& open) {
  Node root = build(paths);
  std::vector<TreeRow> out;
  walk(root, "", 0, open, out);
  return out;
}

}  // namespace

FileTree::FileTree() : root_(std::make_unique<Node>()) {}
FileTree::FileTree(const std::vector<std::string>& paths) : root_(std::make_unique<Node>()) {
  *root_ = build(paths);
}
// Defaulted here and not in the header because deleting the root needs the complete Node.
FileTree::~FileTree() = default;
FileTree::FileTree(FileTree&&) noexcept = default;
FileTree& FileTree::operator=(FileTree&&) noexcept = default;

// A moved-from tree has no root and must be assigned a new one before this is called.
std::vector<TreeRow> FileTree::rows(const std::set<std::string>& open) const {
  std::vector<TreeRow> out;
  walk(*root_, "", 0, [&](const std::string& p) { return open.contains(p); }, out);
  return out;
}

// The set has the opposite sense to the one FileTree::rows takes: empty, it shows everything here,
// but only the top level there.
std::vector<TreeRow> tree_rows_with_folded(const std::vector<std::string>& paths, const std::set<std::string>& folded) {
  return rows_of(paths, [&](const std::string& p) { return !folded.contains(p); });
}

std::vector<std::string> best_file_matches(const std::vector<std::string>& paths, std::string_view filter, std::size_t max) {
  // Points into `paths`, so strings are copied only for the matches returned.
  std::vector<std::pair<float, const std::string*>> kept;
  for (const auto& p : paths)
    if (auto s = fuzzy::score(filter, p)) kept.emplace_back(*s, &p);
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return *a.second < *b.second;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kept.size() && i < max; ++i) out.push_back(*kept[i].second);
  return out;
}

std::string full_path(std::string_view root, std::string_view relative) {
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  // "/home/me//" and "a.txt" give "/home/me/a.txt"; a root of "/" shrinks to nothing and still
  // gives "/a.txt".
  return std::string(root) + "/" + std::string(relative);
}

// ---- pull requests

std::string pull_request_label(const std::vector<api::PullRequestBadge>& list, bool studio) {
  // An empty list takes the plural, "PRs" outside studio mode.
  bool one = list.size() == 1;
  if (studio) return one ? "Update" : "Updates";
  bool gitlab = false, other = false;
  for (const auto& b : list) (forge::is_gitlab_url(b.url) ? gitlab : other) = true;
  if (gitlab && other) return one ? "PR/MR" : "PRs/MRs";
  if (gitlab) return one ? "MR" : "MRs";
  return one ? "PR" : "PRs";
}

}  // namespace context_panel
