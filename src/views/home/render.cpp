// The home page drawn: the header, the greeting and its summary, the composer with its pick bar,
// chips and hints, the sections of agents, conversations, pull requests and documents, the space
// picker and the open launch menu.
#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <unordered_map>

#include <fstream>
#include <sstream>

#include "gui/image/image_decoder.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "kit/controls.h"
#include "kit/focus_ring.h"
#include "state/agent_status.h"
#include "state/forge_wording.h"
#include "state/chat/last_action.h"
#include "state/relative_time.h"
#include "state/shell_prefs.h"
#include "base/unicode_text.h"
#include "views/chat/last_action_views.h"
#include "views/chat/pick.h"
#include "views/chat/last_action.h"
#include "views/dialogs/image_viewer.h"
#include "views/home/page.h"
#include "views/sidebar/agents_section.h"
#include "views/sidebar/tree_conversation.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/forge.h"
#include "views/ui/location_chips.h"
#include "views/ui/page_header.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace home {

namespace {
namespace {

using gui::px;
using gui::rems;
using Self = gui::WeakEntity<HomePage>;

// The zoom factor, read anew on each call, so a size built with it follows a zoom change at the
// next draw. Every plain pixel length on this page has to be multiplied by it; helpers that take a
// `size` expect it already multiplied.
float z() { return ui::zoom(); }
// In this mode the page leaves out the pick bar, the space chip and the "View all" links of agents
// and conversations; the links of pull requests and documents stay.
bool studio() { return state::app_mode::current() == api::AppMode::Studio; }

// An attached picture decoded once per path and modification time; none when it does not decode.
std::shared_ptr<const gui::RenderImage> file_image(const std::string& path) {
  // The stat comes before the cache lookup because its time is part of the test for a hit. A file
  // that is gone ends here with null, even when its picture is still cached.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  // One cache per thread, so it needs no lock, and a picture decoded on one thread is decoded
  // again on another. Each path holds one entry, which a newer version of the file replaces.
  thread_local std::unordered_map<std::string, std::pair<std::int64_t, std::shared_ptr<const gui::RenderImage>>> cache;
  // Seconds and nanoseconds joined into one number: 5 s and 20 ns give 5000000020. Two writes
  // within the same second thus still count as different versions where the file system keeps the
  // finer time.
  const std::int64_t stamp = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (auto it = cache.find(path); it != cache.end() && it->second.first == stamp) return it->second.second;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  // The span only points into `data`, so `data` has to live until the decoder has returned.
  auto image = gui::decode_image(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  std::shared_ptr<const gui::RenderImage> out = image ? *image : nullptr;
  // A failed decode is stored as well, as null with its stamp. A broken picture is therefore not
  // read and decoded again at every draw, only once its modification time changes.
  cache[path] = {stamp, out};
  return out;
}

// Runs `f` on the page in an update, when the page is still there.
template <class F>
auto on_page(Self self, F f) {
  // The returned handler owns a copy of `f` and a weak handle, so an element that is still around
  // does not keep the page alive. Whatever `f` captures must be held by value, since the click
  // comes long after the draw that built it.
  return [self, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    self.update(app, [&](HomePage& me, gui::Context<HomePage>& c) { f(me, w, c); });
  };
}

// A flex child does not shrink below its content's width by default; the zero minimum lets it, and
// only then does the truncation have something to cut. Any text in a row that should give way goes
// through here.
gui::Div one_line(gui::Div d) { return std::move(d).min_w(px(0)).truncate(); }

}  // namespace

// ---- small builders

gui::AnyElement space_glyph(const std::shared_ptr<const api::Image>& picture, std::uint8_t kind, float size) {
  // The space's own picture wins; with none, or one that gives no decoded image, the icon for its
  // kind is drawn at the same size. `size` arrives already zoomed, while the corner radius is
  // zoomed here.
  if (auto image = ui::decoded_picture(picture.get())) return gui::AnyElement(gui::img(std::move(image)).size(px(size)).flex_none().rounded(px(2 * z())));
  return gui::AnyElement(ui::icon(space_kind_icon(kind), ui::pal().fg_subtle, size));
}

// The two ways out of a section: `open` runs on a click on "View all", and `page` is what the
// link's context menu works on. Both have to mean the same list.
struct ViewAll {
  std::function<void(gui::Window&, gui::App&)> open;
  state::SavedPage page;
};

// `kind` indexes both arrays: 0 agents, 1 conversations, 2 pull requests, 3 documents. The arrays
// must keep the same order, and there is no range check, so callers pass only 0 to 3.
ViewAll view_all_target(Self self, std::uint8_t kind) {
  static constexpr std::string_view names[] = {"agents", "conversations", "pulls", "documents"};
  static constexpr state::SidebarSection sections[] = {state::SidebarSection::Agents, state::SidebarSection::Conversations,
                                                       state::SidebarSection::Pulls, state::SidebarSection::Documents};
  ViewAll v;
  // The saved page names its list by a string and the page location by the enum, so one kind
  // yields both: 2 gives "pulls" here and `SidebarSection::Pulls` for the click.
  v.page = state::SavedPage(state::saved::List{std::string(names[kind])});
  const state::SidebarSection section = sections[kind];
  // The page does not navigate by itself; it emits a request and leaves the move to whoever
  // listens. Nothing happens if the page is gone by the time of the click.
  v.open = [self, section](gui::Window&, gui::App& app) {
    self.update(app, [&](HomePage&, gui::Context<HomePage>& c) {
      c.emit(app::PageRequest(app::page_request::Open{state::PageLocation(state::page::List{section})}));
    });
  };
  return v;
}

// `count` is drawn only with `show_count`, and it may be larger than the number of rows, as with
// the pull requests, whose rows are limited. The title also forms the element ids, so two sections
// on the page must not share one.
gui::AnyElement section(gui::App& app, const std::string& title, bool show_count, std::size_t count,
                        std::vector<gui::AnyElement> rows, std::optional<ViewAll> all) {
  const auto& p = ui::pal();
  // In a narrow column the title gives way, cut at its end, before its count and "View all".
  auto left = gui::div().flex().items_center().gap(rems(0.5f)).min_w(px(0)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle)
                  .child(one_line(gui::div()).child(title));
  if (show_count) left.child(gui::div().flex_none().text_color(p.fg_faint).child(std::to_string(count)));
  auto head = gui::div().flex().items_center().justify_between().gap(rems(0.5f)).px_(rems(0.25f)).text_size(px(12 * z())).child(std::move(left));
  if (all) {
    // The link and the context menu wrapped around it use this same id, for instance
    // "home-all-Working".
    const std::string id = "home-all-" + title;
    auto link = gui::div().id(gui::SharedString(id)).flex_none().text_color(p.fg_faint).cursor_pointer()
                    .hover([fg = p.fg](gui::StyleRefinement& s) { s.text_color(fg); })
                    .on_click([open = all->open](const gui::ClickEvent&, gui::Window& w, gui::App& a) { open(w, a); })
                    .child("View all");
    // The ring has to be added before the next statement, which moves the link into its menu
    // wrapper.
    kit::focus_ring(link, app);
    head.child(menu::with_context_menu(app, gui::SharedString(id), std::move(link), all->page, "View all"));
  }
  return gui::AnyElement(gui::div().id(gui::SharedString("home-section-" + title)).flex_none().flex().flex_col().min_w(px(0)).gap(rems(0.5f))
                             .child(std::move(head)).child(ui::divided_panel(std::move(rows))));
}

// It does not shrink, so in a narrow row the title beside it is cut and the age or progress stays
// whole.
gui::AnyElement meta_text(std::string text) {
  return gui::AnyElement(gui::div().flex_none().text_size(px(12 * z())).text_color(ui::pal().fg_faint).child(std::move(text)));
}

// The common shape of all rows on the page: a glyph, a title over a subtitle, and short texts at
// the right end. It returns the bare `Div` rather than a finished element so that each caller can
// still add its click, its hover group or its width.
gui::Div list_card(gui::App& app, std::string id, gui::AnyElement leading, std::string title, gui::AnyElement subtitle,
                   std::vector<std::string> meta) {
  const auto& p = ui::pal();
  auto card = ui::card(gui::SharedString(id));
  kit::focus_ring(card, app);  // a row is reached by Tab and opened by Enter, as by a click
  card.flex_none().min_h(px(40 * z())).flex().items_center().gap(rems(0.75f)).py(rems(0.5f)).px_(rems(0.75f));
  card.child(gui::div().flex_none().child(std::move(leading)));
  // The text column takes all the width the glyph and the meta texts leave, and may shrink to
  // nothing, so a long title is cut instead of pushing the meta texts out of the card.
  card.child(gui::div().flex_1().min_w(px(0)).flex().flex_col()
                 .child(one_line(gui::div().flex_none().text_size(px(13 * z())).font_weight(gui::FontWeight::Medium).text_color(p.fg))
                            .child(std::move(title)))
                 .child(one_line(gui::div().flex_none().flex().text_size(px(12 * z())).text_color(p.fg_subtle)).child(std::move(subtitle))));
  for (auto& m : meta) card.child(meta_text(std::move(m)));
  return card;
}

// A group's picture: its own icon, as the sidebar's group row draws it, or its initial's tile.
gui::AnyElement group_avatar(const PickerGroup& group, float size, float letter) {
  // `letter` matters only on this path, for the tile with the initial; a group with an appearance
  // of its own ignores it.
  if (!group.appearance) return entity_icon::avatar(group.name, nullptr, size, letter);
  entity_icon::EntityIcon icon;
  icon.appearance = *group.appearance;
  icon.name = group.name;
  icon.kind = entity_icon::EntityIconKind::Folder;
  return entity_icon::icon_element(icon, size);
}

// The line has three forms: text alone when no space is found, glyph and name for a space without
// a group, and group, "›", glyph and name for a space within one. Every row that tells where
// something runs uses it as the start of its subtitle.
gui::AnyElement where_element(const HomePage& page, const std::string& space_id) {
  const auto& p = ui::pal();
  WhereLine w = where_line(page.groups, page.spaces, space_id);
  // Narrower than its group and glyph, which do not shrink, the line is cut at its own end: what
  // follows it in the row (a pull request's number, the context meter) is not drawn over it.
  auto row = gui::div().flex().items_center().gap(rems(0.25f)).min_w(px(0)).overflow_hidden();
  if (!w.space) return gui::AnyElement(std::move(row).child(gui::div().flex_none().child(w.text)));
  if (w.group)
    row.child(gui::div().flex().flex_none().items_center().gap(rems(0.25f))
                  .child(group_avatar(*w.group, 14 * z(), 9 * z()))
                  .child(gui::div().text_color(p.fg_muted).child(w.group->name))
                  .child(gui::div().text_color(p.fg_faint).child("\u203a")));
  row.child(gui::div().flex_none().child(space_glyph(w.space->image, w.space->kind, 12 * z())));
  row.child(one_line(gui::div()).child(w.text));
  return gui::AnyElement(std::move(row));
}

namespace {

// The number the status dots take: 0 idle, 1 working, 2 for everything else. A value added to the
// enum would be drawn as 2 without any complaint from the compiler.
std::uint8_t activity_of(api::AgentActivity a) {
  return a == api::AgentActivity::Idle ? 0 : a == api::AgentActivity::Working ? 1 : 2;
}

// The first case that fits wins: activity, then a wait, then the done mark. A conversation that is
// working and also queued shows the working dot; an idle one whose wait is of kind `Other` falls
// through to the last case and looks like one that does not wait.
gui::AnyElement conversation_glyph(const api::ConversationSummary& c, const std::string& id) {
  const float s = 14 * z();
  gui::AnyElement glyph;
  if (c.activity != api::AgentActivity::Idle) glyph = ui::done_status_dot(activity_of(c.activity), false, s);
  else if (c.waiting && c.waiting->kind != api::WaitingKind::Other)
    glyph = ui::queue_status_dot(c.waiting->kind == api::WaitingKind::Queued ? 0 : 1, s);
  else glyph = ui::done_status_dot(0, steps_done_unseen(c), s);
  return entity_icon::glyph(std::move(glyph), gui::SharedString(id), agent_status::for_row(c, std::nullopt));
}

gui::AnyElement action_summary(const std::string& line) { return last_action::summary_line(line, ui::pal().fg_faint, 12 * z()); }

// The strings are taken by value and copied into the handler, because the page's lists may have
// been replaced between the draw and the click. A shell agent passes a tab and no conversation; a
// conversation passes its id, and its tab when it has one.
std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> open_agent(Self self, std::string space,
                                                                                 std::optional<std::string> tab,
                                                                                 std::optional<std::string> conversation) {
  return [self, space, tab, conversation](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](HomePage&, gui::Context<HomePage>& c) {
      c.emit(app::PageRequest(app::page_request::Reveal{space, tab, std::nullopt, conversation}));
    });
  };
}

}  // namespace

