/*
 * Loads a workspace's pipeline in a loop and draws it as stage columns with pickable issue cards.
 * Each answer goes to store_view or load_failed, which change the page's fields and notify; render
 * then draws from those fields and the current app mode. Clicks return through a weak handle: a
 * pick edits the picked set, the integrate button opens a prompt, and a finished prompt clears the
 * picks and starts the loop anew. The card and column builders only read the page, through a
 * Drawing. Pages have to come from make, because the constructor alone starts no load.
 */
#include "views/checks/pipeline.h"

#include <chrono>

#include "kit/scrollbar.h"
#include "state/changes.h"
#include "state/checks/pipeline.h"
#include "state/checks/pull_checks.h"
#include "state/shell_prefs.h"
#include "views/dialogs/dialogs.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"
#include "views/ui/page_link.h"
#include "views/ui/placeholders.h"

namespace views {

using gui::px;
using ui::zpx;
using Self = gui::WeakEntity<PipelinePage>;
using api::PipelineStage;

namespace {

// Longest wait between two loads when no watched change arrives.
constexpr auto kPeriod = std::chrono::seconds(30);

// Asked anew on each call and never stored, so a render or a prompt follows the mode in force at
// that moment.
bool studio() { return state::app_mode::current() == api::AppMode::Studio; }

// Takes its arguments by value, because the coroutine goes on long after the caller's copies are
// gone. The page is held weakly, so the loop does not keep it alive; a false answer from update
// means the page is gone and ends the loop.
gui::Task<void> load_loop(Self self, gui::AsyncApp cx, api::ApiClient client, std::string workspace) {
  // The version base of a first batch, read once per task.
  auto updates = cx.background_spawn([client] { return client.get_updates(); });
  // Awaited before the first pipeline load, so that load starts only once the update status has
  // answered or failed.
  api::Result<api::UpdateStatus> status = co_await std::move(updates);
  std::optional<std::string> version;
  if (status && !status->current.empty()) version = status->current;
  // Assigned even when no version was found, so a restarted loop can also set an earlier value
  // back to none. A failed call and an empty version both end up as none, which keeps the field
  // free of empty strings.
  if (!self.update(cx, [&](PipelinePage& me, gui::Context<PipelinePage>&) { me.update_version = version; })) co_return;
  for (;;) {
    auto load = cx.background_spawn([client, workspace] { return client.get_pipeline(workspace); });
    api::Result<api::PipelineView> answer = co_await std::move(load);
    // A failed load keeps what is shown; the next change or period tries again.
    if (answer) {
      if (!self.update(cx, [&](PipelinePage& me, gui::Context<PipelinePage>& c) { me.store_view(std::move(*answer), c); })) co_return;
    } else if (!self.update(cx, [&](PipelinePage& me, gui::Context<PipelinePage>& c) { me.load_failed(answer.error(), c); })) {
      // The update sits in the condition so that a failed load notices a closed page too;
      // otherwise the loop would run on without a page for as long as loads fail.
      co_return;
    }
    // Reached after failures as well as successes, so a hub that does not answer is asked again on
    // the next change or period and not in a tight loop.
    auto wait = changes::wait_for_topics(cx, {changes::ChangeTopic::Issues, changes::ChangeTopic::Conversations}, kPeriod);
    co_await std::move(wait);
  }
}

}  // namespace

// Works in two steps because the loop needs a weak handle to the page, which exists only once the
// entity does. The constructor closure moves its arguments out, so it can serve a single call.
gui::Entity<PipelinePage> PipelinePage::make(gui::App& cx, api::ApiClient client, std::optional<std::string> workspace) {
  auto page = cx.new_entity<PipelinePage>([&](gui::Context<PipelinePage>&) { return PipelinePage(std::move(client), std::move(workspace)); });
  page.update(cx, [](PipelinePage& me, gui::Context<PipelinePage>& c) { me.start_loading(c); });
  return page;
}

// Each call puts a new loop in load_task_ in place of the one before. after_integrate relies on
// this: a new loop loads at once, while the old one might still be waiting out its period.
void PipelinePage::start_loading(gui::Context<PipelinePage>& cx) {
  if (!workspace) return;  // a page without a workspace never loads
  // Copies the client and the workspace id into the closure, so the task reads nothing from the
  // page except through the weak handle.
  load_task_ = cx.spawn([client = client, workspace = *workspace](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto loop = load_loop(self, acx, client, workspace);
    co_await std::move(loop);
  });
}

void PipelinePage::set_conversations(Conversations next, gui::Context<PipelinePage>& cx) {
  // Map equality ignores the order of entries, so a caller may pass the full map as often as it
  // likes and cause a redraw only when a title, an activity or an id differs.
  if (next == conversations) return;
  conversations = std::move(next);
  ++redraws;
  cx.notify();
}

void PipelinePage::toggle_pick(const std::string& issue, gui::Context<PipelinePage>& cx) {
  // erase returns how many entries it removed: 1 means the issue was picked and now is not, 0
  // means it was not picked and gets inserted. The key is the issue's id, the same one that
  // item_card looks up.
  if (!picked.erase(issue)) picked.insert(issue);
  cx.notify();
}

void PipelinePage::store_view(api::PipelineView next, gui::Context<PipelinePage>& cx) {
  // Has to come before the view is moved from, and before the early return below, so that the
  // picks are checked against every answer.
  picked = pipeline::prune_picks(picked, next);
  // load_failed sets the error only while there is no view, and a view is never taken away again,
  // so this branch runs only for the first view after a failure.
  if (load_error) {
    load_error.reset();
    cx.notify();
  }
  // An unchanged answer stops here, so idle periodic loads cause no redraw. The first answer is
  // stored even when it has no items, because an empty optional never counts as equal.
  if (view && *view == next) return;
  view = std::move(next);
  ++redraws;
  cx.notify();
}

void PipelinePage::load_failed(const api::Failure& failure, gui::Context<PipelinePage>& cx) {
  // Once a view is there, a failed reload leaves it on screen and records no error, so load_error
  // and view are never both set.
  if (view) return;
  // The title is fixed into the text when the load fails; a later change of app mode does not
  // reword it until the next failure.
  load_error = api::failure_text(std::string(pipeline::page_title(studio())) + " could not load", failure);
  cx.notify();
}

void PipelinePage::after_integrate(gui::Context<PipelinePage>& cx) {
  // Cleared now and not left to prune_picks, which would run only when the next view arrives;
  // until then the button would go on offering the issues just sent.
  picked.clear();
  start_loading(cx);
  cx.notify();
}

void PipelinePage::open_integrate_prompt(gui::Window& window, gui::Context<PipelinePage>& cx) {
  if (!workspace || !view) return;
  // A snapshot: the prompt sends exactly these ids, even if picks or the view change while it is
  // open. The button's count comes from the same function, so both start from the same rule.
  std::vector<std::string> ids = pipeline::picked_ready(picked, &*view);
  if (ids.empty()) return;
  const auto wording = pipeline::page_wording(view->items, studio());
  // The first batch in the view wins; the update check's version serves only while there are no
  // batches. With batches 0.4.0 and 0.3.0 in that order the base is 0.4.0. With no batches and no
  // known version, next_version receives none.
  std::optional<std::string> base = view->batches.empty() ? update_version : std::optional<std::string>(view->batches.front().version);
  // One id gives "Integrate 1 issue", three give "Integrate 3 issues"; zero was ruled out above.
  std::string title = "Integrate " + std::to_string(ids.size()) + (ids.size() == 1 ? " issue" : " issues");
  std::string description = "An integrator agent merges their " + std::string(wording.noun_plural) +
                            " on integrate/<version>, runs the checks once, deploys on this PC and opens the batch's " +
                            std::string(wording.noun) + " for you to merge.";
  Self weak = cx.weak_entity();
  // The submit closure owns copies of the client, the workspace and the ids, so the post does not
  // depend on the page. Only the done callback goes back to the page, and it does so through the
  // weak handle.
  dialogs::open_prompt(dialogs::PromptOptions::make(gui::SharedString(title),
                                                    [client = client, ws = *workspace, ids](std::string version) -> api::Result<void> {
                                                      return client.post_pipeline_batches(ws, ids, version);
                                                    })
                           .with_hint(gui::SharedString(description))
                           .with_placeholder("0.1.2")
                           .with_value(gui::SharedString(pipeline::next_version(base)))
                           .with_confirm_label("Integrate")
                           .with_done([weak](gui::Window&, gui::App& app) {
                             weak.update(app, [](PipelinePage& me, gui::Context<PipelinePage>& c) { me.after_integrate(c); });
                           }),
                       window, cx.app());
}

namespace {

// What the builders need for one render. It holds references to the page and the app, so it must
// not outlive that render; click handlers run later and therefore capture the weak handle or
// copies, never the Drawing.
struct Drawing {
  const PipelinePage& page;
  Self weak;
  gui::App& app;
  review_wording::ReviewWording wording;
  bool studio = false;
};

// Builds one issue's card: the pick box if allowed, then the issue, its request and branch, its
// agent and what it waits for. Parts without data are left out, so cards differ in height.
gui::AnyElement item_card(const Drawing& d, const api::PipelineItem& item, bool pickable) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const bool picked = d.page.picked.contains(item.issue.id);
  auto card = gui::div().id(gui::SharedString("pipeline-card-" + item.issue.id)).flex().flex_row().p(zpx(8)).gap(zpx(8)).rounded(zpx(6))
                  .border_1().border_color(picked ? p.accent : p.line).bg(p.app);
  if (pickable) {
    auto box = gui::div().id(gui::SharedString("pipeline-pick-" + item.issue.id)).w(zpx(14)).h(zpx(14)).flex_none().mt(zpx(2)).flex()
                   .items_center().justify_center().rounded(zpx(3)).border_1().cursor_pointer();
    if (picked) box.border_color(p.accent).bg(p.accent).child(ui::icon("check", p.on_accent, 10 * z));
    else box.border_color(p.line);
    // The handler copies the id, since the item belongs to a view that the next load may replace
    // before the click.
    box.on_click(gui::listener(d.weak, [id = item.issue.id](PipelinePage& me, const gui::ClickEvent&, gui::Window&,
                                                            gui::Context<PipelinePage>& c) { me.toggle_pick(id, c); }));
    card.child(std::move(box));
  }
  auto content = gui::div().flex_1().min_w_0().flex().flex_col().gap(zpx(4));
  auto issue_row = gui::div().id(gui::SharedString("pipeline-issue-" + item.issue.id)).flex().flex_row().min_w_0().gap(zpx(6)).cursor_pointer()
                       .child(gui::div().flex_none().text_color(p.fg_subtle).child(gui::SharedString(item.issue.identifier)))
                       .child(gui::div().min_w_0().truncate().text_color(p.fg).child(gui::SharedString(item.issue.title)));
  // The issue page loads by id; the identifier is only what people read, so it stands in only
  // when the hub gave no id.
  const std::string& target = item.issue.id.empty() ? item.issue.identifier : item.issue.id;
  issue_row.on_click(gui::listener(d.weak, [target](PipelinePage&, const gui::ClickEvent&, gui::Window&, gui::Context<PipelinePage>& c) {
    // The page does not navigate itself; it emits the request and leaves the rest to whoever
    // subscribed.
    c.emit(app::PageRequest(app::page_request::Open{state::page::Issue{target}}));
  }));
  content.child(menu::with_context_menu(d.app, gui::SharedString("pipeline-issue-" + item.issue.id), std::move(issue_row),
                                        state::SavedPage(state::saved::Issue{item.issue.id}), gui::SharedString(item.issue.identifier)));
  auto meta = gui::div().id(gui::SharedString("pipeline-meta-" + item.issue.id)).flex().flex_row().flex_wrap().items_center()
                  .gap_x(zpx(8)).text_size(zpx(12)).text_color(p.fg_subtle);
  if (item.pull_request) {
    const auto& pr = *item.pull_request;
    meta.child(gui::div().id(gui::SharedString("pipeline-request-" + item.issue.id)).cursor_pointer()
                   .on_click([url = pr.url](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                     // Ends the click at this link, so that no element around it acts on the same
                     // click.
                     w.stop_propagation();
                     // The address comes with the pull request's data, so it is checked first; a
                     // click on one that fails the check opens nothing.
                     if (pull_checks::opens_in_browser(url)) app.platform().open_url(url);
                   })
                   .child(gui::SharedString(pipeline::item_request_label(pr))));
    // Passing and failing get their own colours; every other state keeps the subtle default, so an
    // undecided check looks like neither.
    gui::Hsla colour = p.fg_subtle;
    if (pr.checks == api::ChecksState::Passing) colour = p.done;
    else if (pr.checks == api::ChecksState::Failing) colour = p.danger;
    meta.child(gui::div().text_color(colour).child(gui::SharedString(std::string(pr.checks_label()))));
  }
  if (item.branch && !d.studio)
    meta.child(gui::div().min_w_0().truncate().font_family("monospace").child(gui::SharedString(*item.branch)));
  content.child(std::move(meta));
  // The agent line needs both an id on the item and an entry in the page's conversations. Until
  // set_conversations delivers that entry the card goes without the line, and the redraw that
  // follows adds it.
  if (item.conversation_id)
    if (auto it = d.page.conversations.find(*item.conversation_id); it != d.page.conversations.end()) {
      std::string title = it->second.title.empty() ? "Agent" : it->second.title;
      content.child(gui::div().id(gui::SharedString("pipeline-agent-" + item.issue.id)).min_w_0().truncate().text_size(zpx(12))
                        .text_color(p.fg_subtle).cursor_pointer()
                        .on_click(gui::listener(d.weak, [id = *item.conversation_id](PipelinePage&, const gui::ClickEvent&, gui::Window&,
                                                                                     gui::Context<PipelinePage>& c) {
                          c.emit(app::PageRequest(app::page_request::OpenConversation{id}));
                        }))
                        .child(gui::SharedString(title + " · " + std::string(pipeline::activity_word(it->second.activity)))));
    }
  if (item.waiting)
    content.child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString("Waiting: " + *item.waiting)));
  card.child(std::move(content));
  return card;
}

