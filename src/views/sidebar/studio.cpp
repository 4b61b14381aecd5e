/*
 * Builds the studio sidebar from the shared Sidebar state on each render and handles the clicks in
 * it. render_section is the way in: it starts the agent check, derives the active entry from the
 * open target, then draws either the document tree or the conversation button, search and lists.
 * Toggles and answers write to s.studio or s.folds and ask for a new render, which shows the
 * change. Search text goes from the editor through query into both list builders. Handlers run
 * after the render that made them, so they hold a weak sidebar handle and copied ids instead of
 * references into the lists.
 */
#include "views/sidebar/studio.h"

#include <memory>

#include "api/failure.h"
#include "json/json.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/keyed_file.h"
#include "state/sidebar/pull_tree.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/section_frame.h"
#include "views/sidebar/studio_lists.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_menus.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"
#include "views/ui/zoomed_input.h"

namespace sidebar::studio {

using gui::px;
using gui::rems;
namespace page = state::page;

namespace {

// The shown space's name, for the "Open in new tab" request of a row in it.
std::string space_name(const Sidebar& s, const std::string& id) {
  auto space = find_space(s, id);
  // A space that can't be found is shown by its id, so the request still has a name.
  return space ? space->name : id;
}

// An entry has no menu entries of its own, only those of the page it opens. The menu builder is
// always called, so it must be a callable.
Entries no_entries(const Sidebar&, const gui::WeakEntity<Sidebar>&) { return {}; }

// The views point at string literals, which live for the whole program, so nothing is copied or
// owned here.
struct Entry {
  std::string_view key, icon, label;
};
// The keys must match the strings active_entry returns, or the row would not be highlighted;
// render_section also picks each row's page by them. The order here is the order on screen.
constexpr Entry kEntries[] = {{"home", "home", "Home"},
                              {"conversations", "comment", "Conversations"},
                              {"issues", "issues", "Requests"},
                              {"documents", "brain", "Documents"},
                              {"shipping", "pipeline", "Progress"}};

gui::Div entry_row(std::string_view key, std::string_view icon, std::string_view label, bool active) {
  const auto& c = colors();
  auto row = row_container(gui::SharedString("studio-" + std::string(key)));
  row.px_(zpx(6));
  if (active) select_row(row);
  row.child(ui::icon(icon, active ? c.accent : c.fg_faint, 14 * ui::zoom())).child(text_label(gui::SharedString(std::string(label))));
  return row;
}

// A foldable list under a title: open unless closed in the section state; with `fold_key`,
// closed unless opened there.
gui::AnyElement collapsible(Sidebar& s, const std::string& id, const std::string& title, std::vector<gui::AnyElement> rows,
                            std::optional<std::string> fold_key, gui::Context<Sidebar>& cx) {
  // The same list can keep two fold states under different keys. With nothing stored, a call
  // without fold_key gives "section." plus the id and starts open, while one with fold_key uses
  // that key and starts closed. A stored flag wins in both cases.
  const std::string key = fold_key.value_or("section." + id);
  const std::optional<bool> stored = s.folds ? s.folds->flag(key) : std::nullopt;
  const bool open = stored.value_or(!fold_key);
  const auto& c = colors();
  auto header = gui::div();
  header.id(gui::SharedString("section-row-" + id)).flex().items_center().gap(rems(0.25f)).h(zpx(24)).px_(zpx(6))
      .text_size(zpx(12)).text_color(c.fg_faint).cursor_pointer().child(text_label(gui::SharedString(title)))
      .child(ui::caret(open))
      .on_click(gui::listener(cx.weak_entity(), [key, open](Sidebar& me, const gui::ClickEvent&, gui::Window&,
                                                            gui::Context<Sidebar>& c2) {
        // Stores the opposite of what this render showed; the new render then builds a handler
        // with the new value. Without a fold store the click changes nothing.
        if (me.folds) me.folds->set_flag(key, !open, c2.app());
        c2.notify();
      }));
  auto col = gui::div();
  col.id(gui::SharedString("section." + id)).flex().flex_col().gap(px(1)).child(std::move(header));
  if (open) col.children(std::move(rows));
  return col;
}

// Waiting reasons count only while the agent is idle: an idle conversation with a queued wait gets
// queue dot 0 and one with a background wait gets dot 1, but a working one shows activity 1
// whatever it waits for.
gui::AnyElement status_mark(const api::ConversationSummary& c) {
  const float size = 10 * ui::zoom();
  const bool idle = c.activity == api::AgentActivity::Idle;
  if (idle && c.waiting && c.waiting->kind == api::WaitingKind::Queued) return ui::queue_status_dot(0, size);
  if (idle && c.waiting && c.waiting->kind == api::WaitingKind::Background) return ui::queue_status_dot(1, size);
  // Done needs at least one step, because all_of is true for an empty list and a conversation
  // without steps would otherwise look finished. Two finished steps count as done until the
  // conversation is seen.
  const bool done = idle && (!c.waiting || c.waiting->kind == api::WaitingKind::Other) && !c.steps.empty() &&
                    std::all_of(c.steps.begin(), c.steps.end(), [](const auto& st) { return st.done; }) && !c.seen;
  std::uint8_t activity = c.activity == api::AgentActivity::Working ? 1 : c.activity == api::AgentActivity::Blocked ? 2 : 0;
  return ui::done_status_dot(activity, done, size);
}

gui::AnyElement conversation_row(Sidebar& s, const api::ConversationSummary& c, gui::Context<Sidebar>& cx) {
  const std::string id = "studio-conversation." + c.id;
  auto row = row_container(gui::SharedString(id));
  if (s.open_target == SidebarTarget(page::Conversation{c.id})) select_row(row);
  row.child(gui::div().flex_none().flex().items_center().child(status_mark(c)))
      .child(text_label(gui::SharedString(conversation_title(c))));
  row.on_click(on_sidebar(cx.weak_entity(), [space = c.space_id, cid = c.id](Sidebar& me, gui::Context<Sidebar>& c2) {
    open_agent_space(me, space, cid, c2);
  }));
  // The place to open in a new tab exists only for a conversation that has a tab and is not
  // archived; otherwise the target stays at its default.
  RowTarget target;
  if (c.tab && !c.archived) target = SpacePlace{c.space_id, c.tab->id, std::nullopt, space_name(s, c.space_id)};
  // The menu builder holds its own copy of the summary, because it can run after the conversation
  // list was replaced.
  return with_row_menu(std::move(row), id, target,
                       [c](const Sidebar& me, const gui::WeakEntity<Sidebar>& h) { return agent_menu_entries(me, c, h); }, cx);
}

gui::AnyElement dashboard_row(Sidebar& s, const api::Dashboard& d, gui::Context<Sidebar>& cx) {
  const std::string id = "studio-dashboard." + d.id;
  auto row = row_container(gui::SharedString(id));
  if (s.open_target == SidebarTarget(page::Dashboard{d.id})) select_row(row);
  // A dashboard's own icon is drawn as text, while the fallback is a named icon from the icon set.
  if (d.icon) row.child(gui::div().flex_none().text_size(zpx(12)).child(gui::SharedString(*d.icon)));
  else row.child(ui::icon("dashboard", colors().fg_faint, 14 * ui::zoom()));
  row.child(text_label(gui::SharedString(d.title)));
  row.on_click(on_sidebar(cx.weak_entity(), [did = d.id](Sidebar& me, gui::Context<Sidebar>& c2) {
    // Every click opens it in place: a dashboard never counts as opened again, and Ctrl does not
    // send it to a new tab.
    me.last_open.reset();
    me.new_tab_mark.reset();
    open_target(me, page::Dashboard{did}, c2);
  }));
  return with_row_menu(std::move(row), id, RowTarget{},
                       [d](const Sidebar& me, const gui::WeakEntity<Sidebar>& h) { return dashboard_menu_entries(me, d, h); }, cx);
}

// Creates the field on first use and hands out the same one afterwards, so the typed text and the
// focus survive renders. A change of the text only asks for a render; the filter itself is read
// again there through query.
gui::Entity<kit::TextEditor> search_input(Sidebar& s, gui::Context<Sidebar>& cx) {
  if (s.studio.search) return *s.studio.search;
  auto options = kit::EditorOptions::input("Search conversations");
  options.frameless = true;
  auto field = ui::zoomed_input(cx.app(), options, {.font_size = 13, .height = 32});
  s.studio.search_changes = cx.subscribe<kit::EditorEvent>(field, [](Sidebar&, const gui::Entity<kit::TextEditor>&,
                                                                     const kit::EditorEvent& e, gui::Context<Sidebar>& c2) {
    if (e.kind == kit::EditorEvent::Kind::Change) c2.notify();
  });
  s.studio.search = field;
  return field;
}

// Keeps the field but empties it, so the next search starts without the old text.
void close_search(Sidebar& s, gui::Context<Sidebar>& cx) {
  s.studio.search_open = false;
  if (s.studio.search) s.studio.search->update(cx, [](kit::TextEditor& f, gui::Context<kit::TextEditor>& fc) { f.clear(fc); });
  cx.notify();
}

}  // namespace

// Detail pages light the entry of their list: a single issue gives "issues", a folder or graph
// gives "documents". A list page counts as documents only for that section, so a list of
// conversations, like a dashboard, falls through to the last return.
std::string active_entry(const SidebarTarget& t) {
  if (std::holds_alternative<page::Home>(t)) return "home";
  if (std::holds_alternative<page::Issues>(t) || std::holds_alternative<page::Issue>(t)) return "issues";
  if (const auto* list = std::get_if<page::List>(&t); list && list->section == state::SidebarSection::Documents) return "documents";
  if (std::holds_alternative<page::Document>(t) || std::holds_alternative<page::Doc>(t) || std::holds_alternative<page::Folder>(t) ||
      std::holds_alternative<page::Graph>(t))
    return "documents";
  if (std::holds_alternative<page::Pipeline>(t)) return "shipping";
  return "conversations";
}

const api::ConversationSummary* most_recent_conversation(const Sidebar& s) {
  std::unordered_set<std::string> shown;
  // Collects the ids of the shown spaces first, so each conversation needs one set lookup instead
  // of a walk through the spaces.
  for_each_space(s, [&](const api::SpaceSummary& sp) { shown.insert(sp.id); });
  const api::ConversationSummary* best = nullptr;
  for (const auto& c : s.conversations) {
    if (c.mode != api::ConversationMode::Chat || c.archived || !shown.count(c.space_id)) continue;
    // With activity times 5, 9 and 9 the third is chosen, because an equal time replaces the
    // earlier pick. The result points into s.conversations and is valid only until that list
    // changes; null means no conversation qualified.
    if (!best || c.last_activity_at >= best->last_activity_at) best = &c;
  }
  return best;
}

void check_chat_agent(Sidebar& s, gui::Context<Sidebar>& cx) {
  // Runs on every render, so it must return at once when the answer is known (chat_agent is no
  // longer 2) or a request was already started. The flag stays set after a failure, which keeps
  // renders from sending the request over and over.
  if (s.studio.chat_agent != 2 || s.studio.agent_check_started) return;
  s.studio.agent_check_started = true;
  auto work = std::make_shared<gui::Task<api::Result<api::AgentOptionsCatalog>>>(
      cx.background_spawn([client = s.client] { return client.get_agent_options(); }));
  cx.spawn([work](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      // Moves the task into a local, which lives in the coroutine frame and so lasts through the
      // wait.
      auto answer = std::move(*work);
      auto result = co_await answer;
      gui::App* app = acx.app();
      // A failed request leaves chat_agent at 2, so the button stays dimmed and a click on it asks
      // again.
      if (!app || !result) co_return;
      self.update(*app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
        bool chat = false;
        // Only the provider of the default tool decides. If the default is A and only B offers
        // chat, the result is 0.
        for (const auto& p : result->providers) chat = chat || (p.tool == result->default_tool && p.chat.has_value());
        me.studio.chat_agent = chat ? 1 : 0;
        c.notify();
      });
    }).detach();
}

