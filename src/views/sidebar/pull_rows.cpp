/*
 * Draws a pull request as a sidebar row, with its status icon, checks ring, counts, tooltip,
 * actions and menu, and the rows nested beneath it. Both render_pull_request_rows overloads find
 * the linked conversation in their own kind of children and pass it to pull_row_impl, together
 * with a callback that builds the nested rows. The small helpers read the summary and return
 * nothing when a mark does not apply, so the row simply leaves it out. Fold and hover state live
 * in the sidebar, keyed by the pull request's URL, and clicks go through the functions that open
 * targets and spaces.
 */
#include "views/sidebar/pull_rows.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <span>

#include "state/shell_prefs.h"
#include "state/relative_time.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/forge.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;

namespace {

using Action = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// The address comes from the hub: only a web address reaches the system's opener, never a file
// or another program's scheme.
void open_in_browser(gui::App& app, const std::string& url) {
  if (url.starts_with("https://") || url.starts_with("http://")) app.platform().open_url(url);
}

// Like an ordinary sidebar menu row, but the action also receives the window of the click.
menu::MenuEntry pr_item(std::string label, std::string_view icon, const gui::WeakEntity<Sidebar>& sidebar, Action action) {
  return menu::MenuEntry::item(gui::SharedString(std::move(label)))
      .with_icon(menu::icon::Named{icon})
      .click([sidebar, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
      });
}

// Decides whether checks and reviews are still shown. The tooltip, ring, check count and review
// icon all ask here, so they drop these details together once a pull request is neither open nor a
// draft.
bool is_live(const api::PullRequestSummary& pr) {
  return pr.status == api::PullRequestStatus::Open || pr.status == api::PullRequestStatus::Draft;
}

// Wall time in milliseconds since the epoch, compared with updated_at for the age in the tooltip.
// The clock that times second opens is a different one.
std::int64_t wall_now_ms() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// The callback has no way to stop the walk, so a hit is carried along to the end.
bool shown_space(const Sidebar& s, const std::string& id) {
  bool found = false;
  for_each_space(s, [&](const api::SpaceSummary& sp) { found = found || sp.id == id; });
  return found;
}

// Opens the checkout's space, or the linked conversation in its space; nothing for a space that
// is not shown.
void open_checkout(Sidebar& s, const std::string& space_id, gui::Context<Sidebar>& cx) {
  if (shown_space(s, space_id)) open_space(s, space_id, std::nullopt, std::nullopt, std::nullopt, cx);
}
void open_conversation(Sidebar& s, const std::string& space_id, const std::string& conversation_id, gui::Context<Sidebar>& cx) {
  if (shown_space(s, space_id)) open_space(s, space_id, std::nullopt, std::nullopt, conversation_id, cx);
}

}  // namespace

// The number must match first. The row is then selected if its space is the page's space or lies
// on the path to it: for a page of number 12 in space B, reached through A, the row for 12 under A
// is selected too, while number 13 is not.
bool pull_request_row_selected(const Sidebar& s, const api::PullRequestSummary& pr, const std::string& space_id) {
  const auto* page = std::get_if<state::page::PullRequest>(&s.open_target);
  if (!page || page->number != pr.number) return false;
  if (page->space == space_id) return true;
  for (const auto& [id, _] : path_to(s, page->space))
    if (id == space_id) return true;
  return false;
}

// GitLab writes merge requests as "!12"; other addresses get "#12".
std::string_view pull_request_prefix(std::string_view url) { return forge::is_gitlab_url(url) ? "!" : "#"; }

std::string pull_request_title(const api::PullRequestSummary& pr) {
  if (!pr.title.empty()) return pr.title;
  return std::string(pull_request_prefix(pr.url)) + std::to_string(pr.number);
}

