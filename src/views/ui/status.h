#pragma once
// Status marks: agent status dots, the agent marker of a row, the round icon button, the
// progress ring and the flash overlay of a changed row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/records/space.h"
#include "gui/window.h"

namespace ui {

// Activity: 0 idle, 1 working, any other value blocked. Sizes are already scaled.
gui::AnyElement status_dot(uint8_t activity, float size);
// Queue kind: 0 queued, 1 background, any other value the idle dot.
gui::AnyElement queue_status_dot(uint8_t kind, float size);
gui::AnyElement done_status_dot(uint8_t activity, bool done, float size);

enum class StatusDotKind : uint8_t { Blocked = 0, Working = 1, Queued = 2, Background = 3, Done = 4, Idle = 5 };
gui::AnyElement status_dot_for(StatusDotKind kind, float size);

// "2 need you · 1 working · 3 done"; empty when every count is 0.
std::string agent_marker_tooltip(uint32_t blocked, uint32_t working, uint32_t idle, uint32_t done);
// Up to three overlapping dots (blocked, working, idle, done) and "+n"; none when there are no agents.
std::optional<gui::AnyElement> agent_marker(const api::AgentCounts& counts);

// A 28 px round button with a 16 px icon; dimmed and inert when not enabled.
gui::Div round_icon_button(gui::SharedString id, std::string_view icon, bool active, bool enabled, gui::SharedString tooltip);

// A ring filled clockwise from the top by done / total (empty for total 0, full when done ≥ total).
gui::AnyElement progress_ring(uint64_t done, uint64_t total, float size);
// The number of segments of the arc drawn over the ring (0 when there is none).
uint32_t progress_arc_segments(uint64_t done, uint64_t total);

struct FlashMark {
  uint64_t sequence = 0;
  uint8_t kind = 0;  // 0 accent, 1 warning, 2 done
};
// An overlay covering its positioned parent: a steady 22 % tint, or one that fades out in 600 ms.
gui::AnyElement flash(std::string_view key, FlashMark mark, bool steady);
// The flash tint's alpha factor at progress t (0..1) of its animation.
float flash_alpha(float t);

}  // namespace ui
