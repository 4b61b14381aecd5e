/*
 * Builds the small elements that the tabs of the pull request page share and hands each back for
 * the caller to place. Nothing is kept between calls: colours are read from the palette each time,
 * and pictures come from the map the caller passes in. A thread card reads the clock once, then
 * makes a row for each comment, which looks up its author's picture and renders the body as
 * markdown. An avatar stack does the same lookup for its people and wraps each avatar in a ring. A
 * picture that is not found goes on as null.
 */
#include "views/pull_request/parts.h"

#include "state/sidebar/pull_tree.h"
#include "state/relative_time.h"
#include "theme/palette.h"
#include "views/markdown/markdown.h"
#include "views/onboarding/widgets.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"

namespace pull_request::parts {

// The role names do not line up with the palette's: `strong` is the palette's muted text, `body`
// its subtle text. Some roles share one entry, `muted` with `faint` and `rename` with `merged`, so
// a change to that palette entry moves both.
Colors colors() {
  const auto& p = theme::palette();
  return Colors{.panel = p.panel,
                .page = p.app,
                .line = p.panel_line,
                .subtle_fill = p.control,
                .strong_fill = p.control_active,
                .hover = p.hover,
                .text = p.fg,
                .strong = p.fg_muted,
                .body = p.fg_subtle,
                .muted = p.fg_faint,
                .faint = p.fg_faint,
                .addition = p.done,
                .deletion = p.danger,
                .modification = p.warning,
                .rename = p.merged,
                .notice = p.accent_bright,
                .accent = p.accent,
                .merged = p.merged,
                .closed = p.closed};
}

gui::AnyElement message(std::string text) {
  const Colors c = colors();
  return gui::div()
      .w_full()
      .flex()
      .justify_center()
      .py(gui::rems(2.5f))
      .px_(gui::rems(1))
      .text_size(ui::zpx(13))
      .text_color(c.body)
      .child(std::move(text));
}

gui::AnyElement mono_label(std::string text) {
  return gui::div()
      .min_w_0()
      .truncate()
      .font_family(mono())
      .text_size(ui::zpx(11))
      .text_color(colors().strong)
      .child(std::move(text));
}

// Null stands for no address and for an address not in the map, as well as for a null picture
// stored there. Callers cannot tell these apart and pass the result straight on to the avatar.
Picture picture_in(const Pictures& pictures, const std::optional<std::string>& url) {
  if (!url) return nullptr;
  auto it = pictures.find(*url);
  return it == pictures.end() ? nullptr : it->second;
}

// The ring and the ground both take the panel colour, so where two avatars of a stack overlap the
// ring looks like a gap between them.
gui::AnyElement ringed_avatar(std::string_view name, Picture picture) {
  const Colors c = colors();
  return gui::div()
      .flex_none()
      .size(ui::zpx(20))
      .flex()
      .items_center()
      .justify_center()
      .rounded(gui::px(9999))
      .border(ui::zpx(2))
      .border_color(c.panel)
      .bg(c.panel)
      .child(ui::avatar(name, std::move(picture)));
}

gui::AnyElement avatar_stack(const Pictures& pictures, const std::vector<const api::CommitPerson*>& people, std::size_t max) {
  const std::size_t shown = std::min(max, people.size());
  // Each avatar but the last adds its 14 px step and the last its full 20 px: three take 2 * 14 +
  // 20 = 48 px. Zero is handled apart because `shown - 1` is unsigned and would wrap to a huge
  // width.
  auto stack = gui::div().relative_().flex_none().h(ui::zpx(20)).w(ui::zpx(shown == 0 ? 0.f : (shown - 1) * 14.f + 20.f));
  // The first author is drawn last, on top.
  for (std::size_t i = shown; i-- > 0;) {
    // The loop test lowers `i` before the body runs, so three avatars are visited as 2, 1, 0 and
    // the unsigned index stays in range. The pointers are followed without a check, so none may be
    // null.
    const api::CommitPerson& person = *people[i];
    stack.child(gui::div().absolute().top(gui::px(0)).left(ui::zpx(14.f * i))
                    .child(ringed_avatar(person.login.value_or(person.name), picture_in(pictures, person.avatar_url))));
  }
  auto row = gui::div().flex().flex_none().items_center().gap(gui::rems(0.25f)).child(std::move(stack));
  // The rest is counted against the limit: five people with a `max` of 3 give three avatars and
  // "+2".
  if (people.size() > max)
    row.child(gui::div().text_size(ui::zpx(11)).text_color(colors().muted).child("+" + std::to_string(people.size() - max)));
  return row;
}

gui::AnyElement status_letter(api::FileChangeStatus status) {
  const Colors c = colors();
  std::string_view letter = "M";
  gui::Hsla color = c.modification;
  // Modified is what `letter` and `color` start as, so its case only leaves the switch. Leaving
  // out a default lets a compiler that warns about unhandled enumerators point at a status added
  // later.
  switch (status) {
    case api::FileChangeStatus::Added: letter = "A", color = c.addition; break;
    case api::FileChangeStatus::Deleted: letter = "D", color = c.deletion; break;
    case api::FileChangeStatus::Modified: break;
    case api::FileChangeStatus::Renamed: letter = "R", color = c.rename; break;
    case api::FileChangeStatus::Copied: letter = "C", color = c.rename; break;
  }
  return gui::div()
      .flex_none()
      .w(ui::zpx(12))
      .flex()
      .justify_center()
      .font_family(mono())
      .text_size(ui::zpx(10))
      .text_color(color)
      .child(std::string(letter));
}


// The letters here are only text. The keys themselves are bound in bind_keys, so a changed binding
// has to be changed here as well.
gui::AnyElement key_hints(bool commit_selected) {
  const Colors c = colors();
  auto row = gui::div()
                 .id("pr-key-hints")
                 .flex_none()
                 .flex()
                 .items_center()
                 .gap(gui::rems(0.25f))
                 .py(gui::rems(0.5f))
                 .px_(gui::rems(0.75f))
                 .border_t(gui::px(1))
                 .border_color(c.line)
                 .text_size(ui::zpx(11))
                 .text_color(c.muted)
                 .whitespace_nowrap()
                 .overflow_hidden();
  row.child(onboarding::kbd("j", false)).child(onboarding::kbd("k", false)).child("files ·");
  row.child(onboarding::kbd("n", false)).child(onboarding::kbd("p", false)).child("threads");
  if (!commit_selected) row.child("·").child(onboarding::kbd("v", false)).child("viewed");
  return row;
}

gui::AnyElement comment_row(gui::Window& window, gui::App& cx, const Pictures& pictures, const api::ThreadComment& comment,
                            std::size_t index, std::int64_t now_ms) {
  const Colors c = colors();
  // A comment may have no author; it still gets a login to show, but no picture. `login` is only a
  // view, which is why it is copied into a string for the element below.
  std::string_view login = api::login_or_ghost(comment.author);
  Picture picture = comment.author ? picture_in(pictures, comment.author->avatar_url) : nullptr;
  auto col = gui::div().flex().flex_col().gap(ui::zpx(6)).py(ui::zpx(10)).px_(gui::rems(0.75f));
  // The first comment has no line above it, since the card's border or the head's bottom line is
  // already there.
  if (index > 0) col.border_t(gui::px(1)).border_color(c.line);
  col.child(gui::div()
                .flex()
                .items_center()
                .gap(gui::rems(0.5f))
                .text_size(ui::zpx(12))
                .child(ui::avatar(login, std::move(picture)))
                .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(c.strong).child(std::string(login)))
                .child(gui::div().text_color(c.faint).child(relative_time::short_age(comment.created_at, now_ms))));
  col.child(gui::div().id("pr-comment-" + comment.id).child(forge_text::render_markdown(window, cx, "pr-comment-md-" + comment.id,
                                                                                         comment.body, false)));
  return col;
}

