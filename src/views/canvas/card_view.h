#pragma once
// One card of the agent canvas: its far form (glyph and title, when zoomed out), or its full form
// with a header, a summary body or, in expert mode, a live terminal preview, and a footer.
#include <optional>
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "gui/element.h"
#include "state/canvas/layout.h"

namespace canvas {

class AgentCanvas;

// The live terminal a card previews: an agent's conversation or a pane's shell.
struct PreviewTarget {
  enum class Kind { Agent, Shell } kind = Kind::Agent;
  std::string id;  // conversation id or pane id
  std::string key() const { return (kind == Kind::Agent ? "canvas:agent:" : "canvas:shell:") + id; }
  bool operator==(const PreviewTarget&) const = default;
};
std::optional<PreviewTarget> preview_target(const CanvasCard& card, const std::vector<api::ConversationSummary>& conversations);
// The same with the card's conversation already found in the canvas's list (null: not there).
std::optional<PreviewTarget> preview_target(const CanvasCard& card, const api::ConversationSummary* conversation);

// A card that shows a live terminal in expert mode.
bool is_live(const CanvasCard& card, bool expert);
// The far form: below 0.3 for a live card, below 0.65 for any other.
bool far_form(const CanvasCard& card, bool expert, float zoom);
// The far form showing its glyph alone: the card under 72 px wide.
bool glyph_form(const CanvasCard& card, bool expert, float zoom, float width);
// The small form: where the far form would show its glyph alone and under 12 px, a rounded box
// filled with its status colour, painted with the others.
bool small_form(const CanvasCard& card, bool expert, float zoom, float width);
// The pointer over a card: a closed hand while one is dragged, an open hand where the Select tool
// may drag it.
gui::CursorStyle card_cursor(const AgentCanvas& canvas);
// The colour of the small form's dot: the colour of the card's status glyph.
gui::Hsla status_color(const CanvasCard& card);
// The summary body's text.
std::string activity_text(const CanvasCard& card);
// The footer's line: age, space label and the caption after its first middle dot.
std::string footer_line(const CanvasCard& card, const std::optional<std::string>& space_label, std::int64_t now_ms);
// The preview's font size: the terminal's 12 px times the zoom, to half pixels, at least 2.
float preview_font_px(float zoom);

std::vector<gui::BoxShadow> small_shadow();

// Drops every preview whose key was not drawn in this pass (all of them when none was).
template <class Map, class Keys>
void prune_previews(Map& previews, const Keys& drawn) {
  for (auto it = previews.begin(); it != previews.end();) {
    if (drawn.contains(it->first)) ++it;
    else it = previews.erase(it);
  }
}

// A glyph-only card's picture, `width` by `height` pixels at the layout's origin: its box and glyph
// without its identity, handlers, hover or status tooltip, which the canvas paints for every card
// that looks the same.
gui::AnyElement glyph_card_picture(const CanvasCard& card, float width, float height, float zoom, bool marked);

gui::AnyElement render_card(AgentCanvas& canvas, const PlacedCard& card, const std::optional<std::string>& space_label, gui::Window& w,
                            gui::Context<AgentCanvas>& cx);

}  // namespace canvas