// One builder for three sections. With `recent` false, for waiting and working, the subtitle goes
// on with the last action or the summary; with `recent` true it stops at the place, and the age
// since the last activity is added at the right.
gui::AnyElement conversation_row(gui::App& app, const HomePage& page, const api::ConversationSummary& c, Self self, bool recent,
                                 std::int64_t now) {
  const auto& p = ui::pal();
  // Keeps the ids of a recent row and its glyph apart from those of a waiting or working row, so
  // the same conversation in two lists would not give two elements one id.
  const std::string suffix = recent ? "-r" : "";
  std::string title = conversation_title(c);
  if (title.empty()) title = "New conversation";
  auto subtitle = gui::div().flex().items_center().gap(rems(0.25f)).min_w(px(0)).child(where_element(page, c.space_id));
  if (!recent) {
    if (c.last_action && !c.last_action->empty()) {
      // Cut at its own end: its tool chip does not shrink and would run under the context meter.
      subtitle.child(gui::div().flex_1().min_w(px(0)).overflow_hidden().flex().items_center().gap(rems(0.25f))
                         .child(gui::div().flex_none().text_color(p.fg_faint).child("\u00b7"))
                         .child(action_summary(*c.last_action)));
    } else if (c.last_action || c.summary) {
      const std::string detail = c.last_action ? *c.last_action : *c.summary;
      subtitle.child(one_line(gui::div().flex_1().text_color(p.fg_faint)).child("\u00b7 " + detail));
    }
  }
  // Added after the text that can be cut, so the badge stays at the end of the subtitle, in recent
  // rows too.
  if (c.context_percent) subtitle.child(sidebar::conversation_badge(*c.context_percent));
  std::vector<std::string> meta;
  // The order of the pushes is the order on screen: the progress stands to the left of the age.
  // Either can be missing, and with neither the card has no right-hand part.
  if (auto progress = step_progress(c)) meta.push_back(*progress);
  if (recent) meta.push_back(relative_time::short_age(c.last_activity_at, now));
  auto card = list_card(app, "home-conversation-" + c.id + suffix, conversation_glyph(c, "home-glyph-" + c.id + suffix), title,
                        gui::AnyElement(std::move(subtitle)), std::move(meta));
  // The conversation's id is sent even without a tab, so the receiver of the request still knows
  // what to reveal.
  card.on_click(open_agent(self, c.space_id, c.tab ? std::optional<std::string>(c.tab->id) : std::nullopt, c.id));
  return gui::AnyElement(std::move(card));
}

