/*
 * Maps a pull request's address and state to its marks. The state comes in three forms, each with
 * its own colour function: upper-case words in a badge, lower-case words for the chip, and an
 * enum. pull_request_number builds on the pill, while pull_request_chip combines the logo, the
 * state colour and the tooltip text.
 */
#include "views/ui/forge.h"

#include "state/forge_wording.h"
#include "views/ui/common.h"

namespace ui {

using gui::px;

std::optional<gui::AnyElement> forge_logo(std::string_view url, float size) {
  std::string host = forge::host_of(url);
  if (forge::is_github_host(host))
    return gui::AnyElement(gui::svg("logos/github.svg").size(px(size)).flex_none().text_color(pal().fg));
  // Matches "gitlab" anywhere in the host, so self-hosted servers with that word in their name get
  // the logo too.
  if (host.find("gitlab") != std::string::npos) return tool_logo_picture("logos/gitlab.svg", size);
  return std::nullopt;
}

gui::Div pull_request_icon(gui::Hsla color) {
  const auto& p = pal();
  float z = zoom();
  return gui::div().flex().flex_row().h(px(20 * z)).px_(px(6 * z)).gap(gui::rems(0.25f)).rounded(px(9999)).border_1()
      .border_color(p.line).text_size(px(11 * z)).text_color(p.fg_subtle).items_center().flex_none()
      .flex_basis(gui::auto_length()).child(icon("pull-request", color, 12 * z));
}

gui::Hsla pull_request_badge_color(const api::PullRequestBadge& b) {
  const auto& p = pal();
  // Tested before the state, because a draft whose state is "OPEN" would otherwise take the colour
  // of an open request.
  if (b.is_draft) return p.fg_faint;
  if (b.state == "OPEN") return p.done;
  if (b.state == "MERGED") return p.merged;
  if (b.state == "CLOSED") return p.closed;
  return p.fg_subtle;
}

gui::Div pull_request_number(const api::PullRequestBadge& badge) {
  return pull_request_icon(pull_request_badge_color(badge)).child(gui::SharedString(std::to_string(badge.number)));
}

// The comparison is case-sensitive: "OPEN" would fall through to fg_subtle.
gui::Hsla pull_request_state_color(std::string_view s) {
  const auto& p = pal();
  if (s == "open") return p.done;
  if (s == "merged") return p.merged;
  if (s == "closed") return p.closed;
  return p.fg_subtle;
}

gui::Hsla pull_request_status_color(api::PullRequestStatus status) {
  const auto& p = pal();
  switch (status) {
    case api::PullRequestStatus::Open: return p.done;
    case api::PullRequestStatus::Draft: return p.fg_faint;
    case api::PullRequestStatus::Merged: return p.merged;
    case api::PullRequestStatus::Closed: return p.closed;
  }
  return p.fg_subtle;
}

std::string pull_request_chip_tooltip(std::string_view url, std::string_view state, bool studio) {
  // Any word other than the three tested reads as "Open", an unknown one included.
  std::string word = state == "draft" ? "Draft" : state == "merged" ? "Merged" : state == "closed" ? "Closed" : "Open";
  // The studio flag wins over the address, so a GitLab link with it set still reads "update to
  // review".
  std::string noun = studio ? "update to review" : forge::is_gitlab_url(url) ? "merge request" : "pull request";
  return word + " " + noun;
}

gui::Div pull_request_chip(gui::SharedString id, std::string_view url, std::string_view state, gui::Hsla badge_bg,
                           std::optional<BadgeHover> hover, bool studio) {
  gui::Hsla color = pull_request_state_color(state);
  float z = zoom();
  gui::AnyElement mark;
  // Without a known forge the pull-request icon becomes the mark itself. It takes the same 14 px
  // and 3 px right margin as badged_icon's box, so both forms use equal width in a row.
  if (auto logo = forge_logo(url, 14 * z))
    mark = badged_icon(std::move(*logo), icon("pull-request", color, 9 * z), badge_bg, std::move(hover), 1.0f);
  else
    mark = icon("pull-request", color, 14 * z).mr(px(3 * z));
  return gui::div().id(std::move(id)).tooltip_text(gui::SharedString(pull_request_chip_tooltip(url, state, studio)))
      .child(std::move(mark));
}

}  // namespace ui