// Builds a batch's card from the batch, the wording and the conversations. Like item_card it hides
// the branch in Studio mode, and it names the integrator only when its conversation is known.
gui::AnyElement batch_card(const Drawing& d, const api::IntegrationBatch& batch) {
  const auto& p = ui::pal();
  auto card = gui::div().id(gui::SharedString("pipeline-batch-" + batch.id)).flex().flex_col().p(zpx(8)).gap(zpx(4)).rounded(zpx(6))
                  .border_1().border_color(p.line).bg(p.app);
  card.child(gui::div().flex().flex_row().items_center().justify_between().gap(zpx(8))
                 .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(batch.version)))
                 .child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(std::string(pipeline::batch_state_word(batch.state))))));
  auto meta = gui::div().flex().flex_row().flex_wrap().gap_x(zpx(8)).text_size(zpx(12)).text_color(p.fg_subtle);
  if (!d.studio) meta.child(gui::div().font_family("monospace").child(gui::SharedString(batch.branch)));
  meta.child(gui::div().child(gui::SharedString(pipeline::batch_numbers_label(batch, d.wording.number_prefix))));
  if (batch.batch_pr)
    meta.child(gui::div().text_color(p.fg).child(gui::SharedString(pipeline::batch_pr_label(*batch.batch_pr, d.wording.number_prefix))));
  card.child(std::move(meta));
  auto targets = pipeline::batch_pull_request_targets(batch.space_id, batch.pr_numbers);
  // Counts the targets the helper returned, not the batch's raw numbers. With none or one there is
  // nothing to open together, so the row is left out.
  if (targets.size() >= 2)
    card.child(gui::div().id(gui::SharedString("pipeline-batch-open-" + batch.id)).w_full().text_size(zpx(12)).text_color(p.fg_muted)
                   .cursor_pointer()
                   .on_click([targets](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                     for (const auto& t : targets) page_link::open(state::SavedPage(state::saved::PullRequest{t.space, t.number}), w, app);
                   })
                   .child("Open together"));
  // Same rule as on the issue cards: an id without a known conversation draws nothing, and an
  // empty title reads "Agent".
  if (batch.agent_conversation_id)
    if (auto it = d.page.conversations.find(*batch.agent_conversation_id); it != d.page.conversations.end()) {
      std::string title = it->second.title.empty() ? "Agent" : it->second.title;
      card.child(gui::div().id(gui::SharedString("pipeline-integrator-" + batch.id)).text_size(zpx(12)).text_color(p.fg_subtle).cursor_pointer()
                     .on_click(gui::listener(d.weak, [id = *batch.agent_conversation_id](PipelinePage&, const gui::ClickEvent&, gui::Window&,
                                                                                         gui::Context<PipelinePage>& c) {
                       c.emit(app::PageRequest(app::page_request::OpenConversation{id}));
                     }))
                     .child(gui::SharedString("Integrator: " + title + " · " + std::string(pipeline::activity_word(it->second.activity)))));
    }
  return card;
}