// Joins the known facts with a middle dot, for example "Fix login · web #12 · fix/login" followed
// by the age, the checks and the review. A missing title is replaced by the number, so the first
// part has text and the separator test in the loop works.
std::string pull_request_tooltip(const api::PullRequestSummary& pr, const std::string& space_name, std::int64_t now_ms) {
  std::vector<std::string> parts;
  parts.push_back(pull_request_title(pr));
  parts.push_back(space_name + " " + std::string(pull_request_prefix(pr.url)) + std::to_string(pr.number));
  if (!pr.branch.empty()) parts.push_back(pr.branch);
  parts.push_back("updated " + relative_time::short_age(pr.updated_at, now_ms));
  if (is_live(pr)) {
    if (pr.checks) {
      switch (*pr.checks) {
        case api::ChecksState::Passing: parts.emplace_back("Checks passing"); break;
        case api::ChecksState::Failing: parts.emplace_back("Checks failing"); break;
        case api::ChecksState::Pending: parts.emplace_back("Checks running"); break;
      }
    }
    if (pr.review_decision) {
      switch (*pr.review_decision) {
        case api::ReviewDecision::Approved: parts.emplace_back("Approved"); break;
        case api::ReviewDecision::ChangesRequested: parts.emplace_back("Changes requested"); break;
        case api::ReviewDecision::ReviewRequired: parts.emplace_back("Review required"); break;
      }
    }
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += " \u00b7 ";
    out += p;
  }
  return out;
}

// An exact match with the pull request's conversation id wins even if it comes later in the list;
// otherwise the first conversation is taken, and null when there are none. The pointer leads into
// children, which has to outlive its use.
const api::ConversationSummary* linked_conversation(const api::PullRequestSummary& pr, const std::vector<PullRequestChild>& children) {
  const api::ConversationSummary* first = nullptr;
  for (const auto& c : children) {
    const auto* conv = std::get_if<api::ConversationSummary>(&c);
    if (!conv) continue;
    if (pr.conversation_id && conv->id == *pr.conversation_id) return conv;
    if (!first) first = conv;
  }
  return first;
}

// Passing and Failing give a full ring in one colour. Pending gives a track with an arc for the
// share of finished checks; no ring is returned without checks or when the pull request is no
// longer live.
std::optional<ChecksRing> checks_ring_paint(const api::PullRequestSummary& pr) {
  if (!pr.checks || !is_live(pr)) return std::nullopt;
  const auto& p = ui::pal();
  switch (*pr.checks) {
    case api::ChecksState::Passing: return ChecksRing{p.done, p.done, 1};
    case api::ChecksState::Failing: return ChecksRing{p.danger, p.danger, 1};
    case api::ChecksState::Pending: break;
  }
  // Starting the total at 1 avoids a division by zero when the counts are absent or all zero,
  // which gives an empty arc.
  double done = 0, total = 1;
  if (pr.check_counts) {
    // A failed check counts as finished. With 3 passed, 1 failed and 4 pending, done is 4, the
    // total is 8 and the arc covers 0.5. The conversion to double keeps the division from being an
    // integer one.
    done = double(pr.check_counts->passed) + pr.check_counts->failed;
    double sum = done + pr.check_counts->pending;
    if (sum > 0) total = sum;
  }
  return ChecksRing{p.line, p.fg_subtle, static_cast<float>(std::min(1.0, done / total))};
}

void stroke_polyline(const std::vector<gui::Point<gui::Pixels>>& points, float width, gui::Hsla color, gui::Window& window) {
  if (points.empty()) return;
  window.paint_path({points}, color, false, px(width));
}

// Walks clockwise from the top: sine gives x, and minus cosine gives y because y grows downwards.
// A fraction of 0.5 uses 16 segments and 17 points; a full circle ends at the angle it began with,
// which closes it.
std::vector<gui::Point<gui::Pixels>> checks_ring_points(const gui::Bounds<gui::Pixels>& bounds, float fraction) {
  const float stroke = 1.5f;
  float d = std::min(bounds.size.width.value, bounds.size.height.value);
  // Half a stroke is kept free on each side so the line stays inside the bounds: a 9 px box gives
  // a radius of (9 - 1.5) / 2 = 3.75. In bounds that are not square, the ring sits in the square
  // at the top left.
  float cx = bounds.origin.x.value + d / 2, cy = bounds.origin.y.value + d / 2, r = (d - stroke) / 2;
  // The full circle has 32 segments; an arc the share of them it covers, rounded up.
  auto n = fraction >= 1 ? 32u : std::max(1u, static_cast<std::uint32_t>(std::ceil(fraction * 32)));
  std::vector<gui::Point<gui::Pixels>> pts;
  pts.reserve(n + 1);
  for (std::uint32_t i = 0; i <= n; ++i) {
    float th = 2 * std::numbers::pi_v<float> * std::min(fraction, 1.0f) * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({px(cx + r * std::sin(th)), px(cy - r * std::cos(th))});
  }
  return pts;
}

