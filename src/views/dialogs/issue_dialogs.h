#pragma once
// The two issue dialogs the root view opens: a new issue (title, description and the workspace it
// goes to) and an agent started on an existing issue (the space and the branch it works on).
//
//   if (auto args = issues::new_issue_args(sidebar, std::nullopt, 255, std::nullopt))
//     issues::open_new_issue_dialog(client, *args, on_created, window, cx);
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/window.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/issues/start.h"

namespace sidebar {
class Sidebar;
}

namespace issues {

inline constexpr std::uint8_t kNoPreset = 255;

struct WorkspaceChoice {
  std::string id;
  std::string name;
  std::shared_ptr<const api::Image> picture = nullptr;  // the workspace's downloaded row picture, when it has one
  bool operator==(const WorkspaceChoice&) const = default;
};

struct NewIssueArgs {
  std::string workspace_id;
  std::vector<WorkspaceChoice> workspaces;  // every workspace the sidebar knows, in its order
  std::uint8_t preset = kNoPreset;          // the status to start in, by its index; 255 none
  std::optional<std::string> text;          // the parent issue
  bool operator==(const NewIssueArgs&) const = default;
};
// The given workspace, else the sidebar's; none when neither names one (the General view).
std::optional<NewIssueArgs> new_issue_args(const sidebar::Sidebar& sidebar, std::optional<std::string> workspace,
                                           std::uint8_t preset, std::optional<std::string> text);

// The created issue, and whether its page is to open (the secondary Enter).
using IssueCreated = std::function<void(const api::IssueEntry& issue, bool open_after, gui::Window&, gui::App&)>;
using AgentStarted = std::function<void(const api::StartedIssue& started, gui::Window&, gui::App&)>;

struct NewIssueState {
  api::ApiClient client;
  NewIssueArgs args;
  gui::Entity<kit::TextEditor> title;
  gui::Entity<kit::TextEditor> description;
  IssueCreated on_created;
  bool busy = false;  // a creation is in flight
  std::optional<std::string> error;
  std::vector<gui::Subscription> subscriptions;
  api::IssueStatus status = api::IssueStatus::Backlog;
  api::IssuePriority priority = api::IssuePriority::None;
  bool create_more = false;  // a success keeps the dialog open, emptied, for the next issue
  kit::DialogId dialog = 0;  // an answer once this is closed changes nothing
};

// What the submit sends.
api::NewIssue new_issue_body(const NewIssueArgs& args, std::string title, std::string description);

// Enter in the title, or the secondary Enter in either field, creates the issue; the secondary
// Enter also opens it. The dialog closes once the hub has it (unless "Create more" is on) and
// `on_created` gets it. A failure keeps the dialog open with the hub's reason.
void open_new_issue_dialog(api::ApiClient client, NewIssueArgs args, IssueCreated on_created, gui::Window& window,
                           gui::App& cx);

struct StartState {
  api::ApiClient client;
  api::IssueEntry issue;
  StartDefaults defaults;         // the space choices, the proposed space and branch
  std::optional<std::string> space;  // the space chosen now
  std::optional<std::string> text;   // handed on to the start unchanged
  gui::Entity<kit::TextEditor> branch;
  AgentStarted on_started;
  bool busy = false;
  std::optional<std::string> error;
  gui::Subscription enter;
  std::vector<std::string> seats;  // the accounts the agent may run under; none: no choice
  std::optional<std::string> seat; // none: the default account
  kit::DialogId dialog = 0;        // an answer once this is closed changes nothing
};

// "Start an agent on {identifier}"; the branch field starts on the proposed branch name.
// "Start an agent on {identifier}": the repository (the proposed one, else the first), the branch
// and, with seats, the account. Enter in the branch field starts it; a failure keeps the dialog.
void open_start_dialog(api::ApiClient client, api::IssueEntry issue, StartDefaults defaults,
                       std::optional<std::string> text, AgentStarted on_started, gui::Window& window, gui::App& cx,
                       std::vector<std::string> seats = {}, std::optional<std::string> preferred_seat = std::nullopt);

}  // namespace issues
