/*
 * Turns the sidebar's pull-request records into the Pulls section and fetches those records anew.
 * On a render, the loaded groups are matched to the shown spaces, arranged by action or by space,
 * and drawn as foldable groups whose opened rows list checks, reviews, conversations and issues.
 * Those steps pass around plain pointers into the Sidebar's records, so their results last only
 * until the records are replaced. A refresh runs the other way: requests go out on a background
 * task, and the answer is stored only if the sidebar still shows the scope it was asked for.
 */
#include "views/sidebar/pulls_section.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "state/forge_wording.h"
#include "state/pr_cards.h"
#include "state/relative_time.h"
#include "state/shell_prefs.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/open.h"
#include "views/sidebar/pull_rows.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/section_groups.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/forge.h"
#include "views/ui/icons.h"
#include "views/ui/pr_actions.h"
#include "views/ui/segmented.h"
#include "views/ui/status.h"

namespace sidebar::pulls {

using gui::px;
using gui::rems;
using pull_tree::ActionBucket;

namespace {

// The shown space's name, for the "Open in new tab" request of a row in it.
std::string space_name(const Sidebar& s, const std::string& id) {
  // Falls back to the id, so the label is never missing when the space can't be found.
  auto space = find_space(s, id);
  return space ? space->name : id;
}

bool studio() { return state::app_mode::current() == api::AppMode::Studio; }

// Only web pages go to the browser: the address comes from the hub.
bool web_address(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

// Keeps the order of the groups: list i belongs to groups[i], which is what lets a PullRow's group
// index be used on both. The lists are borrowed, not copied.
std::vector<const std::vector<api::PullRequestSummary>*> lists_of(const std::vector<ShownGroup>& groups) {
  std::vector<const std::vector<api::PullRequestSummary>*> out;
  out.reserve(groups.size());
  for (const auto& g : groups) out.push_back(&g.group->pull_requests);
  return out;
}

gui::Div note_line(std::string text, gui::Hsla color) {
  return gui::div().text_size(zpx(12)).line_height(gui::relative(1.6f)).text_color(color).child(gui::SharedString(std::move(text)));
}

gui::Div danger_line(std::string id, std::string text) {
  auto d = gui::div();
  d.id(gui::SharedString(std::move(id))).text_size(zpx(12)).text_color(ui::pal().danger).child(gui::SharedString(std::move(text)));
  return d;
}

// Review and Ready share the colour of an open request, and Waiting and Others the faint text
// colour, so only what calls for action or has landed stands out.
gui::Hsla bucket_color(ActionBucket b) {
  const auto& p = ui::pal();
  switch (b) {
    case ActionBucket::Review:
    case ActionBucket::Ready: return ui::pull_request_state_color("open");
    case ActionBucket::Attention: return ui::pull_request_state_color("closed");
    case ActionBucket::Merged: return ui::pull_request_state_color("merged");
    case ActionBucket::Waiting:
    case ActionBucket::Others: return p.fg_faint;
  }
  return p.fg_faint;
}

// A lower rank sorts first, so requested changes come before approvals and plain comments last.
int verdict_rank(api::ReviewVerdict v) {
  switch (v) {
    case api::ReviewVerdict::ChangesRequested: return 0;
    case api::ReviewVerdict::Approved: return 1;
    case api::ReviewVerdict::Commented: return 2;
  }
  return 2;
}

// A detail row without entries of its own: its menu holds only what its target offers. The menu
// builder is always called, so it must be a callable.
Entries no_entries(const Sidebar&, const gui::WeakEntity<Sidebar>&) { return {}; }

gui::AnyElement conversation_glyph(const api::ConversationSummary& c, const std::string& key) {
  const float z = ui::zoom();
  gui::AnyElement mark;
  switch (conversation_badge_kind(c)) {
    case ConversationBadge::Queued: mark = ui::queue_status_dot(0, 9 * z); break;
    case ConversationBadge::Background: mark = ui::queue_status_dot(1, 9 * z); break;
    case ConversationBadge::Done: mark = ui::done_status_dot(0, true, 9 * z); break;
    case ConversationBadge::Idle: mark = ui::status_dot(0, 9 * z); break;
    case ConversationBadge::Working: mark = ui::status_dot(1, 9 * z); break;
    case ConversationBadge::Blocked: mark = ui::status_dot(2, 9 * z); break;
  }
  // The logo is looked up by the part of the seat before the first colon: "a:b" gives "a". Without
  // a colon, find returns npos and substr keeps the whole seat.
  auto glyph = ui::badged_icon(ui::tool_logo(c.seat.substr(0, c.seat.find(':')), 14 * z), std::move(mark), ui::pal().app,
                               std::nullopt);
  return gui::AnyElement(gui::div().id(gui::SharedString("glyph." + key)).flex().flex_none().child(std::move(glyph)));
}

// The group element laid out as a section group, its fold read through `row_fold_state`.
gui::AnyElement group(const Sidebar& s, const std::string& key, bool open_at_first, gui::AnyElement leading,
                      const std::string& title, std::optional<std::string> tooltip, std::optional<gui::AnyElement> trailing,
                      std::optional<gui::AnyElement> folded_only, std::vector<gui::AnyElement> rows,
                      gui::Context<Sidebar>& cx) {
  // The toggle key, not the plain key, goes on to the group element, because a group that starts
  // closed is stored under a prefixed key.
  auto [toggle, open] = row_fold_state(s, key, open_at_first);
  return section_group_as("pulls-group." + toggle, toggle, open, std::move(leading), title, std::move(tooltip),
                          std::move(trailing), std::move(folded_only), std::move(rows), cx);
}

gui::AnyElement placeholder_row(float fraction) {
  const auto& c = colors();
  return gui::AnyElement(gui::div().flex().items_center().gap(rems(0.5f)).h(zpx(28)).w_full().flex_none()
                             .child(gui::div().size(zpx(14)).rounded(zpx(7)).flex_none().bg(c.control))
                             .child(gui::div().h(zpx(12)).rounded(zpx(4)).w(gui::relative(fraction)).bg(c.control)));
}

gui::AnyElement sort_toggle(const Sidebar& s, gui::Context<Sidebar>& cx) {
  std::vector<ui::SegmentItem> items = {{"By action", "action", {}, {}, {}, false}, {"By space", "space", {}, {}, {}, false}};
  return ui::segmented_control("pulls-sort", items, s.pulls_by_space ? 1 : 0, false,
                               [weak = cx.weak_entity()](std::size_t i, gui::Window&, gui::App& app) {
                                 // The click reaches the sidebar through a weak handle, so the
                                 // control doesn't keep it alive. Segment 1 is "By space",
                                 // matching the index passed as selected above.
                                 weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                                   me.pulls_by_space = i == 1;
                                   c.notify();
                                 });
                               });
}

gui::AnyElement refresh_button(const Sidebar& s, std::string tooltip, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  auto b = gui::div();
  b.id("pulls-refresh").size(zpx(24)).flex_none().rounded(zpx(6)).flex().items_center().justify_center();
  // While a refresh runs, the icon goes faint and loses its pointer and hover. The click handler
  // stays attached, and refresh_all turns the extra click away.
  if (s.pulls_refreshing) {
    b.child(ui::icon("restart", p.fg_faint, 14 * ui::zoom()));
  } else {
    b.cursor_pointer().hover([h = p.hover](gui::StyleRefinement& st) { st.bg(h); }).child(ui::icon("restart", p.fg_subtle, 14 * ui::zoom()));
  }
  b.tooltip_text(gui::SharedString(std::move(tooltip)));
  b.on_click(gui::listener(cx.weak_entity(), [](Sidebar& me, const gui::ClickEvent&, gui::Window&, gui::Context<Sidebar>& c) {
    refresh_all(me, true, c);
  }));
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::vector<ShownGroup> shown_groups(const Sidebar& s) {
  // The result follows the order of the sidebar's spaces, not that of the feed. A space without a
  // group is skipped, and so is a group whose space isn't shown; if two groups name the same
  // space, the first wins. Nothing loaded gives an empty list.
  std::vector<ShownGroup> out;
  const auto* groups = s.pull_requests.value();
  if (!groups) return out;
  for_each_space(s, [&](const api::SpaceSummary& space) {
    auto it = std::find_if(groups->begin(), groups->end(), [&](const api::PullRequestGroup& g) { return g.space_id == space.id; });
    if (it != groups->end()) out.push_back({&space, &*it});
  });
  return out;
}

std::optional<pull_tree::PullSummary> workspace_summary(const Sidebar& s) {
  // Null means not loaded yet, which differs from a summary of zeros.
  if (!s.pull_requests.loaded()) return std::nullopt;
  const std::int64_t now = pull_tree::wall_now_ms();
  // Counting walks every shown space: it is kept until the records, the scope or the clock move it.
  FrameCells* cells = s.frame_cells.get();
  // The kept summary holds only while the change counter, both scope fields and the time limit all
  // agree. A new input to the count needs a place in this test, or a stale number stays on screen.
  if (cells && cells->pull_summary) {
    const PullSummaryCell& c = *cells->pull_summary;
    if (c.data_changes == cells->data_changes && c.all_workspaces == s.all_workspaces && c.workspace_id == s.workspace_id &&
        now <= c.valid_until_ms)
      return c.summary;
  }
  auto groups = shown_groups(s);
  auto lists = lists_of(groups);
  // The limit starts at the largest value: without a recently merged request, time alone never
  // makes the summary stale.
  PullSummaryCell fresh{0, s.all_workspaces, s.workspace_id, std::numeric_limits<std::int64_t>::max(), pull_tree::summary(lists, now)};
  // A merged request counts as recent while now - updated_at is at most the window, so the summary
  // holds up to the earliest such end. With a window W and merges updated at 100 and 250, it is
  // valid through 100 + W and counted again after that.
  for (const auto* list : lists)
    for (const auto& pr : *list)
      if (pr.status == api::PullRequestStatus::Merged && now - pr.updated_at <= pull_tree::kMergedWindowMs)
        fresh.valid_until_ms = std::min(fresh.valid_until_ms, pr.updated_at + pull_tree::kMergedWindowMs);
  // Without frame cells there is nowhere to keep the result, so each call counts afresh.
  if (!cells) return fresh.summary;
  fresh.data_changes = cells->data_changes;
  cells->pull_summary = std::move(fresh);
  return cells->pull_summary->summary;
}

// Takes in the space and all its descendants, so a branch link made in a nested space still counts
// for the group at the top.
void collect_space_ids(SpaceIdSet& set, const api::SpaceSummary& space) {
  set.insert(space.id);
  for (const auto& child : space.children) collect_space_ids(set, child);
}

// Set i belongs to groups[i], the same index a PullRow carries.
std::vector<SpaceIdSet> space_id_sets(const std::vector<ShownGroup>& groups) {
  std::vector<SpaceIdSet> out(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) collect_space_ids(out[i], *groups[i].space);
  return out;
}

// Gathers once per render what detail_items needs for each request, so the spaces and issues
// aren't walked again for every row. It holds pointers into the Sidebar and must not be kept past
// a change to its records.
PullDetailContext detail_context(const Sidebar& s) {
  PullDetailContext c;
  c.groups = shown_groups(s);
  c.space_ids = space_id_sets(c.groups);
  c.conversations = &s.conversations;
  if (s.issues)
    for (const auto& w : *s.issues)
      for (const auto& issue : w.issues) c.issues.push_back(&issue);
  for_each_space(s, [&](const api::SpaceSummary& space) { c.spaces.push_back(&space); });
  return c;
}

// The order here is the order on screen: failing checks, reviews, conversations, issues. Reviews
// are copied into the item, while the others point into the request or the context, which must
// outlive the result.
std::vector<PullDetail> detail_items(const api::PullRequestSummary& pr, const SpaceIdSet& space_ids, const PullDetailContext& c) {
  std::vector<PullDetail> out;
  for (const auto& check : pr.failing_checks) out.emplace_back(&check);

  std::vector<ReviewDetail> reviews;
  for (const auto& r : pr.reviews) reviews.push_back({r.verdict, r.author});
  // The sort is stable, so reviews with the same verdict keep their given order: approved by A,
  // changes requested by B, approved by C becomes B, A, C.
  std::stable_sort(reviews.begin(), reviews.end(),
                   [](const ReviewDetail& a, const ReviewDetail& b) { return verdict_rank(a.verdict) < verdict_rank(b.verdict); });
  for (auto& r : reviews) out.emplace_back(std::move(r));

  const api::SpaceSummary* checkout = nullptr;
  if (pr.checkout) {
    // The recorded checkout counts only while that space still has the request's branch checked
    // out. After a switch to another branch, checkout stays null and the conversations in that
    // space are no longer tied to the request by place. Ids are taken as unique, hence the break
    // at the first hit.
    for (const auto* sp : c.spaces) {
      if (sp->id != pr.checkout->space_id) continue;
      if (sp->git && sp->git->branch && !sp->git->branch->empty() && *sp->git->branch == pr.branch) checkout = sp;
      break;
    }
  }
  if (c.conversations) {
    for (const auto& conv : *c.conversations) {
      if (conv.archived) continue;
      // Three ways to belong: the request names the conversation, the conversation opened the
      // request's address, or it lives in the space where the branch is checked out. They are
      // joined with "or", so a conversation that meets several is still listed once.
      bool match = pr.conversation_id && *pr.conversation_id == conv.id;
      match = match || std::any_of(conv.pull_requests.begin(), conv.pull_requests.end(),
                                   [&](const api::OpenedPullRequest& o) { return o.url == pr.url; });
      match = match || (checkout && conv.space_id == checkout->id);
      if (match) out.emplace_back(&conv);
    }
  }

  for (const auto* issue : c.issues) {
    bool match = false;
    for (const auto& link : issue->links) {
      // Each link overwrites match, and the break after a hit keeps a later link from undoing it.
      // A branch name alone isn't enough, since different repositories can share one such as
      // "main": its space must also lie within the group's spaces.
      if (const auto* p = std::get_if<api::IssuePrLink>(&link)) match = p->url == pr.url;
      else if (const auto* b = std::get_if<api::IssueBranchLink>(&link))
        match = !pr.branch.empty() && b->name == pr.branch && space_ids.count(b->space_id) > 0;
      if (match) break;
    }
    if (match) out.emplace_back(issue);
  }
  return out;
}

std::optional<std::string> check_browser_url(const api::FailingCheck& check) {
  // An address that is absent or has another scheme gives null, and detail_row then leaves out the
  // browser entry.
  if (!check.url || !web_address(*check.url)) return std::nullopt;
  return check.url;
}

gui::AnyElement detail_row(Sidebar& s, const api::PullRequestSummary& pr, const std::string& space_id, std::size_t n,
                           const PullDetail& item, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  // The request's address and the item's position make the key unique among the rows. It follows
  // the position rather than the item, so it can pass to another item when the list changes.
  const std::string key = "pr-detail." + pr.url + "." + std::to_string(n);
  auto weak = cx.weak_entity();
  const SidebarTarget page = state::page::PullRequest{space_id, pr.number};

  if (const auto* const* check = std::get_if<const api::FailingCheck*>(&item)) {
    const api::FailingCheck& fc = **check;
    auto row = tree_row_item(key, gui::AnyElement(ui::icon("close", p.danger, 14 * z)), fc.name);
    row.subtitle = "failing";
    row.tooltip = fc.name + " failed \u00b7 show it in Checks";
    corvex::OpenChecks action;
    // Without an address, or one that yields no run id, the action still carries the space and
    // request number.
    action.run = fc.url ? checks::run_id_from_url(*fc.url) : std::nullopt;
    action.space = space_id;
    action.number = pr.number;
    row.on_click = [action](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.dispatch_action(action); };
    std::optional<std::string> url = check_browser_url(fc);
    // The menu is built later than the row, so it captures a copy of the address rather than the
    // check, which may be gone by then.
    return with_row_menu(tree_row_element(std::move(row)), key, RowTarget(page),
                         [url](const Sidebar&, const gui::WeakEntity<Sidebar>&) {
                           Entries out;
                           if (url) {
                             out.push_back(menu::MenuEntry::item(gui::SharedString("Open in browser"))
                                               .with_icon(menu::icon::Named{"open"})
                                               .click([u = *url](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                                 app.platform().open_url(u);
                                               }));
                           }
                           return out;
                         },
                         cx);
  }
  if (const auto* review = std::get_if<ReviewDetail>(&item)) {
    std::string_view icon = review->verdict == api::ReviewVerdict::Approved ? "check" : "comment";
    gui::Hsla color = review->verdict == api::ReviewVerdict::Approved         ? ui::pull_request_state_color("open")
                      : review->verdict == api::ReviewVerdict::ChangesRequested ? p.danger
                                                                              : p.fg_muted;
    auto row = tree_row_item(key, gui::AnyElement(ui::icon(icon, color, 14 * z)), review->author);
    row.subtitle = review->verdict == api::ReviewVerdict::Approved           ? "approved"
                   : review->verdict == api::ReviewVerdict::ChangesRequested ? "changes requested"
                                                                             : "commented";
    // A review has no page of its own, so its row opens the request's page.
    row.on_click = [weak, page](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { open_target(me, page, c); });
    };
    return with_row_menu(tree_row_element(std::move(row)), key, RowTarget(page), no_entries, cx);
  }
  if (const auto* const* conv = std::get_if<const api::ConversationSummary*>(&item)) {
    const api::ConversationSummary& c = **conv;
    auto row = tree_row_item(key, conversation_glyph(c, key), conversation_title(c));
    if (pr.conversation_id && *pr.conversation_id == c.id) row.subtitle = "opened it";
    // Space and id are copied out because the click comes after the render, when the conversation
    // record may have been replaced.
    row.on_click = [weak, space = c.space_id, id = c.id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& cc) { open_agent_space(me, space, id, cc); });
    };
    RowTarget target;
    // Only a live conversation with a tab gets a place to open; otherwise the target keeps its
    // default value.
    if (c.tab && !c.archived) target = SpacePlace{c.space_id, c.tab->id, std::nullopt, space_name(s, c.space_id)};
    return with_row_menu(tree_row_element(std::move(row)), key, target, no_entries, cx);
  }
  // The last alternative is taken without a test. Another kind of detail needs its own branch
  // above, or std::get throws std::bad_variant_access here.
  const api::IssueEntry& issue = *std::get<const api::IssueEntry*>(item);
  auto row = tree_row_item(key, gui::AnyElement(ui::issue_state_icon(issue.status, 14 * z)), issue.identifier + " " + issue.title);
  const SidebarTarget issue_page = state::page::Issue{issue.id};
  row.on_click = [weak, issue_page](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { open_target(me, issue_page, c); });
  };
  return with_row_menu(tree_row_element(std::move(row)), key, RowTarget(issue_page), no_entries, cx);
}

