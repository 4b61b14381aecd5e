#pragma once
// The hover cards of pull request pills: one pull request with its checks and review, or a list
// of several. Their rich content comes from the card cache; without an entry they show what the
// pill knows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/window.h"
#include "state/forge_wording.h"
#include "state/pr_cards.h"
#include "views/ui/pr_actions.h"

namespace ui {

using PullRequestEntry = pr_card::CardRef;

// The noun and sign of one pull request: GitLab's or GitHub's, the studio noun in studio mode.
struct CardWording {
  std::string_view noun;
  std::string_view sign;
};
CardWording card_wording(std::string_view url, bool studio);

struct PullRequestCard {
  PullRequestEntry entry;
  std::string space;
  std::optional<pr_card::CardModel> model;
  bool studio = false;
  gui::AnyElement render(gui::Window& w, gui::Context<PullRequestCard>& cx);
};

struct PullRequestsCard {
  using Row = pr_card::CardRow;
  std::vector<Row> rows;
  std::string space;
  bool studio = false;
  gui::AnyElement render(gui::Window& w, gui::Context<PullRequestsCard>& cx);
};

// The card views, built once per hover from the card cache at `now_ms`; hidden while a menu is open.
gui::AnyView pull_request_card_tooltip(gui::App& cx, PullRequestEntry entry, std::string space, bool studio, int64_t now_ms);
gui::AnyView pull_requests_card_tooltip(gui::App& cx, std::vector<PullRequestEntry> entries, std::string space, bool studio,
                                        int64_t now_ms);
std::vector<PullRequestsCard::Row> pull_requests_card_rows(std::vector<PullRequestEntry> entries, int64_t now_ms);

// Wraps a pill so that resting the pointer on it opens the card ("popover-{id}"); the card is
// built once each time it opens and can be entered and clicked.
gui::AnyElement pull_request_hover(gui::App& cx, gui::SharedString id, gui::AnyElement pill, std::vector<PullRequestEntry> entries,
                                   std::string space, bool studio);

}  // namespace ui