std::optional<gui::AnyElement> pull_request_checks_ring(float size, const api::PullRequestSummary& pr) {
  auto ring = checks_ring_paint(pr);
  if (!ring) return std::nullopt;
  // The ring is copied into the closure because painting happens later, when the summary passed in
  // may be gone.
  auto paint = [ring = *ring](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
    // The stroke keeps 1.5 px at any zoom.
    stroke_polyline(checks_ring_points(b, 1), 1.5f, ring.track, w);
    // A share of 0 has no arc to draw. At 1 the track is the whole picture, which is why a settled
    // ring carries its colour in the track as well.
    if (ring.fraction > 0 && ring.fraction < 1) stroke_polyline(checks_ring_points(b, ring.fraction), 1.5f, ring.arc, w);
  };
  return gui::AnyElement(gui::canvas({}, std::move(paint)).size(px(size)).flex_none());
}

// Failures come before progress: with 2 failed only the failure count is shown, and with none
// failed, 5 passed and 2 pending it reads "5/7". When nothing has failed or is pending there is no
// text, and the ring alone tells the result.
std::optional<gui::AnyElement> pull_request_check_count(const api::PullRequestSummary& pr) {
  if (!pr.check_counts || !is_live(pr)) return std::nullopt;
  const auto& k = *pr.check_counts;
  if (k.failed == 0 && k.pending == 0) return std::nullopt;
  const auto& p = ui::pal();
  if (k.failed != 0)
    return gui::AnyElement(gui::div().text_color(p.danger).child(std::to_string(k.failed) + " \u2715"));
  return gui::AnyElement(
      gui::div().text_color(p.fg_faint).child(std::to_string(k.passed) + "/" + std::to_string(k.passed + k.pending)));
}

// A review that is merely required gets no icon; only the tooltip mentions it.
std::optional<gui::AnyElement> pull_request_review_icon(const api::PullRequestSummary& pr) {
  if (!is_live(pr) || !pr.review_decision) return std::nullopt;
  const auto& p = ui::pal();
  float z = ui::zoom();
  if (*pr.review_decision == api::ReviewDecision::Approved) return gui::AnyElement(ui::icon("check", p.done, 10 * z));
  if (*pr.review_decision == api::ReviewDecision::ChangesRequested) return gui::AnyElement(ui::icon("comment", p.danger, 10 * z));
  return std::nullopt;
}

// Picks the wording from the first group that belongs to the space, either by its own id or
// through a checkout of one of its pull requests. If none matches, all groups decide together;
// with nothing loaded that is an empty span.
review_wording::ReviewWording review_wording_for_space(const Sidebar& s, const std::string& space_id) {
  const bool studio = state::app_mode::current() == api::AppMode::Studio;
  std::span<const api::PullRequestGroup> groups;
  if (const auto* v = s.pull_requests.value()) groups = *v;
  for (const api::PullRequestGroup& g : groups) {
    bool match = g.space_id == space_id;
    for (const auto& pr : g.pull_requests) match = match || (pr.checkout && pr.checkout->space_id == space_id);
    if (match) return review_wording::for_forges(std::span<const api::PullRequestGroup>(&g, 1), studio);
  }
  return review_wording::for_forges(groups, studio);
}

