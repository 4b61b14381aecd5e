#pragma once
// The events the root view takes from the sidebar and from the pages, and the page check of a
// restored page. Plain values; the views that emit them own the moments they are sent.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records/document.h"
#include "api/records/issue.h"
#include "api/records/space.h"
#include "json/value.h"
#include "state/pages.h"
#include "state/saved_page.h"
#include "state/shell_prefs.h"
#include "views/sidebar/running_target.h"

namespace app {

// What a page asks of the root view.
namespace page_request {
struct Open {
  state::PageLocation location;
};
struct Reveal {
  std::string space;
  std::optional<std::string> tab, pane, conversation;
};
struct ResumeAgent {
  std::string agent;
};
struct CreateFile {
  std::string space;
  std::optional<std::string> conversation;
  std::string path;
};
struct ReopenClosed {};
struct StartInSpace {
  std::optional<std::string> space;
};
struct SaveSession {};
struct ShowOnboarding {};
// A document was saved: its title and place may have changed in the lists that show it.
struct DocumentSaved {
  std::string id;
};
// The sidebar loads its lists again now (a page changed what they hold).
struct RefreshSidebar {};
// Another workspace, on its home page.
struct SwitchWorkspace {
  std::string workspace;
};
// The add-host dialog, without a link.
struct AddHost {};
// The new-issue dialog: in `workspace` (none: the sidebar's), under `parent`, starting in `status`.
struct CreateIssue {
  std::optional<std::string> workspace;
  std::optional<std::string> parent;
  std::optional<api::IssueStatus> status;
};
// An issue the page changed on the hub; the sidebar's lists take it up.
struct IssueChanged {
  api::IssueEntry issue;
};
// The issue views a page keeps under a workspace key, for the session file.
struct IssueViewChanged {
  std::string key;
  state::IssueViewsState views;
};
// The start-agent dialog for an issue: the accounts it may run under (none: no choice), and the
// one chosen first when it is among them.
struct StartAgent {
  api::IssueEntry issue;
  std::optional<std::string> preferred;
  std::vector<std::string> seats = {};
};
// The new-folder prompt of the sidebar's documents, at their top; nothing without a workspace.
struct NewDocumentFolder {};
// A new document, as the "New document" command makes it.
struct NewDocument {};
// A conversation's place in its space, when the sidebar lists it.
struct OpenConversation {
  std::string conversation;
};
// A document record another view changed on the hub, for the sidebar's document lists.
struct DocumentChanged {
  api::DocumentEntry entry;
};
// The sidebar reads its pull requests again now.
struct RefreshPullRequests {};
// A running item to stop, asked first where its kind asks.
struct StopRunning {
  sidebar::running::StopTarget item;
};
// An agent started from the home composer: its first prompt and images, the space (none: the
// root's default), the launch options, and whether it comes forward once started.
// A settings page wrote a setting to the hub (whether or not the hub took it).
struct SettingsChanged {};
struct AskAgent {
  std::string prompt;
  std::vector<std::string> images;
  std::optional<std::string> space;
  std::optional<json::Value> options;
  bool foreground = true;
};
}  // namespace page_request

using PageRequest =
    std::variant<page_request::Open, page_request::Reveal, page_request::ResumeAgent, page_request::CreateFile,
                 page_request::ReopenClosed, page_request::StartInSpace, page_request::SaveSession,
                 page_request::ShowOnboarding, page_request::DocumentSaved, page_request::RefreshSidebar,
                 page_request::SwitchWorkspace, page_request::AddHost, page_request::CreateIssue,
                 page_request::IssueChanged, page_request::IssueViewChanged, page_request::StartAgent,
                 page_request::OpenConversation, page_request::NewDocumentFolder, page_request::DocumentChanged,
                 page_request::RefreshPullRequests, page_request::StopRunning, page_request::NewDocument,
                 page_request::AskAgent, page_request::SettingsChanged>;

// Whether a restored page's item still exists: 0 gone, 1 present, 2 could not tell.
struct PageCheck {
  std::uint8_t space = 2;
  std::uint8_t item = 2;
};

// Home for a page whose item is known to be gone; the page itself otherwise.
state::SavedPage keep_or_home(const state::SavedPage& page, PageCheck check);

// The name a closed draft space's notice shows: the path's last component when it is a plain
// name, else the whole path.
std::string draft_space_name(const std::string& path);

}  // namespace app
