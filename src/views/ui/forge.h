#pragma once
// Forge marks: the forge logo, the pull-request pill and chip, the state colours and the
// two-part label.
#include <optional>
#include <string>
#include <string_view>

#include "api/records/pull_request.h"
#include "api/records/space.h"
#include "gui/window.h"
#include "views/ui/icons.h"

namespace ui {

// GitHub's mark (tinted `fg`) or GitLab's (its own colours) at `size` (scaled); none otherwise.
std::optional<gui::AnyElement> forge_logo(std::string_view url, float size);
// The 20 px pill holding the pull-request icon in `color`; the caller adds its texts.
gui::Div pull_request_icon(gui::Hsla color);
// The pill with the request's number, tinted by its state.
gui::Div pull_request_number(const api::PullRequestBadge& badge);
// The icon mark of a pull request (the forge logo badged with a state-coloured icon) with a
// tooltip such as "Merged merge request". `state` is lower case: open, draft, merged, closed.
gui::Div pull_request_chip(gui::SharedString id, std::string_view url, std::string_view state, gui::Hsla badge_bg,
                           std::optional<BadgeHover> hover, bool studio);
// The tooltip of the chip ("Draft pull request", "Open update to review").
std::string pull_request_chip_tooltip(std::string_view url, std::string_view state, bool studio);
// By the forge's state word; a draft, like any other word, takes the neutral `fg_subtle`.
gui::Hsla pull_request_state_color(std::string_view lower_state);
// The tint of a pull request by its status, drafts in `fg_faint`: its icon in the sidebar's rows
// and chips.
gui::Hsla pull_request_status_color(api::PullRequestStatus status);
// `fg_faint` for drafts, then by the forge's upper-case state.
gui::Hsla pull_request_badge_color(const api::PullRequestBadge& badge);

}  // namespace ui
