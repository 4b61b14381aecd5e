#pragma once
// The small picture a canvas card starts with: what the card is and what its agent is doing.
#include <vector>

#include "api/records/conversation.h"
#include "gui/element.h"
#include "state/canvas/card.h"

namespace canvas {

// The card's glyph at `size` pixels: the space's icon, the tool's logo (with the agent's status
// dot pinned to it), a status dot, a file-type icon or the terminal icon.
gui::AnyElement card_glyph(const CanvasCard& card, float size);
// Whether the card's glyph tells its agent's status on hover: a tool's card with a running agent.
bool card_glyph_has_status(const CanvasCard& card);
// Wraps an agent card's glyph so that hovering it shows the agent's status, read from the
// canvas's conversation row of the card when there is one, else from the card's state. Cards
// without a tool or without a running agent keep the glyph as it is.
gui::AnyElement card_glyph_with_status(const std::vector<api::ConversationSummary>& conversations, const CanvasCard& card,
                                       gui::AnyElement glyph);
// The same with the card's conversation row already found (null: none).
gui::AnyElement card_glyph_with_status(const api::ConversationSummary* row, const CanvasCard& card, gui::AnyElement glyph);

}  // namespace canvas
