/*
 * Chooses the picture at the head of a canvas card and, for a tool's card with a running agent,
 * wraps it so that it can tell the agent's status. card_glyph tests the card's kind first, then
 * its tool, then its state, and the first match decides. Its result can be handed to
 * card_glyph_with_status, whose vector form finds the conversation row and passes it on to the
 * pointer form.
 */
#include "views/canvas/card_glyph.h"

#include <algorithm>
#include <cstdint>

#include "state/agent_status.h"
#include "state/lookups.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace canvas {

namespace {

bool agent_state(CardState s) { return s == CardState::Blocked || s == CardState::Working || s == CardState::Idle; }

gui::AnyElement status_dot(const CanvasCard& card, float size) {
  switch (card.state) {
    case CardState::Blocked: return ui::status_dot(2, size);
    case CardState::Working: return ui::status_dot(1, size);
    default: break;
  }
  // Idle reaches this point as well. A recorded wait outranks the done mark, so an idle card that
  // has both shows the queue dot.
  if (card.waiting) return ui::queue_status_dot(static_cast<std::uint8_t>(*card.waiting), size);
  return ui::done_status_dot(0, shows_done(card), size);
}

}  // namespace

gui::AnyElement card_glyph(const CanvasCard& card, float size) {
  const auto& p = ui::pal();
  if (card.kind == CardKind::Space) {
    auto cached = entity_icon::cached_icon(card.space_id);
    if (cached && cached->appearance)
      return entity_icon::icon_element({*cached->appearance, cached->name, nullptr, entity_icon::EntityIconKind::Space}, size);
    return gui::AnyElement(ui::icon("space", p.fg_muted, size));
  }
  if (card.tool) {
    if (!agent_state(card.state)) return ui::tool_logo(*card.tool, size);
    // The badged box is 14 px at the interface zoom times its scale: undo the zoom so the box
    // stays `size` like the logo it holds.
    const float scale = size / (14.0f * ui::zoom());
    // The dot keeps a 9 to 14 proportion to the logo: at size 28 it is 18 px, and with an
    // interface zoom of 2 the scale above is 28 / 28 = 1.
    return ui::badged_icon(ui::tool_logo(*card.tool, size), status_dot(card, size * 9.0f / 14.0f), p.panel, std::nullopt, scale);
  }
  if (agent_state(card.state)) return status_dot(card, size);
  if (card.state == CardState::File) return gui::AnyElement(ui::file_icon(file_name(card), size));
  return gui::AnyElement(ui::icon("terminal", p.fg_faint, size));
}

gui::AnyElement card_glyph_with_status(const std::vector<api::ConversationSummary>& conversations, const CanvasCard& card,
                                       gui::AnyElement glyph) {
  const api::ConversationSummary* row = nullptr;
  if (card.conversation_id) {
    auto it = std::find_if(conversations.begin(), conversations.end(),
                           [&](const api::ConversationSummary& c) { return c.id == *card.conversation_id; });
    if (it != conversations.end()) row = &*it;
  }
  return card_glyph_with_status(row, card, std::move(glyph));
}

bool card_glyph_has_status(const CanvasCard& card) { return card.tool && agent_state(card.state); }

gui::AnyElement card_glyph_with_status(const api::ConversationSummary* row, const CanvasCard& card, gui::AnyElement glyph) {
  if (!card_glyph_has_status(card)) return glyph;
  agent_status::AgentSummary status;
  if (row) {
    status = agent_status::for_row(*row, card.tool);
  } else {
    agent_status::AgentStatusInput in;
    // Turns the state's number round (0 gives 2, 1 stays 1, 2 gives 0), so it depends on the
    // numeric order of both enums. The early return above lets only Blocked, Working and Idle get
    // here.
    in.activity = static_cast<api::AgentActivity>(2 - static_cast<int>(card.state));
    status = agent_status::summarize(card.tool, std::nullopt, in);
  }
  return entity_icon::glyph(std::move(glyph), gui::SharedString("glyph.card." + card.key), status);
}

}  // namespace canvas
