#pragma once
// What the application does with each request of the context panel: a file goes to the workbench
// on screen when it shows that file's space, otherwise to the application's own call for that
// space; a page goes to navigation; a change of the panel's tab or library scope is stored in the
// layout file. The routing is decided here; the application carries it out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "state/saved_page.h"
#include "state/shell_prefs.h"

namespace views::workbench {

enum class LibraryScope { Agent, Worktree, Space, Workspace };
std::string_view scope_text(LibraryScope scope);

namespace panel_event {
struct OpenConversationFile { std::string space; std::optional<std::string> conversation; std::string path; };
struct OpenFile { std::string space; std::string path; bool keep = false; };
struct OpenFileBeside { std::string space; std::optional<std::string> conversation; std::string path; };
struct OpenPullRequest { std::string space; std::uint32_t number = 0; };
struct OpenDocument { std::string id; };
struct OpenIssue { std::string id; };
struct OpenSpace { std::string id; };
struct TabChanged { bool codebase = false; };
struct ScopeChanged { LibraryScope scope = LibraryScope::Agent; };
}  // namespace panel_event
using ContextPanelEvent =
    std::variant<panel_event::OpenConversationFile, panel_event::OpenFile, panel_event::OpenFileBeside,
                 panel_event::OpenPullRequest, panel_event::OpenDocument, panel_event::OpenIssue,
                 panel_event::OpenSpace, panel_event::TabChanged, panel_event::ScopeChanged>;

namespace panel_action {
// On the workbench on screen (its space is the file's).
struct OpenFile { std::string path; bool keep = false; };
struct OpenConversationFile { std::string path; std::optional<std::string> conversation; };
struct OpenFileBeside { std::string path; std::optional<std::string> conversation; };
// POST /api/spaces/{space}/files, then show that space with the answered tab.
struct CreateSpaceFile { std::string space; std::optional<std::string> conversation; std::string path; };
// CorvexApp::open_item.
struct OpenItem { state::SavedPage page; };
// The layout record changed: write the layout file.
struct WriteLayout {};
}  // namespace panel_action
using PanelAction =
    std::variant<panel_action::OpenFile, panel_action::OpenConversationFile, panel_action::OpenFileBeside,
                 panel_action::CreateSpaceFile, panel_action::OpenItem, panel_action::WriteLayout>;

// `shown_space`: the space of the workbench the main area shows, none when it shows another page.
// Tab and scope changes are written into `layout`.
PanelAction route_context_panel_event(const ContextPanelEvent& event, const std::optional<std::string>& shown_space,
                                      state::ClientLayout& layout);

}  // namespace views::workbench