void new_studio_conversation(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  // This click only repeats the question and starts no conversation; that takes another click once
  // the answer is in. Clearing the flag comes first, since check_chat_agent would otherwise return
  // without asking.
  if (s.studio.chat_agent == 2) {
    s.studio.agent_check_started = false;
    check_chat_agent(s, cx);
    return;
  }
  std::optional<json::Value> options;
  // With chat_agent at 0 no options are sent, and the conversation starts without a requested
  // mode.
  if (s.studio.chat_agent == 1) options = json::Value::object({{"mode", "chat"}});
  start_agent(s, std::nullopt, std::nullopt, true, std::move(options), w, cx);
}

void toggle_search(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (s.studio.search_open) {
    close_search(s, cx);
    return;
  }
  s.studio.search_open = true;
  // The field is fetched here, not left to the next render, so that it exists and can take the
  // focus now.
  auto field = search_input(s, cx);
  field.read(cx.app()).focus(w);
  cx.notify();
}

std::string query(const Sidebar& s, gui::App& cx) {
  // Tests the open flag as well as the field, because the field outlives a closed search. Text
  // made only of spaces trims to empty and filters nothing.
  if (!s.studio.search_open || !s.studio.search) return {};
  return std::string(trim(s.studio.search->read(cx).text()));
}

