/*
 * Builds the hover cards for pull requests and keeps each built card for as long as its popover
 * stays open. A pill is wrapped by pull_request_hover; when the popover asks for content, the
 * number of entries picks the single card or the list card, whose data is looked up at that moment
 * and stored in the view. Rendering then reads those stored fields, so an open card keeps the data
 * it was made with. Clicks on rows leave the cards as dispatched actions, while the small button
 * of a failing check goes to the browser.
 */
#include "views/ui/pr_hover.h"

#include <unordered_map>

#include "kit/popover.h"
#include "state/agent_status.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"

namespace ui {

using gui::px;
using gui::rems;

// Both views point at string literals, so the result may outlive `url`. In studio mode the noun is
// the same for either forge, but the sign still follows the address: a GitLab address gives
// "Update to review" with "!".
CardWording card_wording(std::string_view url, bool studio) {
  bool gitlab = forge::is_gitlab_url(url);
  std::string_view sign = gitlab ? "!" : "#";
  if (studio) return {"Update to review", sign};
  return {gitlab ? "Merge request" : "Pull request", sign};
}

namespace {

// Closed leaves the switch instead of returning inside it, so a status outside the listed values
// also ends at the closed colour.
gui::Hsla model_color(const pr_card::CardModel& m) {
  const auto& p = pal();
  switch (m.status) {
    case api::PullRequestStatus::Open: return p.done;
    case api::PullRequestStatus::Draft: return p.fg_faint;
    case api::PullRequestStatus::Merged: return p.merged;
    case api::PullRequestStatus::Closed: break;
  }
  return p.closed;
}

// The draft flag is tested before the state, so a draft whose state is "OPEN" gets the faint
// colour. States are compared exactly, in capitals; any other spelling falls through to the subtle
// colour.
gui::Hsla entry_color(const PullRequestEntry& e) {
  const auto& p = pal();
  if (e.draft) return p.fg_faint;
  if (e.state == "OPEN") return p.done;
  if (e.state == "MERGED") return p.merged;
  if (e.state == "CLOSED") return p.closed;
  return p.fg_subtle;
}

// `number` is taken by value because it grows into the whole line: "#12" and "Fix" become "#12
// Fix". min_w_0 lets the line get narrower than its text, which truncation needs inside a flex
// row.
gui::Div number_title_line(std::string number, std::string_view title) {
  number.append("  ").append(title);
  return gui::div().min_w_0().flex_1().truncate().flex_col().child(gui::SharedString(std::move(number)));
}

// As tall as one text line of the cards (18 px), so the 14 px icon is centred on the first line
// although the row aligns its items to the top.
gui::Div icon_box(gui::Hsla color) {
  return gui::div().h(zpx(18)).flex_none().flex().items_center().child(icon("pull-request", color, 14 * zoom()));
}

// The state is shown as it is stored, so a pull request in state "OPEN" reads "OPEN", while a
// draft reads "Draft" whatever its state.
std::string fallback_state(const PullRequestEntry& e) { return e.draft ? "Draft" : e.state; }

bool is_web_address(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("https://") || starts("http://");
}

}  // namespace

// Without a model the card is one line, such as "Pull request #12 · OPEN". With one, the parts are
// stacked in a fixed order, and an optional text that is absent adds no child, so it leaves no
// empty line or gap.
gui::AnyElement PullRequestCard::render(gui::Window&, gui::Context<PullRequestCard>&) {
  const auto& p = pal();
  float z = zoom();
  CardWording w = card_wording(entry.url, studio);
  std::string sign_number = std::string(w.sign) + std::to_string(entry.number);
  auto frame = gui::div().id("pr-card").flex().flex_col().max_w(px(360 * z)).gap(px(6 * z)).rounded(px(8 * z)).border_1()
                   .border_color(p.menu_line).bg(p.menu).shadow(large_shadow()).py(px(5 * z)).px_(rems(0.5f)).text_size(px(12 * z))
                   .line_height(px(18 * z)).text_color(p.fg);
  // Everything after this branch reads through the model, so the branch has to return.
  if (!model) {
    frame.child(gui::SharedString(std::string(w.noun) + " " + sign_number + " \u00b7 " + fallback_state(entry)));
    return frame;
  }
  const auto& m = *model;
  auto fixed = [] { return gui::div().flex_none(); };
  frame.child(gui::div().flex().flex_row().items_start().gap(px(8 * z)).font_weight(gui::FontWeight::Medium).flex_none()
                  .child(icon_box(model_color(m))).child(number_title_line(sign_number, m.title)));
  frame.child(fixed().text_color(p.fg_muted).child(gui::SharedString(std::string(m.state_word) + " \u00b7 " + m.meta)));
  if (m.checks_text) frame.child(fixed().text_color(p.fg_muted).child(gui::SharedString("Checks  " + *m.checks_text)));
  // Three failing checks at most get a row. The "+N more" line below takes its number from the
  // model instead of counting here, so a change to this limit has to be matched where
  // `more_failing` is worked out.
  for (std::size_t i = 0; i < m.failing.size() && i < 3; ++i) {
    const api::FailingCheck& check = m.failing[i];
    // The index keeps the ids apart within the card. The same string names the hover group, which
    // is how resting on the row reveals its open button.
    std::string id = "pr-card-check." + std::to_string(i);
    auto row = gui::div().id(gui::SharedString(id)).group(gui::SharedString(id)).flex().flex_row().flex_none().items_center()
                   .gap(rems(0.25f)).h(px(22 * z)).pl(px(12 * z)).pr(px(2 * z)).rounded(px(4 * z)).cursor_pointer()
                   .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                   .child(gui::div().flex_1().min_w_0().truncate().flex_col().text_color(p.closed).child(gui::SharedString(check.name)));
    if (check.url) {
      // The click handler runs after this render has ended, so it holds its own string and not a
      // reference into the model.
      std::string url = *check.url;
      row.child(gui::div().id(gui::SharedString(id + ".open")).flex_none().size(px(18 * z)).rounded(px(4 * z)).flex().items_center()
                    .justify_center().opacity(0).group_hover(gui::SharedString(id), [](gui::StyleRefinement& s) { s.opacity(1); })
                    .hover([a = p.control_active](gui::StyleRefinement& s) { s.bg(a); })
                    .child(icon("open", p.fg_subtle, 12 * z))
                    .on_click([url](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                      // Without this the click would also reach the row's handler and open the
                      // checks page besides the browser.
                      w.stop_propagation();
                      // The address comes from the hub: only web pages go to the browser, never a
                      // file or another scheme's handler.
                      if (is_web_address(url)) cx.platform().open_url(url);
                    }));
    }
    // A check without an address still opens the checks page, with `run` left empty. The handler
    // keeps a copy of the action, so the click does not depend on the card's fields.
    corvex::OpenChecks action;
    action.run = check.url ? checks::run_id_from_url(*check.url) : std::nullopt;
    action.space = space;
    action.number = entry.number;
    row.on_click([action](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.dispatch_action(action); });
    frame.child(std::move(row));
  }
  if (m.more_failing != 0)
    frame.child(fixed().pl(px(12 * z)).text_color(p.fg_faint).child(gui::SharedString("+" + std::to_string(m.more_failing) + " more")));
  if (m.review_text) frame.child(fixed().text_color(p.fg_muted).child(gui::SharedString("Review  " + *m.review_text)));
  frame.child(fixed().text_color(p.fg_faint).child("Click to open the review"));
  return frame;
}

// Rows with and without a model can be mixed in one list. A row without one uses the noun and
// number as its title, the bare state as its second line, and takes its icon colour from the
// entry.
gui::AnyElement PullRequestsCard::render(gui::Window&, gui::Context<PullRequestsCard>&) {
  const auto& p = pal();
  float z = zoom();
  auto frame = gui::div().id("pr-cards").flex().flex_col().w(px(360 * z)).gap(px(2 * z)).rounded(px(8 * z)).border_1()
                   .border_color(p.menu_line).bg(p.menu).shadow(large_shadow()).p(px(4 * z)).text_size(px(12 * z))
                   .line_height(px(18 * z)).text_color(p.fg);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    CardWording w = card_wording(r.entry.url, studio);
    std::string sign_number = std::string(w.sign) + std::to_string(r.entry.number);
    std::string title = r.model ? r.model->title : std::string(w.noun) + " " + sign_number;
    std::string second;
    if (r.model) {
      const auto& m = *r.model;
      // The separator is added only when some text is already there, so a model without a branch
      // starts with its state word and not with a dot.
      auto add = [&](std::string_view t) {
        if (!second.empty()) second += " \u00b7 ";
        second += t;
      };
      if (m.branch_text) add(*m.branch_text);
      add(m.state_word);
      if (m.checks_text) add(*m.checks_text);
      if (m.review_text) add(*m.review_text);
    } else {
      second = fallback_state(r.entry);
    }
    corvex::OpenPullRequest action;
    action.space = space;
    action.number = r.entry.number;
    frame.child(gui::div().id(gui::SharedString("pr-card-row." + std::to_string(i))).flex().flex_row().flex_none().items_start()
                    .py(px(3 * z)).px_(px(4 * z)).gap(px(8 * z)).rounded(px(4 * z)).cursor_pointer()
                    .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                    .on_click([action](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.dispatch_action(action); })
                    .child(icon_box(r.model ? model_color(*r.model) : entry_color(r.entry)))
                    .child(gui::div().flex_1().min_w_0().flex().flex_col()
                               .child(number_title_line(sign_number, title).font_weight(gui::FontWeight::Medium))
                               .child(gui::div().flex_none().truncate().flex_col().text_color(p.fg_muted).child(gui::SharedString(second)))));
  }
  frame.child(gui::div().flex_none().px_(px(4 * z)).text_color(p.fg_faint).child("Click a row to open its review"));
  return frame;
}

