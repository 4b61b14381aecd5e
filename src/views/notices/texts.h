#pragma once
// What a notice card shows without drawing it: the command line of a waiting agent, the place of
// its space, the animated values of the stack (eased tweens) and the swipe gesture's arithmetic.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/listing.h"
#include "gui/platform.h"

namespace notices {

struct CommandText {
  std::string line;  // one line: the source's lines trimmed, empty ones dropped, joined by spaces
  std::string full;  // the source trimmed, inner line breaks kept
  bool operator==(const CommandText&) const = default;
};
// The command a card shows while the agent asks permission: the request's own command, else for a
// Bash last action the last command, else the last action's detail.
std::optional<CommandText> command_text(bool show, const std::optional<std::string>& command,
                                        const std::optional<std::string>& last_action,
                                        const std::optional<std::string>& last_command);

// Every space of one workspace's listing: group by group, then the ungrouped ones, each followed
// depth-first by its children.
struct WorkspaceSpaces {
  std::string workspace_id;
  std::string workspace_name;
  std::vector<const api::SpaceSummary*> spaces;
};
std::vector<const api::SpaceSummary*> flatten_spaces(const api::SpaceListing& listing);

struct SpaceLocation {
  std::string workspace_id;
  std::string workspace_name;
  bool show_workspace = false;
  const api::SpaceSummary* root = nullptr;
  const api::SpaceSummary* space = nullptr;
  std::optional<std::string> branch;
  std::string label;  // "Workspace › Space › branch"
};
std::optional<SpaceLocation> space_location(const std::vector<WorkspaceSpaces>& workspaces, std::string_view space_id,
                                            bool all_hosts, const std::optional<std::string>& current_workspace);

// Cubic Bézier easing curves from (0, 0) to (1, 1).
struct Easing {
  float x1 = 0.25f, y1 = 0.1f, x2 = 0.25f, y2 = 1.0f;
};
inline constexpr Easing kEase{0.25f, 0.1f, 0.25f, 1.0f};
inline constexpr Easing kEaseOut{0.0f, 0.0f, 0.58f, 1.0f};

struct Tween {
  gui::Instant start{};
  gui::Duration duration{};
  Easing easing = kEase;
  float from = 0, to = 0;

  static Tween at(float v, gui::Instant now) { return Tween{now, gui::Duration::zero(), kEase, v, v}; }
  float value_at(gui::Instant now) const;
  // Heads for `target` from the value now; a target within 0.01 of the current one changes nothing.
  void retarget(float target, gui::Duration d, Easing e, gui::Instant now);
  bool running(gui::Instant now) const { return from != to && now - start < duration; }
};

// The card's offset for a pointer moved (dx, dy) from the press, at 100 % zoom: sideways along a
// horizontal drag, downwards along a vertical one; left and up meet a growing resistance.
enum class DragAxis { Undecided, Horizontal, Vertical };
struct DragStep {
  DragAxis axis = DragAxis::Undecided;
  float x = 0, y = 0;
};
DragStep drag_step(DragAxis axis, float dx, float dy);
// Whether a release throws the card away: `distance` along the axis, `elapsed_ms` since the press.
bool swipes_out(float distance, float elapsed_ms);

}  // namespace notices