// A shell agent is known by its pane, which makes the row's ids, and is opened by its tab, as it
// has no conversation to name. It has no right-hand texts either.
gui::AnyElement shell_agent_row(gui::App& app, const HomePage& page, const api::ShellAgent& a, Self self) {
  const auto& p = ui::pal();
  // Only the activity is filled in; the other inputs of the summary keep their defaults.
  agent_status::AgentStatusInput in;
  in.activity = a.activity;
  auto glyph = entity_icon::glyph(ui::status_dot(activity_of(a.activity), 14 * z()), gui::SharedString("home-glyph-" + a.pane_id),
                                  agent_status::summarize(a.tool, std::nullopt, in));
  auto subtitle = gui::div().flex().items_center().gap(rems(0.25f)).min_w(px(0)).child(where_element(page, a.space_id))
                      .child(gui::div().flex_none().text_color(p.fg_faint).child("\u00b7 tab " + a.location));
  auto card = list_card(app, "home-shell-" + a.pane_id, std::move(glyph), shell_agent_title(a, sidebar::agents::shell_agent_label(a)),
                        gui::AnyElement(std::move(subtitle)), {});
  card.on_click(open_agent(self, a.space_id, a.tab_id, std::nullopt));
  return gui::AnyElement(std::move(card));
}

// The subtitle is an empty element, since a document has no place to show; the card's layout stays
// that of the other rows. The click emits a request with a copy of the document's id.
gui::AnyElement document_row(gui::App& app, const api::DocumentEntry& d, Self self, std::int64_t now) {
  const std::string id = "home-doc-" + d.id;
  auto card = list_card(app, id, gui::AnyElement(ui::icon("document", ui::pal().fg_subtle, 14 * z())), d.title.empty() ? "Untitled" : d.title,
                        gui::AnyElement(gui::div()), {relative_time::short_age(d.updated_at, now)});
  card.on_click([self, doc = d.id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
    self.update(a, [&](HomePage&, gui::Context<HomePage>& c) {
      c.emit(app::PageRequest(app::page_request::Open{state::PageLocation(state::page::Document{doc})}));
    });
  });
  // The menu's wrapper sizes to its child: the card takes the row's width (its age at the end).
  card.w_full();
  return menu::with_context_menu(app, gui::SharedString(id), std::move(card), state::SavedPage(state::saved::Document{d.id}),
                                 gui::SharedString(d.title.empty() ? "Untitled" : d.title));
}

// It takes no handle to the page, unlike the other rows: a click hands the address to the
// platform, which opens it outside the app, and no request is emitted.
gui::AnyElement pull_request_row(gui::App& app, const HomePage& page, const OpenPull& pr, std::int64_t now) {
  const auto& p = ui::pal();
  const api::PullRequestSummary& s = *pr.pull;
  // Draft, merged and closed are tested by name and everything else counts as "open".
  const std::string_view state = s.status == api::PullRequestStatus::Draft    ? "draft"
                                 : s.status == api::PullRequestStatus::Merged ? "merged"
                                 : s.status == api::PullRequestStatus::Closed ? "closed"
                                                                              : "open";
  // The name ties the chip to the row: the chip is told to react to hover on this group, and the
  // card joins the group under the same name further down. If the two differed, the chip would not
  // follow a pointer elsewhere on the row.
  const std::string group = "home-pr-row-" + s.url;
  auto mark = ui::pull_request_chip(gui::SharedString("home-pr-mark-" + s.url), s.url, state, p.panel.blend(ui::with_alpha(p.control, 0.4f)),
                                    ui::BadgeHover{gui::SharedString(group), p.hover}, studio());
  // GitLab writes its merge requests with "!", other forges use "#": number 12 becomes "!12" or
  // "#12", and a draft reads "#12 · draft".
  std::string number = (forge::is_gitlab_url(s.url) ? "!" : "#") + std::to_string(s.number);
  if (s.status == api::PullRequestStatus::Draft) number += " \u00b7 draft";
  auto subtitle = gui::div().flex().items_center().gap(rems(0.25f)).min_w(px(0)).child(where_element(page, pr.space_id))
                      .child(gui::div().flex_none().text_color(p.fg_faint).child(std::move(number)));
  auto card = list_card(app, "home-pr-" + s.url, gui::AnyElement(std::move(mark)), s.title, gui::AnyElement(std::move(subtitle)),
                        {relative_time::short_age(s.updated_at, now)});
  card.group(gui::SharedString(group));
  card.on_click([url = s.url](const gui::ClickEvent&, gui::Window&, gui::App& a) { a.platform().open_url(url); });
  return gui::AnyElement(std::move(card));
}

// ---- the composer

namespace {

// One half of the Terminal and Chat switch. With no agent chosen yet `chat` is false, so Terminal
// is drawn as selected.
gui::AnyElement view_switch(gui::App& app, bool chat_button, std::string_view icon, const char* label, const HomePage& page, Self self) {
  const bool chat = page.agent && page.agent->is_chat();
  const bool selected = chat_button == chat;
  const std::string id = std::string("home-view-") + label;
  auto b = ui::icon_label(gui::SharedString(id), icon, gui::SharedString(std::string(label)), selected ? ui::ButtonStyle::Filled : ui::ButtonStyle::Ghost);
  // The selected button gets neither click nor focus ring, as pressing it would change nothing.
  // While a start is pending the same holds for both, so the mode cannot change under it from
  // here.
  if (!selected && !page.pending_since) {
    b.on_click(on_page(self, [chat_button](HomePage& me, gui::Window& w, gui::Context<HomePage>& c) {
      me.set_chat_mode(chat_button, c);
      me.composer.read(c.app()).focus(w);  // chosen, the button takes no keys any more
    }));
    kit::focus_ring(b, app);
  }
  return gui::AnyElement(std::move(b));
}

}  // namespace

