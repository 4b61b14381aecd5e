/*
 * Keeps marks that expire: tracking stamps them with a deadline, pruning drops the due ones, and
 * the earliest deadline tells when pruning next has work.
 */
#include "state/row_motion.h"

namespace row_motion {

void track(RowMotion& m, const std::vector<std::pair<std::string, std::uint8_t>>& states,
           const std::vector<std::pair<std::string, float>>& moves, Instant now) {
  // An empty batch leaves the generation unchanged.
  if (states.empty() && moves.empty()) return;
  ++m.generation;
  // A repeated id overwrites its mark and restarts its life: marked at 0 ms and again at 500 ms,
  // it lasts until 1100 ms.
  for (const auto& [id, tag] : states) m.state_marks[id] = {tag, now + kStateMarkLife, m.generation};
  for (const auto& [id, d] : moves) m.move_marks[id] = {d, now + kMoveMarkLife, m.generation};
}

bool prune(RowMotion& m, Instant now) {
  bool removed = false;
  auto sweep = [&](auto& marks) {
    for (auto it = marks.begin(); it != marks.end();) {
      if (it->second.deadline <= now) {
        it = marks.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
  };
  sweep(m.state_marks);
  sweep(m.move_marks);
  return removed;
}

std::optional<Instant> next_deadline(const RowMotion& m) {
  std::optional<Instant> best;
  for (const auto& [id, s] : m.state_marks)
    if (!best || s.deadline < *best) best = s.deadline;
  for (const auto& [id, s] : m.move_marks)
    if (!best || s.deadline < *best) best = s.deadline;
  return best;
}

}  // namespace row_motion
