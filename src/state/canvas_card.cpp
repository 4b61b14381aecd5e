/*
 * Works out a card's finished-but-unseen mark and its file name, a view into the card that must
 * not outlive it.
 */
#include "state/canvas_card.h"

namespace canvas {

bool shows_done(const CanvasCard& card) {
  return card.state == CardState::Idle && !card.waiting && card.steps_done && card.steps_total > 0 &&
         *card.steps_done >= card.steps_total && !card.seen;
}

bool CanvasCard::operator==(const CanvasCard&) const = default;

std::string_view file_name(const CanvasCard& card) { return card.detail ? std::string_view(*card.detail) : card.title; }

}  // namespace canvas
