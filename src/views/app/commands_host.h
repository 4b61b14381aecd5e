#pragma once
// The application commands on the root view (commands_host.cpp): registry command ids, the
// issue dialogs the root opens, and the back and forward steps of the active app tab.
#include <cstdint>
#include <optional>
#include <string>

#include "state/app/commands.h"
#include "state/app/tab_history.h"
#include "views/app/app.h"

namespace api {
struct IssueEntry;
}

namespace app {

// A registry command id through the application commands; Other for an id they do not own.
app_commands::IdOutcome run_app_command_id(CorvexApp& root, const std::string& id, gui::Window& window,
                                           gui::Context<CorvexApp>& cx);
// The new-issue dialog in `workspace` (none: the sidebar's); nothing without either. The created
// issue's page opens.
void open_new_issue_dialog(CorvexApp& root, std::optional<std::string> workspace, std::uint8_t preset,
                           std::optional<std::string> text, gui::Window& window, gui::Context<CorvexApp>& cx);
// The start-agent dialog for an issue, over the spaces of its workspace, with the accounts it may
// run under and the one chosen first; the started agent's tab is revealed.
void open_issue_start_dialog(CorvexApp& root, const api::IssueEntry& issue, std::optional<std::string> preferred_seat,
                             std::vector<std::string> seats, gui::Window& window, gui::Context<CorvexApp>& cx);
// One step back or forward in the active app tab's history; a step into another workspace writes
// its page to the session and switches the sidebar there, which shows it.
void navigate_history(CorvexApp& root, state::HistoryDirection direction, gui::Window& window,
                      gui::Context<CorvexApp>& cx);

}  // namespace app
