/*
 * Ranks a row's pull requests by how pressing they are and draws them as one chip. The chip drops
 * repeated urls, sorts by rank and takes the front badge as the one that gives the number, the
 * element id and the click's target. Ranks come from the pull-request cards' cache at the moment
 * of the call and are not kept, so the order can differ from one render to the next.
 */
#include "views/sidebar/tree_pulls.h"

#include <algorithm>

#include "state/pr_cards.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"
#include "views/ui/common.h"
#include "views/ui/forge.h"
#include "views/ui/pr_hover.h"
#include "views/ui/tooltips.h"

namespace sidebar {

using gui::px;


namespace {

// A cached summary decides alone, even against the badge's own state. Without one, a state other
// than the two strings compared here reads as Open.
api::PullRequestStatus effective_status(const api::PullRequestBadge& b, const std::optional<api::PullRequestSummary>& cached) {
  if (cached) return cached->status;
  if (b.is_draft) return api::PullRequestStatus::Draft;
  if (b.state == "MERGED") return api::PullRequestStatus::Merged;
  if (b.state == "CLOSED") return api::PullRequestStatus::Closed;
  return api::PullRequestStatus::Open;
}

// The order of the tests sets the rank. Merged and closed come first, so failed checks cannot lift
// a finished request to 0; failed checks come before the draft test, so a cached draft with one
// failed check ranks 0, not 1.
std::uint8_t rank_of(const api::PullRequestBadge& b, const std::optional<api::PullRequestSummary>& cached) {
  auto status = effective_status(b, cached);
  if (status == api::PullRequestStatus::Merged) return 3;
  if (status == api::PullRequestStatus::Closed) return 4;
  // Checks and review are unknown without a summary, so the badge ranks 1 and not 2, which would
  // claim that nothing is pending.
  if (!cached) return 1;
  if ((cached->check_counts && cached->check_counts->failed != 0) ||
      cached->review_decision == api::ReviewDecision::ChangesRequested) {
    return 0;
  }
  if (status == api::PullRequestStatus::Draft || (cached->check_counts && cached->check_counts->pending != 0)) return 1;
  if (cached->review_decision == api::ReviewDecision::ReviewRequired) return 1;
  return 2;
}

ui::PullRequestEntry entry_of(const api::PullRequestBadge& b) { return {b.url, b.state, b.number, b.is_draft}; }

}  // namespace

std::uint8_t pull_request_rank(const api::PullRequestBadge& badge) { return rank_of(badge, pr_card::cached(badge.url)); }

std::vector<api::PullRequestBadge> ranked_pull_requests(const std::vector<api::PullRequestBadge>& badges) {
  std::vector<api::PullRequestBadge> kept;
  for (const auto& b : badges) {
    // Erasing before appending leaves the survivor at the later badge's position: urls A, B, A
    // become B, A, with the second A's data.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const api::PullRequestBadge& k) { return k.url == b.url; }),
               kept.end());
    kept.push_back(b);
  }
  std::vector<std::pair<std::uint8_t, api::PullRequestBadge>> ranked;
  ranked.reserve(kept.size());
  // The rank is read before the badge is moved from: std::move is only a cast here, and the pair
  // is built after both arguments are evaluated.
  for (auto& b : kept) ranked.emplace_back(pull_request_rank(b), std::move(b));
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<api::PullRequestBadge> out;
  out.reserve(ranked.size());
  for (auto& r : ranked) out.push_back(std::move(r.second));
  return out;
}

std::optional<gui::AnyElement> pull_request_chip_row(const std::string& space_id, const std::vector<api::PullRequestBadge>& badges,
                                                     gui::Context<Sidebar>& cx) {
  if (badges.empty()) return std::nullopt;
  const auto& p = ui::pal();
  std::vector<api::PullRequestBadge> ranked = ranked_pull_requests(badges);
  // A reference into `ranked`, which must stay unchanged while the chip is built. The click
  // handler outlives it and so copies the number.
  const api::PullRequestBadge& primary = ranked.front();
  bool studio = studio_mode();
  std::string id = "prs-" + space_id + "-" + primary.url;
  gui::AnyElement pill;
  std::vector<ui::PullRequestEntry> entries;
  for (const auto& b : ranked) entries.push_back(entry_of(b));
  if (ranked.size() == 1) {
    pill = gui::AnyElement(ui::pull_request_number(primary));
  } else {
    auto cached = pr_card::cached(primary.url);
    gui::Hsla tint;
    // Rank 0 takes the closed colour although the request is still open, to mark the trouble; the
    // summary's status colours the others, and the badge's own state where nothing is cached.
    if (rank_of(primary, cached) == 0) tint = ui::pull_request_state_color("closed");
    else if (cached) tint = ui::pull_request_status_color(cached->status);
    else tint = ui::pull_request_badge_color(primary);
    // One pill, as a single request's: the number and the count of the others inside its frame.
    pill = gui::AnyElement(ui::pull_request_icon(tint).id(gui::SharedString(id + ".frame"))
                               .child(gui::SharedString(std::to_string(primary.number)))
                               .child(gui::div().text_color(p.fg_faint).child("+" + std::to_string(ranked.size() - 1))));
  }
  auto chip = gui::div().id(id).flex().flex_none().items_center().cursor_pointer().child(
      ui::pull_request_hover(cx.app(), gui::SharedString(id + ".card"), std::move(pill), std::move(entries), space_id, studio));
  chip.on_click(gui::listener(cx.weak_entity(), [space_id, number = primary.number](Sidebar& me, const gui::ClickEvent&,
                                                                                   gui::Window& w, gui::Context<Sidebar>& c) {
    // The chip sits inside a clickable row, whose own click would otherwise fold it or open its
    // space as well.
    w.stop_propagation();
    open_target(me, state::page::PullRequest{space_id, number}, c);
  }));
  return gui::AnyElement(std::move(chip));
}

}  // namespace sidebar
