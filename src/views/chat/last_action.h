#pragma once
// The drawn pieces of an agent's last action: the product's mark before its own command words,
// the hub-coloured command line, and the invisible probe that asks the hub for the colours the
// first time a command is on screen.
#include <optional>
#include <string>
#include <string_view>

#include "gui/window.h"
#include "state/chat/last_action.h"

namespace last_action {

// A tool's tag: its display name on a tint of its category's colour, 16 px high, at most 128 px wide.
gui::AnyElement tool_badge(std::string_view tool);
// The palette's colour of a tool category's tags.
gui::Hsla tool_color(ToolCategory category);

// The product's mark (`size` square) followed by `text` in the accent colour.
gui::AnyElement brand_label(std::string text, float size);
// Starts the one hub request for the text in the palette's scheme; redraws every window after.
void request_highlight(const std::string& text, const std::string& hint, gui::App& cx);
// Draws nothing; while laid out it asks for the text's colours (only with a hint).
gui::AnyElement highlight_probe(std::string text, std::optional<std::string> hint);
// The command in the hub's colours once they arrived (the product word in the accent colour),
// with its probe; other kinds as plain text (a file path in `fg`).
gui::AnyElement code_text(std::string_view code, ToolKind kind);

}  // namespace last_action