gui::AnyElement render_section(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Comes before the documents branch, so the answer may already be there when the user goes to
  // the conversations.
  check_chat_agent(s, cx);
  const auto& c = colors();
  auto weak = cx.weak_entity();
  const std::string active = active_entry(s.open_target);
  const api::ConversationSummary* recent = most_recent_conversation(s);

  auto entries = gui::div();
  entries.id("studio-entries").flex().flex_col().gap(px(1));
  for (const Entry& e : kEntries) {
    // There is no Progress entry while all workspaces are shown together.
    if (e.key == "shipping" && s.all_workspaces) continue;
    auto row = entry_row(e.key, e.icon, e.label, active == e.key);
    const std::string id = "studio-" + std::string(e.key);
    RowTarget target;
    if (e.key == "conversations") {
      // With a recent conversation, this entry opens it directly; without one, it opens the list
      // page like the other entries. The handler copies both ids because recent points into a list
      // that may change before the click.
      if (recent) {
        if (recent->tab && !recent->archived) target = SpacePlace{recent->space_id, recent->tab->id, std::nullopt, space_name(s, recent->space_id)};
        row.on_click(on_sidebar(weak, [space = recent->space_id, cid = recent->id](Sidebar& me, gui::Context<Sidebar>& c2) {
          open_agent_space(me, space, cid, c2);
        }));
      } else {
        target = SidebarTarget(page::List{state::SidebarSection::Conversations});
      }
    } else {
      SidebarTarget t = e.key == "home"        ? SidebarTarget(page::Home{})
                        : e.key == "issues"    ? SidebarTarget(page::Issues{"active"})
                        : e.key == "documents" ? SidebarTarget(page::List{state::SidebarSection::Documents})
                                               : SidebarTarget(page::Pipeline{});
      target = t;
    }
    // Gives page entries their click handler. Conversations with a recent one is left out, since
    // its handler was set above and must not be joined by one that opens a page.
    if (const auto* page_target = std::get_if<SidebarTarget>(&target); page_target && !(e.key == "conversations" && recent)) {
      row.on_click(on_sidebar(weak, [t = *page_target](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, t, c2); }));
    }
    entries.child(with_row_menu(std::move(row), id, target, no_entries, cx));
  }

  auto col = gui::div();
  col.id("studio-sidebar").flex().flex_col().gap(rems(0.75f)).child(std::move(entries));

  // Documents replace everything below the entries: this branch returns early, so the new
  // conversation button, the search and the lists are not built.
  if (active == "documents") {
    std::vector<gui::AnyElement> docs = render_document_tree(s, w, cx);
    // An empty tree still gets one row, either the load error or the plain note, so the section is
    // never blank.
    if (docs.empty()) docs.push_back(empty_note(s.documents_error ? gui::SharedString(*s.documents_error) : gui::SharedString("No documents yet.")));
    col.child(tree_drop_area(gui::div().id("studio-documents").flex().flex_col().child(
                                 sidebar::render_section(s, "documents", "Documents", std::move(docs), {}, w, cx)),
                             cx));
    // An empty area that fills the rest of the height, at least 24 units before zoom, so the
    // documents menu can be opened below the last row.
    auto tail = gui::div();
    tail.id("studio-documents-tail").min_h(zpx(24)).flex_grow();
    col.child(context_menu_host(cx.app(), "studio-documents-tail", gui::AnyElement(std::move(tail)), weak, documents_tail_menu()));
    return col;
  }

  // The button row.
  auto new_button = row_container("studio-new");
  new_button.flex_grow().px_(zpx(6)).child(ui::icon("plus", c.fg_subtle, 14 * ui::zoom())).child(text_label("New conversation"));
  // Dimmed while the agent is unknown but still clickable, because the click is what asks again
  // after a failure.
  if (s.studio.chat_agent == 2) new_button.opacity(0.6f);
  new_button.on_click(gui::listener(weak, [](Sidebar& me, const gui::ClickEvent&, gui::Window& win, gui::Context<Sidebar>& c2) {
    new_studio_conversation(me, win, c2);
  }));
  auto search_button = gui::div();
  search_button.id("studio-search").size(zpx(28)).flex_none().rounded(zpx(6)).flex().items_center().justify_center()
      .cursor_pointer().hover([h = c.hover](gui::StyleRefinement& st) { st.bg(h); }).tooltip_text("Search conversations")
      .child(ui::icon("search", s.studio.search_open ? c.fg : c.fg_subtle, 14 * ui::zoom()));
  if (s.studio.search_open) search_button.bg(c.control);
  search_button.on_click(gui::listener(weak, [](Sidebar& me, const gui::ClickEvent&, gui::Window& win, gui::Context<Sidebar>& c2) {
    toggle_search(me, win, c2);
  }));
  col.child(gui::div().id("studio-buttons").flex().items_center().gap(rems(0.25f)).child(std::move(new_button)).child(std::move(search_button)));

  if (s.studio.search_open) {
    auto field = search_input(s, cx);
    auto row = gui::div();
    row.id("studio-search-field").h(zpx(28)).rounded(zpx(6)).flex().items_center().gap(rems(0.5f)).px_(zpx(6)).bg(c.control)
        .child(ui::icon("search", c.fg_subtle, 12 * ui::zoom()))
        .child(gui::div().flex_grow(1).min_w(px(0)).text_size(zpx(13)).child(gui::AnyView(field)));
    // Escape closes the search and stops there, so the same key press does not also act on
    // something further up. Other keys pass through.
    row.on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
      if (e.keystroke.key != "escape") return;
      weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) { close_search(me, c2); });
      win.stop_propagation();
    });
    col.child(std::move(row));
  }

  // Read once, so that conversations and dashboards are filtered by the same text.
  const std::string q = query(s, cx.app());
  auto days = day_starts(pull_tree::wall_now_ms());
  auto lists = conversation_lists(s.conversations, s.pinned(false), q, days);
  auto boards = dashboard_list(s.studio.dashboards, s.pinned(true), q);
  if (boards.shown) {
    std::vector<gui::AnyElement> rows;
    for (const auto* d : boards.dashboards) rows.push_back(dashboard_row(s, *d, cx));
    if (rows.empty()) {
      // The hint for an empty list folds under its own key and starts closed. Opening it doesn't
      // touch the fold state of the filled list, which starts open.
      rows.push_back(empty_note("Ask in a conversation for a dashboard and save it here"));
      col.child(collapsible(s, "studio-dashboards", "Dashboards", std::move(rows), "section.studio-dashboards.empty", cx));
    } else {
      col.child(collapsible(s, "studio-dashboards", "Dashboards", std::move(rows), std::nullopt, cx));
    }
  }
  if (!lists.pinned.empty()) {
    std::vector<gui::AnyElement> rows;
    for (const auto* conv : lists.pinned) rows.push_back(conversation_row(s, *conv, cx));
    col.child(collapsible(s, "studio-pinned", "Pinned", std::move(rows), std::nullopt, cx));
  }
  // Each day group folds on its own, because its id becomes part of the fold key.
  for (auto& [group, convs] : lists.days) {
    std::vector<gui::AnyElement> rows;
    for (const auto* conv : convs) rows.push_back(conversation_row(s, *conv, cx));
    col.child(collapsible(s, std::string(day_group_id(group)), std::string(day_group_title(group)), std::move(rows), std::nullopt, cx));
  }
  // The note appears only when no conversation and no dashboard is listed. One matching dashboard
  // is enough to hide it, while an empty Dashboards section showing just its hint is not.
  if (lists.pinned.empty() && lists.days.empty() && boards.dashboards.empty())
    col.child(empty_note(gui::SharedString(std::string(q.empty() ? "No conversations yet." : "No conversation matches."))).id("studio-note"));
  return col;
}