// The strip over a composer with the model button and the launch button. It knows nothing of the
// page: choice, catalog, bounds cells and click actions all come from the caller, and `prefix`
// keeps its ids apart, so "home" gives "home-model-picker", "home-agent-picker" and
// "home-pick-bar".
gui::AnyElement agent_pick_bar(gui::App& app, std::string_view prefix, const api::AgentOptionsCatalog& catalog, const AgentPick& pick,
                               std::optional<gui::AnyElement> view_switch_el, ui::BoundsCell model_cell, ui::BoundsCell launch_cell,
                               bool menu_open, bool disabled, std::function<void(gui::Window&, gui::App&)> open_model,
                               std::function<void(gui::Window&, gui::App&)> open_launch) {
  const auto& p = ui::pal();
  const float zz = z();
  // Null when the catalog does not hold the picked tool. The model button is then left out, while
  // the launch button is still drawn, so another provider can be chosen.
  const api::AgentProviderOption* provider = find_provider(catalog, pick.tool);
  auto buttons = gui::div().flex().items_center().gap(rems(0.25f)).min_w(px(0));
  // The button goes only when there is neither a model nor an effort to choose. A provider whose
  // model input is "none" but which lists two efforts still gets it, for the efforts.
  if (provider && !(model_input_kind(*provider) == "none" && provider->efforts.empty())) {
    auto model = gui::div().id(gui::SharedString(std::string(prefix) + "-model-picker")).relative_().flex().items_center().gap(rems(0.25f))
                     .h(px(26 * zz)).px_(rems(0.5f)).min_w(px(0)).rounded(px(6 * zz)).text_size(px(12 * zz)).text_color(p.fg_subtle);
    // Disabled is more than a look: without a handler and a focus ring the button answers neither
    // a click nor a key.
    if (disabled) model.opacity(0.5f);
    else {
      model.cursor_pointer().on_click([open_model](const gui::ClickEvent&, gui::Window& w, gui::App& a) { open_model(w, a); });
      kit::focus_ring(model, app);
    }
    // The probe fills the button and records its bounds in the caller's cell at each draw. The
    // page compares presses with these bounds to tell whether the button of the open menu was hit.
    // The button must be `relative_`, or the inset would refer to some other box.
    model.child(gui::AnyElement(ui::bounds_probe(model_cell).absolute().inset(px(0))))
        .child(one_line(gui::div().max_w(px(180 * zz))).child(chat::model_label(provider, pick.model, pick.effort)))
        .child(ui::icon("chevron-down", p.fg_faint, 12 * zz));
    buttons.child(std::move(model));
  }
  auto launch = gui::div().id(gui::SharedString(std::string(prefix) + "-agent-picker")).relative_().flex().items_center().gap(rems(0.25f))
                    .h(px(26 * zz)).px_(rems(0.5f)).rounded(px(6 * zz)).border_1().border_color(p.line).bg(menu_open ? p.hover : p.control)
                    .text_size(px(12 * zz)).text_color(p.fg_muted);
  if (disabled) launch.opacity(0.5f);
  else {
    launch.cursor_pointer().on_click([open_launch](const gui::ClickEvent&, gui::Window& w, gui::App& a) { open_launch(w, a); });
    kit::focus_ring(launch, app);
  }
  launch.child(gui::AnyElement(ui::bounds_probe(launch_cell).absolute().inset(px(0))))
      .child(ui::tool_logo(pick.tool, 12 * zz))
      .child(one_line(gui::div().max_w(px(200 * zz))).child(caveman_label(pick, catalog)))
      .child(ui::icon("chevron-down", p.fg_faint, 12 * zz));
  buttons.child(std::move(launch));
  // The bottom padding is 12 px more than the top one because the composer's box is pulled up by
  // 12 px over the strip. At 100 % that leaves 18 - 12 = 6 px to be seen, the same as above the
  // buttons. Change one of the two numbers and the other has to follow.
  auto strip = gui::div().id(gui::SharedString(std::string(prefix) + "-pick-bar")).flex().items_center().justify_between().gap(rems(0.5f))
                   .mx(rems(0.5f)).rounded_tl(px(12 * zz)).rounded_tr(px(12 * zz)).border_t(px(1)).border_l(px(1)).border_r(px(1))
                   .border_color(p.line).bg(p.app).pt(px(6 * zz)).pl(px(6 * zz)).pr(px(6 * zz)).pb(px(18 * zz));
  if (view_switch_el) {
    // Too narrow for the switch and the buttons side by side, the buttons go under the switch,
    // still at the right, rather than being squeezed out of the strip.
    strip.flex_wrap().child(std::move(*view_switch_el));
    buttons.ml(gui::Length());
  } else {
    // With no switch to put at the left, the strip is only as wide as its buttons and stands at
    // the right end of the column.
    strip.self_end();
  }
  strip.child(std::move(buttons));
  return gui::AnyElement(std::move(strip));
}

namespace {

// A picture becomes a 64 px square that opens a viewer, any other file a wider card with its name,
// label and size. `i` is the file's place in the list as it was drawn; it forms the ids and tells
// the remove button what to take out.
gui::AnyElement attachment_chip(gui::App& app, const std::string& path, std::size_t i, Self self) {
  const auto& p = ui::pal();
  const float zz = z();
  ChipInfo info = chip_info(path);
  const std::string n = std::to_string(i);
  // No wider than the composer: a file's chip, 224 px at 100 %, is wider than a narrow page's
  // composer at a large zoom, and would run out of the window with its remove button.
  auto wrapper = gui::div().id(gui::SharedString("home-attachment-" + n)).relative_().flex_none().max_w(gui::relative(1));
  if (info.image) {
    auto box = gui::div().id(gui::SharedString("home-view-" + n)).relative_().size(px(64 * zz)).overflow_hidden().cursor_pointer();
    // A picture that is missing or does not decode leaves the square empty but framed, and its
    // remove button still works.
    if (auto image = file_image(path)) {
      // Cropped to cover the square, centred: a wide or tall picture keeps its proportions.
      const float side = 64 * zz, w = float(std::max(1, image->size.width)), h = float(std::max(1, image->size.height));
      // The shorter side is scaled to fill the square and the longer one sticks out evenly. For
      // 200 by 100 at 100 % the scale is 64 / 100 = 0.64, the picture is drawn 128 by 64, and its
      // left edge is at (64 - 128) / 2 = -32; the box cuts off the rest.
      const float scale = side / std::min(w, h), iw = w * scale, ih = h * scale;
      box.child(gui::img(image).absolute().left(px((side - iw) / 2)).top(px((side - ih) / 2)).w(px(iw)).h(px(ih)));
    }
    // A click shows the picture at its size, with its name and size.
    box.on_click([path, name = info.name](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      // Looked up again at the click, since the file may have changed or gone since the draw. An
      // unchanged one comes from the cache; one that no longer decodes opens nothing.
      auto image = file_image(path);
      if (!image) return;
      struct stat st {};
      std::optional<std::string> size;
      // When the file cannot be looked at here, the viewer opens without a size.
      if (::stat(path.c_str(), &st) == 0) size = size_text(static_cast<std::uint64_t>(st.st_size));
      // Its box leaves room around the dialog in a small window or at a large zoom.
      const auto view = w.viewport_size();
      // The smaller of a zoomed fixed size and a share of the window wins. At 100 % in a window
      // 900 wide and 1000 high the width is min(800, 720) = 720 and the height min(560, 700) =
      // 560.
      dialogs::open_image_viewer(w, a, dialogs::ImageViewer{image, name, size, std::nullopt, std::min(800 * z(), 0.8f * view.width.value),
                                                            std::min(560 * z(), 0.7f * view.height.value)});
    });
    kit::focus_ring(box, app);
    box.child(gui::div().absolute().top(px(0)).left(px(0)).size(px(64 * zz)).rounded(px(8 * zz)).border_1().border_color(p.line));
    // This frame's 4 px border lies just outside the square, so the box cuts it away except at the
    // corners. There its inner curve, of radius 12 - 4 = 8 px, paints the panel's colour over the
    // picture's square corners and makes them look as round as the thin line above.
    box.child(gui::div().absolute().top(px(-4 * zz)).left(px(-4 * zz)).size(px(72 * zz)).rounded(px(12 * zz)).border(px(4 * zz)).border_color(p.panel));
    wrapper.child(std::move(box));
  } else {
    struct stat st {};
    std::string detail = info.label;
    // Read at each draw, so the size follows the file; when it cannot be read the label stands
    // alone.
    if (::stat(path.c_str(), &st) == 0) detail += " \u00b7 " + size_text(static_cast<std::uint64_t>(st.st_size));
    wrapper.child(gui::div().flex().items_center().w(px(224 * zz)).h(px(64 * zz)).px_(rems(0.5f)).gap(px(10 * zz)).rounded(px(8 * zz))
                      .border_1().border_color(p.line).bg(p.control)
                      .child(gui::div().flex_none().size(px(36 * zz)).flex().items_center().justify_center().rounded(px(6 * zz))
                                 .bg(ui::with_alpha(p.accent, 0.15f)).child(ui::icon("document", p.accent, 16 * zz)))
                      .child(gui::div().flex_1().min_w(px(0)).flex().flex_col()
                                 .child(one_line(gui::div().text_size(px(12 * zz)).font_weight(gui::FontWeight::Medium).text_color(p.fg)).child(info.name))
                                 .child(one_line(gui::div().text_size(px(11 * zz)).text_color(p.fg_faint)).child(detail))));
  }
  // The button sits 6 px outside the corner and therefore belongs to the wrapper: inside the
  // picture's box, which hides what overflows, it would be cut off.
  auto unattach = gui::div().id(gui::SharedString("home-unattach-" + n)).absolute().top(px(-6 * zz)).right(px(-6 * zz)).size(px(20 * zz))
                    .flex().items_center().justify_center().rounded(px(999)).border_1().border_color(p.menu_line).bg(p.menu).cursor_pointer()
                    .child(ui::icon("close", p.fg_subtle, 10 * zz))
                    .on_click(on_page(self, [i](HomePage& me, gui::Window& w, gui::Context<HomePage>& c) {
                      me.remove_attachment(i, c);
                      me.composer.read(c.app()).focus(w);  // the chip and its button are gone
                    }));
  kit::focus_ring(unattach, app);
  wrapper.child(std::move(unattach));
  return gui::AnyElement(std::move(wrapper));
}

// The box keeps no state of its own. A click passes the opposite of the value it was drawn with,
// and the tick changes only once the owner has stored that value and drawn again.
gui::AnyElement checkbox(gui::App& app, const char* id, bool checked, const char* label, std::function<void(bool, gui::App&)> toggle) {
  const auto& p = ui::pal();
  const float zz = z();
  auto box = gui::div().size(px(14 * zz)).flex().items_center().justify_center().rounded(px(4 * zz)).border_1()
                 .border_color(checked ? p.accent : p.line).bg(checked ? p.accent : p.control);
  if (checked) box.child(ui::icon("check", p.fg, 10 * zz));
  auto d = gui::div().id(gui::SharedString(std::string(id))).flex_none().flex().items_center().gap(rems(0.375f)).whitespace_nowrap()
               .rounded(px(4 * zz)).cursor_pointer()
               .on_click([checked, toggle](const gui::ClickEvent&, gui::Window&, gui::App& a) { toggle(!checked, a); })
               .child(std::move(box))
               .child(gui::div().text_color(checked ? p.fg : p.fg_faint).child(label));
  kit::focus_ring(d, app);
  return gui::AnyElement(std::move(d));
}

}  // namespace

