// The glyph of a pane in the tree: the agent's tool logo with its state, the icon of the file the
// pane shows, or the terminal.
#include <algorithm>

#include "state/agent_status.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_parts.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace sidebar {

namespace {

// Working gives 1, Blocked 2 and the rest 0, the number that ui::status_dot takes.
std::uint8_t activity_code(api::AgentActivity a) {
  return a == api::AgentActivity::Working ? 1 : a == api::AgentActivity::Blocked ? 2 : 0;
}

}  // namespace

// Tries the richest source first: a known conversation, then a file or terminal for a pane without
// a tool, then the bare logo, and last the logo with an activity dot. A conversation id that finds
// nothing falls through to the later cases.
gui::AnyElement render_pane_glyph(const Sidebar& s, const api::PaneSummary& pane, gui::Hsla ring,
                                  const std::optional<std::string>& hover_group) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  std::optional<ui::BadgeHover> hover;
  if (hover_group) hover = ui::BadgeHover{gui::SharedString(*hover_group), p.hover};
  const std::string glyph_id = "glyph.pane." + pane.id;
  if (pane.conversation_id)
    if (const api::ConversationSummary* c = find_conversation(s, *pane.conversation_id)) {
      // Without a tool on the pane, the part of the seat before the first colon is used: "abc:2"
      // gives "abc". A seat without a colon is taken whole, because substr accepts npos as the
      // length.
      const std::string tool = pane.tool ? *pane.tool : c->seat.substr(0, c->seat.find(':'));
      auto badged = ui::badged_icon(ui::tool_logo(tool, 14 * z), conversation_status_dot(*c, 9 * z), ring, hover);
      return entity_icon::glyph(std::move(badged), gui::SharedString(glyph_id), agent_status::for_row(*c, pane.tool));
    }
  if (!pane.tool) {
    if (pane.file) return gui::AnyElement(ui::file_icon(pane.file->name, 14 * z));
    return gui::AnyElement(ui::icon("terminal", p.fg_subtle, 14 * z));
  }
  if (!pane.activity) return ui::tool_logo(*pane.tool, 14 * z);
  auto badged = ui::badged_icon(ui::tool_logo(*pane.tool, 14 * z), ui::status_dot(activity_code(*pane.activity), 9 * z), ring, hover);
  // Only the activity is known here, so the other fields keep their defaults.
  agent_status::AgentStatusInput in;
  in.activity = *pane.activity;
  return entity_icon::glyph(std::move(badged), gui::SharedString(glyph_id), agent_status::summarize(pane.tool, pane.tool, in));
}

}  // namespace sidebar