void confirm_delete_dashboard(Sidebar& s, const api::Dashboard& d, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Without a confirm hook nothing is deleted, since the question can't be asked.
  if (!s.hooks.confirm) return;
  s.hooks.confirm(Confirmation{"Delete \u201c" + d.title + "\u201d?", "The saved page goes with it. The conversation it came from stays.",
                               "Delete"},
                  [weak = cx.weak_entity(), id = d.id](gui::Window& window, gui::App& app) {
                    // Runs when the dialog calls back, perhaps long after this function returned,
                    // so it uses the weak handle and the copied id, not the references passed in.
                    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                      delete_dashboard(me, "Could not delete the dashboard", id, window, c);
                    });
                  },
                  w, cx.app());
}

void delete_dashboard(Sidebar& s, std::string failure, std::string id, gui::Window& w, gui::Context<Sidebar>& cx) {
  auto work = std::make_shared<gui::Task<api::Result<void>>>(
      cx.background_spawn([client = s.client, id = std::move(id)] { return client.delete_dashboard(id); }));
  // Only the window's id is kept across the wait; the window is looked up again when the answer
  // arrives.
  const gui::WindowId window_id = w.id();
  cx.spawn([work, window_id, failure = std::move(failure)](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*work);
      api::Result<void> result = co_await answer;
      gui::App* app = acx.app();
      auto entity = self.upgrade();
      // If the application or the sidebar is gone by then, the answer is dropped without a notice.
      // Otherwise the upgraded handle keeps the sidebar alive through the update.
      if (!app || !entity) co_return;
      app->update_window(window_id, [&](gui::Window& window, gui::App& a) {
        entity->update(a, [&](Sidebar&, gui::Context<Sidebar>& c) {
          if (!result) kit::push_notification(window, a, api::failure_text(failure, result.error()));
          c.notify();
        });
      });
    }).detach();
}

}  // namespace sidebar::studio
