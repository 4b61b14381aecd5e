/*
 * Turns command ids into application commands and carries them out through the host. An id first
 * passes route_command_id, then is looked up in the registry table, and the command found goes to
 * run_command, which picks the host calls by the command's type. Callers that already hold a
 * command can go straight to run_command, which applies none of the gate's checks. No state is
 * kept here: the mode, zoom, tabs and close history are read from the host at the time of the
 * call.
 */
#include "state/app/commands.h"

#include <algorithm>
#include <array>
#include <utility>

#include "state/workbench/app_tabs.h"

namespace app_commands {

namespace {

using namespace command;

const std::array<std::pair<std::string_view, AppCommand>, 20>& registry() {
  // The size must match the rows. A missing row would leave a pair with an empty id and a
  // NewConversation, so an empty id would then find a command. Commands that need an argument,
  // such as OpenDocument or OpenIssue, have no row and are reached only through run_command.
  static const std::array<std::pair<std::string_view, AppCommand>, 20> table = {{
      {"conversation.new", NewConversation{}},
      {"nav.home", OpenHome{}},
      {"nav.graph", OpenGraph{}},
      {"space.new", NewSpace{}},
      {"space.from-folder", SpaceFromFolder{}},
      {"terminal.new", NewTerminal{}},
      {"group.new", NewGroup{}},
      {"document.new", NewDocument{}},
      {"issue.new", NewIssue{}},
      {"nav.issues", OpenIssues{}},
      {"settings.open", OpenSettings{}},
      {"help.shortcuts", ShowShortcuts{}},
      {"view.zoom-in", Zoom{ZoomDirection::In}},
      {"view.zoom-out", Zoom{ZoomDirection::Out}},
      {"view.zoom-reset", Zoom{ZoomDirection::Reset}},
      {"tab.reopen-closed", ReopenClosed{}},
      {"app-tab.close", CloseAppTab{}},
      {"app-tab.next", NextAppTab{}},
      {"app-tab.previous", PreviousAppTab{}},
      {"app-tab.new", NewAppTab{}},
  }};
  return table;
}

// Rounds to the nearest ten, halves upward: 84 gives 80 and 85 gives 90.
std::uint32_t round_ten(std::uint32_t v) { return (v + 5) / 10 * 10; }

// The session is saved and the page shown only when an app tab did come back; otherwise the hub
// gets the request.
void reopen_app_tab_or_hub(CommandHost& host) {
  if (state::app_tabs::reopen_last(host.app_tabs())) {
    host.save_session();
    host.show_active_app_tab();
  } else {
    host.reopen_on_hub();
  }
}

}  // namespace

std::optional<AppCommand> from_registry_id(std::string_view id) {
  for (const auto& [key, cmd] : registry())
    if (key.size() == id.size() && key == id) return cmd;
  return std::nullopt;
}

bool dropped_in_studio(std::string_view id) {
  return id == "terminal.new" || id == "nav.graph" || id == "space.new" || id == "group.new" || id == "space.from-folder";
}

IdRoute route_command_id(std::string_view id, bool known, bool search_open, bool onboarding_shown, api::AppMode mode) {
  // Tested before the overlay check, so the palette's id still gets through while the search is
  // open and can close it.
  if (id == "app.palette") return IdRoute::TogglePalette;
  if (search_open || onboarding_shown || !known) return IdRoute::Ignored;
  if (mode == api::AppMode::Studio && dropped_in_studio(id)) return IdRoute::Ignored;
  return IdRoute::Run;
}

// Steps from the nearest ten: 94 counts as 90, so In gives 100 and Out gives 80. The cap before
// each step keeps the result in range: 150 In stays 150, and 200 Out gives 140.
std::uint32_t zoom_target(std::uint32_t current, ZoomDirection direction) {
  std::uint32_t base = round_ten(current);
  // Keeps the unsigned subtraction below from wrapping. A current value of 4 would otherwise round
  // to 0, wrap to a huge number on Out and be clamped to 150 instead of 50.
  if (base < 51) base = 50;
  // Reset takes neither branch below and keeps this value.
  std::uint32_t target = 100;
  if (direction == ZoomDirection::In) target = std::min<std::uint32_t>(base, 140) + 10;
  if (direction == ZoomDirection::Out) {
    target = std::min<std::uint32_t>(base, 150) - 10;
    if (target < 51) target = 50;
  }
  return std::clamp<std::uint32_t>(round_ten(target), 50, 150);
}

std::string zoom_notice(std::uint32_t percent) { return "Zoom " + std::to_string(percent) + "%"; }

// The branch is chosen at compile time for each type in the variant. A type added to AppCommand
// without a branch here still compiles and does nothing when run.
void run_command(const AppCommand& cmd, CommandHost& host) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, NewConversation>) {
          // Studio mode has its own conversation start, and a space named in the command is
          // ignored there.
          if (host.mode() == api::AppMode::Studio) {
            host.new_studio_conversation();
            return;
          }
          // A space id that the host does not find leaves this empty, and the conversation is
          // still started, without a space.
          std::optional<api::SpaceSummary> space;
          if (c.space) space = host.find_space(*c.space);
          host.new_conversation(std::move(space));
        } else if constexpr (std::is_same_v<C, OpenHome>) {
          host.open_target(state::page::Home{});
        } else if constexpr (std::is_same_v<C, OpenGraph>) {
          host.open_target(state::page::Graph{});
        } else if constexpr (std::is_same_v<C, NewSpace>) {
          host.create_space();
        } else if constexpr (std::is_same_v<C, SpaceFromFolder>) {
          host.space_from_folder();
        } else if constexpr (std::is_same_v<C, NewTerminal>) {
          host.create_terminal();
        } else if constexpr (std::is_same_v<C, NewGroup>) {
          host.new_group();
        } else if constexpr (std::is_same_v<C, OpenConversationSpace>) {
          // Unlike a new conversation, this does nothing when the space is not found.
          if (auto space = host.find_space(c.conversation.space_id)) host.open_space(*space, c.conversation.id);
        } else if constexpr (std::is_same_v<C, OpenDocument>) {
          host.open_target(state::page::Document{c.id});
        } else if constexpr (std::is_same_v<C, NewDocument>) {
          host.new_document();
        } else if constexpr (std::is_same_v<C, NewIssue>) {
          host.open_new_issue_dialog();
        } else if constexpr (std::is_same_v<C, OpenIssues>) {
          host.open_target(state::page::Issues{"active"});
        } else if constexpr (std::is_same_v<C, OpenIssue>) {
          host.open_target(state::page::Issue{c.id});
        } else if constexpr (std::is_same_v<C, OpenSettings>) {
          host.open_target(state::page::AppSettings{state::AppSettingsSection::General});
        } else if constexpr (std::is_same_v<C, ShowShortcuts>) {
          host.open_target(state::page::AppSettings{state::AppSettingsSection::Shortcuts});
        } else if constexpr (std::is_same_v<C, Zoom>) {
          std::uint32_t old = host.zoom();
          std::uint32_t target = zoom_target(old, c.direction);
          // At a limit, or on Reset at 100, nothing changes, so no layout is written and no notice
          // appears.
          if (target != old) host.apply_zoom(target, zoom_notice(target));
        } else if constexpr (std::is_same_v<C, ReopenClosed>) {
          // The last close decides; an app tab that cannot come back falls through to the hub.
          if (host.closed_history().choose_reopen() == state::app_tabs::ClosedHistory::Reopen::AppTab)
            reopen_app_tab_or_hub(host);
          else
            host.reopen_on_hub();
        } else if constexpr (std::is_same_v<C, CloseAppTab>) {
          // The last remaining app tab is not closed by this command.
          if (host.app_tabs().tabs.size() >= 2) host.close_active_app_tab();
        } else if constexpr (std::is_same_v<C, NextAppTab> || std::is_same_v<C, PreviousAppTab>) {
          if (state::app_tabs::cycle(host.app_tabs(), std::is_same_v<C, NextAppTab> ? 1 : -1)) {
            host.save_session();
            host.show_active_app_tab();
          }
        } else if constexpr (std::is_same_v<C, NewAppTab>) {
          // No tab is made here; the search is opened with its new-tab flag set.
          host.open_search(true);
        } else if constexpr (std::is_same_v<C, RecordPage>) {
          // The page must be recorded before the active tab is shown, since showing it reads that
          // tab's page.
          host.record_current_page(c.page);
          host.show_active_app_tab();
        }
      },
      cmd);
}

// TogglePalette is only reported; the caller has to do the toggling.
IdOutcome run_command_id(std::string_view id, bool known, bool search_open, bool onboarding_shown, CommandHost& host) {
  switch (route_command_id(id, known, search_open, onboarding_shown, host.mode())) {
    case IdRoute::TogglePalette: return IdOutcome::TogglePalette;
    case IdRoute::Ignored: return IdOutcome::Ignored;
    case IdRoute::Run: break;
  }
  auto command = from_registry_id(id);
  // `known` comes from the caller and may cover ids that the table here lacks; those are handed
  // back as Other.
  if (!command) return IdOutcome::Other;
  run_command(*command, host);
  return IdOutcome::Ran;
}

}  // namespace app_commands