namespace {

// An address with no cache entry gives an empty optional, which the card later draws in its
// one-line form. The time is handed in, so the caller decides which moment the model is built for.
std::optional<pr_card::CardModel> model_for(const std::string& url, int64_t now_ms) {
  if (auto cached = pr_card::cached(url)) return pr_card::build_model(*cached, now_ms);
  return std::nullopt;
}

}  // namespace

std::vector<PullRequestsCard::Row> pull_requests_card_rows(std::vector<PullRequestEntry> entries, int64_t now_ms) {
  return pr_card::card_rows(std::move(entries), now_ms);
}

// The menu check comes first, so no model is built while a menu is open. The lookup must stay
// ahead of the view's creation, because `entry` is moved into the view there and the lookup needs
// its address.
gui::AnyView pull_request_card_tooltip(gui::App& cx, PullRequestEntry entry, std::string space, bool studio, int64_t now_ms) {
  if (menu_open()) return hidden_tooltip(cx);
  auto model = model_for(entry.url, now_ms);
  return gui::AnyView(cx.new_entity<PullRequestCard>([&](auto&) {
    return PullRequestCard{std::move(entry), std::move(space), std::move(model), studio};
  }));
}

gui::AnyView pull_requests_card_tooltip(gui::App& cx, std::vector<PullRequestEntry> entries, std::string space, bool studio,
                                        int64_t now_ms) {
  if (menu_open()) return hidden_tooltip(cx);
  auto rows = pull_requests_card_rows(std::move(entries), now_ms);
  return gui::AnyView(cx.new_entity<PullRequestsCard>([&](auto&) { return PullRequestsCard{std::move(rows), std::move(space), studio}; }));
}