// The values needed by each action are copied into its closure, since the menu outlives the
// references passed in. Checkout and conversation can both be offered here, whereas the row's own
// actions have room for only one of them.
Entries pull_request_menu_entries(const api::PullRequestSummary& pr, const std::optional<api::ConversationSummary>& conversation,
                                  const gui::WeakEntity<Sidebar>& sidebar) {
  Entries out;
  if (pr.checkout) {
    out.push_back(pr_item("Open " + pr.checkout->name, "branch", sidebar, [id = pr.checkout->space_id](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
      open_checkout(s, id, c);
    }));
  }
  if (conversation) {
    out.push_back(pr_item("Open " + conversation_title(*conversation), "bot", sidebar,
                          [space = conversation->space_id, id = conversation->id](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) {
                            open_conversation(s, space, id, c);
                          }));
  }
  out.push_back(pr_item("Open in browser", "open", sidebar,
                        [url = pr.url](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { open_in_browser(c.app(), url); }));
  out.push_back(menu::MenuEntry::sep());
  out.push_back(pr_item("Copy link", "copy", sidebar, [url = pr.url](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), url); }));
  out.push_back(pr_item("Copy branch name", "copy", sidebar,
                        [branch = pr.branch](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), branch); }));
  return out;
}

namespace {

// Builds the row for both overloads. linked may be null, and child_rows is called only if the row
// is open and has children, so a folded row does not pay for building them.
gui::AnyElement pull_row_impl(Sidebar& s, const api::PullRequestSummary& pr, std::optional<std::string> subtitle,
                              const PullRequestSpace& space, const api::ConversationSummary* linked, bool has_children,
                              const std::function<std::vector<gui::AnyElement>()>& child_rows, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto weak = cx.weak_entity();
  const std::string key = "pr-row." + pr.url;
  const std::string stored = "open:pulls.pr." + pr.url;
  // Being in s.folded means open for this key, not folded; a pull request nobody has touched
  // therefore starts closed.
  const bool opened = s.folded.count(stored) > 0;
  const bool selected = pull_request_row_selected(s, pr, space.id);
  const bool hovered = s.hovered_pull_request == pr.url;

  gui::AnyElement leading = gui::AnyElement(ui::icon("pull-request", ui::pull_request_status_color(pr.status), 14 * z));
  if (auto ring = pull_request_checks_ring(9 * z, pr)) {
    std::optional<ui::BadgeHover> hover;
    // The group name is built from the same key as the row, so the ring's backdrop can follow the
    // row's hover colour. A selected row already uses that colour and needs no hover change.
    if (!selected) hover = ui::BadgeHover{gui::SharedString("tree-row." + key), p.hover};
    leading = ui::badged_icon(std::move(leading), std::move(*ring), selected ? p.hover : p.app, hover);
  }

  TreeRowItem item = tree_row_item(key, std::move(leading), pull_request_title(pr));
  if (has_children && (opened || hovered)) item.fold_control = fold_button(stored, opened, cx);
  // Count and review icon give way while the pointer is on the row. An already open row keeps its
  // fold button without hover, so it can be closed.
  if (!hovered) {
    if (auto count = pull_request_check_count(pr)) item.trailing.push_back(std::move(*count));
    if (auto review = pull_request_review_icon(pr)) item.trailing.push_back(std::move(*review));
  }
  item.actions.push_back({"Open in browser", "open", [url = pr.url](gui::Window&, gui::App& app) { open_in_browser(app, url); }});
  // The checkout takes precedence; the conversation gets the action only when there is no
  // checkout.
  if (pr.checkout) {
    item.actions.push_back({"Open " + pr.checkout->name, "branch", [weak, id = pr.checkout->space_id](gui::Window&, gui::App& app) {
                              weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { open_checkout(me, id, c); });
                            }});
  } else if (linked) {
    item.actions.push_back({"Open " + conversation_title(*linked), "bot",
                            [weak, space_id = linked->space_id, id = linked->id](gui::Window&, gui::App& app) {
                              weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { open_conversation(me, space_id, id, c); });
                            }});
  }
  item.actions.push_back({"Copy link", "copy", [url = pr.url](gui::Window&, gui::App& app) { copy_text(app, url); }});
  item.subtitle = std::move(subtitle);
  item.tooltip = pull_request_tooltip(pr, space.name, wall_now_ms());
  item.selected = selected;
  // A click opens the pull request's page, as the listing's rows do.
  item.on_click = gui::listener(weak, [page = SidebarTarget(state::page::PullRequest{space.id, pr.number})](
                                          Sidebar& me, const gui::ClickEvent&, gui::Window&, gui::Context<Sidebar>& c) {
    open_target(me, page, c);
  });

  auto row = tree_row_element(std::move(item));
  // Entering and leaving are reported per row, and the order between two rows is not relied on. If
  // row B has already stored its URL when row A reports the leave, A finds a URL that is not its
  // own and leaves it alone.
  row.on_hover([weak, url = pr.url](const bool& inside, gui::Window&, gui::App& app) {
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
      std::optional<std::string> next = me.hovered_pull_request;
      if (inside) next = url;
      else if (next == url) next.reset();
      // Nothing changed, so the redraw is skipped.
      if (next == me.hovered_pull_request) return;
      me.hovered_pull_request = std::move(next);
      c.notify();
    });
  });
  const SidebarTarget page = state::page::PullRequest{space.id, pr.number};
  row = attach_page_drag(false, std::move(row), RowTarget(page), pull_request_title(pr));
  // The menu is built on a later press, so it gets its own copy; linked points into data of the
  // caller that may be gone by then.
  std::optional<api::ConversationSummary> linked_copy;
  if (linked) linked_copy = *linked;
  auto menu_row = with_row_menu(std::move(row), key, RowTarget(page),
                                [pr, linked_copy](const Sidebar&, const gui::WeakEntity<Sidebar>& h) {
                                  return pull_request_menu_entries(pr, linked_copy, h);
                                },
                                cx);
  // A row left open whose children have since disappeared is drawn alone, without an empty column
  // beneath it.
  if (!opened || !has_children) return menu_row;
  return gui::AnyElement(
      gui::div().flex().flex_col().gap(px(z)).child(std::move(menu_row)).child(render_children_column(child_rows())));
}

}  // namespace