gui::AnyElement thread_card(gui::Window& window, gui::App& cx, const Pictures& pictures,
                            const api::PullRequestThread& thread, bool selected, bool show_location) {
  const Colors c = colors();
  auto card = gui::div()
                  .id("pr-thread-" + thread.id)
                  .w_full()
                  .flex()
                  .flex_col()
                  .font_family(sans())
                  .border_1()
                  .border_color(selected ? c.accent : c.line)
                  .rounded(ui::zpx(8))
                  .bg(c.panel)
                  .overflow_hidden();
  // An unresolved thread shown without its location gets no head at all, so its first comment
  // starts right under the card's border.
  if (show_location || thread.resolved) {
    auto head = gui::div()
                    .flex()
                    .items_center()
                    .gap(gui::rems(0.5f))
                    .py(ui::zpx(6))
                    .px_(gui::rems(0.75f))
                    .border_b(gui::px(1))
                    .border_color(c.line)
                    .text_size(ui::zpx(12))
                    .text_color(c.body);
    if (show_location) head.child(gui::div().min_w_0().truncate().child(thread_location(thread)));
    // The empty growing item pushes the mark to the right end, also when there is no location
    // before it.
    if (thread.resolved)
      head.child(gui::div().flex_1()).child(gui::div()
                     .flex_none()
                     .flex()
                     .items_center()
                     .gap(gui::rems(0.25f))
                     .text_color(c.addition)
                     .child(ui::icon("check", c.addition, ui::zoom() * 12))
                     .child("Resolved"));
    card.child(std::move(head));
  }
  // Read once for the whole card, so the ages of its comments are all measured from the same
  // moment.
  const std::int64_t now = pull_tree::wall_now_ms();
  for (std::size_t i = 0; i < thread.comments.size(); ++i) card.child(comment_row(window, cx, pictures, thread.comments[i], i, now));
  return card;
}

gui::AnyElement outdated_caption() {
  return gui::div()
      .font_family(sans())
      .text_size(ui::zpx(12))
      .font_weight(gui::FontWeight::Medium)
      .text_color(colors().body)
      .pb(gui::rems(0.5f))
      .child("Outdated threads");
}

}  // namespace pull_request::parts