// Builds the whole composer from the page's state at each draw: the pick bar if there is one, then
// the box with the attached files, the text area and the row of buttons. The handlers reach the
// page through the weak handle and leave the real work to its methods.
gui::AnyElement composer_column(HomePage& page, gui::Window&, gui::Context<HomePage>& cx) {
  const auto& p = ui::pal();
  const float zz = z();
  Self self = cx.weak_entity();
  const bool dev = !studio();
  const bool can_send = page.can_send(cx.app());
  const bool pending = page.pending_since.has_value();
  auto column = gui::div().id("home-composer-column").flex().flex_col();
  // A press on the launch or model button while that button's menu is open closes the menu (as
  // a press anywhere outside it does); the click that follows leaves it closed.
  column.capture_mouse_down(gui::MouseButton::Left, [self](const gui::MouseDownEvent& e, gui::Window&, gui::App& a) {
    self.update(a, [&](HomePage& me, gui::Context<HomePage>&) {
      using B = HomePage::MenuButton;
      // Cleared at every left press, so a mark from an earlier press cannot swallow a later click.
      // It runs in the capture phase, ahead of the elements inside the column, because a menu that
      // had already been dismissed by this press would fail the test that follows.
      me.pressed_open = B::None;
      if (!me.open_menu) return;
      // The menu's own button must be the one hit. With the launch menu open, a press on the model
      // button leaves `None`, so its click can open the model menu.
      if (me.menu_button == B::Launch && me.launch_bounds->contains(e.position)) me.pressed_open = B::Launch;
      if (me.menu_button == B::Model && me.model_bounds->contains(e.position)) me.pressed_open = B::Model;
    });
  });
  // Without the catalog there is nothing to choose from, so the bar appears only once the options
  // have arrived. The same value decides below whether the box moves up over the strip.
  const bool bar = dev && page.agent_options;
  if (bar) {
    // `page.agent` may be empty; resolving it against the catalog gives a definite choice for the
    // buttons to show.
    AgentPick pick = AgentPick::resolve(page.agent, *page.agent_options);
    std::optional<gui::AnyElement> switcher;
    // The switch is offered only when the catalog knows the tool and the provider has a chat mode.
    // Otherwise the bar is drawn without it and moves to the right.
    if (const api::AgentProviderOption* pr = find_provider(*page.agent_options, pick.tool); pr && pr->chat)
      // In a strip too narrow for both (a small window at a large zoom), Chat goes under Terminal
      // rather than past the strip's edge.
      switcher = gui::AnyElement(gui::div().flex().flex_wrap().items_center().gap(rems(0.25f))
                                     .child(view_switch(cx.app(), false, "terminal", "Terminal", page, self))
                                     .child(view_switch(cx.app(), true, "comment", "Chat", page, self)));
    column.child(agent_pick_bar(
        cx.app(), "home", *page.agent_options, pick, std::move(switcher), page.model_bounds, page.launch_bounds, page.open_menu.has_value(), false,
        [self](gui::Window& w, gui::App& a) { self.update(a, [&](HomePage& me, gui::Context<HomePage>& c) { me.open_model_menu(w, c); }); },
        [self](gui::Window& w, gui::App& a) { self.update(a, [&](HomePage& me, gui::Context<HomePage>& c) { me.open_launch_menu(w, c); }); }));
  }
  auto box = gui::div().id("home-composer").flex().flex_col().gap(rems(0.5f)).rounded(px(12 * zz)).border_1()
                 .border_color(p.line).bg(p.panel).pt(rems(0.5f)).px_(rems(0.75f)).pb(px(10 * zz));
  // Added after the strip, the box is drawn over its lower end, so the two look joined behind the
  // rounded corners.
  if (bar) box.mt(px(-12 * zz));
  // This only colours the border while files are held over the box; they are taken at the drop.
  box.drag_over<gui::ExternalPaths>([a = p.accent](gui::StyleRefinement& s) { s.border_color(a); });
  box.on_drop<gui::ExternalPaths>([self](const gui::ExternalPaths& files, gui::Window&, gui::App& a) {
    self.update(a, [&](HomePage& me, gui::Context<HomePage>& c) { me.drop_files(files.paths, c); });
  });
  // The composer's paste: files and images become attachments, text goes into the text area.
  box.capture_key_down([self](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
    const auto& k = e.keystroke;
    // Shift is not tested, so Ctrl+Shift+V pastes as well. Alt and the platform key rule the
    // shortcut out, which leaves such combinations to other handlers.
    const bool ctrl_v = k.key == "v" && k.modifiers.control && !k.modifiers.alt && !k.modifiers.platform;
    const bool shift_insert = k.key == "insert" && k.modifiers.shift && !k.modifiers.control;
    if (!ctrl_v && !shift_insert) return;
    // Caught on the way down and stopped here, the key does not reach the text area, which could
    // otherwise act on the same paste a second time.
    w.stop_propagation();
    self.update(a, [](HomePage& me, gui::Context<HomePage>& c) { me.paste(c); });
  });
  if (!page.attachments.empty()) {
    auto chips = gui::div().flex().flex_wrap().gap(rems(0.5f)).py(rems(0.25f));
    for (std::size_t i = 0; i < page.attachments.size(); ++i) chips.child(attachment_chip(cx.app(), page.attachments[i], i, self));
    box.child(std::move(chips));
  }
  box.child(gui::div().id("home-input").w_full().text_size(px(14 * zz)).line_height(px(22 * zz)).child(gui::AnyView(page.composer)));
  auto left = gui::div().flex().items_center().gap(px(6 * zz)).min_w(px(0));
  if (dev) {
    // The pointers lead into `page.groups` and hold for this draw only; whatever a handler needs
    // later has to be copied. Without a target the chip keeps the "Documents" label and its icon.
    auto found = [&]() -> std::optional<std::pair<const PickerGroup*, const PickerSpace*>> {
      if (auto t = page.target_space()) return find_picker_space(page.groups, *t);
      return std::nullopt;
    }();
    std::string label = "Documents";
    gui::AnyElement glyph = gui::AnyElement(ui::icon("brain", p.fg_subtle, 12 * zz));
    if (found) {
      label = found->second->name;
      // The group is named only when there are at least two to tell apart, the same limit at which
      // the picker shows its group headings.
      if (page.groups.size() >= 2) label += " \u00b7 " + found->first->name;
      glyph = space_glyph(found->second->image, found->second->kind, 12 * zz);
    }
    auto chip = gui::div().id("home-space-picker").relative_().flex().items_center().gap(rems(0.25f)).h(px(26 * zz)).px_(rems(0.5f))
                   .rounded(px(6 * zz)).border_1().border_color(p.line).bg(page.picker_open ? p.hover : p.control)
                   .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); }).text_size(px(12 * zz)).text_color(p.fg_muted).cursor_pointer()
                   .on_click(on_page(self, [](HomePage& me, gui::Window& w, gui::Context<HomePage>& c) { me.toggle_picker(w, c); }))
                   .child(gui::AnyElement(ui::bounds_probe(page.picker_anchor).absolute().inset(px(0))))
                   .child(std::move(glyph))
                   .child(one_line(gui::div().max_w(px(240 * zz))).child(label))
                   .child(ui::icon("chevron-down", p.fg_faint, 12 * zz));
    kit::focus_ring(chip, cx.app());
    left.child(std::move(chip));
  }
  // The shared look of the small icon buttons. It returns the element without a click, which each
  // caller adds; it captures local variables by reference, so it must not outlive this function.
  auto square = [&](const char* id, std::string_view icon, const char* tip) {
    auto d = gui::div().id(gui::SharedString(std::string(id))).size(px(26 * zz)).flex().flex_none().items_center().justify_center().rounded(px(6 * zz)).cursor_pointer()
        .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); }).tooltip_text(gui::SharedString(std::string(tip))).child(ui::icon(icon, p.fg_subtle, 14 * zz));
    kit::focus_ring(d, cx.app());
    return d;
  };
  left.child(square("home-attach", "paperclip", "Attach files")
                 .on_click(on_page(self, [](HomePage& me, gui::Window& w, gui::Context<HomePage>& c) { me.attach_files(w, c); })));
  auto right = gui::div().flex().flex_none().items_center().gap(px(6 * zz));
  // Clear all is there only when there is something that could be sent, and not while a start is
  // under way.
  if (can_send && !pending)
    right.child(square("home-clear", "trash", "Clear all").on_click(on_page(self, [](HomePage& me, gui::Window& w, gui::Context<HomePage>& c) {
      me.clear_composer(c);
      me.composer.read(c.app()).focus(w);  // the button, which may have had the keys, is gone
    })));
  // Three things block the button: nothing to send, a start already under way, and, in studio mode
  // only, agent options that have not arrived. Elsewhere a start does not wait for the options.
  const bool disabled = !can_send || pending || (!dev && !page.agent_options);
  // The kit's button keeps its own fixed sizes; this one follows the zoom.
  auto ask = gui::div().id("home-ask").flex().flex_none().items_center().justify_center().gap(px(6 * zz)).h(px(32 * zz))
                 .px_(px(12 * zz)).rounded(px(6 * zz)).bg(p.accent).text_color(p.on_accent).text_size(px(14 * zz))
                 .font_weight(gui::FontWeight::Medium).whitespace_nowrap()
                 .child(gui::SharedString(std::string(pending ? (dev ? "Starting\u2026" : "Asking\u2026") : (dev ? "Start agent" : "Ask"))));
  // No click handler is attached on this path, so a second click during a start cannot send the
  // prompt twice. The opacity tells the cases apart: 0.8 while starting, 0.5 when nothing can be
  // sent.
  if (disabled) {
    ask.opacity(pending ? 0.8f : 0.5f).cursor_default();
  } else {
    ask.cursor_pointer().hover([h = p.accent_bright](gui::StyleRefinement& s) { s.bg(h); })
        .on_click(on_page(self, [](HomePage& me, gui::Window& w, gui::Context<HomePage>& c) {
          me.send(w, c);
          // The button is disabled while the start is under way, and the keys it may have had go
          // back to the composer, as after Enter there, for the next prompt.
          me.composer.read(c.app()).focus(w);
        }));
    kit::focus_ring(ask, cx.app());
  }
  right.child(std::move(ask));
  // Too narrow for both groups side by side (a small window, a large zoom), the start button and
  // Clear all go onto a line of their own, still at the right, rather than over the attach button.
  right.ml(gui::auto_length());
  box.child(gui::div().flex().flex_wrap().items_center().justify_between().gap(rems(0.5f)).child(std::move(left)).child(std::move(right)));
  column.child(std::move(box));
  return gui::AnyElement(std::move(column));
}