// ---------------------------------------------------------------------------------------------

std::pair<std::string, bool> row_fold_state(const Sidebar& s, const std::string& key, bool open_at_first) {
  // The folded set stores only departures from the default. A group that starts open uses its
  // plain key, and being in the set means closed; one that starts closed uses "open:" plus the
  // key, and being in the set means open. For key "k" and an empty set, the first gives {"k",
  // true} and the second {"open:k", false}. Callers must toggle the returned key, not the one they
  // passed.
  if (open_at_first) return {key, s.folded.count(key) == 0};
  std::string toggle = "open:" + key;
  const bool open = s.folded.count(toggle) > 0;
  return {std::move(toggle), open};
}

gui::AnyElement group_error_line(const api::SpaceSummary* space, const api::PullRequestGroup& g) {
  std::string noun = studio() ? "updates to review" : g.forge == api::Forge::GitLab ? "merge requests" : "pull requests";
  // A null space leaves out the name, for use under a heading that already shows it.
  std::string prefix = space ? space->name + ": " : "";
  auto line = danger_line("pulls-error." + g.space_id, prefix + "could not refresh " + noun + " (" + g.error.value_or("") + ")");
  line.py(zpx(2));
  return line;
}

std::string refresh_tooltip(const std::vector<api::PullRequestGroup>* groups, std::string_view nouns, std::int64_t now_ms) {
  std::string base = "Refresh " + std::string(nouns);
  if (!groups || groups->empty()) return base;
  std::optional<std::int64_t> oldest;
  // The stalest group sets the age: with groups refreshed 2 and 9 minutes ago, the tooltip speaks
  // of 9. If even one has no refresh time, no age is given, since it couldn't hold for all of
  // them.
  for (const auto& g : *groups) {
    if (!g.refreshed_at) return base;
    oldest = oldest ? std::min(*oldest, *g.refreshed_at) : *g.refreshed_at;
  }
  std::string age = relative_time::short_age(*oldest, now_ms);
  if (age == "now") return base + " \u00b7 refreshed now";
  // Past a few weeks the age is a date, which takes "on" rather than "ago".
  if (!relative_time::next_change_ms(*oldest, now_ms)) return base + " \u00b7 refreshed on " + age;
  return base + " \u00b7 refreshed " + age + " ago";
}

gui::AnyElement render_section(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const auto* loaded = s.pull_requests.value();
  // Stays empty until records are loaded, so the wording can be worked out in the loading and
  // failed states too.
  std::span<const api::PullRequestGroup> all;
  if (loaded) all = *loaded;
  const auto wording = review_wording::for_forges(all, studio());
  const std::string nouns(wording.noun_plural);
  const std::int64_t now = pull_tree::wall_now_ms();

  // The toolbar and header are built before the load state is looked at, so the refresh button is
  // also there while loading and after a failure.
  auto toolbar = gui::div();
  toolbar.flex().items_center().gap(rems(0.25f));
  toolbar.child(sort_toggle(s, cx));
  toolbar.child(gui::div().flex_grow().flex_shrink().flex_basis(px(0)));
  toolbar.child(refresh_button(s, refresh_tooltip(loaded, nouns, now), cx));

  std::uint64_t count = 0;
  // Only the first three counts of the summary go into the badge; without a summary it is 0.
  if (auto sum = workspace_summary(s)) count = (*sum)[0] + (*sum)[1] + (*sum)[2];
  auto header = gui::div();
  header.flex().flex_col().gap(rems(0.75f)).child(std::move(toolbar));
  header.child(tab_page_row(s, state::SidebarSection::Pulls, "pull-request", std::string(wording.title_plural), count, cx.app(),
                            cx.weak_entity()));

  auto section = gui::div();
  section.id("pulls-section").flex().flex_col().gap(rems(0.75f)).child(std::move(header));
  if (s.pulls_refresh_error)
    section.child(danger_line("pulls-refresh-error", "Could not refresh " + nouns + ": " + *s.pulls_refresh_error));

  if (s.pull_requests.not_loaded()) {
    auto col = gui::div();
    col.id("pulls-loading").flex().flex_col();
    for (float f : {0.72f, 0.56f, 0.64f, 0.48f}) col.child(placeholder_row(f));
    section.child(std::move(col));
    return section;
  }
  if (const auto* error = s.pull_requests.error()) {
    section.child(danger_line("pulls-failed", "Could not load " + nouns + ": " + *error));
    return section;
  }

  // From here on the records are loaded. A group with an error but no requests still keeps the
  // empty note away, because its error line is shown instead.
  auto groups = shown_groups(s);
  const bool nothing = std::none_of(groups.begin(), groups.end(), [](const ShownGroup& g) {
    return !g.group->pull_requests.empty() || g.group->error.has_value();
  });
  if (nothing)
    section.child(note_line("No " + nouns + " in this workspace's repositories.", p.fg_faint).id("pulls-empty"));

  auto lists = lists_of(groups);
  PullDetailContext context = detail_context(s);
  // Turns a position from pull_tree back into records. r.group indexes groups, lists and
  // context.space_ids alike, which works because all of them come from shown_groups over the same
  // records in this render. The captures are references, so it must not be stored in a click
  // handler.
  auto pull_row = [&](const pull_tree::PullRow& r) {
    const ShownGroup& g = groups[r.group];
    const api::PullRequestSummary& pr = g.group->pull_requests[r.index];
    auto details = detail_items(pr, context.space_ids[r.group], context);
    return render_pull_request_rows(s, pr, r.branch, PullRequestSpace{g.space->id, g.space->name}, details, w, cx);
  };

  auto column = gui::div();
  column.id("pulls-groups").flex().flex_col().gap(px(1));
  if (s.pulls_by_space) {
    auto nodes = pull_tree::space_nodes(lists, now);
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
      const ShownGroup& g = groups[gi];
      // A space with nothing to list is dropped unless it has an error to report.
      if (nodes[gi].empty() && !g.group->error) continue;
      std::vector<gui::AnyElement> rows;
      if (g.group->error) rows.push_back(group_error_line(nullptr, *g.group));
      for (const auto& node : nodes[gi]) {
        // A node that isn't a branch stands for a single request, so its first row is drawn
        // straight under the space.
        if (!node.is_branch()) {
          rows.push_back(pull_row(node.rows.front()));
          continue;
        }
        std::vector<gui::AnyElement> inner;
        for (const auto& r : node.rows) inner.push_back(pull_row(r));
        // The key includes the space id, so equal branch names in two spaces fold separately. The
        // count is a trailing label here, whereas the space group around it shows its count only
        // when folded.
        rows.push_back(group(s, "pulls.branch." + g.space->id + "." + *node.branch, true,
                             gui::AnyElement(ui::icon("branch", p.fg_faint, 14 * z)), *node.branch, std::nullopt,
                             count_label(node.rows.size()), std::nullopt, std::move(inner), cx));
      }
      column.child(group(s, "pulls.group." + g.space->id, true, space_icon(s, *g.space), g.space->name, g.space->path,
                         std::nullopt, count_label(pull_tree::count_open(nodes[gi], lists)), std::move(rows), cx));
    }
    section.child(std::move(column));
    return section;
  }

  // Action groups mix requests from several spaces, so errors stand above them and name their
  // space.
  for (const auto& g : groups)
    if (g.group->error) section.child(group_error_line(g.space, *g.group));
  for (const auto& ag : pull_tree::action_groups(lists, now)) {
    std::vector<gui::AnyElement> rows;
    for (const auto& r : ag.rows) rows.push_back(pull_row(r));
    // Others and Merged start closed; the remaining buckets start open. This also decides which
    // key form the fold is stored under, so changing it for a bucket makes folds already stored
    // for it lose their effect.
    const bool open_at_first = ag.bucket != ActionBucket::Others && ag.bucket != ActionBucket::Merged;
    column.child(group(s, "pulls.action." + std::string(pull_tree::bucket_key(ag.bucket)), open_at_first,
                       gui::AnyElement(ui::icon("pull-request", bucket_color(ag.bucket), 14 * z)),
                       std::string(pull_tree::bucket_label(ag.bucket)), std::string(pull_tree::bucket_hint(ag.bucket)),
                       count_label(ag.rows.size()), std::nullopt, std::move(rows), cx));
  }
  section.child(std::move(column));
  return section;
}