gui::AnyElement column(const Drawing& d, const api::PipelineView& view, PipelineStage stage) {
  const auto& p = ui::pal();
  const std::string title(api::stage_label(stage));
  // The content holds indexes into this view's batches and items, not copies, so it is valid only
  // together with the same unchanged view.
  pipeline::ColumnContent content = pipeline::column(view, stage, d.wording);
  // A zero basis with equal growth gives the columns equal widths. The minimum width makes a
  // narrow window scroll the row sideways rather than squeeze the cards, and the zero minimum
  // height lets the inner list scroll instead of stretching the column.
  auto col = gui::div().id(gui::SharedString("pipeline-column-" + title)).flex_1().flex_basis(px(0)).min_w(zpx(220)).min_h(px(0))
                 .flex().flex_col().rounded(zpx(8)).border_1().border_color(p.line).bg(p.panel);
  // The count covers issues only: a column with two batches and three issues shows 3. This heading
  // stays outside the scrolling box, so it remains visible while the cards move.
  col.child(gui::div().flex().flex_row().items_center().justify_between().py(zpx(8)).px_(zpx(12)).border_b(px(1)).border_color(p.line)
                .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(title)))
                .child(gui::div().id(gui::SharedString("pipeline-count-" + title)).text_size(zpx(12)).text_color(p.fg_subtle)
                           .child(gui::SharedString(std::to_string(content.items.size())))));
  // Full width: inside the scrolling box the list would otherwise take its cards' own width.
  auto cards = gui::div().w_full().flex().flex_col().p(zpx(8)).gap(zpx(8));
  for (std::size_t b : content.batches) cards.child(batch_card(d, view.batches[b]));
  // Picks matter only for Ready issues, which are what picked_ready keeps, and Studio mode has no
  // integrate button to use them.
  const bool pickable = stage == PipelineStage::Ready && !d.studio;
  for (std::size_t i : content.items) cards.child(item_card(d, view.items[i], pickable));
  if (!content.empty_text.empty())
    cards.child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle).py(zpx(8)).px_(zpx(4)).child(gui::SharedString(content.empty_text)));
  col.child(gui::div().id(gui::SharedString("pipeline-column-scroll-" + title)).flex_1().min_h(px(0)).overflow_y_scroll().child(std::move(cards)));
  return col;
}

}  // namespace