namespace {
// The card of each open hover, made when it opened and dropped when it closed.
thread_local std::unordered_map<std::string, gui::AnyView> g_open_cards;
}  // namespace

// The id is also the key of the stored card, so pills on the same thread need different ids: two
// with one id would show the same card.
gui::AnyElement pull_request_hover(gui::App& cx, gui::SharedString id, gui::AnyElement pill, std::vector<PullRequestEntry> entries,
                                   std::string space, bool studio) {
  std::string key(id.view());
  // This is where a stored card ends its life, the next time the pill is built with its popover
  // closed. Erasing it while the popover is open would make the next content request build another
  // card in place of the one being used.
  if (!kit::is_popover_open(id, cx)) g_open_cards.erase(key);
  // Shared, so that copies of the content callback point at one list instead of each copying the
  // entries.
  auto shared = std::make_shared<std::vector<PullRequestEntry>>(std::move(entries));
  return kit::hover_card(
      cx, id, std::move(pill),
      [key, shared, space, studio](gui::Window&, gui::App& cx) -> gui::AnyElement {
        // The first request after opening builds the card, and later ones return the same view.
        // One entry gives the single card; any other number, zero included, gives the list.
        // Whatever view comes back is stored, so the hidden one made while a menu is open also
        // stays until the popover has closed.
        auto it = g_open_cards.find(key);
        if (it == g_open_cards.end()) {
          int64_t now = agent_status::wall_clock_ms();
          gui::AnyView card = shared->size() == 1 ? pull_request_card_tooltip(cx, shared->front(), space, studio, now)
                                                  : pull_requests_card_tooltip(cx, *shared, space, studio, now);
          it = g_open_cards.emplace(key, std::move(card)).first;
        }
        return gui::AnyElement(it->second);
      },
      std::chrono::milliseconds(500), false);
}

}  // namespace ui
