#pragma once
// The application commands: the registry ids that name them, what each does, the interface
// zoom's arithmetic, and the gate a command id passes before it runs. The root view carries the
// commands out through `CommandHost`, so the choices here are plain logic.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/enums.h"
#include "api/records/conversation.h"
#include "api/records/space.h"
#include "state/app/tabs.h"
#include "state/pages.h"
#include "state/saved_page.h"
#include "state/workbench/app_tabs.h"

namespace app_commands {

enum class ZoomDirection : std::uint8_t { In = 0, Out = 1, Reset = 2 };

namespace command {
struct NewConversation {
  std::optional<std::string> space;
  bool operator==(const NewConversation&) const = default;
};
#define CORVEX_PLAIN_COMMAND(Name) \
  struct Name {                    \
    bool operator==(const Name&) const = default; \
  }
CORVEX_PLAIN_COMMAND(OpenHome);
CORVEX_PLAIN_COMMAND(OpenGraph);
CORVEX_PLAIN_COMMAND(NewSpace);
CORVEX_PLAIN_COMMAND(SpaceFromFolder);
CORVEX_PLAIN_COMMAND(NewTerminal);
CORVEX_PLAIN_COMMAND(NewGroup);
CORVEX_PLAIN_COMMAND(NewDocument);
CORVEX_PLAIN_COMMAND(NewIssue);
CORVEX_PLAIN_COMMAND(OpenIssues);
CORVEX_PLAIN_COMMAND(OpenSettings);
CORVEX_PLAIN_COMMAND(ShowShortcuts);
CORVEX_PLAIN_COMMAND(ReopenClosed);
CORVEX_PLAIN_COMMAND(CloseAppTab);
CORVEX_PLAIN_COMMAND(NextAppTab);
CORVEX_PLAIN_COMMAND(PreviousAppTab);
CORVEX_PLAIN_COMMAND(NewAppTab);
#undef CORVEX_PLAIN_COMMAND
struct OpenConversationSpace {
  api::ConversationSummary conversation;
  bool operator==(const OpenConversationSpace&) const = default;
};
struct OpenDocument {
  std::string id;
  bool operator==(const OpenDocument&) const = default;
};
struct OpenIssue {
  std::string id;
  bool operator==(const OpenIssue&) const = default;
};
struct Zoom {
  ZoomDirection direction = ZoomDirection::In;
  bool operator==(const Zoom&) const = default;
};
struct RecordPage {
  state::SavedPage page;
  bool operator==(const RecordPage&) const = default;
};
}  // namespace command

using AppCommand =
    std::variant<command::NewConversation, command::OpenHome, command::OpenGraph, command::NewSpace,
                 command::SpaceFromFolder, command::NewTerminal, command::NewGroup, command::OpenConversationSpace,
                 command::OpenDocument, command::NewDocument, command::NewIssue, command::OpenIssues,
                 command::OpenIssue, command::OpenSettings, command::ShowShortcuts, command::Zoom,
                 command::ReopenClosed, command::CloseAppTab, command::NextAppTab, command::PreviousAppTab,
                 command::NewAppTab, command::RecordPage>;

// The command a registry id names, matched exactly; none for any other id.
std::optional<AppCommand> from_registry_id(std::string_view id);

// The commands that studio mode has no use for: "terminal.new", "nav.graph", "space.new",
// "group.new", "space.from-folder".
bool dropped_in_studio(std::string_view id);

// What becomes of a command id the sidebar, a menu or a chord hands the root.
enum class IdRoute : std::uint8_t {
  TogglePalette,  // "app.palette": close the open search, else open the general one
  Ignored,        // refused while an overlay is up, in studio mode, or no command
  Run,
};
// `known`: the registry has a command of that id.
IdRoute route_command_id(std::string_view id, bool known, bool search_open, bool onboarding_shown, api::AppMode mode);

// The zoom a step reaches from `current`, a whole percentage within 50 to 150.
std::uint32_t zoom_target(std::uint32_t current, ZoomDirection direction);
// "Zoom {}%".
std::string zoom_notice(std::uint32_t percent);

// What the commands ask of the root view.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  virtual api::AppMode mode() const = 0;
  virtual void open_target(const state::PageLocation& target) = 0;
  // The spaces the sidebar shows, children included.
  virtual std::optional<api::SpaceSummary> find_space(const std::string& id) const = 0;
  virtual void new_studio_conversation() = 0;
  virtual void new_conversation(std::optional<api::SpaceSummary> space) = 0;
  virtual void create_space() = 0;
  virtual void space_from_folder() = 0;
  virtual void create_terminal() = 0;
  virtual void new_group() = 0;
  virtual void open_space(const api::SpaceSummary& space, const std::string& conversation) = 0;
  // A new document in the current workspace, outside any folder.
  virtual void new_document() = 0;
  virtual void open_new_issue_dialog() = 0;
  virtual std::uint32_t zoom() const = 0;
  // Stores the zoom, writes the layout, redraws at the new size and shows the notice.
  virtual void apply_zoom(std::uint32_t percent, const std::string& notice) = 0;
  virtual state::AppTabs& app_tabs() = 0;
  virtual void save_session() = 0;
  // Shows the page of the app tab that is now active.
  virtual void show_active_app_tab() = 0;
  virtual void close_active_app_tab() = 0;
  // The closed workbench tabs and terminals with the marks of every close.
  virtual state::app_tabs::ClosedHistory& closed_history() = 0;
  // Reopens the newest closed workbench tab or terminal through the hub.
  virtual void reopen_on_hub() = 0;
  virtual void open_search(bool new_tab) = 0;
  virtual void record_current_page(const state::SavedPage& page) = 0;
};

void run_command(const AppCommand& command, CommandHost& host);

// A command id from the sidebar, a menu or a chord, carried out as far as the commands here go:
// Ran for an application command, Other for a registry command another runner owns.
enum class IdOutcome : std::uint8_t { TogglePalette, Ignored, Ran, Other };
IdOutcome run_command_id(std::string_view id, bool known, bool search_open, bool onboarding_shown, CommandHost& host);

}  // namespace app_commands
