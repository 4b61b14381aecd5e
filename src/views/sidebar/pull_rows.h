#pragma once
// The row of one pull request as the pull-request lists draw it: its icon with a ring for the
// checks, its title, the check count and review mark, its buttons, tooltip and menu, and the rows
// linked to it beneath when it is opened.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records/pull_request.h"
#include "api/records/heavy.h"
#include "gui/window.h"
#include "state/forge_wording.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/pulls_section.h"
#include "views/sidebar/state.h"

namespace sidebar {

// What hangs beneath a pull request: the conversations and agents linked to it.
using PullRequestChild = std::variant<api::ConversationSummary, api::ShellAgent>;

struct PullRequestSpace {
  std::string id;
  std::string name;
};

// "!" for a GitLab address, else "#".
std::string_view pull_request_prefix(std::string_view url);
// The title, or the prefix and number when it has none ("#12").
std::string pull_request_title(const api::PullRequestSummary& pr);
// "title · web #12 · branch · updated 5m · Checks passing · Approved": checks and review only
// while the request is open or a draft.
std::string pull_request_tooltip(const api::PullRequestSummary& pr, const std::string& space_name, std::int64_t now_ms);

// The linked conversation among the children: the one the request names, else the first.
const api::ConversationSummary* linked_conversation(const api::PullRequestSummary& pr, const std::vector<PullRequestChild>& children);

// What the checks ring paints: a full circle in `track`, and an arc of `fraction` in `arc` from
// the top, clockwise, when it lies strictly between 0 and 1. None without checks or once merged or
// closed.
struct ChecksRing {
  gui::Hsla track;
  gui::Hsla arc;
  float fraction = 0;
};
std::optional<ChecksRing> checks_ring_paint(const api::PullRequestSummary& pr);
std::optional<gui::AnyElement> pull_request_checks_ring(float size, const api::PullRequestSummary& pr);
// The points of the ring within `bounds`: from the top, clockwise, over `fraction` of the circle
// (a full circle at 1), with 32 segments for the whole circle and the share of them, rounded up
// and at least one, for an arc.
std::vector<gui::Point<gui::Pixels>> checks_ring_points(const gui::Bounds<gui::Pixels>& bounds, float fraction);
// Strokes the open polyline through `points` (nothing for none).
void stroke_polyline(const std::vector<gui::Point<gui::Pixels>>& points, float width, gui::Hsla color, gui::Window& window);

// "2 ✕" with failing checks, else "3/5" while some run; only for open and draft requests.
std::optional<gui::AnyElement> pull_request_check_count(const api::PullRequestSummary& pr);
// A check for an approval, a comment mark for changes requested; only for open and draft requests.
std::optional<gui::AnyElement> pull_request_review_icon(const api::PullRequestSummary& pr);

// The words for the space's pull requests: its group's forge (a group of the space, or one whose
// request is checked out in it), else the forges of every group.
review_wording::ReviewWording review_wording_for_space(const Sidebar& sidebar, const std::string& space_id);

// Whether the page shown is this pull request's, in the row's space or one of its worktrees.
bool pull_request_row_selected(const Sidebar& sidebar, const api::PullRequestSummary& pr, const std::string& space_id);

// Checkout, linked conversation, "Open in browser", a separator, "Copy link", "Copy branch name".
Entries pull_request_menu_entries(const api::PullRequestSummary& pr, const std::optional<api::ConversationSummary>& conversation,
                                  const gui::WeakEntity<Sidebar>& sidebar);

// The row "pr-row.{url}" (with "context-menu-pr-row.{url}" around it), and its children beneath
// while it is opened.
gui::AnyElement render_pull_request_rows(Sidebar& sidebar, const api::PullRequestSummary& pr, std::optional<std::string> subtitle,
                                         const PullRequestSpace& space, const std::vector<PullRequestChild>& children,
                                         gui::Window& window, gui::Context<Sidebar>& cx);
// The same row as the pull-request section draws it: `branch_label` as its subtitle, and the
// detail rows beneath while it is opened (its linked conversation is the agent it names, else the
// first agent among the details).
gui::AnyElement render_pull_request_rows(Sidebar& sidebar, const api::PullRequestSummary& pr, std::optional<std::string> branch_label,
                                         const PullRequestSpace& space, const std::vector<pulls::PullDetail>& details,
                                         gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar
