// The pull request page's frame: the page bar, the header, the tab strip with the checks
// indicator, and the Conversation and Commits tabs with their loading placeholders.
#include <algorithm>
#include <optional>
#include <string_view>

#include "kit/menu.h"
#include "state/forge_wording.h"
#include "state/sidebar/pull_tree.h"
#include "state/relative_time.h"
#include "base/unicode_text.h"
#include "theme/palette.h"
#include "views/markdown/markdown.h"
#include "views/pull_request/page.h"
#include "views/pull_request/parts.h"
#include "views/ui/buttons.h"
#include "views/ui/checks_hint.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/segmented.h"

namespace pull_request {

namespace {

using Ctx = gui::Context<PullRequestPage>;
using parts::Colors;
using parts::colors;

// Holds views and not copies, so the wording they point at must outlive the render that uses them.
struct Words {
  std::string_view plural;  // "Pull requests"
  std::string_view prefix;  // "#"
};

// The forge is known only from the loaded record. Until then, and after a failed load, the GitHub
// wording is used, so a GitLab request can change its words when the record lands. In studio mode
// only the plural is replaced; the number prefix stays that of the forge, because the number is
// still the forge's.
Words words(const PullRequestPage& page) {
  bool gitlab = page.view.loaded() && page.view.value.forge == api::Forge::GitLab;
  const review_wording::ReviewWording& base = gitlab ? review_wording::kGitLab : review_wording::kGitHub;
  if (!page.hooks.studio) return {base.title_plural, base.number_prefix};
  return {review_wording::for_forges({}, true).title_plural, base.number_prefix};
}

gui::AnyElement round_placeholder(float size, gui::Hsla color) {
  return gui::div().flex_none().size(ui::zpx(size)).rounded(gui::px(9999)).bg(color);
}

// The timeline's placeholder item (the page's loading conversation).
gui::AnyElement timeline_placeholder(std::size_t i) {
  const Colors c = colors();
  // Scatters the index so that the cards differ in width, yet the same index gives the same width
  // on every frame and the placeholder does not flicker.
  const std::uint64_t h = std::uint64_t{i} * 0x9E3779B1ull;
  // Both values lie between 0 and 96, so below the first line is 60 to 95 % wide and the second 30
  // to 60 %. For `i` = 0 they are 0 and 52, which gives 60 % and about 46 %. The second value of
  // one card is the first value of the next.
  const float s1 = static_cast<float>((h >> 7) % 97), s2 = static_cast<float>(((h + 0x9E3779B1ull) >> 7) % 97);
  return gui::div()
      .flex()
      .flex_col()
      .gap(gui::rems(0.5f))
      .rounded(ui::zpx(8))
      .border_1()
      .border_color(c.line)
      .bg(c.panel)
      .py(gui::rems(0.75f))
      .px_(gui::rems(1))
      .child(gui::div()
                 .flex()
                 .items_center()
                 .gap(gui::rems(0.5f))
                 .child(round_placeholder(16, c.subtle_fill))
                 .child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 72, c.subtle_fill))
                 .child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 40, c.subtle_fill)))
      .child(ui::placeholder_line(gui::relative(0.6f + 0.35f * s1 / 96.f), ui::zoom() * 13, c.subtle_fill))
      .child(ui::placeholder_line(gui::relative(0.3f + 0.3f * s2 / 96.f), ui::zoom() * 13, c.subtle_fill));
}

// Stands in for the conversation while the record loads, and also for the checks tab while there
// is no checks view to show.
gui::AnyElement conversation_skeleton() {
  const Colors c = colors();
  auto lines = gui::div().flex().flex_col().gap(gui::rems(0.25f));
  for (std::size_t i = 0; i < 5; ++i) {
    float s = static_cast<float>(((std::uint64_t{i} * 0x9E3779B1ull) >> 7) % 97);
    lines.child(ui::placeholder_line(gui::relative(i == 4 ? 0.42f : 0.82f + 0.18f * s / 96.f), ui::zoom() * 13, c.subtle_fill));
  }
  auto cards = gui::div().flex().flex_col().gap(gui::rems(0.75f));
  for (std::size_t i = 0; i < 3; ++i) cards.child(timeline_placeholder(i));
  return gui::div()
      .id("pr-conversation-skeleton")
      .w_full()
      .max_w(ui::zpx(760))
      .mx_auto()
      .p(gui::rems(2))
      .flex()
      .flex_col()
      .gap(gui::rems(1.5f))
      .child(std::move(lines))
      .child(std::move(cards));
}

// Uses the same padding, gaps and bottom line as the real header, and a 24 px box for the title,
// which is the real title's line height. With a title of one line the tabs below therefore hardly
// move when the record arrives.
gui::AnyElement header_skeleton() {
  const Colors c = colors();
  // Takes the width first and the text size second, scales both by the zoom and passes them on in
  // the opposite order.
  auto line = [&](float w, float font) { return ui::placeholder_line(ui::zoom() * font, ui::zoom() * w, c.subtle_fill); };
  auto group = [](gui::AnyElement a, gui::AnyElement b) {
    return gui::div().flex().items_center().gap(ui::zpx(6)).child(std::move(a)).child(std::move(b));
  };
  return gui::div()
      .flex_none()
      .flex()
      .flex_col()
      .gap(gui::rems(0.5f))
      .py(gui::rems(1))
      .px_(gui::rems(1.5f))
      .border_b(gui::px(1))
      .border_color(c.line)
      .child(gui::div().h(ui::zpx(24)).flex().items_center().child(ui::placeholder_block(420, 16)))
      .child(gui::div()
                 .flex()
                 .items_center()
                 .gap(gui::rems(0.75f))
                 .child(group(ui::placeholder_block(14, 14), line(32, 12)))
                 .child(group(round_placeholder(16, c.subtle_fill), line(72, 12)))
                 .child(group(ui::placeholder_block(12, 12), line(140, 11)))
                 .child(group(ui::placeholder_block(12, 12), line(48, 11)))
                 .child(line(84, 12)));
}

std::pair<std::string_view, gui::Hsla> state_word(api::PullRequestStatus s) {
  const Colors c = colors();
  switch (s) {
    case api::PullRequestStatus::Open: return {"Open", c.addition};
    case api::PullRequestStatus::Draft: return {"Draft", c.faint};
    case api::PullRequestStatus::Merged: return {"Merged", c.merged};
    case api::PullRequestStatus::Closed: return {"Closed", c.closed};
  }
  // Reached only by a value outside the enumerators; the function still has to return something,
  // and such a state reads as open.
  return {"Open", c.addition};
}

// The zero minimum width lets the chip shrink below the length of its text, so that a long branch
// name is cut by the label inside instead of pushing the row wider.
gui::AnyElement branch_chip(std::string name) {
  const Colors c = colors();
  return gui::div()
      .min_w_0()
      .flex()
      .px_(ui::zpx(6))
      .rounded(ui::zpx(4))
      .bg(c.subtle_fill)
      .child(parts::mono_label(std::move(name)));
}

// Reads the record without a check, so it may be called only once `view` is loaded; render draws
// the skeleton until then.
gui::AnyElement header(const PullRequestPage& page, const Words& w, std::int64_t now) {
  const Colors c = colors();
  const api::PullRequestView& v = page.view.value;
  // One paragraph: short of room it wraps between words, and the number follows the last word
  // instead of holding a column of its own beside the title.
  const std::string suffix = " " + std::string(w.prefix) + std::to_string(v.number);
  // The runs are counted in bytes and together must cover the title and the suffix exactly. For
  // the title "Fix crash" and number 12 with the prefix "#" they are 9 and 4 bytes long, the
  // second one including the space in front.
  std::vector<gui::TextRun> runs;
  runs.emplace_back().len = v.title.size();
  // This reference points into the vector, so no run may be added after it while it is in use:
  // growing the vector could move the runs away from under it.
  gui::TextRun& number_run = runs.emplace_back();
  number_run.len = suffix.size();
  number_run.color = c.faint;
  number_run.weight = gui::FontWeight::Normal;
  auto title = gui::div()
                   .id("pr-title")
                   .text_size(ui::zpx(18))
                   .line_height(ui::zpx(24))
                   .font_weight(gui::FontWeight::Semibold)
                   .text_color(c.text)
                   .child(gui::styled_text(gui::SharedString(v.title + suffix), std::move(runs)));
  auto [word, color] = state_word(v.status);
  auto facts = gui::div()
                   .flex()
                   .flex_wrap()
                   .items_center()
                   .gap_x(gui::rems(0.75f))
                   .gap_y(ui::zpx(6))
                   .text_size(ui::zpx(12))
                   .text_color(c.body);
  facts.child(gui::div()
                  .id("pr-state")
                  .flex()
                  .items_center()
                  .gap(ui::zpx(6))
                  .font_weight(gui::FontWeight::Medium)
                  .text_color(color)
                  .child(ui::icon("pull-request", color, ui::zoom() * 14))
                  .child(std::string(word)));
  // A request without an author simply leaves this fact out, while timeline entries and thread
  // comments put a substitute login in its place.
  if (v.author)
    facts.child(gui::div()
                    .flex()
                    .items_center()
                    .gap(ui::zpx(6))
                    .child(ui::avatar(v.author->login, page.picture_of(v.author->avatar_url)))
                    .child(v.author->login));
  // Reads in the direction of the merge, from the head branch to the base branch. The zero minimum
  // width here is needed along with that of the chips, or the group would not shrink and the names
  // would not be cut.
  facts.child(gui::div()
                  .id("pr-branches")
                  .flex()
                  .items_center()
                  .gap(ui::zpx(6))
                  .min_w_0()
                  .child(ui::icon("branch", c.faint, ui::zoom() * 12))
                  .child(branch_chip(v.head_branch))
                  .child(ui::icon("chevron", c.faint, ui::zoom() * 12))
                  .child(branch_chip(v.base_branch)));
  facts.child(gui::div().text_color(c.faint).child("updated " + relative_time::short_age(v.updated_at, now)));
  return gui::div()
      .flex_none()
      .flex()
      .flex_col()
      .gap(gui::rems(0.5f))
      .py(gui::rems(1))
      .px_(gui::rems(1.5f))
      .border_b(gui::px(1))
      .border_color(c.line)
      .child(std::move(title))
      .child(std::move(facts));
}

// Expects a loaded record with at least one count above zero, which tab_strip checks first; with
// every count at zero this would be an empty button.
gui::AnyElement checks_indicator(PullRequestPage& page, Ctx& cx) {
  const Colors c = colors();
  const api::PullRequestChecks& k = page.view.value.checks;
  const bool on = page.tab == Tab::Checks;
  auto button = gui::div()
                    .id("pr-checks-indicator")
                    .flex_none()
                    .h(ui::zpx(28))
                    .flex()
                    .items_center()
                    .gap(ui::zpx(10))
                    .px_(ui::zpx(10))
                    .rounded(ui::zpx(8))
                    .border_1()
                    .border_color(theme::palette().line)
                    .cursor_pointer()
                    .text_size(ui::zpx(12))
                    .font_weight(gui::FontWeight::Medium)
                    .bg(on ? c.subtle_fill : c.page)
                    .ml(gui::auto_length());  // at the right end, also alone on a wrapped line
  // Only the unselected button gets a hover style, since the hover colour would otherwise replace
  // the fill that marks it as selected.
  if (on) button.shadow(ui::selected_segment_shadow());
  else button.hover([h = c.hover](gui::StyleRefinement& s) { s.background = h; });
  struct Count {
    std::uint32_t n;
    std::string_view icon;
    gui::Hsla color;
  };
  // The order is fixed, with what needs attention first, and zero counts are left out. With 0
  // failed, 2 pending, 5 passed and 0 skipped, the button shows the running icon with 2, then the
  // passed icon with 5.
  for (const Count& n : {Count{k.failed, "check-failed", c.deletion}, Count{k.pending, "check-running", c.modification},
                         Count{k.passed, "check-passed", c.addition}, Count{k.skipped, "check-skipped", c.faint}}) {
    if (n.n == 0) continue;
    button.child(gui::div()
                     .flex()
                     .items_center()
                     .gap(ui::zpx(4))
                     .child(ui::icon(n.icon, n.color, ui::zoom() * 14))
                     .child(gui::div().text_color(on ? c.text : c.strong).child(std::to_string(n.n))));
  }
  // Copied out of the page because the tooltip is made later, when a refresh may already have
  // replaced the record. It shows the checks as they were when this button was drawn.
  auto list = page.view.value.check_list;
  button.tooltip([list](gui::Window&, gui::App& app) { return pull_checks::ChecksHint::make(app, list); });
  button.on_click(gui::listener(cx.weak_entity(), [](PullRequestPage& p, const gui::ClickEvent&, gui::Window&, Ctx& c) {
    p.toggle_checks(c);
  }));
  return button;
}

gui::AnyElement tab_strip(PullRequestPage& page, Ctx& cx) {
  const Colors c = colors();
  // The position of an item is the value of its `Tab`: the selected index is cast from the page's
  // tab and a clicked index is cast back. Reordering these items or the enum alone would open the
  // wrong tab. Checks has no item here, as its indicator takes that part.
  std::vector<ui::SegmentItem> items(3);
  items[0].label = "Conversation";
  items[1].label = "Files";
  items[2].label = "Commits";
  // A count is set only when its list is loaded and not empty, so a tab shows neither a zero nor a
  // number that is not known yet.
  if (page.view.loaded() && !page.view.value.timeline.empty()) items[0].count = page.view.value.timeline.size();
  if (const auto* files = page.loaded_files(); files && !files->empty()) items[1].count = files->size();
  if (page.commits.loaded() && !page.commits.value.empty()) items[2].count = page.commits.value.size();
  // An index that no segment has, so none looks chosen while the checks are open. It also keeps
  // the test in `on_select` from swallowing a click, so each of the three tabs can be reached from
  // there.
  const std::size_t selected = page.tab == Tab::Checks ? SIZE_MAX : static_cast<std::size_t>(page.tab);
  auto weak = cx.weak_entity();
  auto on_select = [weak, selected](std::size_t i, gui::Window&, gui::App& app) {
    // A click on the tab that is already open does nothing, so select_tab is not run again for it.
    if (i == selected) return;
    weak.update(app, [i](PullRequestPage& p, Ctx& c) { p.select_tab(static_cast<Tab>(i), c); });
  };
  // Short of room the strip wraps: the checks indicator (and a chosen commit's banner) go onto a
  // line of their own rather than past the page's edge, where they could be neither read nor clicked.
  auto strip = gui::div()
                   .id("pr-tabs")
                   .flex_none()
                   .min_h(ui::zpx(44))
                   .py(ui::zpx(8))
                   .flex()
                   .flex_wrap()
                   .items_center()
                   .gap_x(gui::rems(0.75f))
                   .gap_y(ui::zpx(6))
                   .px_(ui::zpx(8))
                   .border_b(gui::px(1))
                   .border_color(c.line)
                   .child(ui::segmented_control("pr-tab", items, selected, false, on_select));
  // The chosen commit stays set when another tab is opened, but its banner belongs to the diffs
  // and is drawn over them only.
  if (page.tab == Tab::Files && page.selected_commit) {
    std::string title;
    // Finds the title by prefix, so the chosen commit may be a shortened sha as well as a full
    // one; the first match wins. While the commits are not loaded, or none matches, the title
    // stays empty and the banner shows just the short sha.
    if (page.commits.loaded())
      for (const auto& commit : page.commits.value)
        if (commit.sha.rfind(*page.selected_commit, 0) == 0) {
          title = commit.title;
          break;
        }
    auto all = gui::div()
                   .id("pr-all-changes")
                   .flex_none()
                   .cursor_pointer()
                   .tooltip_text("Show all changes")
                   .child(ui::icon("close", c.faint, ui::zoom() * 12));
    all.on_click(gui::listener(cx.weak_entity(), [](PullRequestPage& p, const gui::ClickEvent&, gui::Window&, Ctx& c) {
      // Choosing no commit goes back to the changes of the whole request, and the banner goes with
      // the next render.
      p.select_commit(std::nullopt, c);
    }));
    strip.child(gui::div()
                    .id("pr-commit-banner")
                    .flex()
                    .items_center()
                    .gap(ui::zpx(6))
                    .min_w_0()
                    .rounded(gui::px(9999))
                    .bg(c.subtle_fill)
                    .py(gui::rems(0.25f))
                    .px_(ui::zpx(10))
                    .text_size(ui::zpx(12))
                    .text_color(c.body)
                    .child(ui::icon("commit", c.body, ui::zoom() * 12))
                    .child(gui::div().min_w_0().truncate().child("Commit " + short_sha(*page.selected_commit) + " " + title))
                    .child(std::move(all)));
  }
  // Takes up the spare room of the line, which keeps the indicator at the right end.
  strip.child(gui::div().flex_1());
  // Taking the reference before the check is fine, because `value` exists from the start with
  // default contents; the counts are read only after `loaded()` has said yes.
  const auto& k = page.view.value.checks;
  if (page.view.loaded() && (k.failed || k.pending || k.passed || k.skipped)) strip.child(checks_indicator(page, cx));
  return strip;
}

// Gives the words after a reviewer's login. An empty word means the entry is no review, and
// timeline_entry then writes nothing. The states are compared exactly as the record spells them,
// and one not listed here, such as "COMMENTED", reads as a plain "reviewed".
std::pair<std::string_view, gui::Hsla> verdict(const api::PullRequestTimelineEntry& e) {
  const Colors c = colors();
  if (e.kind != "review") return {"", c.body};
  if (e.state == "APPROVED") return {"approved", c.addition};
  if (e.state == "DISMISSED") return {"reviewed (dismissed)", c.body};
  if (e.state == "CHANGES_REQUESTED") return {"requested changes", c.deletion};
  return {"reviewed", c.body};
}

gui::AnyElement timeline_entry(gui::Window& window, gui::App& app, const PullRequestPage& page,
                               const api::PullRequestTimelineEntry& e, std::int64_t now) {
  const Colors c = colors();
  // An entry may lack an author: the login then comes from a substitute and the avatar gets no
  // picture.
  std::string_view login = api::login_or_ghost(e.author);
  auto head = gui::div()
                  .flex()
                  .items_center()
                  .gap(gui::rems(0.5f))
                  .text_size(ui::zpx(12))
                  .child(ui::avatar(login, e.author ? page.picture_of(e.author->avatar_url) : nullptr))
                  .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(c.strong).child(std::string(login)));
  auto [word, color] = verdict(e);
  if (!word.empty()) head.child(gui::div().text_color(color).child(std::string(word)));
  head.child(gui::div().text_color(c.faint).child(relative_time::short_age(e.created_at, now)));
  auto card = gui::div()
                  .id("pr-entry-" + e.id)
                  .flex()
                  .flex_col()
                  .gap(gui::rems(0.5f))
                  .rounded(ui::zpx(8))
                  .border_1()
                  .border_color(c.line)
                  .bg(c.panel)
                  .py(gui::rems(0.75f))
                  .px_(gui::rems(1))
                  .child(std::move(head));
  // An approval often carries no text, and a body of blanks alone counts as none, so such a card
  // has only its head line. Trimming serves the test alone; the markdown gets the body unchanged.
  if (!unicode_text::trim(e.body).empty())
    card.child(gui::div().id("pr-timeline-" + e.id).child(forge_text::render_markdown(window, app, "pr-timeline-md-" + e.id, e.body, false)));
  return card;
}

// Expects a loaded record. The threads load on their own, so the description and the timeline
// appear without waiting for them: a failed load adds an error line, a load under way adds
// nothing, and loaded threads add those that have no place in the diff.
gui::AnyElement conversation(gui::Window& window, PullRequestPage& page, Ctx& cx, std::int64_t now) {
  const Colors c = colors();
  const api::PullRequestView& v = page.view.value;
  auto col = gui::div().w_full().max_w(ui::zpx(860)).mx_auto().p(gui::rems(1.5f)).flex().flex_col().gap(gui::rems(1.5f));
  if (v.has_description()) {
    // With the update time in it, the id changes whenever the record does, and the markdown's id
    // with it. An edited description therefore does not share an id with the text it replaces.
    std::string id = "pr-body-" + std::to_string(v.number) + "-" + std::to_string(v.updated_at);
    col.child(gui::div().id(id).child(forge_text::render_markdown(window, cx.app(), id + "-md", v.body, false)));
  } else {
    col.child(gui::div().id("pr-no-description").text_color(c.faint).child("No description."));
  }
  if (!v.timeline.empty()) {
    auto list = gui::div().flex().flex_col().gap(gui::rems(0.75f));
    for (const auto& e : v.timeline) list.child(timeline_entry(window, cx.app(), page, e, now));
    col.child(std::move(list));
  }
  if (page.threads.failed())
    col.child(gui::div().id("pr-threads-error").text_size(ui::zpx(12)).text_color(c.deletion).child(page.threads_failure()));
  if (page.threads.loaded()) {
    auto list = gui::div().id("pr-unplaced-threads").flex().flex_col().gap(gui::rems(0.5f));
    bool any = false;
    for (const auto& t : page.threads.value) {
      // Threads with a place in the diff are left to the Files tab, which shows them under their
      // lines.
      if (t.placed) continue;
      // The caption goes in with the first unplaced thread, so it appears once and only when there
      // is something below it.
      if (!any)
        list.child(gui::div()
                       .text_size(ui::zpx(12))
                       .font_weight(gui::FontWeight::Medium)
                       .text_color(c.body)
                       .child("Threads not on the current diff"));
      any = true;
      // The location is asked for because no diff line stands next to the card here to show what
      // it is about. These cards are never drawn as selected.
      list.child(parts::thread_card(window, cx.app(), page.pictures, t, false, true));
    }
    // Without such a thread the list is dropped, since an empty child would still add one of the
    // column's gaps at the end.
    if (any) col.child(std::move(list));
  }
  // The zero minimum height lets this box be smaller than its content, and that is what makes it
  // scroll. Without it the column could grow to its full height and run out of the page.
  return gui::div().id("pr-conversation").flex_1().min_h(gui::px(0)).overflow_y_scroll().child(std::move(col));
}

// One commit as a clickable row: the avatars, the title with the author line and perhaps the
// message under it, then the counts and the sha chip. The page keeps which bodies are open and
// which sha was copied, by full sha, so both survive a rebuild of the row. The handlers hold their
// own copy of the sha, because the list this commit lives in may be replaced before a click comes.
gui::AnyElement commit_card(PullRequestPage& page, Ctx& cx, const api::PullRequestCommitEntry& commit, std::int64_t now) {
  const Colors c = colors();
  auto weak = cx.weak_entity();
  // Pointers into the commit's own authors. They are used only while this card is being built, so
  // they need to stay valid no longer than that.
  std::vector<const api::CommitPerson*> authors;
  for (const auto& a : commit.authors) authors.push_back(&a);
  const bool body_open = page.expanded_bodies.contains(commit.sha);
  auto title_line = gui::div()
                        .flex()
                        .items_center()
                        .gap(ui::zpx(6))
                        .child(gui::div().min_w_0().truncate().text_size(ui::zpx(13)).text_color(c.text).child(commit.title));
  if (!commit.body.empty()) {
    auto toggle = gui::div()
                      .id("pr-commit-body-" + commit.sha)
                      .flex_none()
                      .text_size(ui::zpx(11))
                      .px_(gui::rems(0.25f))
                      .rounded(ui::zpx(3))
                      .cursor_pointer()
                      .bg(body_open ? c.strong_fill : c.subtle_fill)
                      .text_color(body_open ? c.text : c.body)
                      .child("…");
    toggle.on_click([weak, sha = commit.sha](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      // The whole card takes clicks too and would choose the commit, so the click has to end here
      // or opening the message would also change what the diffs show.
      w.stop_propagation();
      weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.toggle_commit_body(sha, ctx); });
    });
    title_line.child(std::move(toggle));
  }
  // The title keeps 120 px of the row before anything beside it is cut: in a narrow card the
  // counts and then the sha chip give way (below), so the commit can still be told apart.
  auto middle = gui::div()
                    .flex_grow(1)
                    .flex_shrink(1)
                    .flex_basis(ui::zpx(120))
                    .min_w_0()
                    .flex()
                    .flex_col()
                    .gap(ui::zpx(2))
                    .child(std::move(title_line))
                    .child(gui::div()
                               .truncate()
                               .text_size(ui::zpx(12))
                               .text_color(c.muted)
                               .child(author_text(commit.authors) + " · " + commit_age(commit.authored_at, now)));
  if (body_open) {
    // One element per line of the message: a text element runs its line breaks together, and a
    // commit body is often a list or several paragraphs. A blank line keeps its height.
    auto body = gui::div()
                    .id("pr-commit-text-" + commit.sha)
                    .mt(ui::zpx(6))
                    .flex()
                    .flex_col()
                    .text_size(ui::zpx(12))
                    .line_height(ui::zpx(20))
                    .text_color(c.strong);
    // Works on a view of the message and copies only the lines it shows. Line breaks at the end
    // are dropped first, so they leave no blank rows under the text.
    std::string_view rest = commit.body;
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    // Makes one row per line. The message "a\r\n\nb\n" has lost its last break by now and gives
    // three rows: "a", an empty one and "b". A message of nothing but line breaks gives a single
    // empty row.
    for (;;) {
      const std::size_t nl = rest.find('\n');
      // Without a further line break `nl` is `npos`, and the piece then runs to the end of the
      // text.
      std::string_view line = rest.substr(0, nl);
      // Messages with Windows line endings keep a carriage return before each break, which must
      // not reach the text element.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      auto row = gui::div().min_h(ui::zpx(20));
      if (!line.empty()) row.child(std::string(line));
      body.child(std::move(row));
      // Has to come before the step below: `npos + 1` wraps to 0, so nothing would be removed and
      // the last line would repeat forever.
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    middle.child(std::move(body));
  }
  // Laid out from the right and wrapping onto a line that is not shown: what no longer fits,
  // the counts first and then the chip, goes whole. The empty item lets the chip go too.
  auto right = gui::div()
                   .flex_shrink(ui::kGivesWayFirst)
                   .min_w_0()
                   .h(ui::zpx(22))
                   .overflow_hidden()
                   .flex()
                   .flex_row_reverse()
                   .flex_wrap()
                   .items_center()
                   .pt(ui::zpx(2))
                   .text_size(ui::zpx(12))
                   .text_color(c.muted)
                   .child(gui::div().flex_none().w(gui::px(0)).h(ui::zpx(20)));
  // Built here but added after the chip, as the order of children decides what gives way first. It
  // stays empty for a commit with no files, and the row then ends in the chip alone.
  std::optional<gui::AnyElement> counts;
  if (commit.files != 0) {
    // Splits a bar of five blocks between additions and deletions. If the split is 3 and 1, blocks
    // 0 to 2 take the addition colour, block 3 the deletion colour and block 4 the neutral fill.
    auto [green, red] = change_blocks(commit.additions, commit.deletions);
    auto bar = gui::div().id("pr-commit-bar-" + commit.sha).flex().gap(ui::zpx(1));
    for (std::uint32_t i = 0; i < 5; ++i)
      bar.child(gui::div().size(ui::zpx(6)).rounded(ui::zpx(1)).bg(i < green ? c.addition : i < green + red ? c.deletion : c.subtle_fill));
    // The file count sits at the right of a box of fixed width, so the coloured bars of the cards
    // stand in one line whatever the number of digits.
    counts = gui::div()
                    .flex_none()
                    .pr(gui::rems(0.75f))
                    .flex()
                    .items_center()
                    .gap(ui::zpx(6))
                    .child(gui::div().text_color(c.addition).child("+" + std::to_string(commit.additions)))
                    .child(gui::div().text_color(c.deletion).child("\u2212" + std::to_string(commit.deletions)))
                    .child(std::move(bar))
                    .child(gui::div().w(ui::zpx(56)).flex().justify_end().child(files_text(commit.files)));
  }
  auto chip = gui::div()
                  .id("pr-commit-sha-" + commit.sha)
                  .flex_none()
                  .w(ui::zpx(68))
                  .h(ui::zpx(20))
                  .flex()
                  .items_center()
                  .justify_center()
                  .rounded(ui::zpx(3))
                  .bg(c.subtle_fill)
                  .font_family(parts::mono())
                  .text_size(ui::zpx(11))
                  .text_color(c.body)
                  .cursor_pointer()
                  .tooltip_text("Copy the full sha");
  // The page remembers a single copied sha, so copying another one moves the tick. While nothing
  // is copied the optional is empty and equals no sha.
  if (page.copied_sha == commit.sha) chip.child(ui::icon("check", c.addition, ui::zoom() * 12));
  else chip.child(short_sha(commit.sha));
  chip.on_click([weak, sha = commit.sha](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    // Keeps the card's own click handler from choosing the commit when only its sha was to be
    // copied.
    w.stop_propagation();
    weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.copy_sha(sha, ctx); });
  });
  // The row is reversed, so the child added first stands furthest right: the chip at the end, the
  // counts to its left. Whatever does not fit wraps onto a second line, and since the 22 px box
  // with its 2 px of top padding has room for one line of 20 px, that second line is clipped.
  // Swapping these two calls would make the chip go before the counts.
  right.child(std::move(chip));
  if (counts) right.child(std::move(*counts));
  auto card = gui::div()
                  .id("pr-commit-" + commit.sha)
                  .rounded(ui::zpx(8))
                  .px_(gui::rems(0.75f))
                  .cursor_pointer()
                  .hover([h = c.hover](gui::StyleRefinement& s) { s.background = h; })
                  .w_full()
                  .child(gui::div()
                             .w_full()
                             .flex()
                             .items_start()
                             .gap(gui::rems(0.75f))
                             .py(ui::zpx(12))
                             .child(gui::div().mt(ui::zpx(1)).child(parts::avatar_stack(page.pictures, authors, 3)))
                             .child(std::move(middle))
                             .child(std::move(right)));
  // A commit without file changes is only dimmed; it can still be clicked and chosen like the
  // others.
  if (commit.files == 0) card.opacity(0.6f);
  // Gets the clicks on the card outside the message toggle and the sha chip, since those two end
  // theirs themselves.
  card.on_click([weak, sha = commit.sha](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.select_commit(sha, ctx); });
  });
  return card;
}

// Takes the states in order: failed, still loading, loaded but empty, and then the list. Each
// check relies on those above it, so "No commits." is said only once the empty list has really
// arrived.
gui::AnyElement commits_tab(PullRequestPage& page, Ctx& cx, std::int64_t now) {
  const Colors c = colors();
  if (page.commits.failed()) return parts::message(page.commits.error);
  if (!page.commits.loaded()) {
    auto rows = std::vector<gui::AnyElement>();
    for (std::size_t i = 0; i < 8; ++i) {
      // The seed varies the title widths without flicker, as it depends on the row number alone. A
      // seed of 0 gives 30 % of the row, 48 gives 50 % and 96 gives 70 %.
      float s = static_cast<float>(seed_value(i));
      rows.push_back(gui::div()
                         .flex()
                         .items_center()
                         .gap(gui::rems(0.75f))
                         .p(gui::rems(0.75f))
                         .child(round_placeholder(20, c.subtle_fill))
                         .child(ui::placeholder_line(gui::relative(0.3f + 0.4f * s / 96.f), ui::zoom() * 13, c.subtle_fill))
                         .child(gui::div().flex_1())
                         .child(ui::placeholder_block(68, 20)));
    }
    // Repeats the column width, the padding and the gaps of the loaded tab, with one summary line
    // and one day group, so that the real list takes its place without a jump.
    return gui::div()
        .id("pr-commits-skeleton")
        .flex_1()
        .min_h(gui::px(0))
        .overflow_hidden()
        .child(gui::div()
                   .w_full()
                   .max_w(ui::zpx(860))
                   .mx_auto()
                   .p(gui::rems(1.5f))
                   .flex()
                   .flex_col()
                   .gap(gui::rems(1.5f))
                   .child(gui::div()
                              .flex()
                              .items_center()
                              .gap(gui::rems(0.75f))
                              .child(round_placeholder(20, c.subtle_fill))
                              .child(ui::placeholder_line(ui::zoom() * 13, ui::zoom() * 240, c.subtle_fill)))
                   .child(gui::div()
                              .flex()
                              .flex_col()
                              .gap(gui::rems(0.5f))
                              .child(gui::div().px_(gui::rems(0.25f)).child(ui::placeholder_line(ui::zoom() * 12, ui::zoom() * 96, c.subtle_fill)))
                              .child(ui::divided_panel(std::move(rows)))));
  }
  const auto& list = page.commits.value;
  if (list.empty()) return parts::message("No commits.");
  auto people = distinct_authors(list);
  // These are sums over the commits and not the size of the final diff: a line added in one commit
  // and removed in a later one counts in both totals. They are kept in 64 bits so that long
  // histories have room.
  std::uint64_t adds = 0, dels = 0;
  for (const auto& commit : list) adds += commit.additions, dels += commit.deletions;
  // Adds an "s" for every number but one, so 0 gives "0 commits" and 1 gives "1 commit". It suits
  // only words that form their plural that way.
  auto plural = [](std::size_t n, std::string_view one) { return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s"); };
  auto col = gui::div().w_full().max_w(ui::zpx(860)).mx_auto().p(gui::rems(1.5f)).flex().flex_col().gap(gui::rems(1.5f));
  col.child(gui::div()
                .id("pr-commits-summary")
                .flex()
                .items_center()
                .gap(gui::rems(0.75f))
                .text_size(ui::zpx(13))
                .text_color(c.strong)
                .child(parts::avatar_stack(page.pictures, people, 5))
                .child(gui::div().min_w_0().child(plural(list.size(), "commit") + " · " + plural(people.size(), "author")))
                .child(gui::div().id("pr-commits-additions").flex_none().whitespace_nowrap().text_color(c.addition).child("+" + std::to_string(adds)))
                .child(gui::div().id("pr-commits-deletions").flex_none().whitespace_nowrap().text_color(c.deletion).child("\u2212" + std::to_string(dels))));
  // The groups hold positions in `list` and not commits, so they are valid only for the very list
  // they were made from. The number beside each label counts the commits of that day alone.
  for (const DayGroup& g : day_groups(list, now)) {
    std::vector<gui::AnyElement> rows;
    for (std::size_t i : g.commits) rows.push_back(commit_card(page, cx, list[i], now));
    col.child(gui::div()
                  .flex()
                  .flex_col()
                  .gap(gui::rems(0.5f))
                  .child(gui::div()
                             .flex()
                             .items_baseline()
                             .gap(gui::rems(0.5f))
                             .px_(gui::rems(0.25f))
                             .text_size(ui::zpx(12))
                             .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(c.body).child(g.label))
                             .child(gui::div().text_color(c.faint).child(std::to_string(g.commits.size()))))
                  .child(ui::divided_panel(std::move(rows))));
  }
  return gui::div().id("pr-commits").flex_1().min_h(gui::px(0)).overflow_y_scroll().child(std::move(col));
}

}  // namespace

// Builds the page afresh on each render: the page bar, then the header, the tab strip and the open
// tab, with the menu layer on top. What was loaded is only read here, and clicks and keys go
// through the page's own methods. Parts not loaded yet are drawn as placeholders, while a failed
// record replaces everything under the bar with its error.
gui::AnyElement PullRequestPage::render(gui::Window& window, Ctx& cx) {
  const Colors c = colors();
  // One reading of the clock serves the header, the conversation and the commits, so all ages in a
  // frame agree.
  const std::int64_t now = pull_tree::wall_now_ms();
  const Words w = words(*this);
  auto weak = cx.weak_entity();
  // A link to another page: a click asks the application to open it here (nothing once the page
  // is gone); its saved form lets a middle click, a Ctrl-click or its menu open it in a new tab.
  auto link = [weak](gui::SharedString label, state::PageLocation target) {
    // Made before `target` is moved into the click handler below, after which it could no longer
    // be read.
    std::optional<state::SavedPage> saved = state::SavedPage::from_page(target);
    return ui::Crumb::with_action(std::move(label), [weak, target = std::move(target)](gui::Window&, gui::App& app) {
      weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.open_page(target, ctx); });
    }, std::move(saved));
  };
  std::vector<ui::Crumb> crumbs;
  crumbs.push_back(link("Home", state::page::Home{}));
  crumbs.push_back(link(gui::SharedString(std::string(w.plural)), state::page::List{state::SidebarSection::Pulls}));
  // Uses the number the page was opened with and not the one in the record, so this crumb is right
  // before anything has loaded, and after a failed load too.
  crumbs.push_back(ui::Crumb::plain(gui::SharedString(std::string(w.prefix) + std::to_string(number))));
  // Stays empty until the record is loaded, since both buttons need something from it: the
  // checkout and the forge's address.
  gui::AnyElement actions;
  if (view.loaded()) {
    auto row = gui::div().flex().items_center().gap(gui::rems(0.25f));
    // Shown only when the record names a checkout; the button then leads to that space.
    if (const auto& co = view.value.checkout) {
      const state::PageLocation target = state::page::Space{co->space_id};
      auto open = ui::tab_stop(ui::rect_button_giving_way("pr-open-checkout", "branch", "Open " + co->name, ui::ButtonStyle::Ghost));
      auto action = std::make_shared<const std::function<void(gui::Window&, gui::App&)>>([weak, target](gui::Window&, gui::App& app) {
        weak.update(app, [&](PullRequestPage& p, Ctx& ctx) { p.open_page(target, ctx); });
      });
      // Given both the action and the saved form of the page, as the crumbs are, so this button
      // can be used as a link as well.
      row.child(page_link::host(cx.app(), "pr-open-checkout", std::move(open), state::SavedPage::from_page(target),
                                gui::SharedString("Open " + co->name), std::move(action)));
    }
    auto forge = ui::rect_button_giving_way("pr-open-forge", "open",
                                 view.value.forge == api::Forge::GitLab ? "Open on GitLab" : "Open on GitHub",
                                 ui::ButtonStyle::Ghost);
    // The address comes from the hub: only a web one goes to the browser, never a file or another
    // scheme that something on this machine would open.
    forge.on_click([url = view.value.url](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      // The comparison is case-sensitive, and a click on an address that fails it does nothing at
      // all, without a message.
      if (url.starts_with("https://") || url.starts_with("http://")) app.platform().open_url(url);
    });
    row.child(ui::tab_stop(std::move(forge)));
    actions = std::move(row);
  }
  auto root = gui::div()
                  .id("pull-request-page")
                  .key_context("PullRequestPage")
                  .track_focus(focus_handle)
                  .size_full()
                  .min_h(gui::px(0))
                  .relative_()
                  .flex()
                  .flex_col()
                  .bg(c.panel)
                  .text_color(c.text)
                  .font_family(parts::sans())
                  .child(ui::page_header(cx.app(), std::move(crumbs), {}, std::move(actions)));
  // Before the pressed element's own listeners: a field pressed takes the focus back at once,
  // while a press anywhere else on the page takes it out of a field, so the page's keys act.
  root.capture_mouse_down(gui::MouseButton::Left, gui::listener(weak, [](PullRequestPage& p, const gui::MouseDownEvent&, gui::Window& win, Ctx&) {
    // Focus is moved only when the page does not hold it already, so ordinary clicks on the page
    // change nothing.
    if (!p.focus_handle.is_focused(win)) win.focus(p.focus_handle);
  }));
  // The key bindings apply only where the focus lies within the "PullRequestPage" context set on
  // this root, so that name has to stay the same as in kKeyContext. The handlers only pick a
  // direction, 1 for next and -1 for previous; the stepping itself is up to the page's methods.
  root.on_action<NextFile>(gui::listener(weak, [](PullRequestPage& p, const NextFile&, gui::Window&, Ctx& ctx) { p.step_file(1, ctx); }));
  root.on_action<PreviousFile>(gui::listener(weak, [](PullRequestPage& p, const PreviousFile&, gui::Window&, Ctx& ctx) { p.step_file(-1, ctx); }));
  root.on_action<NextThread>(gui::listener(weak, [](PullRequestPage& p, const NextThread&, gui::Window&, Ctx& ctx) { p.step_thread(1, ctx); }));
  root.on_action<PreviousThread>(gui::listener(weak, [](PullRequestPage& p, const PreviousThread&, gui::Window&, Ctx& ctx) { p.step_thread(-1, ctx); }));
  root.on_action<ToggleViewed>(gui::listener(weak, [](PullRequestPage& p, const ToggleViewed&, gui::Window&, Ctx& ctx) { p.toggle_viewed_of_selected(ctx); }));
  root.on_action<LeaveChecks>(gui::listener(weak, [](PullRequestPage& p, const LeaveChecks&, gui::Window&, Ctx& ctx) {
    // When there were no checks to leave, the action is passed on, so Escape can still serve
    // whatever lies around the page.
    if (!p.leave_checks(ctx)) ctx.app().propagate();
  }));

  // Leaves early with only the bar and the error: no header, tabs or menu layer. The focus and key
  // handlers are already on the root, so they stay in place.
  if (view.failed()) {
    root.child(parts::message(view.error));
    return root;
  }
  auto body = gui::div().flex_1().min_h(gui::px(0)).flex().flex_col();
  body.child(view.loaded() ? header(*this, w, now) : header_skeleton());
  // Drawn while the record is still loading too, so the reader can already move between the tabs.
  body.child(tab_strip(*this, cx));
  switch (tab) {
    case Tab::Conversation:
      body.child(view.loaded() ? conversation(window, *this, cx, now) : conversation_skeleton());
      break;
    case Tab::Files:
      // Called whatever the state of the record, as this tab deals with its own loading and not
      // only with that of the view.
      body.child(render_files_tab(window, cx));
      break;
    case Tab::Commits:
      body.child(commits_tab(*this, cx, now));
      break;
    case Tab::Checks:
      // The checks view is supplied from outside and may be missing; the placeholder then stands
      // in its place.
      if (checks) {
        // The page's keys stay out of a field, so Escape in one (the log search) would go nowhere:
        // it hands the keys back to the page instead, and the next Escape leaves the tab.
        auto pane = gui::div().id("pr-checks").flex_1().min_h(gui::px(0)).flex().flex_col();
        pane.on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
          // Only a bare Escape counts; with Ctrl, Shift or another modifier held the key goes on
          // untouched.
          if (e.keystroke.key != "escape" || e.keystroke.modifiers.any()) return;
          weak.update(app, [&](PullRequestPage& p, Ctx&) {
            // With the focus already on the page there is nothing to hand back, so the event goes
            // on and the page's own binding can leave the tab.
            if (p.focus_handle.is_focused(win)) return;
            win.focus(p.focus_handle);
            // The press has done its work by moving the focus, so nothing further out may act on
            // it as well.
            win.stop_propagation();
          });
        });
        // Adds a copy of the view's handle and leaves the original with the page, so the next
        // render shows the same pane again.
        body.child(std::move(pane).child(*checks));
      }
      else body.child(conversation_skeleton());
      break;
  }
  root.child(std::move(body));
  // Added last so that an open menu is drawn over the page's content. The id ties this layer to
  // one menu and has to match the one that menu is opened under.
  root.child(kit::open_menu_layer(cx.app(), gui::SharedString("pr-view-options-menu")));
  return root;
}

}  // namespace pull_request
