#include "state/canvas/card.h"

#include <tuple>

namespace canvas {

bool shows_done(const CanvasCard& card) {
  return card.state == CardState::Idle && !card.waiting && card.steps_done && card.steps_total > 0 &&
         *card.steps_done >= card.steps_total && !card.seen;
}

// Written out: clang 14 cannot default the comparison of a type that holds a list of itself.
bool CanvasCard::operator==(const CanvasCard& o) const {
  auto fields = [](const CanvasCard& c) {
    return std::tie(c.key, c.kind, c.title, c.caption, c.detail, c.detail_is_last_action, c.tool, c.state, c.space_id, c.tab_id,
                    c.pane_id, c.conversation_id, c.branch, c.number, c.steps_done, c.steps_total, c.seen, c.waiting, c.created_by,
                    c.last_activity, c.x, c.y, c.w, c.h);
  };
  return fields(*this) == fields(o) && children == o.children;
}

std::string_view file_name(const CanvasCard& card) { return card.detail ? std::string_view(*card.detail) : card.title; }

}  // namespace canvas