gui::AnyElement hint_row(gui::App& app, HomePage& page, Self self) {
  const auto& p = ui::pal();
  // The negative margin takes back part of the 2 rem gap the page puts between its blocks, so the
  // hints sit close under the composer: with a 16 px rem at 100 %, 32 - 16 = 16 px remain.
  return gui::AnyElement(
      // Too narrow for both on one line (a small window, a large zoom), the key hint goes under the
      // checkbox, at the right, and wraps there rather than being cut down to nothing.
      gui::div().id("home-hints").flex().flex_wrap().items_center().justify_between().gap(rems(0.75f)).mt(px(-16 * z())).px_(px(13 * z()))
          .text_size(px(11 * z())).text_color(p.fg_faint)
          .child(checkbox(app, "home-background", page.background, "Start in the background",
                          [self](bool on, gui::App& a) {
                            self.update(a, [&](HomePage& me, gui::Context<HomePage>& c) { me.on_background_toggle(on, c); });
                          }))
          .child(gui::div().ml(gui::auto_length()).min_w(px(0)).text_right().child("Enter to start \u00b7 Shift+Enter for a new line")));
}

// ---- the space picker

gui::AnyElement space_picker(HomePage& page, gui::Window&, gui::Context<HomePage>& cx) {
  // The list is filtered anew at each draw from the query field's current text, so the picker
  // holds no result of its own. It is built only while `picker_open` is set.
  const auto& p = ui::pal();
  const float zz = z();
  Self self = cx.weak_entity();
  // The tick follows the resolved target, the same value the chip shows, rather than the raw
  // `target` field, which may be empty.
  const std::optional<std::string> selected = page.target_space();
  auto list = gui::div().id("home-picker-list").w_full().flex().flex_col().p(rems(0.25f));
  bool any = false;
  for (const auto& [group, spaces] : picker_groups(page.groups, page.picker_query.read(cx.app()).text())) {
    if (page.groups.size() >= 2)
      list.child(gui::div().flex().items_center().pt(rems(0.5f)).px_(rems(0.5f)).pb(rems(0.25f)).gap(rems(0.5f)).text_size(px(11 * zz))
                     .font_weight(gui::FontWeight::Medium).text_color(p.fg_faint)
                     .child(group_avatar(*group, 14 * zz, 9 * zz)).child(group->name));
    for (const PickerSpace* s : spaces) {
      // Set by a row and not by a group, so the "No space matches." line also appears when groups
      // are left but none has a space to show.
      any = true;
      const bool on = selected && *selected == s->id;
      auto text = gui::div().flex_1().min_w(px(0)).flex().items_baseline().gap(px(6 * zz)).child(one_line(gui::div()).child(s->name));
      if (s->detail) text.child(gui::div().flex_none().text_size(px(12 * zz)).text_color(p.fg_faint).child(*s->detail));
      // Nested spaces are indented 14 px a level after the first 8: depth 0 starts at 8 px, depth
      // 2 at 8 + 14 * 2 = 36 px, at 100 %.
      auto row = gui::div().id(gui::SharedString("pick-" + s->id)).w_full().flex().items_center().h(px(30 * zz)).pl(px((8 + 14 * s->depth) * zz))
                     .pr(rems(0.5f)).gap(rems(0.5f)).rounded(px(6 * zz)).text_size(px(13 * zz)).cursor_pointer()
                     .text_color(on ? p.fg : p.fg_muted).hover([h = p.hover](gui::StyleRefinement& st) { st.bg(h); })
                     .on_click(on_page(self, [id = s->id](HomePage& me, gui::Window&, gui::Context<HomePage>& c) { me.pick_space(id, c); }))
                     .child(space_glyph(s->image, s->kind, 14 * zz)).child(std::move(text));
      if (on) row.bg(p.hover).child(ui::icon("check", p.accent, 12 * zz));
      list.child(std::move(row));
    }
  }
  if (!any)
    list.child(gui::div().py(rems(0.75f)).px_(rems(0.5f)).text_size(px(12 * zz)).text_color(p.fg_faint).child("No space matches."));
  // A copy of the chip's bounds as last recorded. It places the picker and is captured by the
  // press handler, so both work with the same rectangle.
  const gui::Bounds<gui::Pixels> chip = *page.picker_anchor;
  gui::BoxShadow a{gui::Hsla{0, 0, 0, 0.1f}, {px(0), px(10 * zz)}, px(15 * zz), px(-3 * zz)};
  gui::BoxShadow b{gui::Hsla{0, 0, 0, 0.1f}, {px(0), px(4 * zz)}, px(6 * zz), px(-4 * zz)};
  auto box = gui::div().id("home-picker").flex().flex_col().w(px(300 * zz)).rounded(px(10 * zz)).bg(p.menu).border_1().border_color(p.menu_line)
                 .shadow({a, b}).occlude()
                 // A press on the chip is left to the chip's click, which closes the picker: closing
                 // here would let that click open it again.
                 .on_mouse_down_out([self, chip](const gui::MouseDownEvent& e, gui::Window&, gui::App& app) {
                   if (chip.contains(e.position)) return;
                   self.update(app, [](HomePage& me, gui::Context<HomePage>& c) { me.close_picker(c); });
                 })
                 // Escape closes the picker before the page or the window sees it; so does Tab,
                 // which would otherwise take the focus away and leave the picker open.
                 .capture_key_down([self](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
                   const auto& k = e.keystroke;
                   // Escape counts only without modifiers, while Shift+Tab is taken like Tab,
                   // since Shift is not ruled out there.
                   const bool escape = k.key == "escape" && !k.modifiers.any();
                   const bool tab = k.key == "tab" && !k.modifiers.control && !k.modifiers.alt && !k.modifiers.platform;
                   if (!escape && !tab) return;
                   w.stop_propagation();
                   self.update(app, [&w](HomePage& me, gui::Context<HomePage>& c) {
                     me.close_picker(c);
                     me.composer.read(c.app()).focus(w);  // the query field it held is gone
                   });
                 })
                 .child(gui::div().pt(rems(0.5f)).px_(rems(0.5f)).pb(rems(0.25f)).border_b(px(1)).border_color(p.menu_line)
                            .text_size(px(13 * zz)).child(gui::AnyElement(gui::AnyView(page.picker_query))))
                 .child(gui::div().id("home-picker-scroll").max_h(px(340 * zz)).overflow_y_scroll().child(std::move(list)));
  // 6 px below the chip, or above it where the window is too short: never over the chip, where a
  // second click would land on a row and pick it. The transparent margin keeps the box 8 px inside
  // the window; a press on it is outside the box and closes the picker.
  const float margin = 8 * zz;
  // The chip's rectangle is widened by the margin on both sides to make up for the padding around
  // the box. With the chip at x = 100 the anchor starts at 92, and the 8 px of padding bring the
  // visible edge back to 100, in line with the chip.
  const gui::Bounds<gui::Pixels> around{{px(chip.origin.x.value - margin), chip.origin.y},
                                        {px(chip.size.width.value + 2 * margin), chip.size.height}};
  auto placed = gui::div().p(px(margin)).child(std::move(box));
  // The distance is reduced by the margin for the same reason: 6 - 8 = -2 px, and the 8 px of
  // padding turn it into the 6 px that are seen. The layer is deferred so that it is drawn over
  // the page's content.
  return gui::AnyElement(gui::deferred(gui::AnyElement(gui::anchored().around(around, px(6 * zz - margin)).child(gui::AnyElement(std::move(placed)))))
                             .priority(3));
}

}  // namespace