gui::AnyElement render_pull_request_rows(Sidebar& s, const api::PullRequestSummary& pr, std::optional<std::string> subtitle,
                                         const PullRequestSpace& space, const std::vector<PullRequestChild>& children,
                                         gui::Window&, gui::Context<Sidebar>& cx) {
  return pull_row_impl(s, pr, std::move(subtitle), space, linked_conversation(pr, children), !children.empty(),
                       [&]() {
                         std::vector<gui::AnyElement> rows;
                         for (const auto& child : children) {
                           if (const auto* conv = std::get_if<api::ConversationSummary>(&child))
                             rows.push_back(render_conversation_item(s, *conv, std::nullopt, cx));
                           else
                             rows.push_back(render_shell_agent_row(s, std::get<api::ShellAgent>(child), std::nullopt, cx));
                         }
                         return rows;
                       },
                       cx);
}

gui::AnyElement render_pull_request_rows(Sidebar& s, const api::PullRequestSummary& pr, std::optional<std::string> branch_label,
                                         const PullRequestSpace& space, const std::vector<pulls::PullDetail>& details,
                                         gui::Window&, gui::Context<Sidebar>& cx) {
  // The same choice as in linked_conversation, repeated for details that hold pointers to
  // conversations: the exact id wins, else the first one found.
  const api::ConversationSummary* linked = nullptr;
  for (const auto& d : details) {
    const auto* const* conv = std::get_if<const api::ConversationSummary*>(&d);
    if (!conv) continue;
    if (pr.conversation_id && (*conv)->id == *pr.conversation_id) {
      linked = *conv;
      break;
    }
    if (!linked) linked = *conv;
  }
  return pull_row_impl(s, pr, std::move(branch_label), space, linked, !details.empty(),
                       [&]() {
                         std::vector<gui::AnyElement> rows;
                         // The position is passed along with the detail, so the loop runs by
                         // index.
                         for (std::size_t n = 0; n < details.size(); ++n)
                           rows.push_back(pulls::detail_row(s, pr, space.id, n, details[n], cx));
                         return rows;
                       },
                       cx);
}

}  // namespace sidebar
