/*
 * Works out the texts and numbers behind the notice cards without touching the user interface. One
 * part turns an agent's command and a space's place in its workspace into short labels. The other
 * evaluates the eased tweens that the stack samples in each frame and interprets drag distances.
 * Nothing here keeps state between calls apart from the `Tween` objects, and the space functions
 * hand out pointers into the caller's listing.
 */
#include "views/notices/texts.h"

#include <algorithm>
#include <cmath>

#include "state/chat/last_action.h"

namespace notices {
namespace {

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the argument, so the underlying text must outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

void add_depth_first(const api::SpaceSummary& s, std::vector<const api::SpaceSummary*>& out) {
  out.push_back(&s);
  for (const auto& c : s.children) add_depth_first(c, out);
}

// Searches the descendants at any depth; the space itself doesn't count.
bool holds(const api::SpaceSummary& s, std::string_view id) {
  for (const auto& c : s.children)
    if (c.id == id || holds(c, id)) return true;
  return false;
}

}  // namespace

std::optional<CommandText> command_text(bool show, const std::optional<std::string>& command,
                                        const std::optional<std::string>& last_action,
                                        const std::optional<std::string>& last_command) {
  if (!show) return std::nullopt;
  std::string source;
  // A command of nothing but whitespace counts as absent and falls through to the last action.
  if (command && !trim(*command).empty()) {
    source = *command;
  } else {
    if (!last_action) return std::nullopt;
    auto parts = last_action::split_tool_prefix(*last_action);
    if (parts.tool && *parts.tool == "Bash" && last_command && !last_command->empty()) source = *last_command;
    else source = parts.detail;
  }
  CommandText out;
  std::string_view rest = source;
  // The source " git add .\n\n  git commit " becomes the line "git add . git commit". The last
  // piece has no newline after it and is handled before the loop ends.
  while (true) {
    auto nl = rest.find('\n');
    auto piece = trim(rest.substr(0, nl));
    if (!piece.empty()) {
      if (!out.line.empty()) out.line += ' ';
      out.line += piece;
    }
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (out.line.empty()) return std::nullopt;
  out.full = std::string(trim(source));
  return out;
}

// The pointers refer to the listing's own elements, so it must stay alive and unchanged while they
// or a `SpaceLocation` built from them are in use.
std::vector<const api::SpaceSummary*> flatten_spaces(const api::SpaceListing& listing) {
  std::vector<const api::SpaceSummary*> out;
  for (const auto& g : listing.groups)
    for (const auto& s : g.spaces) add_depth_first(s, out);
  for (const auto& s : listing.ungrouped) add_depth_first(s, out);
  return out;
}

std::optional<SpaceLocation> space_location(const std::vector<WorkspaceSpaces>& workspaces, std::string_view space_id,
                                            bool all_hosts, const std::optional<std::string>& current_workspace) {
  // The first workspace that contains the id decides the result.
  for (const auto& w : workspaces) {
    auto it = std::find_if(w.spaces.begin(), w.spaces.end(), [&](const auto* s) { return s->id == space_id; });
    if (it == w.spaces.end()) continue;
    SpaceLocation loc;
    loc.workspace_id = w.workspace_id;
    loc.workspace_name = w.workspace_name;
    loc.space = *it;
    loc.root = *it;
    if ((*it)->kind == api::SpaceKind::Worktree) {
      // Looks for the space that owns the worktree. Parents precede children in the flattened
      // order, so the outermost non-worktree ancestor is found first; without one the worktree
      // remains its own root.
      for (const auto* s : w.spaces) {
        if (s->kind != api::SpaceKind::Worktree && holds(*s, space_id)) {
          loc.root = s;
          break;
        }
      }
    }
    if ((*it)->git && (*it)->git->branch) loc.branch = *(*it)->git->branch;
    loc.show_workspace = all_hosts || !current_workspace || *current_workspace != w.workspace_id;
    // A worktree on branch "fix" under space "app" in workspace "Home" reads "Home › app › fix",
    // or "app › fix" when the workspace isn't shown.
    std::vector<std::string> words;
    if (loc.show_workspace) words.push_back(w.workspace_name);
    words.push_back(loc.root->kind == api::SpaceKind::Brain ? std::string("Documents") : loc.root->name);
    if (loc.branch) words.push_back(*loc.branch);
    for (std::size_t i = 0; i < words.size(); ++i) loc.label += (i ? " \u203a " : "") + words[i];
    return loc;
  }
  return std::nullopt;
}

// The curve gives time as x and progress as y, both in terms of s, so s is solved from the elapsed
// share first. With `kEase`, 125 ms of 400 ms is x = 0.3125, which gives s = 0.5 and y = 0.5375: a
// tween from 0 to 100 stands at 53.75.
float Tween::value_at(gui::Instant now) const {
  gui::Duration elapsed = now > start ? now - start : gui::Duration::zero();
  if (duration <= gui::Duration::zero() || elapsed >= duration) return to;
  float p = std::min(1.0f, std::chrono::duration<float>(elapsed).count() / std::chrono::duration<float>(duration).count());
  const Easing e = easing;
  auto x_of = [&](float s) { return 3 * e.x1 * s * (1 - s) * (1 - s) + 3 * e.x2 * s * s * (1 - s) + s * s * s; };
  auto y_of = [&](float s) { return 3 * e.y1 * s * (1 - s) * (1 - s) + 3 * e.y2 * s * s * (1 - s) + s * s * s; };
  float s = p;
  bool found = false;
  for (int i = 0; i < 7 && !found; ++i) {
    float err = x_of(s) - p;
    if (std::fabs(err) < 1e-5f) {
      found = true;
      break;
    }
    float d = 3 * e.x1 * (1 - s) * (1 - s) + 6 * (e.x2 - e.x1) * s * (1 - s) + 3 * (1 - e.x2) * s * s;
    // Newton's step would divide by a slope near zero here, so the bisection below takes over.
    if (std::fabs(d) < 1e-6f) break;
    s = std::clamp(s - err / d, 0.0f, 1.0f);
  }
  // The seventh step may have landed on the solution without being tested, hence the second check.
  // Bisection works because x rises with s when both x control values lie in 0..1.
  if (!found && std::fabs(x_of(s) - p) >= 1e-5f) {
    float low = 0, high = 1;
    s = p;
    for (int i = 0; i < 30; ++i) {
      float x = x_of(s);
      if (std::fabs(x - p) < 1e-5f) break;
      if (p > x) low = s;
      else high = s;
      s = (low + high) / 2;
    }
  }
  return from + (to - from) * y_of(s);
}

void Tween::retarget(float target, gui::Duration d, Easing e, gui::Instant now) {
  // Compares with the old target, not the current value, so a repeated call keeps the running
  // tween even if the duration or easing differs.
  if (std::fabs(target - to) < 0.01f) return;
  float v = value_at(now);
  *this = Tween{now, d, e, v, target};
}

// The caller passes the returned axis back in, which locks the direction for the rest of the drag.
// Below 4 units on both axes nothing moves, and a tie goes to vertical.
DragStep drag_step(DragAxis axis, float dx, float dy) {
  DragStep out;
  out.axis = axis;
  if (axis == DragAxis::Undecided) {
    if (std::max(std::fabs(dx), std::fabs(dy)) < 4) return out;
    out.axis = std::fabs(dx) <= std::fabs(dy) ? DragAxis::Vertical : DragAxis::Horizontal;
  }
  // Moving against the allowed direction is damped and stays short of 20 units: -10 gives -5 and
  // -30 gives -10.
  auto resist = [](float v) { return v > 0 ? v : v / (std::fabs(v) / 20 + 1.5f); };
  if (out.axis == DragAxis::Vertical) out.y = resist(dy);
  else out.x = resist(dx);
  return out;
}

// A distance of 45 is enough at any speed; shorter drags need speed. 20 units in 100 ms is 0.2 per
// ms and goes out, while 20 in 200 ms is 0.1 and stays. Counting at least 1 ms avoids dividing by
// zero.
bool swipes_out(float distance, float elapsed_ms) {
  if (distance <= 0) return false;
  if (distance >= 45) return true;
  float t = std::max(1.0f, elapsed_ms);
  return distance / t > 0.11f;
}

}  // namespace notices