// Chooses between three bodies in a fixed order: no workspace, a failed first load, then the
// columns. Before the first answer neither a view nor an error exists, so the columns are drawn
// from the empty view.
gui::AnyElement PipelinePage::render(gui::Window&, gui::Context<PipelinePage>& cx) {
  const auto& p = ui::pal();
  const bool in_studio = studio();
  // Static, so that the reference below stays valid and a loaded view need not be copied.
  static const api::PipelineView kEmpty;
  const api::PipelineView& shown = view ? *view : kEmpty;
  const std::size_t count = pipeline::picked_ready(picked, view ? &*view : nullptr).size();
  const std::string title(pipeline::page_title(in_studio));
  Self weak = cx.weak_entity();

  gui::AnyElement actions;
  if (!in_studio && workspace) {
    auto button = ui::rect_button("pipeline-integrate", std::nullopt, count > 0 ? "Integrate " + std::to_string(count) : "Integrate",
                                  ui::ButtonStyle::Outlined);
    // With no Ready picks the button is only dimmed. Its click handler stays attached, and
    // open_integrate_prompt returns without a prompt because the id list is empty.
    if (count == 0) button.opacity(0.5f).cursor_default();
    button.on_click(gui::listener(weak, [](PipelinePage& me, const gui::ClickEvent&, gui::Window& w, gui::Context<PipelinePage>& c) {
      me.open_integrate_prompt(w, c);
    }));
    // Only a usable button becomes a tab stop, so the keyboard passes over the dimmed one.
    actions = count > 0 ? ui::tab_stop(std::move(button)) : std::move(button);
  }
  // The titles inherit the window's 14 px text: at the page's root it grows with the zoom.
  auto root = gui::div().id("pipeline-page").size_full().flex().flex_col().bg(p.panel).text_size(zpx(14));
  root.child(ui::page_header(cx.app(), {ui::Crumb::plain(gui::SharedString(title))}, {}, std::move(actions)));
  if (!workspace) {
    std::string line = title + " belongs to one workspace: switch to it to see its " + std::string(pipeline::page_noun(in_studio)) +
                       " move from work to main.";
    // The array only borrows the text, so the line has to be a named string that lives until the
    // return.
    std::string_view lines[] = {line};
    return root.child(ui::empty_state("pipeline", "Pick a workspace", std::span<const std::string_view>(lines), {}).id("pipeline"));
  }
  // Empty columns would say there is nothing on the way, which nobody knows yet.
  if (!view && load_error) {
    std::string_view lines[] = {*load_error};
    return root.child(ui::empty_state("pipeline", "Not loaded", std::span<const std::string_view>(lines), {}).id("pipeline-failed"));
  }
  Drawing d{*this, weak, cx.app(), pipeline::page_wording(shown.items, in_studio), in_studio};
  // The row and the scrollbar below share one scroll handle, kept on the page so that the position
  // survives a redraw.
  auto columns = gui::div().id("pipeline-columns").flex_1().min_h(px(0)).flex().flex_row().p(zpx(8)).gap(zpx(12)).overflow_x_scroll()
                     .track_scroll(columns_scroll);
  for (PipelineStage stage : pipeline::kColumns) columns.child(column(d, shown, stage));
  // The scrollbar is a sibling of the row, not its child, so it stays in place while the columns
  // move sideways.
  return root.child(gui::div().relative_().flex_1().min_h(px(0)).flex().flex_col()
                        .child(std::move(columns))
                        .child(kit::horizontal_scrollbar("pipeline-columns-scrollbar", columns_scroll)));
}

}  // namespace views
