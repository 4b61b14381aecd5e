#pragma once
// The rows of the heavy queue dialog, the footer button's tooltip lines, and the stop or removal
// of one command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/heavy.h"
#include "gui/window.h"
#include "state/sidebar/heavy_queue.h"
#include "views/sidebar/state.h"

namespace sidebar {

class HeavyQueueDialog;

namespace heavy {

struct HeavyRow {
  api::HeavyCommand command;
  std::optional<std::uint32_t> position;  // waiting commands, from 1
  std::string title;                      // the conversation's label, "Started by hand" or "Unknown agent"
  std::string folder_full;
  std::optional<std::string> space_name;
  std::optional<std::string> tool;
  std::optional<std::string> place;
  std::optional<std::string> open_target;  // the conversation's id when it has a tab
  bool agent_known = false;
};

HeavyRow row_entry(const Sidebar& sidebar, const api::HeavyCommand& command, std::optional<std::uint32_t> position);

// The running commands' summary lines, "Nothing running yet" without one, then "{n} waiting" or
// "Nothing waiting".
std::vector<std::string> tooltip_lines(const heavy_queue::Split& split, const Sidebar& sidebar, std::int64_t now_ms);

// The confirmation's title, message and button for one command.
Confirmation remove_confirmation(const api::HeavyCommand& command);
// Asks, then stops the command (or takes it out of the queue).
void confirm_remove(Sidebar& sidebar, const api::HeavyCommand& command, gui::Window& window, gui::Context<Sidebar>& cx);
// Sends the stop; on success the command leaves the loaded queue at once, on failure a notice.
void stop_command(Sidebar& sidebar, const std::string& id, bool waiting, gui::Window& window, gui::Context<Sidebar>& cx);

gui::AnyElement list_label(std::string label, std::string count);
gui::AnyElement detail_line(std::string label, std::string value);
gui::AnyElement render_row(const HeavyQueueDialog& dialog, const HeavyRow& row, std::int64_t now_ms,
                           gui::Context<HeavyQueueDialog>& cx);
void toggle_expanded(HeavyQueueDialog& dialog, const std::string& id, gui::Context<HeavyQueueDialog>& cx);

}  // namespace heavy
}  // namespace sidebar