// ---- the page

namespace {
// The width (at 100 %) below which the two sections side by side no longer share a line: each
// then takes the whole line, also one narrower than this.
constexpr float kPairColumnMin = 240;
}  // namespace

// Draws everything from the page's fields and sorts the lists anew each time, so a change shows as
// soon as the page is notified. It also has three side effects: it notes the window, offers the
// focus once, and renews the greeting when it is old.
gui::AnyElement HomePage::render(gui::Window& w, gui::Context<HomePage>& cx) {
  const auto& p = ui::pal();
  const float zz = z();
  shown_in = w.id();
  // First shown with the focus on nothing more particular than the page around it (a start on
  // Home), the keyboard goes to the composer.
  if (!offered_focus) {
    // Set before the callbacks are queued, so further draws before they run do not queue them
    // again.
    offered_focus = true;
    // Looked at after the next frame: a start that goes on to another page drew Home only once,
    // and its composer must not keep the focus from the page shown.
    w.on_next_frame([composer = composer](gui::Window& next, gui::App&) {
      next.after_frame([composer](gui::Window& win, gui::App& app) {
        const auto& field = composer.read(app);
        const gui::FocusId id = field.focus_handle().id();
        const auto order = win.tab_order();
        // The composer missing from the tab order means that Home is not what the window shows
        // now, so the focus stays where it is.
        if (std::find(order.begin(), order.end(), id) == order.end()) return;
        auto now = win.focused();
        // The focus is taken when nothing has it, or when its holder is an element around the
        // composer. A field elsewhere keeps it, and so does the composer itself.
        if (!now || (*now != id && win.focus_contains(*now, id))) field.focus(win);
      });
    });
  }
  const auto now_mono = std::chrono::steady_clock::now();
  // The first test covers a `created_at` later than now, which would make the age negative.
  // `created_at` therefore means the time of the last check after the first one, not the page's
  // birth.
  if (now_mono >= created_at && now_mono - created_at > std::chrono::seconds(60)) {
    // At most once a minute while drawn; `date` runs off the main thread and the greeting follows.
    created_at = now_mono;
    cx.spawn([](gui::WeakEntity<HomePage> self, gui::AsyncApp acx) -> gui::Task<void> {
        // Only the reading of the time runs in the background. The page's fields are written in
        // the update that follows, which goes through the weak handle because the page may be gone
        // by then.
        Greeting g = co_await acx.background_spawn([] { return greeting_time(); });
        self.update(acx, [&](HomePage& me, gui::Context<HomePage>& c) {
          // Most checks find the same hour and date; leaving here avoids a needless redraw.
          if (me.greeting_hour == g.hour && me.greeting_date == g.date) return;
          me.greeting_hour = g.hour;
          me.greeting_date = std::move(g.date);
          c.notify();
        });
      }).detach();
  }
  const std::int64_t now = agent_status::wall_clock_ms();
  const bool is_studio = studio();
  Self self = cx.weak_entity();
  // The lists hold pointers into the page's own vectors, so these must not change until the draw
  // is done. The rows copy the ids they need for their clicks.
  HomeLists lists = home_lists(spaces, conversations, shell_agents, pull_groups, documents);
  const RequestWording wording = request_wording(lists.pulls, is_studio);
  // Until the feeds have come or the page has settled without them, the content is kept invisible.
  // `empty` needs `ready` too, so lists that are merely late do not bring up the centred empty
  // layout.
  const bool ready = loaded || settled;
  const bool empty = ready && lists.empty();

  auto root = gui::div().id("home-page").track_focus(page_focus).tab_stop(false).flex().flex_col().size_full().relative_();
  root.child(ui::page_header(cx.app(), {ui::Crumb::with_action("Home", [self](gui::Window&, gui::App& a) {
                                           self.update(a, [](HomePage&, gui::Context<HomePage>& c) {
                                             c.emit(app::PageRequest(app::page_request::Open{state::PageLocation(state::page::Home{})}));
                                           });
                                         }, state::SavedPage(state::saved::Home{}))}));

  auto content = gui::div().id("home-content").w_full().max_w(px(880 * zz)).mx_auto().px_(rems(2)).flex().flex_col().gap(rems(2));
  if (!ready) content.invisible();
  auto greeting = gui::div().id("home-greeting").flex().flex_col().gap(rems(0.25f)).px_(rems(0.25f))
                      .child(gui::div().text_size(px(24 * zz)).line_height(px(32 * zz)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                                 .child(std::string(greeting_text(greeting_hour))))
                      .child(gui::div().id("home-summary").text_size(px(13 * zz)).text_color(p.fg_subtle).child(summary_line(lists, wording, greeting_date)));
  if (empty) greeting.items_center().text_center();
  content.child(std::move(greeting));
  content.child(composer_column(*this, w, cx));
  content.child(hint_row(cx.app(), *this, self));
  // The margin pulls the message up under the hints: with a 16 px rem at 100 %, 32 - 24 = 8 px of
  // the gap remain.
  if (error)
    content.child(gui::div().id("home-error").text_size(px(12 * zz)).px_(px(13 * zz)).mt(px(-24 * zz)).text_color(gui::rgb(0x5757eb)).child(*error));
  // Conversations come first and shell agents after them, under one heading and one count. This
  // section has no "View all" in either mode.
  if (lists.waiting_count() > 0) {
    std::vector<gui::AnyElement> rows;
    for (const auto* c : lists.waiting) rows.push_back(conversation_row(cx.app(), *this, *c, self, false, now));
    for (const auto* a : lists.waiting_shell) rows.push_back(shell_agent_row(cx.app(), *this, *a, self));
    content.child(section(cx.app(), "Waiting for you", true, lists.waiting_count(), std::move(rows), std::nullopt));
  }
  // The same two kinds of row as above, but with a link to the list of agents, which studio mode
  // leaves out.
  if (lists.working_count() > 0) {
    std::vector<gui::AnyElement> rows;
    for (const auto* c : lists.working) rows.push_back(conversation_row(cx.app(), *this, *c, self, false, now));
    for (const auto* a : lists.working_shell) rows.push_back(shell_agent_row(cx.app(), *this, *a, self));
    content.child(section(cx.app(), "Working", true, lists.working_count(), std::move(rows),
                          is_studio ? std::nullopt : std::optional<ViewAll>(view_all_target(self, 0))));
  }
  // With both lists empty the pair is not added at all, since even an empty block would cost a gap
  // between its neighbours.
  if (!lists.recent.empty() || !lists.pulls.empty()) {
    // Two equal columns, each section filling its own (a section in a row would take only its
    // content's width). Too narrow for two (a small window, a large zoom), the pull requests go
    // under the conversations, each as wide as the sections above, rather than two slivers whose
    // titles break letter by letter.
    auto pair = gui::div().flex().flex_wrap().gap(rems(2));
    // Each half starts from 240 px and grows equally. With a 16 px rem at 100 % both fit on one
    // line from 240 + 32 + 240 = 512 px on; below that the second wraps and takes the whole width,
    // and a half without a partner takes it at any width.
    if (!lists.recent.empty()) {
      std::vector<gui::AnyElement> rows;
      for (const auto* c : lists.recent) rows.push_back(conversation_row(cx.app(), *this, *c, self, true, now));
      pair.child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(kPairColumnMin * zz)).min_w(px(0)).flex().flex_col().child(section(cx.app(), "Recent conversations", false, 0, std::move(rows),
                                                                 is_studio ? std::nullopt : std::optional<ViewAll>(view_all_target(self, 1)))));
    }
    if (!lists.pulls.empty()) {
      std::vector<gui::AnyElement> rows;
      // The rows stop at `kRecentLimit`, but the heading counts all open ones, and "View all"
      // leads to the rest.
      for (std::size_t i = 0; i < lists.pulls.size() && i < kRecentLimit; ++i) rows.push_back(pull_request_row(cx.app(), *this, lists.pulls[i], now));
      pair.child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(kPairColumnMin * zz)).min_w(px(0)).flex().flex_col().child(section(cx.app(), "Open " + std::string(wording.plural), true, lists.pulls.size(),
                                                                 std::move(rows), view_all_target(self, 2))));
    }
    content.child(std::move(pair));
  }
  if (!lists.documents.empty()) {
    std::vector<gui::AnyElement> rows;
    for (const auto* d : lists.documents) rows.push_back(document_row(cx.app(), *d, self, now));
    content.child(section(cx.app(), "Recent documents", false, 0, std::move(rows), view_all_target(self, 3)));
  }

  // The content keeps its full height, so a long page overflows its container and scrolls instead
  // of having its sections squeezed.
  content.flex_shrink_0();
  // With nothing to list, the greeting and the composer stand in the middle of the page, which
  // then does not scroll. Otherwise the content starts at a fixed distance from the top, so the
  // composer does not move as sections come and go.
  if (empty)
    root.child(gui::div().id("home-empty").flex_1().min_h(px(0)).overflow_hidden().flex().flex_col().items_center().justify_center()
                   .py(px(40 * zz)).child(std::move(content)));
  else
    root.child(gui::div().id("home-scroll").flex_1().min_h(px(0)).overflow_y_scroll().flex().flex_col()
                   .child(gui::div().flex_none().w_full().flex().flex_col().items_center().pt(px(64 * zz)).pb(px(80 * zz)).child(std::move(content))));
  // The picker and the menu are added to the root and not to the content, so the scrolling area
  // does not clip them. `open_menu` serves the launch menu and the model menu alike; `menu_button`
  // tells which one it is.
  if (picker_open) root.child(space_picker(*this, w, cx));
  if (open_menu) root.child(kit::open_menu_layer(cx.app(), "home-launch-menu"));
  return gui::AnyElement(std::move(root));
}

}  // namespace home