// ---------------------------------------------------------------------------------------------

void refresh_all(Sidebar& s, bool explicit_refresh, gui::Context<Sidebar>& cx) {
  // Only one explicit refresh runs at a time, and the flag is set before the work starts, so a
  // second click finds it. Background fetches neither test nor set it.
  if (explicit_refresh) {
    if (s.pulls_refreshing) return;
    s.pulls_refreshing = true;
    cx.notify();
  }
  // The scope is taken now and travels with the request, so the answer can be compared with the
  // scope shown when it arrives.
  FeedScope scope = feed_scope(s);
  std::vector<std::optional<std::string>> targets;
  if (scope.general_pairs) {
    for (auto& id : scope.targets()) targets.emplace_back(std::move(id));
  } else {
    targets.push_back(scope.workspace_id);
  }
  auto work = std::make_shared<gui::Task<api::Result<std::vector<api::PullRequestGroup>>>>(cx.background_spawn(
      [client = s.client, targets, explicit_refresh]() -> api::Result<std::vector<api::PullRequestGroup>> {
        std::vector<api::PullRequestGroup> joined;
        // Targets are asked one after another, and the first failure ends the whole fetch. If the
        // second of three fails, the first one's groups are dropped and the third isn't asked, so
        // a partial list never replaces a full one.
        for (const auto& t : targets) {
          auto r = explicit_refresh ? client.post_pull_requests_refresh(t) : client.get_pull_requests(t);
          if (!r) return r.error();
          for (auto& g : *r) joined.push_back(std::move(g));
        }
        return joined;
      }));
  cx.spawn([work, explicit_refresh, scope](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*work);
      auto result = co_await answer;
      // If the app is gone by the time the answer arrives, there is nothing left to update.
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](Sidebar& me, gui::Context<Sidebar>& c) { apply_refresh(me, std::move(result), explicit_refresh, scope, c); });
    }).detach();
}

void apply_refresh(Sidebar& s, api::Result<std::vector<api::PullRequestGroup>> result, bool explicit_refresh,
                   const FeedScope& scope_at_start, gui::Context<Sidebar>& cx) {
  // Cleared before the scope is compared, so a change of workspace during the refresh can't leave
  // the button stuck as busy.
  if (explicit_refresh) s.pulls_refreshing = false;
  // An answer for a scope no longer shown is dropped, whether it succeeded or failed; otherwise a
  // slow reply could overwrite the list of the workspace now open.
  if (feed_scope(s).same_as(scope_at_start)) {
    if (result) {
      // Must come before the next line, which moves the groups out of the result.
      pr_card::remember_all(*result);
      s.pull_requests.set_loaded(std::move(*result));
      data_changed(s);
      s.pulls_refresh_error.reset();
    } else if (explicit_refresh) {
      // Only a refresh the user asked for reports its failure. In either case the records already
      // loaded stay as they are, so the list remains visible beneath the message.
      s.pulls_refresh_error = result.error().message;
    }
  }
  // Redraws even when the answer was dropped, since the refresh button may have to leave its busy
  // look.
  cx.notify();
}

}  // namespace sidebar::pulls
