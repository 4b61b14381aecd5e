#pragma once
// The pull-request chip a space or branch row shows at its right end: the most pressing of the
// row's pull requests, "+n" for the others, and the shared pull-request card on hover.
#include <optional>
#include <string>
#include <vector>

#include "api/records/space.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// Lower is more pressing: failing checks or changes requested 0; draft, pending checks, review
// required or not cached 1; open 2; merged 3; closed 4.
std::uint8_t pull_request_rank(const api::PullRequestBadge& badge);
// The badges without duplicates (a later badge of a url takes the place of an earlier one),
// most pressing first, ties in their order.
std::vector<api::PullRequestBadge> ranked_pull_requests(const std::vector<api::PullRequestBadge>& badges);

// The chip "prs-{space}-{url}"; none without badges. A click opens the first pull request's page.
std::optional<gui::AnyElement> pull_request_chip_row(const std::string& space_id, const std::vector<api::PullRequestBadge>& badges,
                                                     gui::Context<Sidebar>& cx);

}  // namespace sidebar
