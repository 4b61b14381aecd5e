#pragma once
// The shared views of an agent's last action ("Bash: npm test", with the full command for shell
// actions): the one-line summary of cards, rows and palette entries, the context panel's clipped
// code block with its "View more" link and dialog, and the command block of dialogs and hints.
#include <optional>
#include <string>
#include <string_view>

#include "gui/window.h"
#include "state/chat/last_action.h"

namespace last_action {

// What the panel, "View more", the dialog and the full command block show: the full command for a
// shell action when there is one, otherwise the detail.
std::string code_text_for(const LastActionParts& parts, const std::optional<std::string>& command);

// Whether each code text, laid out in the panel, is taller than two lines (this thread's, kept
// for the program's life). `record_overflow` answers the flag the text had (none when new).
std::optional<bool> record_overflow(const std::string& code, bool taller);
bool overflows(const std::string& code);

// The tool's chip: its label on a tint of its kind's colour.
gui::AnyElement tool_chip(std::string_view tool);
// The code box look: rounded, on the control colour, padded.
gui::Div code_box(gui::Div element);
// The coloured code text with the tool's chip laid over the start of its first line.
gui::AnyElement code_with_chip(const LastActionParts& parts, const std::string& code, gui::Window& window);

// One line: the chip and the detail, never wrapping, in the caller's colour and size.
gui::AnyElement summary_line(std::string_view text, gui::Hsla color, float size);
// The context panel's block: the code clipped to two lines, with a fade when it is taller.
gui::AnyElement panel(std::string_view text, const std::optional<std::string>& command, gui::Window& window);
// "View more" under the panel, only when the panel's text is clipped; it opens `dialog`.
std::optional<gui::AnyElement> view_more(std::string_view text, const std::optional<std::string>& command);
// The whole code in a dialog of its own, with Copy and Close.
void dialog(std::string text, std::optional<std::string> command, gui::Window& window, gui::App& cx);
// The code box as a row (chip, coloured command); compact: the detail, with less padding.
gui::AnyElement command_block(std::string_view text, const std::optional<std::string>& command, bool compact,
                              gui::Window& window);

}  // namespace last_action
